#!/usr/bin/env bash
# Installs what is missing, builds the two programs, and converts FILE with the window program.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: ./run.sh FILE" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/scripts/deps.sh"

install_missing $DEPS_CORE $DEPS_QT
(cd "$here" && cmake --preset app >/dev/null && cmake --build --preset app >/dev/null)
exec "$here/build/app/unwrap" "$@"
