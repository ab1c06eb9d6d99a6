#!/usr/bin/env bash
# dpi.sh BUILD: the window at 96, 144 and 192 pixels per inch, in a Wine prefix and on a
# virtual display of its own, so that the suites' shared prefix stays at 96. Leaves a picture of
# Unwrap.exe at each in BUILD/dpi-N.png.
set -euo pipefail
build=$(realpath "$1")
if [ -z "${UNWRAP_DPI_DISPLAY:-}" ]; then
  # -noreset: a reset, after each size's server and window go, would turn the next one away.
  exec env UNWRAP_DPI_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi
here=$(dirname "$(realpath "$0")")
prefix=$build/dpi-wineprefix
export WINEPREFIX=$prefix WINEDEBUG=-all
run() { "$here/../../cmake/wine-run.sh" "$prefix" "$@"; }
run cmd /c exit </dev/null >/dev/null 2>&1
status=0
for dpi in 96 144 192; do
  # The next start of the prefix's server reads it.
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  wineserver -w
  echo "At $dpi pixels per inch:"
  UNWRAP_EXPECTED_DPI=$dpi run "$build/unwrap_window_tests.exe" --gtest_filter='Dpi.*' \
    --gtest_brief=1 </dev/null || status=1
  run "$build/Unwrap.exe" </dev/null >/dev/null 2>&1 &
  program=$!
  # Wine names the X window's class after the program; the form is the one that is shown.
  window=$(timeout 30 xdotool search --sync --onlyvisible --class '^unwrap\.exe$' | tail -n 1) ||
    { echo "dpi.sh: no window of Unwrap.exe at $dpi pixels per inch" >&2; status=1; }
  if [ -n "${window:-}" ]; then
    sleep 1  # its first paint
    xwd -silent -id "$window" | convert xwd:- "$build/dpi-$dpi.png"
    echo "$build/dpi-$dpi.png: $(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')"
  fi
  wineserver -k 2>/dev/null || true
  wait "$program" 2>/dev/null || true
done
exit $status
