#!/usr/bin/env bash
# Builds the Debian package and the Windows downloads twice each, as another builder would, and
# finds the same bytes; holds the Debian package to Debian's checks, installs it into a clean
# Debian 12, converts a file there with both programs from /usr/bin, and purges it again: nothing
# of it may stay behind. The install needs root (a mount namespace and chroot); test.sh runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
root_dir=$PWD
fail() { echo "package test: $*" >&2; exit 1; }
. tests/support/machine.sh
# As another builder's machine would differ: another umask, time zone, locale and job count.
elsewhere() { (umask 0077 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 UNWRAP_JOBS=3 "$@"); }
again=build/package-test/first
rm -rf "$again" && mkdir -p "$again"

echo "== the Debian package, built twice from nothing"
scripts/package-deb.sh >/dev/null
deb=$(ls build/packages/unwrap_*_amd64.deb)
version=$(sed -n 's/^project(Unwrap VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "$deb" = "build/packages/unwrap_${version}_amd64.deb" ] || fail "unexpected package name $deb"
cp "$deb" "$again/"
elsewhere scripts/package-deb.sh >/dev/null
cmp "$deb" "$again/${deb##*/}" ||
  fail "two builds of $deb differ (diffoscope $deb $again/${deb##*/} shows where)"

echo "== the Windows downloads, built twice"
if command -v makensis >/dev/null && command -v i686-w64-mingw32-g++-posix >/dev/null; then
  mapfile -t downloads < <(bash scripts/package-win32.sh)
  cp "${downloads[@]}" "$again/"
  # The programs themselves again too: compiled and linked afresh.
  ninja -C build/win32 -t clean unwrap unwrap-cli >/dev/null
  elsewhere bash scripts/package-win32.sh >/dev/null
  for download in "${downloads[@]}"; do
    cmp "$download" "$again/${download##*/}" ||
      fail "two builds of $download differ (diffoscope shows where)"
  done
  # Each program carries the icon at every size Windows asks for, the largest as PNG.
  unzip -q -o -d "$again/zip" "${downloads[0]}"
  for exe in "$again"/zip/*/*.exe; do
    wrestool -x -t14 -o "$again/icon.ico" "$exe" || fail "${exe##*/}: no icon"
    sizes=$(icotool -l "$again/icon.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | tr '\n' ' ')
    [ "$sizes" = "16 20 24 32 40 48 64 256 " ] || fail "${exe##*/}: the icon's sizes are $sizes"
    [ "$(LC_ALL=C grep -c -a $'\x89PNG' "$again/icon.ico")" = 1 ] ||
      fail "${exe##*/}: not one PNG in the icon"
  done
elif [ "${CI:-}" = true ]; then
  fail "makensis (nsis) or the mingw-w64 compilers are missing"
else
  echo "!!! package test: SKIPPED the Windows downloads: makensis (nsis) or mingw-w64 missing !!!"
fi

echo "== lintian, desktop entry, AppStream metainfo"
tags=$(lintian --fail-on error,warning "$deb" 2>/dev/null) || fail "lintian: ${tags:-failed}"
[ -z "$tags" ] || echo "$tags"
unpacked=build/package-test/unpacked
rm -rf "$unpacked" && mkdir -p "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
entry=$unpacked/usr/share/applications/unwrap.desktop
desktop-file-validate "$entry" || fail "desktop entry"
# A MimeType would make it the program that opens text files wherever no default is set.
! grep -q '^MimeType=' "$entry" || fail "the desktop entry claims file types"
# Every right-click entry starts the window in its mode on the selected files, and the
# launcher's action joins the clipboard.
for want in \
  "usr/share/applications/unwrap.desktop|unwrap %F|unwrap --paragraphs %F|unwrap --clipboard" \
  "usr/share/nemo/actions/unwrap.nemo_action|unwrap %F" \
  "usr/share/nemo/actions/unwrap-paragraphs.nemo_action|unwrap --paragraphs %F" \
  "usr/share/kio/servicemenus/unwrap.desktop|unwrap %F|unwrap --paragraphs %F" \
  "usr/share/file-manager/actions/unwrap.desktop|unwrap %F" \
  "usr/share/file-manager/actions/unwrap-paragraphs.desktop|unwrap --paragraphs %F"; do
  file=$unpacked/${want%%|*}
  [ "$(sed -n 's/^Exec=//p' "$file" 2>/dev/null | paste -sd '|')" = "${want#*|}" ] ||
    fail "${want%%|*}: the commands are not ${want#*|}"
done
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml >/dev/null ||
  fail "AppStream metainfo: $(appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.xml)"

echo "== the programs: stripped and hardened"
for bin in unwrap unwrap-cli; do
  elf=$unpacked/usr/bin/$bin
  checks=(
    "stripped|! readelf -SW '$elf' | grep -q ' .symtab '"
    "BIND_NOW|readelf -d '$elf' | grep -q 'FLAGS.*NOW'"
    "RELRO|readelf -lW '$elf' | grep -q GNU_RELRO"
    "PIE|readelf -h '$elf' | grep -q 'DYN '"
    "stack protector|readelf -sW --dyn-syms '$elf' | grep -q __stack_chk_fail"
    "fortified calls|readelf -sW --dyn-syms '$elf' | grep -q '__[a-z_]*_chk@'"
  )
  for check in "${checks[@]}"; do
    bash -c "${check#*|}" || fail "$bin: ${check%%|*} missing"
  done
done
for size in 16 22 24 32 48 64 128 256; do
  file "$unpacked/usr/share/icons/hicolor/${size}x$size/apps/unwrap.png" |
    grep -q "PNG image data, $size x $size," || fail "no $size-pixel icon"
done
[ -s "$unpacked/usr/share/icons/hicolor/scalable/apps/unwrap.svg" ] || fail "no scalable icon"
# The icon's sheet and the window's icon in the sources are what the drawings make now.
cmp -s docs/icons.png build/deb/icons/icons.png ||
  fail "docs/icons.png is not the drawings' sheet: cmake --build build/deb --target icon_sheet"
cmp -s ui/unwrap.png build/deb/icons/unwrap-48.png ||
  fail "ui/unwrap.png is not the drawing: copy build/deb/icons/unwrap-48.png"
for page in unwrap unwrap-cli; do
  [ -s "$unpacked/usr/share/man/man1/$page.1.gz" ] || fail "no man page $page(1)"
done

echo "== installed into a clean Debian 12, used, purged"
[ "$(id -u)" = 0 ] || { echo "package test: SKIPPED: installing into a clean system needs root"; exit 0; }
machine=$root_dir/build/package-test/root
trap 'rm -rf "$machine"' EXIT
new_machine "$machine" || fail "no clean Debian 12"
cp "$deb" "$machine/tmp/unwrap.deb"
# Three blocks of wrapped text with CR LF line ends, and what unwrap-cli made of it here.
for i in $(seq 1 60); do printf 'Line %d of a wrapped text, which goes on and on.\r\n' "$i"; done \
  > "$machine/tmp/book.txt"
cp "$machine/tmp/book.txt" build/package-test/book.txt
build/deb/unwrap-cli -q build/package-test/book.txt
cp build/package-test/_book.txt "$machine/tmp/expected.txt"

inside=$(cat <<'IN'
set -eu
export DEBIAN_FRONTEND=noninteractive
files() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /var/cache \
    -o -path /var/log -o -path /var/lib/dpkg -o -path /var/lib/apt \) -prune -o -print | sort
}
apt-get update -qq
# A text editor that claims text files, and the tools with which a desktop picks their opener.
apt-get install -y -qq --no-install-recommends vim xdg-utils desktop-file-utils >/dev/null
opener=$(xdg-mime query default text/plain)
[ -n "$opener" ] || { echo "no opener of text files before the package"; exit 1; }
# First the package's dependencies, so that what is left after the purge is compared with the
# same system before the package came.
apt-get install -y -qq --no-install-recommends /tmp/unwrap.deb >/dev/null
dpkg --purge unwrap >/dev/null
files > /tmp/before
# As a user would install a downloaded package.
dpkg -i /tmp/unwrap.deb >/dev/null
apt-get -f install -y -qq >/dev/null
dpkg -L unwrap > /tmp/owned
[ "$(xdg-mime query default text/plain)" = "$opener" ] ||
  { echo "text files now open with $(xdg-mime query default text/plain), not $opener"; exit 1; }
