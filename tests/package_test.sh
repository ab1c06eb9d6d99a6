#!/usr/bin/env bash
# Builds the two Debian packages and the Windows downloads twice each, as another builder would,
# and finds the same bytes; holds the Debian packages to Debian's checks; in a clean Debian 12
# installs unwrap-cli alone, finds no Qt there and converts a file with it, then unwrap beside
# it, and says how much each takes and pulls in; purges both again, and nothing of them may stay
# behind; and upgrades from the single package that held both programs before. The install needs
# root (a mount namespace and chroot); test.sh runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
root_dir=$PWD
fail() { echo "package test: $*" >&2; exit 1; }
. tests/support/machine.sh
# As another builder's machine would differ: another umask, time zone, locale and job count.
elsewhere() { (umask 0077 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 UNWRAP_JOBS=3 "$@"); }
again=build/package-test/first
rm -rf "$again" && mkdir -p "$again"

echo "== the Debian packages, built twice from nothing"
mapfile -t debs < <(scripts/package-deb.sh)
version=$(sed -n 's/^project(Unwrap VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
revision=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_RELEASE \(.*\))$/\1/p' cmake/package.cmake)
cli_deb=build/packages/unwrap-cli_${version}-${revision}_amd64.deb
app_deb=build/packages/unwrap_${version}-${revision}_amd64.deb
[ "${debs[*]}" = "$cli_deb $app_deb" ] || fail "unexpected packages ${debs[*]}"
cp "${debs[@]}" "$again/"
elsewhere scripts/package-deb.sh >/dev/null
for deb in "${debs[@]}"; do
  cmp "$deb" "$again/${deb##*/}" ||
    fail "two builds of $deb differ (diffoscope $deb $again/${deb##*/} shows where)"
done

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
for deb in "${debs[@]}"; do
  tags=$(lintian --fail-on error,warning "$deb" 2>/dev/null) || fail "lintian: ${tags:-failed}"
  [ -z "$tags" ] || echo "$tags"
done
# The window's package unpacked in app/, the command's in cli/.
unpacked=build/package-test/unpacked
rm -rf "$unpacked" && mkdir -p "$unpacked/cli" "$unpacked/app"
dpkg-deb -x "$cli_deb" "$unpacked/cli"
dpkg-deb -x "$app_deb" "$unpacked/app"
# The command's package holds the command, its man page and its licence and changelog only.
want="./usr/bin/unwrap-cli
./usr/share/doc/unwrap-cli/changelog.Debian.gz
./usr/share/doc/unwrap-cli/copyright
./usr/share/man/man1/unwrap-cli.1.gz"
got=$(cd "$unpacked/cli" && find . -type f | sort)
[ "$got" = "$want" ] || fail "unwrap-cli's package holds $(echo $got), not $(echo $want)"
[ ! -e "$unpacked/app/usr/bin/unwrap-cli" ] || fail "the window's package holds unwrap-cli too"
entry=$unpacked/app/usr/share/applications/unwrap.desktop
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
  file=$unpacked/app/${want%%|*}
  [ "$(sed -n 's/^Exec=//p' "$file" 2>/dev/null | paste -sd '|')" = "${want#*|}" ] ||
    fail "${want%%|*}: the commands are not ${want#*|}"
