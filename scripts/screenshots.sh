#!/usr/bin/env bash
# Takes the README's screenshots of the two window programs, unwrap (Qt) and Unwrap.exe (under
# Wine), each on a virtual display with a window manager, so that the window has its frame and
# title: each after it has converted a file (its status line says so), and each with its
# context menu open, at 96 and 192 pixels per inch, in English and in Russian:
# docs/unwrap-HOST[-ru][-192].png and docs/unwrap-HOST[-ru][-192]-menu.png, HOST linux or windows.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
if [ -z "${UNWRAP_SHOTS_DISPLAY:-}" ]; then
  install_missing $DEPS_CORE $DEPS_QT $DEPS_WIN32 $DEPS_SCREENSHOTS
  cmake --preset app >/dev/null && cmake --build --preset app -j 6 >/dev/null
  cmake --preset win32 >/dev/null && cmake --build --preset win32 -j 6 --target unwrap >/dev/null
  # A black root, so that a picture of the screen trims to the window and its menu; no reset,
  # so that the root keeps the DPI that the Qt shots set on it.
  exec env UNWRAP_SHOTS_DISPLAY=1 xvfb-run -a -s '-screen 0 1280x800x24 -br -noreset' "$0" "$@"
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

# The file that each shot converts through the file dialog, so that the status line has a run
# to tell of.
printf 'The lines of this note were wrapped\r\nby a mail program at forty columns.\r\n' \
  >"$work/notes.txt"

# shot NAME PATH COMMAND...: starts the program, waits for its window, converts PATH through its
# file button, saves the window with its frame as NAME, then opens its context menu with a
# right click and saves the window with the menu as NAME-menu.
shot() {
  local name=$1 path=$2
  shift 2
  "$@" >/dev/null 2>&1 &
  local pid=$!
  pids+=("$pid")
  local id
  id=$(timeout 60 xdotool search --sync --onlyvisible --name '^unwrap\.example\.org$' | head -n 1)
  xdotool windowmove "$id" 40 40
  sleep 2
  # The button has the focus: Space opens the dialog, whose name field has it in turn.
  xdotool windowactivate --sync "$id" key space
  sleep 2
  xdotool type --delay 20 "$path"
  xdotool key Return
  sleep 2
  # The frame is the window manager's parent of the program's window.
  local frame
  frame=$(xwininfo -id "$id" -tree | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
  xwd -id "$frame" -silent | convert xwd:- -strip "docs/$name.png"
  # Opened at the right end of the status line, the menu leaves the line in sight. It is a
  # window of its own above the frame: the screen trimmed to both.
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$id" | grep -E '^(WIDTH|HEIGHT)=')"
  xdotool mousemove --window "$id" $((WIDTH - 12)) $((HEIGHT - 6)) click 3
  sleep 2
  xwd -root -silent | convert xwd:- -trim +repage -bordercolor black -border 10 -strip \
    "docs/$name-menu.png"
  xdotool key Escape
  sleep 1
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "docs/$name.png docs/$name-menu.png"
}

# Qt takes its DPI from the X resources of the root window, as a desktop sets them.
set_qt_dpi() { xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%s\n' "$1")"; }
english=(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8)
russian=(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=ru_RU.UTF-8)

mkdir -p docs "$work/xdg" build/screenshots
chmod 0700 "$work/xdg"
export XDG_RUNTIME_DIR=$work/xdg
# The mode that a user keeps stays out of the pictures, and the pictures out of the user's settings.
export XDG_CONFIG_HOME=$work/config
for dpi in 96 192; do
  suffix=$([ "$dpi" = 96 ] || echo "-$dpi")
  set_qt_dpi "$dpi"
  shot "unwrap-linux$suffix" "$work/notes.txt" "${english[@]}" build/app/unwrap -p
  shot "unwrap-linux-ru$suffix" "$work/notes.txt" "${russian[@]}" build/app/unwrap -p
done
set_qt_dpi 96

# Wine's Russian needs a Russian locale that the C library knows.
mkdir -p "$work/locale"
localedef -i ru_RU -f UTF-8 "$work/locale/ru_RU.UTF-8" 2>/dev/null || true
# A prefix of its own for each DPI, where Wine lets the window manager frame the window as on
# Windows.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine_path="Z:$(printf '%s' "$work/notes.txt" | tr / '\\')"
for dpi in 96 192; do
  suffix=$([ "$dpi" = 96 ] || echo "-$dpi")
  export WINEPREFIX=$PWD/build/screenshots/wineprefix$suffix
  if [ ! -f "$WINEPREFIX/.ready" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.ready"
  fi
  shot "unwrap-windows$suffix" "$wine_path" "${english[@]}" wine build/win32/Unwrap.exe -p
  wineserver -k 2>/dev/null || true
  wineserver -w
  shot "unwrap-windows-ru$suffix" "$wine_path" env LC_ALL=ru_RU.UTF-8 LOCPATH="$work/locale" \
    wine build/win32/Unwrap.exe -p
  wineserver -k 2>/dev/null || true
  wineserver -w
done
