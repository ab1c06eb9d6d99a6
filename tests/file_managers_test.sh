#!/usr/bin/env bash
# The Debian package's right-click entries in the file managers of Debian 12, as a user meets
# them: in a clean Debian 12 with the packages unwrap and unwrap-cli, PCManFM-Qt, Nemo, Caja
# (with caja-actions) and Dolphin, each file manager is opened under Xvfb on a folder that holds a
# text file, the file is right-clicked (a screenshot of the menu goes to
# build/file-managers-test/), and each entry is chosen from the menu by keyboard; the file it
# writes must be what unwrap-cli writes in that entry's mode. The file's name has a space and a
# quote, which the file managers must pass on as one argument. The packages are those
# tests/package_test.sh built (built here when there are none). Needs root; the file managers are
# installed into the clean system only.
set -euo pipefail
cd "$(dirname "$0")/.."
root_dir=$PWD
fail() { echo "file managers test: $*" >&2; exit 1; }
[ "$(id -u)" = 0 ] || { echo "file managers test: SKIPPED: installing into a clean system needs root"; exit 0; }
. tests/support/machine.sh
out=$root_dir/build/file-managers-test
machine=$out/root
debs=$(ls build/packages/unwrap-cli_*_amd64.deb build/packages/unwrap_*_amd64.deb 2>/dev/null ||
  true)
[ "$(echo "$debs" | grep -c .)" = 2 ] || debs=$(scripts/package-deb.sh)
trap 'rm -rf "$machine"' EXIT
new_machine "$machine" || fail "no clean Debian 12"
mkdir "$machine/tmp/debs"
cp $debs "$machine/tmp/debs/"
# Two paragraphs of wrapped lines, each past a block of 1000 bytes, so that the default join and
# paragraph mode write different files.
for paragraph in 1 2; do
  [ $paragraph = 1 ] || echo
  for i in $(seq 1 25); do echo "Paragraph $paragraph, line $i of a wrapped text, on and on."; done
done > "$machine/tmp/notes.txt"

# As the user, in one session of its own for each file manager: opens the folder, and chooses
# each entry from the file's right-click menu.
cat > "$machine/tmp/one.sh" <<'ONE'
set -u
fm=$1 where=$2 name=$5 fm_name=${1%% *}
$fm ~/texts >"/tmp/shots/$fm_name.log" 2>&1 &
xdotool search --sync --onlyvisible --name texts >/dev/null
sleep 2
status=0
for mode in lines paragraphs; do
  [ $mode = lines ] && keys=$3 || keys=$4
  rm -f "_$name"
  # The pointer leaves the menu, so that only the keys choose.
  xdotool mousemove $where click 1 sleep 1 click 3 sleep 1.5 mousemove 790 590 sleep 0.5
  [ $mode = paragraphs ] || import -window root "/tmp/shots/$fm_name-menu.png"
  # KEY*N presses KEY N times.
  for key in $keys; do
    times=1
    case $key in *\**) times=${key#*\*} key=${key%\**} ;; esac
    xdotool key --repeat "$times" --delay 50 "$key"
  done
  xdotool sleep 0.3
  import -window root "/tmp/shots/$fm_name-$mode-chosen.png"
  xdotool key Return
  for i in $(seq 100); do [ -s "_$name" ] && ! pgrep -x unwrap >/dev/null && break; sleep 0.1; done
  if cmp -s "_$name" "/tmp/shots/$mode.txt"; then
    echo "$fm_name: the entry for $mode wrote _$name as unwrap-cli does"
  else
    echo "$fm_name: the entry for $mode did not write _$name as unwrap-cli does"; status=1
  fi
done
kill %1
exit $status
ONE
inside=$(cat <<'IN'
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends /tmp/debs/*.deb pcmanfm-qt nemo caja \
  caja-actions dolphin xvfb xauth xdotool imagemagick >/dev/null
echo "the packages and the file managers installed in $SECONDS s"
useradd -m tester
mkdir -m 777 /tmp/shots
runuser -u tester -- bash -c '
set -eu
name="Dave'"'"'s notes.txt"
mkdir ~/texts && cp /tmp/notes.txt ~/texts/"$name"
cd ~/texts
unwrap-cli - < "$name" > /tmp/shots/lines.txt
unwrap-cli -p - < "$name" > /tmp/shots/paragraphs.txt
# Xvfb takes a free display number itself and says which once it is ready: the chroot shares
# the abstract sockets of X servers with the machine, where another test may hold any number.
# It never resets between the file managers: a reset turns away a client that connects meanwhile.
exec 4< <(exec Xvfb -displayfd 1 -screen 0 800x600x24 -nolisten tcp -noreset 2>/dev/null)
xvfb=$!
read -r display <&4 || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$display LANG=C.UTF-8
# file manager | where its folder view shows the file | the keys that reach "Unwrap" in the
# right-click menu, from none chosen | those that reach "Unwrap, keeping paragraphs". Each
# orders its own items; Caja puts those of file-manager actions into a submenu.
status=0
for case in "pcmanfm-qt|205 160|Down*7|Down*8" "nemo --no-desktop|243 120|Down*4|Down*3" \
  "caja --no-desktop|248 145|Down*10 Right|Down*10 Right Down" "dolphin|324 118|Down*11|Down*10"; do
  IFS="|" read -r fm where lines paragraphs <<<"$case"
  dbus-run-session -- bash /tmp/one.sh "$fm" "$where" "$lines" "$paragraphs" "$name" 2>/dev/null ||
    status=1
done
kill $xvfb
exit $status
'
IN
)
mkdir -p "$out"
start=$(date +%s)
in_machine "$machine" "$inside" || {
  cp "$machine"/tmp/shots/*.png "$machine"/tmp/shots/*.log "$out/" 2>/dev/null
  fail "an entry did not convert (the menus: $out/*-menu.png, the file managers' logs beside)"
}
cp "$machine"/tmp/shots/*.png "$out/"
echo "file managers test: passed in $(($(date +%s) - start)) s (the menus: $out/*-menu.png)"
