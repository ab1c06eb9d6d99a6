#!/usr/bin/env bash
# The install step of run.sh and test.sh as a user who is not root and has no sudo: told plainly
# which packages to install, never "sudo: command not found". Needs root to become that user.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" = 0 ] || { echo "install test: SKIPPED: becoming another user needs root"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp scripts/deps.sh "$work/"
chmod -R a+rX "$work"
# A PATH without sudo, as on a fresh Debian.
path=/usr/bin:/bin
as_nobody() {
  setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=$path HOME=/nonexistent \
    bash -c ". '$work/deps.sh'; install_missing $*"
}
status=0
# packages | exit status | what standard error must say ("" for nothing at all)
cases=(
  "coreutils bash|0|"
  "coreutils unwrap-missing-a unwrap-missing-b|1|Please install these Debian packages as root first (apt-get install unwrap-missing-a unwrap-missing-b), then run this again."
)
for case in "${cases[@]}"; do
  IFS='|' read -r pkgs want_status want_err <<<"$case"
  got_status=0
  got_err=$(as_nobody "$pkgs" 2>&1 >/dev/null) || got_status=$?
  if [ "$got_status" != "$want_status" ] || [ "$got_err" != "$want_err" ]; then
    echo "install test: FAILED for '$pkgs': status $got_status (want $want_status), said:" >&2
    echo "$got_err" >&2
    status=1
  fi
done
[ $status = 0 ] && echo "install test: passed"
exit $status
