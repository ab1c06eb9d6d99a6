#!/usr/bin/env bash
# Takes the README's screenshots of the two window programs, docs/unwrap-linux.png (Qt) and
# docs/unwrap-windows.png (Unwrap.exe under Wine), each on a virtual display with a window
# manager, so that the window has its frame and title; and of each with its context menu open,
# docs/unwrap-linux-menu.png and docs/unwrap-windows-menu.png.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
if [ -z "${UNWRAP_SHOTS_DISPLAY:-}" ]; then
  install_missing $DEPS_CORE $DEPS_QT $DEPS_WIN32 $DEPS_SCREENSHOTS
  cmake --preset app >/dev/null && cmake --build --preset app -j 6 >/dev/null
  cmake --preset win32 >/dev/null && cmake --build --preset win32 -j 6 --target unwrap >/dev/null
  exec env UNWRAP_SHOTS_DISPLAY=1 xvfb-run -a -s '-screen 0 640x400x24' "$0" "$@"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

# shot NAME COMMAND...: starts the program, waits for its window, saves it with its frame, then
# opens its context menu with a right click and saves the window with the menu as NAME-menu.
shot() {
  local name=$1; shift
  "$@" >/dev/null 2>&1 &
  local pid=$!
  pids+=("$pid")
  local id
  id=$(timeout 60 xdotool search --sync --onlyvisible --name '^unwrap\.example\.org$' | head -n 1)
  xdotool windowmove "$id" 40 40
  sleep 2
  # The frame is the window manager's parent of the program's window.
  local frame
  frame=$(xwininfo -id "$id" -tree | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
  xwd -id "$frame" -silent | convert xwd:- -strip "docs/$name.png"
  # The menu is a window of its own above the frame: the screen around both.
  xdotool mousemove --window "$id" 60 30 click 3
  sleep 2
  local x y
  eval "$(xwininfo -id "$frame" | sed -n 's/^ *Absolute upper-left X: *\(-*[0-9]*\)/x=\1/p; s/^ *Absolute upper-left Y: *\(-*[0-9]*\)/y=\1/p')"
  xwd -root -silent | convert xwd:- -crop "380x170+$((x - 10))+$((y - 10))" +repage -strip "docs/$name-menu.png"
  xdotool key Escape
  sleep 1
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "docs/$name.png docs/$name-menu.png"
}

mkdir -p docs "$work/xdg" build/screenshots
chmod 0700 "$work/xdg"
XDG_RUNTIME_DIR=$work/xdg shot unwrap-linux build/app/unwrap
# A prefix of its own, where Wine lets the window manager frame the window as on Windows.
export WINEPREFIX=$PWD/build/screenshots/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/.ready" ]; then
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.ready"
fi
shot unwrap-windows wine build/win32/Unwrap.exe
wineserver -k 2>/dev/null || true
