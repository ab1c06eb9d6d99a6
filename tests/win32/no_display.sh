#!/usr/bin/env bash
# no_display.sh EMULATOR... UNWRAP_EXE: Unwrap.exe started where no display can be opened says a
# mistyped option on standard error, in GNU's words and with the options, converts nothing and
# exits with 2; a file alone still converts there.
set -uo pipefail
program=${*: -1}
emulator=("${@:1:$#-1}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
failed=0
# check ERROR ARGUMENT...: the first line of standard error is "unwrap: ERROR".
check() {
  local error=$1
  shift
  printf 'a\nb\n' >a.txt
  env -u DISPLAY -u WAYLAND_DISPLAY "${emulator[@]}" "$program" "$@" 2>err </dev/null >/dev/null
  local status=$?
  local said
  said=$(tr -d '\r' <err)
  if [ "$status" != 2 ] || [ "${said%%$'\n'*}" != "unwrap: $error" ] ||
    [[ $said != *$'\nUsage: Unwrap.exe [OPTION]... [FILE]...\n  -p, --paragraphs '* ]] ||
    [ -e _a.txt ]; then
    printf 'Unwrap.exe %s: exit status %s, said:\n%s\n' "$*" "$status" "$said" >&2
    failed=1
  fi
  rm -f _a.txt
}
check "unrecognized option '--paragrpahs'" --paragrpahs a.txt
check "unrecognized option '--bogus'" a.txt --bogus
check "invalid option -- 'x'" -px a.txt
check "option '--dehyphenate' doesn't allow an argument" --dehyphenate=1 a.txt
check "unrecognized option '--help'" --help
env -u DISPLAY -u WAYLAND_DISPLAY "${emulator[@]}" "$program" -p a.txt 2>err </dev/null >/dev/null
status=$?
if [ "$status" != 0 ] || [ ! -e _a.txt ]; then
  echo "Unwrap.exe -p a.txt: exit status $status, no _a.txt: $(cat err)" >&2
  failed=1
fi
exit $failed
