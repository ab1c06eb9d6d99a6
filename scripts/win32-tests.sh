#!/usr/bin/env bash
# Runs the Windows test suites under Wine; test.sh calls it inside xvfb-run, for the display.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$PWD/build/win32/wineprefix
export WINEPREFIX=$prefix WINEDEBUG=-all
# Creates the prefix on first use, then keeps its server and Wine's own background programs
# running between the test programs, which makes each start a fraction of a second. They are
# started with no output of ours, so that no test's output stays open behind them.
cmake/wine-run.sh "$prefix" cmd /c exit </dev/null >/dev/null 2>&1
wineserver -w
wineserver -p60
cmake/wine-run.sh "$prefix" cmd /c exit </dev/null >/dev/null 2>&1
status=0
ctest --preset win32 || status=$?
wineserver -k || true
exit $status
