#!/usr/bin/env bash
# reader_leaves.sh EMULATOR... UNWRAP_CLI_EXE: unwrap-cli.exe writes into a pipe of the host
# whose reader leaves after one byte, as `unwrap-cli.exe < FILE | head -c 1` makes it. The pipe
# takes a part of a write first; the failure after it must say the system's number.
set -uo pipefail
program=${*: -1}
emulator=("${@:1:$#-1}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
yes 'A line of prose that goes on and on' | head -c 4000000 >"$tmp/in.txt"
"${emulator[@]}" "$program" - <"$tmp/in.txt" 2>"$tmp/err" | head -c 1 >/dev/null
status=${PIPESTATUS[0]}
said=$(tr -d '\r' <"$tmp/err")
# ERROR_BROKEN_PIPE, ERROR_NO_DATA or ERROR_PIPE_NOT_CONNECTED, as the system says it.
if [ "$status" = 1 ] && [[ $said =~ ^"unwrap-cli: -: I/O error "(109|232|233)"."$ ]]; then
  exit 0
fi
echo "exit status $status, said: $said" >&2
exit 1