done
appstreamcli validate --no-net "$unpacked"/app/usr/share/metainfo/*.metainfo.xml >/dev/null ||
  fail "AppStream metainfo: $(appstreamcli validate --no-net "$unpacked"/app/usr/share/metainfo/*.xml)"

echo "== the programs: stripped and hardened"
for bin in app/unwrap cli/unwrap-cli; do
  elf=$unpacked/${bin%/*}/usr/bin/${bin#*/}
  bin=${bin#*/}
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
  file "$unpacked/app/usr/share/icons/hicolor/${size}x$size/apps/unwrap.png" |
    grep -q "PNG image data, $size x $size," || fail "no $size-pixel icon"
done
[ -s "$unpacked/app/usr/share/icons/hicolor/scalable/apps/unwrap.svg" ] || fail "no scalable icon"
# The icon's sheet and the window's icon in the sources are what the drawings make now.
cmp -s docs/icons.png build/deb/icons/icons.png ||
  fail "docs/icons.png is not the drawings' sheet: cmake --build build/deb --target icon_sheet"
cmp -s ui/unwrap.png build/deb/icons/unwrap-48.png ||
  fail "ui/unwrap.png is not the drawing: copy build/deb/icons/unwrap-48.png"
for page in app/unwrap cli/unwrap-cli; do
  [ -s "$unpacked/${page%/*}/usr/share/man/man1/${page#*/}.1.gz" ] ||
    fail "no man page ${page#*/}(1)"
done

echo "== the single package that held both programs before"
# The upgrade below starts from it, as the last commit that made it builds it; made once and kept.
single_commit=20a789f1e1f0978cb951fcd19ee10cd2623e4825
kept=build/package-test/single-${single_commit:0:12}
if [ ! -d "$kept" ] && git cat-file -e "$single_commit^{commit}" 2>/dev/null; then
  source=build/package-test/single-source
  rm -rf "$source" && mkdir -p "$source"
  git archive "$single_commit" | tar -x -C "$source"
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$single_commit") "$source/scripts/package-deb.sh" \
    >/dev/null
  rm -rf "$kept.part" && mkdir -p "$kept.part"
  cp "$source"/build/packages/unwrap_*_amd64.deb "$kept.part/"
  mv "$kept.part" "$kept" && rm -rf "$source"
fi
single=$(ls "$kept"/unwrap_*_amd64.deb 2>/dev/null || true)
if [ -z "$single" ]; then
  [ "${CI:-}" != true ] || fail "no commit $single_commit to build the single package from"
  echo "!!! package test: SKIPPED the upgrade: this checkout has no commit $single_commit !!!"
  single=
fi

echo "== installed into a clean Debian 12, used, purged, upgraded from the single package"
[ "$(id -u)" = 0 ] || { echo "package test: SKIPPED: installing into a clean system needs root"; exit 0; }
machine=$root_dir/build/package-test/root
trap 'rm -rf "$machine"' EXIT
new_machine "$machine" || fail "no clean Debian 12"
cp "$cli_deb" "$machine/tmp/unwrap-cli.deb"
cp "$app_deb" "$machine/tmp/unwrap.deb"
[ -z "$single" ] || cp "$single" "$machine/tmp/single.deb"
# Three blocks of wrapped text with CR LF line ends, and what unwrap-cli made of it here.
for i in $(seq 1 60); do printf 'Line %d of a wrapped text, which goes on and on.\r\n' "$i"; done \
  > "$machine/tmp/book.txt"
cp "$machine/tmp/book.txt" build/package-test/book.txt
build/deb/unwrap-cli -q build/package-test/book.txt
cp build/package-test/_book.txt "$machine/tmp/expected.txt"

inside=$(cat <<'IN'
set -eu
export DEBIAN_FRONTEND=noninteractive
fail() { echo "$*"; exit 1; }
files() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /var/cache \
    -o -path /var/log -o -path /var/lib/dpkg -o -path /var/lib/apt \) -prune -o -print | sort
}
# The packages installed, and how many KiB those named on standard input take.
installed() { dpkg-query -W -f='${db:Status-Abbrev}${Package}\n' | sed -n 's/^ii *//p' | sort; }
kib() { xargs -r dpkg-query -W -f='${Installed-Size}\n' | awk '{ s += $1 } END { print s + 0 }'; }
# In MB as apt counts them (1 KiB = 1024 bytes, 1 MB = 10^6 bytes).
mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k * 1024 / 1e6 }'; }
qt() { # the Qt libraries installed, as dpkg and as the dynamic linker know them
  dpkg -l | awk '$1 == "ii" && $2 ~ /^libqt6/ { print $2 }'
  ldconfig -p | grep -o 'libQt6[^ ]*' || true
}
converts() { # PROGRAM: converts book.txt into _book.txt as unwrap-cli did on the build machine
  (cd /tmp && rm -f _book.txt && "$1" book.txt && cmp -s _book.txt expected.txt) ||
    fail "$1 did not convert book.txt as unwrap-cli did on the build machine"
}
version() { # PACKAGE: its version if it is installed
  dpkg-query -W -f='${db:Status-Abbrev}${Version}' "$1" 2>/dev/null | sed -n 's/^ii *//p'
}
apt-get update -qq

