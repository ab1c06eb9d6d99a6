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
