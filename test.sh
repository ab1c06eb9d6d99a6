#!/usr/bin/env bash
# Installs what is missing, builds every target and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh

install_missing $DEPS_CORE $DEPS_QT $DEPS_TEST $DEPS_WIN32 $DEPS_WIN32_PACKAGE $DEPS_BENCH $DEPS_FUZZ \
  $DEPS_PACKAGE $DEPS_CORPUS

# Warnings are errors here, so a warning never lands.
cmake --preset linux -DUNWRAP_WERROR=ON
cmake --build --preset linux
ctest --preset linux -LE slow

# The 2 GiB+ input needs room for its output in the temporary folder.
tmp="${TMPDIR:-/tmp}"
free_mib=$(df --output=avail -B1M "$tmp" | tail -n 1 | tr -d ' ')
if [ "$free_mib" -ge 2600 ]; then
  ctest --preset linux -L slow
else
  echo "Skipping the slow tests: the 2 GiB+ input needs 2600 MiB free in $tmp, which has $free_mib MiB"
fi

# The install step as a user without root or sudo; the Debian package, checked, installed into a
# clean Debian 12, used and purged; its right-click entries chosen in real file managers there.
tests/install_test.sh
tests/package_test.sh
tests/file_managers_test.sh

# The same suites once more under AddressSanitizer and UBSan, then a bounded fuzzing run that
# starts from the committed corpus and keeps what it finds in the build folder.
cmake --preset asan -DUNWRAP_WERROR=ON
cmake --build --preset asan
ctest --preset asan
mkdir -p build/asan/fuzz-corpus
build/asan/unwrap_fuzz -max_total_time="${UNWRAP_FUZZ_SECONDS:-60}" -max_len=12000 -timeout=10 \
  -artifact_prefix=build/asan/ -print_final_stats=1 build/asan/fuzz-corpus fuzz/corpus

# The suites that drive a run once more under ThreadSanitizer: a run reads and writes on threads
# of its own.
cmake --preset tsan -DUNWRAP_WERROR=ON
cmake --build --preset tsan
ctest --preset tsan

# The 32-bit Windows programs, and their suites under Wine on a virtual display.
cmake --preset win32 -DUNWRAP_WERROR=ON
cmake --build --preset win32
if command -v wine >/dev/null && command -v xvfb-run >/dev/null; then
  xvfb-run -a scripts/win32-tests.sh
  # The downloads built, and the installer installed, used and removed.
  xvfb-run -a tests/win32/installer.sh
elif [ "${CI:-}" = true ]; then
  echo "test.sh: Wine or Xvfb is missing, so the Windows suites cannot run" >&2
  exit 1
else
  echo "!!! test.sh: SKIPPED the Windows suites: Wine or Xvfb is missing !!!" >&2
fi
