#!/usr/bin/env bash
# Installs what is missing, builds every target and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh

install_missing $DEPS_CORE $DEPS_QT $DEPS_WIN32 $DEPS_BENCH $DEPS_FUZZ

# Warnings are errors here, so a warning never lands.
cmake --preset linux -DUNWRAP_WERROR=ON
cmake --build --preset linux
ctest --preset linux

# The 32-bit Windows programs, and their suites under Wine on a virtual display.
cmake --preset win32 -DUNWRAP_WERROR=ON
cmake --build --preset win32
if command -v wine >/dev/null && command -v xvfb-run >/dev/null; then
  xvfb-run -a scripts/win32-tests.sh
elif [ "${CI:-}" = true ]; then
  echo "test.sh: Wine or Xvfb is missing, so the Windows suites cannot run" >&2
  exit 1
else
  echo "!!! test.sh: SKIPPED the Windows suites: Wine or Xvfb is missing !!!" >&2
fi