grep -q '^text/plain=.*unwrap' /usr/share/applications/mimeinfo.cache &&
  { echo "mimeinfo.cache offers unwrap for text files"; exit 1; }
cd /tmp
for prog in unwrap-cli unwrap; do
  rm -f _book.txt
  "/usr/bin/$prog" book.txt || { echo "/usr/bin/$prog failed"; exit 1; }
  cmp -s _book.txt expected.txt || { echo "/usr/bin/$prog converted wrongly"; exit 1; }
done
/usr/bin/unwrap-cli < book.txt | cmp -s - expected.txt || { echo "unwrap-cli in a pipe"; exit 1; }
dpkg --purge unwrap >/dev/null
files > /tmp/after
if ! diff /tmp/before /tmp/after; then echo "the purge left the files above"; exit 1; fi
while read -r f; do
  [ "$f" = /. ] || [ ! -e "$f" ] || [ -d "$f" ] || { echo "left behind: $f"; exit 1; }
done < /tmp/owned
echo "installed, converted from /usr/bin and purged; $(grep -c . /tmp/owned) paths came and went;"
echo "text files still open with $opener"
IN
)
in_machine "$machine" "$inside" || fail "the install test failed"
echo "package test: passed ($deb, $(stat -c %s "$deb") bytes)"
