#!/usr/bin/env bash
# Runs the Windows test suites under Wine; test.sh calls it inside xvfb-run, for the display.
set -euo pipefail
# Root's file capabilities would let Wine ignore read-only files; the suites run without them,
# so that Wine's file server meets the file modes as a user's would.
if [ "$(id -u)" = 0 ] && [ -z "${UNWRAP_NO_FILE_CAPS:-}" ] && command -v setpriv >/dev/null; then
  exec env UNWRAP_NO_FILE_CAPS=1 setpriv --bounding-set=-dac_override,-dac_read_search \
    --inh-caps=-all "$0" "$@"
fi
cd "$(dirname "$0")/.."
# A small disk for the fault tests to fill: a 64 KiB tmpfs in a mount namespace of the suites'
# own, where the Wine server started below sees it. Without the rights to mount, those tests
# skip and say why.
if [ -z "${UNWRAP_IN_NAMESPACE:-}" ] && [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  exec env UNWRAP_IN_NAMESPACE=1 unshare -m --propagation private "$0" "$@"
fi
if [ -n "${UNWRAP_IN_NAMESPACE:-}" ]; then
  disk=$PWD/build/win32/small-disk
  mkdir -p "$disk"
  if mount -t tmpfs -o size=64k,mode=1777 unwrap-small-disk "$disk"; then
    # Wine's drive Z: is the root folder.
    export UNWRAP_SMALL_DISK="Z:${disk//\//\\}"
  fi
fi
# An X server that resets when its last client leaves (xvfb-run's does) turns away a program
# that connects in that moment, which then shows no window: one client stays for the whole run.
keeper=
if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null; then
  xdotool sleep 86400 </dev/null >/dev/null 2>&1 &
  keeper=$!
  trap 'kill $keeper 2>/dev/null || true' EXIT
fi
prefix=$PWD/build/win32/wineprefix
export WINEPREFIX=$prefix WINEDEBUG=-all
# Creates the prefix on first use, then keeps its server and Wine's own background programs
# running between the test programs, which makes each start a fraction of a second. They are
# started with no output of ours, so that no test's output stays open behind them.
# A server left from an earlier run would keep that run's rights.
[ -d "$prefix" ] && { wineserver -k 2>/dev/null || true; }
cmake/wine-run.sh "$prefix" cmd /c exit </dev/null >/dev/null 2>&1
wineserver -w
wineserver -p60
cmake/wine-run.sh "$prefix" cmd /c exit </dev/null >/dev/null 2>&1
status=0
ctest --preset win32 "$@" || status=$?
wineserver -k || true
exit $status
