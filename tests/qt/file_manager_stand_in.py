#!/usr/bin/env python3
"""A file manager's org.freedesktop.FileManager1 on the session bus that only records: each
ShowItems call appends its URIs to RECORD, one a line, then a line "startup-id=ID"; RECORD is
replaced whole, so that a reader never sees it half written. Once it owns the name it creates
READY. Usage: file_manager_stand_in.py RECORD READY"""
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

INTERFACE = "org.freedesktop.FileManager1"


class FileManager(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, "/org/freedesktop/FileManager1")
        self.record = record

    @dbus.service.method(INTERFACE, in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup_id):
        try:
            with open(self.record, encoding="utf-8") as old:
                text = old.read()
        except FileNotFoundError:
            text = ""
        text += "".join(uri + "\n" for uri in uris) + "startup-id=" + startup_id + "\n"
        with open(self.record + ".part", "w", encoding="utf-8") as out:
            out.write(text)
        os.rename(self.record + ".part", self.record)


def main():
    record, ready = sys.argv[1], sys.argv[2]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(INTERFACE, bus, do_not_queue=True)
    manager = FileManager(bus, record)
    open(ready, "w").close()
    GLib.MainLoop().run()
    del name, manager


if __name__ == "__main__":
    main()
