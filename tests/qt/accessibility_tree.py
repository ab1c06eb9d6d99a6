"""Prints the accessibility tree of the running application named by the first argument, as
AT-SPI shows it: one line an object, its role and its name, indented by its depth."""
import sys
import time

import pyatspi


def lines(obj, depth=0):
    yield "  " * depth + f"{obj.getRoleName()}: {obj.name}"
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            yield from lines(child, depth + 1)


def main():
    name = sys.argv[1]
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            # The application is listed before its window is.
            if app is not None and app.name == name and app.childCount > 0:
                print("\n".join(lines(app)))
                return 0
        time.sleep(0.2)
    print(f"no application {name} on the accessibility bus", file=sys.stderr)
    return 1


sys.exit(main())
