#!/usr/bin/env bash
# Builds the Windows downloads into build/packages/ from the win32 preset:
#   Unwrap-VERSION-win32.zip        a portable folder: both programs stripped, README.txt, the licence
#   Unwrap-VERSION-win32-setup.exe  the installer (NSIS), for the current user, without admin rights
# Prints the paths of both. Needs the packages of DEPS_WIN32 and DEPS_WIN32_PACKAGE.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# The same bytes from the same sources: every date that goes in is the last commit's (strip writes
# it into the programs' headers, zip and NSIS take the files' dates), every mode is set.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target unwrap unwrap-cli >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win32/CMakeCache.txt)
[ -n "$version" ] || { echo "package-win32.sh: no version in build/win32" >&2; exit 1; }
[ -f LICENSE ] || { echo "package-win32.sh: LICENSE is missing" >&2; exit 1; }

name=Unwrap-$version-win32
work=$root/build/win32/package
folder=$work/$name
out=$root/build/packages
rm -rf "$work"
mkdir -p "$folder" "$out"
for exe in Unwrap.exe unwrap-cli.exe; do
  i686-w64-mingw32-strip -o "$folder/$exe" "build/win32/$exe"
done
# Notepad before Windows 10 shows LF alone as no line break at all, and takes a file without a
# byte order mark for the ANSI code page.
{
  printf '\xEF\xBB\xBF'
  sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' packaging/win32/README.txt
} >"$folder/README.txt"
sed -e 's/$/\r/' LICENSE >"$folder/LICENSE.txt"
# The programs may come from a build made under another umask.
chmod 0755 "$folder" "$folder"/*.exe
chmod 0644 "$folder"/*.txt
touch -d "@$SOURCE_DATE_EPOCH" "$folder" "$folder"/*

rm -f "$out/$name.zip" "$out/$name-setup.exe"
# The names in one order, whatever order the folder lists them in.
(cd "$work" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$out/$name.zip")
size_kb=$(du -sk "$folder" | cut -f1)
# The picture beside the installer's first and last pages: the icon on its blue, 24-bit as the
# pages take it.
convert -size 164x314 xc:'#2f7dd3' build/win32/icons/unwrap-128.png -geometry +18+48 \
  -composite -type TrueColor BMP3:"$work/side.bmp"
# The installer keeps the date of each file it takes in.
touch -d "@$SOURCE_DATE_EPOCH" "$work/side.bmp"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSOURCE="$folder" \
  -DICON="$root/build/win32/icons/unwrap.ico" -DSIDE="$work/side.bmp" -DSIZE_KB="$size_kb" \
  -DOUTFILE="$out/$name-setup.exe" \
  packaging/win32/Unwrap.nsi >/dev/null
echo "$out/$name.zip"
echo "$out/$name-setup.exe"
