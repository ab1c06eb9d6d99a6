#!/usr/bin/env bash
# accessibility.sh UNWRAP: the window as assistive technology reads it over AT-SPI, on a virtual
# display with a session bus of its own, in English and in Russian.
set -euo pipefail
if [ -z "${UNWRAP_A11Y_SESSION:-}" ]; then
  # Xvfb takes a free display number itself: xvfb-run -a could pick the one that another
  # test's Xvfb takes at the same moment. Without -noreset the server resets whenever its last
  # client leaves (the reader of the bus's address does at once) and turns away whoever
  # connects meanwhile: the window then finds no display.
  said=$(mktemp)
  Xvfb -displayfd 3 -nolisten tcp -noreset 3>"$said" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 200); do [ -s "$said" ] && break; sleep 0.05; done
  display=$(head -n1 "$said")
  rm -f "$said"
  [ -n "$display" ] || { echo "accessibility.sh: Xvfb did not start" >&2; exit 1; }
  status=0
  DISPLAY=:$display UNWRAP_A11Y_SESSION=1 dbus-run-session -- "$0" "$@" \
    2> >(grep -v 'fd limit' >&2) || status=$?
  kill $xvfb 2>/dev/null || true
  exit $status
fi
unwrap=$1
here=$(dirname "$(realpath "$0")")
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
program=
trap 'kill $program $launcher 2>/dev/null || true' EXIT

# expect LANG TREE [ARGUMENT]...: the tree of the window that starts under LANG.
expect() {
  env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$1" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    "$unwrap" "${@:3}" &
  program=$!
  local seen
  seen=$(/usr/bin/python3 "$here/accessibility_tree.py" unwrap)
  kill $program
  wait $program 2>/dev/null || true
  if [ "$seen" != "$2" ]; then
    printf 'under LANG=%s the tree is\n%s\nnot\n%s\n' "$1" "$seen" "$2" >&2
    return 1
  fi
}

# A window named by its caption ("frame" is AT-SPI's top-level window); the bar named too, and
# the status line a label that says the mode.
expect C.UTF-8 "application: unwrap
  frame: unwrap.example.org
    push button: Файл
    progress bar: Conversion progress
    label: Join every line"
expect ru_RU.UTF-8 "application: unwrap
  frame: unwrap.example.org
    push button: Файл
    progress bar: Ход преобразования
    label: Сохранять абзацы" -p
# A mistyped option: the error box alone, which names it, and no window.
expect C.UTF-8 "application: unwrap
  alert: unwrap
    image: 
    label: unrecognized option '--paragrpahs'
Try 'unwrap --help' for more information.
    panel: 
      push button: OK" --paragrpahs book.txt
echo "the window, its bar and its status line are named, in English and in Russian; a usage error's box names it"
