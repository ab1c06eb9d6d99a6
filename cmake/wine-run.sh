#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM.exe ARGS...: runs a Windows program under Wine in PREFIX, quietly,
# creating the prefix on first use. GUI programs need DISPLAY (test.sh runs under xvfb-run).
set -euo pipefail
prefix=$(realpath -m "$1")
shift
# No menu entries, icons or file types of the host's for what a prefix installs: the host's
# home stays as it was.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ ! -f "$prefix/.ready" ]; then
  mkdir -p "$prefix"
  (
    flock 9
    if [ ! -f "$prefix/.ready" ]; then
      wineboot -i >/dev/null 2>&1
      # Without a window manager a box takes seconds to close unless Wine manages no window.
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
      wineserver -w
      touch "$prefix/.ready"
    fi
  ) 9>"$prefix.lock"
fi
# A modal window that nobody closes must not hang the suite.
exec timeout -k 5 "${UNWRAP_WINE_TIMEOUT:-120}" wine "$@"
