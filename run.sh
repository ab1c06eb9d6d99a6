#!/usr/bin/env bash
# Installs what is missing, builds, and converts FILE with the window program.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: ./run.sh FILE" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/scripts/deps.sh"

install_missing $DEPS_CORE $DEPS_QT
(cd "$here" && cmake --preset linux >/dev/null && cmake --build --preset linux >/dev/null)
if [ -x "$here/build/linux/unwrap" ]; then
  exec "$here/build/linux/unwrap" "$@"
fi
exec "$here/build/linux/unwrap-cli" "$@"
