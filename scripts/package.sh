#!/usr/bin/env bash
# Builds every package of the project into build/packages/: the two Debian packages, and the
# Windows ones when their script is there. Installs what the builds need.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/package-deb.sh
if [ -f scripts/package-win32.sh ]; then
  . scripts/deps.sh
  install_missing $DEPS_CORE $DEPS_WIN32 $DEPS_WIN32_PACKAGE
  bash scripts/package-win32.sh
fi
echo "Packages in build/packages/:"
ls -l build/packages/
