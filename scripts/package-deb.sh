#!/usr/bin/env bash
# Builds the two Debian packages of one build, build/packages/unwrap-cli_VERSION_ARCH.deb (the
# command) and build/packages/unwrap_VERSION_ARCH.deb (the window program), with Debian's build
# flags, and prints their names, unwrap-cli's first.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
install_missing $DEPS_CORE $DEPS_QT $DEPS_PACKAGE

# Debian's flags with every hardening feature (BIND_NOW too); CMake takes them from the
# environment when it configures.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CFLAGS CXXFLAGS LDFLAGS
# The same bytes from the same sources: every date in the package is the last commit's, every
# mode is set or comes from this umask, and the build starts from nothing, so that no output of
# an earlier build or commit gets in.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH
umask 022
rm -rf build/deb
cmake --preset deb >/dev/null
cmake --build --preset deb -j "${UNWRAP_JOBS:-6}" >/dev/null

(cd build/deb && cpack -G DEB >/dev/null)
mkdir -p build/packages
rm -f build/packages/unwrap_*.deb build/packages/unwrap-cli_*.deb
cp build/deb/packages/unwrap-cli_*.deb build/deb/packages/unwrap_*.deb build/packages/
ls build/packages/unwrap-cli_*.deb build/packages/unwrap_*.deb