# The command alone, as on a server: no Qt comes with it.
installed > /tmp/clean
apt-get install -y -qq /tmp/unwrap-cli.deb >/dev/null
installed | comm -13 /tmp/clean - | grep -vx unwrap-cli > /tmp/cli-pulled || true
[ -z "$(qt)" ] || fail "Qt came with unwrap-cli: $(qt | tr '\n' ' ')"
converts /usr/bin/unwrap-cli
/usr/bin/unwrap-cli < /tmp/book.txt | cmp -s - /tmp/expected.txt || fail "unwrap-cli in a pipe"
# Then the window program beside it. What it pulls in counts from the clean system: the
# command's dependencies are also the window's.
apt-get install -y -qq /tmp/unwrap.deb >/dev/null
installed | comm -13 /tmp/clean - | grep -vx 'unwrap\|unwrap-cli' > /tmp/app-pulled || true
mkdir /tmp/home
HOME=/tmp/home converts /usr/bin/unwrap
[ -z "$(ls -A /tmp/home)" ] || fail "unwrap wrote into the home folder: $(find /tmp/home)"
for p in unwrap-cli:cli unwrap:app; do
  echo "${p%:*}: $(mb "$(echo "${p%:*}" | kib)") installed; on a clean Debian 12 it pulls in" \
    "$(grep -c . "/tmp/${p#*:}-pulled") other packages, $(mb "$(kib < "/tmp/${p#*:}-pulled")")"
done
apt-get purge -y -qq unwrap unwrap-cli >/dev/null

# A text editor that claims text files, and the tools with which a desktop picks their opener.
apt-get install -y -qq --no-install-recommends vim xdg-utils desktop-file-utils >/dev/null
opener=$(xdg-mime query default text/plain)
[ -n "$opener" ] || fail "no opener of text files before the packages"
# What is left after a purge is compared with the same system, the packages' dependencies
# installed, before they came.
files > /tmp/before
used_and_purged() { # [WHEN]: both programs convert, and a purge of both leaves no file
  converts /usr/bin/unwrap-cli
  converts /usr/bin/unwrap
  dpkg --purge unwrap unwrap-cli >/dev/null
  files > /tmp/after
  diff /tmp/before /tmp/after || fail "the purge ${1:+$1 }left the files above"
}
# As a user would install downloaded packages.
dpkg -i /tmp/unwrap-cli.deb /tmp/unwrap.deb >/dev/null
apt-get -f install -y -qq >/dev/null
dpkg -L unwrap unwrap-cli > /tmp/owned
[ "$(xdg-mime query default text/plain)" = "$opener" ] ||
  fail "text files now open with $(xdg-mime query default text/plain), not $opener"
grep -q '^text/plain=.*unwrap' /usr/share/applications/mimeinfo.cache &&
  fail "mimeinfo.cache offers unwrap for text files"
used_and_purged
while read -r f; do
  [ "$f" = /. ] || [ ! -e "$f" ] || [ -d "$f" ] || fail "left behind: $f"
done < /tmp/owned
echo "installed, converted from /usr/bin and purged; $(grep -c . /tmp/owned) paths came and went;"
echo "text files still open with $opener"

[ -e /tmp/single.deb ] || exit 0
# A machine with the single package that held both programs takes the two packages: each file
# ends in the package that now holds it, as packed, and a purge leaves nothing of either.
dpkg -i /tmp/single.deb >/dev/null
[ -n "$(version unwrap)" ] && [ -x /usr/bin/unwrap-cli ] ||
  fail "the single package is not installed"
single=$(version unwrap)
apt-get install -y -qq /tmp/unwrap-cli.deb /tmp/unwrap.deb >/dev/null ||
  fail "the two packages do not install over the single package $single"
new=$(dpkg-deb -f /tmp/unwrap.deb Version)
[ "$(version unwrap)" = "$new" ] && [ "$(version unwrap-cli)" = "$new" ] ||
  fail "after the upgrade: unwrap $(version unwrap), unwrap-cli $(version unwrap-cli)"
dpkg --verify unwrap unwrap-cli || fail "files above are not as the packages hold them"
[ "$(dpkg -S /usr/bin/unwrap-cli)" = "unwrap-cli: /usr/bin/unwrap-cli" ] ||
  fail "/usr/bin/unwrap-cli belongs to $(dpkg -S /usr/bin/unwrap-cli)"
used_and_purged "after the upgrade"
# There, unwrap-cli alone replaces the single package, and Qt can go with it.
dpkg -i /tmp/single.deb >/dev/null
apt-get install -y -qq /tmp/unwrap-cli.deb >/dev/null ||
  fail "unwrap-cli alone does not install over the single package $single"
[ -z "$(version unwrap)" ] || fail "the single package $(version unwrap) stays beside unwrap-cli"
dpkg --verify unwrap-cli || fail "files above are not as unwrap-cli holds them"
converts /usr/bin/unwrap-cli
apt-get autoremove --purge -y -qq >/dev/null
[ -z "$(qt)" ] || fail "Qt stays after apt autoremove: $(qt | tr '\n' ' ')"
dpkg --purge unwrap-cli >/dev/null
[ ! -e /usr/bin/unwrap-cli ] && [ ! -e /usr/share/doc/unwrap ] || fail "the purge left files"
echo "upgraded from the single package $single: to both packages, and to unwrap-cli alone," \
  "after which apt autoremove took Qt away"
IN
)
in_machine "$machine" "$inside" | tee build/package-test/report.txt || fail "the install test failed"
echo "package test: passed (${debs[*]}, $(stat -c %s "${debs[@]}" | paste -sd ' ') bytes)"
