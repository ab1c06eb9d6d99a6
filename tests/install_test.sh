#!/usr/bin/env bash
# The install step of run.sh and test.sh as a user who is not root and has no sudo: told plainly
# which packages to install, never "sudo: command not found". Then the README's install from
# source, its commands as written there, on a clean Debian 12. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
root_dir=$PWD
[ "$(id -u)" = 0 ] || { echo "install test: SKIPPED: becoming another user needs root"; exit 0; }
fail() { echo "install test: $*" >&2; exit 1; }
. tests/support/machine.sh
work=$(mktemp -d)
machine=$root_dir/build/install-test/root
trap 'rm -rf "$work" "$machine"' EXIT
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
[ $status = 0 ] || exit 1

echo "== the README's install from source, on a clean Debian 12"
# The two command lines of the README's "From source", as a root who has no sudo types them.
apt_line=$(sed -n 's/^ *sudo \(apt install cmake .*\)$/\1/p' README.md)
build_line=$(sed -n 's/^ *\(cmake --preset app && .*\)$/\1/p' README.md)
[ -n "$apt_line" ] && [ -n "$build_line" ] || fail "the README's From source commands are gone"
build_line=${build_line//sudo /}
. scripts/deps.sh
needed=$(echo apt install $DEPS_CORE $DEPS_QT $DEPS_INSTALL)
[ "$apt_line" = "$needed" ] ||
  fail "the README's From source says '$apt_line'; scripts/deps.sh needs '$needed'"
new_machine "$machine" || fail "no clean Debian 12"
mkdir -p "$machine/root/unwrap"
# The project's files as they are, committed or not.
git ls-files -z | tar --null -T - -c | tar -x -C "$machine/root/unwrap"
for i in $(seq 1 60); do printf 'Line %d of a wrapped text, which goes on and on.\r\n' "$i"; done \
  > "$machine/tmp/book.txt"
# What the installed program must write, from a build of this checkout's: test.sh's own, or the
# README's.
reference=
for b in build/linux build/app; do [ -x "$b/unwrap-cli" ] && { reference=$b/unwrap-cli; break; }; done
[ -n "$reference" ] ||
  fail "no build/linux/unwrap-cli or build/app/unwrap-cli to compare with (cmake --preset linux && cmake --build --preset linux)"
"$reference" -q - < "$machine/tmp/book.txt" > "$machine/tmp/expected.txt" 2>/dev/null ||
  fail "$reference cannot convert the sample"

inside=$(cat <<IN
set -eu
export DEBIAN_FRONTEND=noninteractive
apt_line='$apt_line'
build_line='$build_line'
IN
cat <<'IN'
installed() { find /usr/local -type f | sort; }
apt-get update -qq
cd /root/unwrap
# Without scdoc the install refuses and copies nothing.
${apt_line/apt install/apt-get install -y -qq --no-install-recommends} >/dev/null
apt-get remove -y -qq scdoc >/dev/null
if bash -c "$build_line" > /tmp/without.log 2>&1; then
  echo "installed without scdoc"; exit 1
fi
# CMake wraps the message's lines.
tr -s ' \n' '  ' < /tmp/without.log | grep -q 'Install the Debian packages scdoc (sudo apt install scdoc)' ||
  { tail -n 20 /tmp/without.log; echo "the install did not say what to install"; exit 1; }
[ -z "$(installed)" ] || { installed; echo "a refused install copied the files above"; exit 1; }
# With it, everything.
apt-get install -y -qq --no-install-recommends scdoc >/dev/null
bash -c "$build_line" > /tmp/with.log 2>&1 || { tail -n 20 /tmp/with.log; echo "the install failed"; exit 1; }
want="/usr/local/bin/unwrap
/usr/local/bin/unwrap-cli
/usr/local/share/applications/unwrap.desktop
/usr/local/share/doc/unwrap-cli/changelog.Debian.gz
/usr/local/share/doc/unwrap-cli/copyright
/usr/local/share/doc/unwrap/changelog.Debian.gz
/usr/local/share/doc/unwrap/copyright
/usr/local/share/file-manager/actions/unwrap-paragraphs.desktop
/usr/local/share/file-manager/actions/unwrap.desktop
$(for s in 128 16 22 24 256 32 48 64; do echo "/usr/local/share/icons/hicolor/${s}x$s/apps/unwrap.png"; done)
/usr/local/share/icons/hicolor/scalable/apps/unwrap.svg
/usr/local/share/kio/servicemenus/unwrap.desktop
/usr/local/share/man/man1/unwrap-cli.1.gz
/usr/local/share/man/man1/unwrap.1.gz
/usr/local/share/metainfo/org.example.unwrap.metainfo.xml
/usr/local/share/nemo/actions/unwrap-paragraphs.nemo_action
/usr/local/share/nemo/actions/unwrap.nemo_action"
[ "$(installed)" = "$want" ] || { diff <(echo "$want") <(installed); echo "installed other files"; exit 1; }
zcat /usr/local/share/man/man1/unwrap-cli.1.gz | grep -q '^\.TH "unwrap-cli" "1"' ||
  { echo "no man page unwrap-cli(1)"; exit 1; }
cd /tmp
/usr/local/bin/unwrap-cli book.txt && cmp -s _book.txt expected.txt ||
  { echo "/usr/local/bin/unwrap-cli converted wrongly"; exit 1; }
rm _book.txt
QT_QPA_PLATFORM=offscreen /usr/local/bin/unwrap book.txt && cmp -s _book.txt expected.txt ||
  { echo "/usr/local/bin/unwrap converted wrongly"; exit 1; }
# The README's way to remove it all again.
cd /root/unwrap && xargs rm < build/app/install_manifest.txt
[ -z "$(installed)" ] || { installed; echo "left behind"; exit 1; }
echo "installed from source as the README says, used and removed; without scdoc refused"
IN
)
in_machine "$machine" "$inside" || fail "the install from source failed"
echo "install test: passed"
