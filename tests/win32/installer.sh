#!/usr/bin/env bash
# The Windows installer under Wine, in a prefix of its own: installs silently, checks the files,
# the shortcuts and the registry values, converts files through both "Send to" shortcuts and
# both right-click verbs of text files as Explorer starts them (on a .md, a .log and a .csv
# file), where an earlier install's verbs on .txt files give way, uninstalls silently, and finds
# nothing of it left, the user's PATH as it was; adds unwrap-cli to the PATH when asked
# (/PATH=1) and takes just that entry out again, whatever its record names; refuses the PATH
# component for a folder whose name holds ";", silently and on the components page, and a folder
# whose name holds "%" for the install; then installs, silently and through the pages, beside
# the user's own files of the installed names, which every install and uninstall leaves as they
# were, and saves a picture of each page in $UNWRAP_INSTALLER_PAGES
# (build/win32/installer-pages; the README's are in docs/). test.sh runs it after the Windows
# suites, inside xvfb-run; it builds the packages with scripts/package-win32.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v makensis >/dev/null; then
  if [ "${CI:-}" = true ]; then
    echo "installer.sh: makensis (package nsis) is missing" >&2
    exit 1
  fi
  echo "!!! installer.sh: SKIPPED: makensis (package nsis) is missing !!!" >&2
  exit 0
fi
# xvfb-run's server resets whenever its last client leaves and turns away a program that
# connects meanwhile: one client stays connected, so that every start of Wine finds the display.
if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null; then
  xdotool sleep 86400 </dev/null >/dev/null 2>&1 &
  keeper=$!
  trap 'kill $keeper 2>/dev/null || true' EXIT
fi
mapfile -t packages < <(scripts/package-win32.sh)
zip=${packages[0]}
setup=${packages[1]}

prefix=$PWD/build/win32/installer-wineprefix
# As cmake/wine-run.sh runs it: no menu entries or icons of the host's for the shortcuts; and a
# home folder of its own, in which a new prefix makes the folders it makes in one.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME=$prefix.home
# Each run starts from a new prefix, so that what an earlier run left cannot hide anything.
[ -d "$prefix" ] && { wineserver -k 2>/dev/null || true; rm -rf "$prefix" "$prefix.lock" "$HOME"; }
mkdir -p "$HOME"
cmake/wine-run.sh "$prefix" cmd /c exit </dev/null >/dev/null 2>&1
wineserver -w

status=0
fail() {
  echo "installer.sh: FAILED: $*" >&2
  status=1
}
win() { wine "$@" </dev/null 2>/dev/null | tr -d '\r'; }
user=$(win cmd /c echo %USERNAME%)
home=$prefix/drive_c/users/$user
home_win="C:\\users\\$user"
installed=$home/AppData/Local/Programs/Unwrap
installed_win="$home_win\\AppData\\Local\\Programs\\Unwrap"
send_to=$home/AppData/Roaming/Microsoft/Windows/SendTo/Unwrap.lnk
send_to_win="$home_win\\AppData\\Roaming\\Microsoft\\Windows\\SendTo\\Unwrap.lnk"
send_to_paragraphs="$(dirname "$send_to")/Unwrap (keep paragraphs).lnk"
send_to_paragraphs_win="$home_win\\AppData\\Roaming\\Microsoft\\Windows\\SendTo\\Unwrap (keep paragraphs).lnk"
start_menu="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Unwrap.lnk"
clipboard_link="$(dirname "$start_menu")/Unwrap the clipboard.lnk"

# What the installer must leave as it was: another program's value for .txt files, and its
# right-click entries on them and on every text file.
wine reg add 'HKCU\Software\Classes\.txt' /v "Content Type" /d text/plain /f >/dev/null 2>&1
classes='HKCU\Software\Classes\SystemFileAssociations'
wine reg add "$classes\.txt\shell\print\command" /ve /d 'notepad.exe /p "%1"' /f >/dev/null 2>&1
wine reg add "$classes\text\shell\edit\command" /ve /d 'notepad.exe "%1"' /f >/dev/null 2>&1
# And the user's PATH, of the type and with a variable as Windows keeps it.
environment='HKCU\Environment'
user_path='%USERPROFILE%\bin;C:\tools'
wine reg add "$environment" /v Path /t REG_EXPAND_SZ /d "$user_path" /f >/dev/null 2>&1
wineserver -w
# The prefix before: its files, and the user's registry without the times of its keys.
snapshot() {
  (cd "$prefix/drive_c" && find . -path ./windows -prune -o -print | LC_ALL=C sort)
  sed -E -e 's/^(\[.*\]) [0-9]+$/\1/' -e '/^#time=/d' "$prefix/user.reg"
}
snapshot >"$prefix.before"
# An earlier install's entries on .txt files alone, which the text files' entries replace.
for verb in Unwrap UnwrapParagraphs; do
  wine reg add "$classes\\.txt\\shell\\$verb\\command" /ve /d "\"$installed_win\\Unwrap.exe\" --one-window \"%1\"" \
    /f >/dev/null 2>&1
  wineserver -w
  win reg query "$classes\\.txt\\shell\\$verb\\command" >/dev/null 2>&1 || fail "no earlier entry $verb to replace"
done

wine "$setup" /S </dev/null >/dev/null 2>&1 || fail "the installer exited with $?"
wineserver -w

echo "Installed:"
(cd "$installed" && ls -l)
unzip -q -o -d "$prefix.zip" "$zip"
portable=$(find "$prefix.zip" -mindepth 1 -maxdepth 1 -type d)
for file in Unwrap.exe unwrap-cli.exe README.txt LICENSE.txt; do
  cmp -s "$installed/$file" "$portable/$file" || fail "$file is not the portable folder's"
done
[ -f "$installed/Uninstall.exe" ] || fail "no Uninstall.exe"
# Both programs are stripped and carry their manifest; the texts have CR LF line ends.
for exe in Unwrap.exe unwrap-cli.exe; do
  i686-w64-mingw32-objdump -h "$portable/$exe" | grep -q '\.debug' && fail "$exe is not stripped"
  wrestool -x --raw -t24 "$portable/$exe" | grep -q '<activeCodePage[^>]*>UTF-8<' ||
    fail "$exe has no manifest with the UTF-8 code page"
done
for text in README.txt LICENSE.txt; do
  grep -q $'[^\r]$' "$portable/$text" && fail "$text has a line without CR LF"
done

for link in "$send_to" "$start_menu"; do
  [ -f "$link" ] || { fail "no shortcut $link"; continue; }
  strings -e l "$link" | grep -qiF "$installed_win\\Unwrap.exe" ||
    strings "$link" | grep -qiF "$installed_win\\Unwrap.exe" || fail "$link leads elsewhere"
done

[ -e "$clipboard_link" ] && fail "an install without /CLIPBOARDKEY=1 made $clipboard_link"

query() { win reg query "$1" /v "$2" 2>/dev/null | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }
# The user's PATH as "TYPE VALUE", or "none".
path_value() {
  local line
  line=$(win reg query "$environment" /v Path 2>/dev/null | sed -n 's/^ *Path    \(REG_[A-Z_]*\)    /\1 /p')
  echo "${line:-none}"
}
# Whether a new console finds unwrap-cli.exe by its name: Wine reads the user's environment from
# the registry when a process starts from outside.
finds_cli() { win cmd /c 'unwrap-cli.exe /?' | grep -q '^Usage: unwrap-cli'; }
query_default() { win reg query "$1" /ve 2>/dev/null | sed -n 's/^ *(Default) *REG_SZ *//p'; }
app='HKCU\Software\Classes\Applications\Unwrap.exe'
uninstall='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Unwrap'
expect() { [ "$2" = "$3" ] || fail "$1 is '$2', not '$3'"; }
expect "the open command" "$(query_default "$app\\shell\\open\\command")" \
  "\"$installed_win\\Unwrap.exe\" --one-window \"%1\""
expect "the friendly name" "$(query "$app" FriendlyAppName)" Unwrap
win reg query "$app\\SupportedTypes" /v .txt >/dev/null 2>&1 || fail "no .txt in SupportedTypes"
win reg query 'HKCU\Software\Classes\.txt\OpenWithList\Unwrap.exe' >/dev/null 2>&1 ||
  fail "no OpenWithList entry for .txt"
expect "DisplayName" "$(query "$uninstall" DisplayName)" Unwrap
expect "UninstallString" "$(query "$uninstall" UninstallString)" "\"$installed_win\\Uninstall.exe\""
expect "InstallLocation" "$(query "$uninstall" InstallLocation)" "$installed_win"
[ -f "$send_to_paragraphs" ] || fail "no shortcut $send_to_paragraphs"
verbs="$classes\\text\\shell"
for verb in Unwrap UnwrapParagraphs; do
  win reg query "$classes\\.txt\\shell\\$verb" >/dev/null 2>&1 &&
    fail "the install left the earlier entry $verb on .txt files"
done
win reg query "$classes\\.txt\\shell\\print\\command" >/dev/null 2>&1 ||
  fail "the install removed another program's entry on .txt files"
expect "the verb Unwrap" "$(query_default "$verbs\\Unwrap")" Unwrap
expect "the verb UnwrapParagraphs" "$(query_default "$verbs\\UnwrapParagraphs")" \
  "Unwrap, keeping paragraphs"
for verb in Unwrap UnwrapParagraphs; do
  expect "the MultiSelectModel of $verb" "$(query "$verbs\\$verb" MultiSelectModel)" Player
done
expect "the user's PATH without the PATH component" "$(path_value)" "REG_EXPAND_SZ $user_path"
finds_cli && fail "a new console finds unwrap-cli.exe without the PATH component"

# Explorer starts the "Send to" shortcut with the chosen file as its argument.
mkdir -p "$home/my texts"
for i in $(seq 60); do printf 'The quick brown fox jumps over the lazy dog, %d.\r\nand on\r\n' "$i"; done \
  >"$home/my texts/book.txt"
cp "$home/my texts/book.txt" "$home/my texts/copy.txt"
# Started through a shortcut, the program is not the one that start waits for: the server's
# end is.
wine start "$send_to_win" "$home_win\\my texts\\book.txt" </dev/null >/dev/null 2>&1 ||
  fail "the shortcut did not start: $?"
wineserver -w
wine "$installed_win\\unwrap-cli.exe" --quiet "$home_win\\my texts\\copy.txt" </dev/null >/dev/null 2>&1
if [ ! -s "$home/my texts/_book.txt" ]; then
  fail "the shortcut converted nothing"
elif ! cmp -s "$home/my texts/_book.txt" "$home/my texts/_copy.txt" ||
  cmp -s "$home/my texts/_book.txt" "$home/my texts/book.txt"; then
  fail "the shortcut's conversion is not unwrap-cli.exe's"
fi

# The second shortcut and both verbs, each in its mode, on a text of paragraphs, against
# unwrap-cli.exe in the same mode; the modes differ on it. The verbs are for every text file:
# they run on a .md, a .log and a .csv file. (Wine's own shell reads no SystemFileAssociations:
# the command is run as Explorer runs it.)
for name in send.txt send2.txt verb.md verb2.log verbp.csv default.txt paragraphs.txt; do
  printf 'A paragraph that was\r\nwrapped by hand.\r\n\r\nAnother one\r\nhere, and\r\nthe end\r\n' \
    >"$home/my texts/$name"
done
wine "$installed_win\\unwrap-cli.exe" --quiet "$home_win\\my texts\\default.txt" </dev/null >/dev/null 2>&1
wine "$installed_win\\unwrap-cli.exe" --quiet -p "$home_win\\my texts\\paragraphs.txt" </dev/null >/dev/null 2>&1
cmp -s "$home/my texts/_default.txt" "$home/my texts/_paragraphs.txt" &&
  fail "the fixture does not tell the modes apart"
# Explorer hands every chosen file to the one program that it starts.
wine start "$send_to_paragraphs_win" "$home_win\\my texts\\send.txt" "$home_win\\my texts\\send2.txt" \
  </dev/null >/dev/null 2>&1 ||
  fail "the paragraphs shortcut did not start: $?"
wineserver -w
# A verb as Explorer runs it on the selected files: its command with a file for "%1", started
# for each file at once.
run_verb() {
  local verb=$1 command file
  command=$(query_default "$verbs\\$verb\\command")
  shift
  [ -n "$command" ] || { fail "the verb $verb has no command"; return; }
  : >"$prefix/drive_c/verb.bat"
  for file in "$@"; do
    printf '@start "" %s\r\n' "${command//%1/$file}" >>"$prefix/drive_c/verb.bat"
  done
  wine cmd /c 'C:\verb.bat' </dev/null >/dev/null 2>&1
  wineserver -w
}
expect "the command of Unwrap" "$(query_default "$verbs\\Unwrap\\command")" \
  "\"$installed_win\\Unwrap.exe\" --one-window \"%1\""
expect "the command of UnwrapParagraphs" "$(query_default "$verbs\\UnwrapParagraphs\\command")" \
  "\"$installed_win\\Unwrap.exe\" --one-window --paragraphs \"%1\""
run_verb Unwrap "$home_win\\my texts\\verb.md" "$home_win\\my texts\\verb2.log"
run_verb UnwrapParagraphs "$home_win\\my texts\\verbp.csv"
rm -f "$prefix/drive_c/verb.bat"
for pair in send.txt:paragraphs send2.txt:paragraphs verb.md:default verb2.log:default verbp.csv:paragraphs; do
  cmp -s "$home/my texts/_${pair%:*}" "$home/my texts/_${pair#*:}.txt" ||
    fail "${pair%:*} did not convert as unwrap-cli.exe does in the mode ${pair#*:}"
done
rm -rf "$home/my texts"
wineserver -w

# The installed window keeps the mode chosen in its menu, "Keep paragraphs", for its next start
# under HKCU\Software\Unwrap; the uninstaller takes that away with the rest.
settings='HKCU\Software\Unwrap'
wine "$installed_win\\Unwrap.exe" </dev/null >/dev/null 2>&1 &
unwrap_pid=$!
form=
for _ in $(seq 100); do
  form=$(xdotool search --onlyvisible --name '^unwrap\.example\.org$' 2>/dev/null | head -1) || true
  [ -n "$form" ] && break
  sleep 0.2
done
if [ -n "$form" ]; then
  xdotool windowfocus --sync "$form" key --clearmodifiers --delay 200 shift+F10 Down Down Return
  for _ in $(seq 50); do
    [ "$(query "$settings" Mode)" = paragraphs ] && break
    sleep 0.2
  done
  expect "the mode kept in $settings" "$(query "$settings" Mode)" paragraphs
  xdotool windowfocus --sync "$form" key --clearmodifiers alt+F4
else
  fail "the installed Unwrap.exe showed no window"
fi
for _ in $(seq 50); do kill -0 $unwrap_pid 2>/dev/null || break; sleep 0.2; done
kill $unwrap_pid 2>/dev/null || true
wait $unwrap_pid 2>/dev/null || true
wineserver -w

# With _?= the uninstaller runs where it is, so it waits, but cannot remove itself and its
# folder, which its copy in the temporary folder would do after it; that is done here.
wine "$installed_win\\Uninstall.exe" /S "_?=$installed_win" </dev/null >/dev/null 2>&1 ||
  fail "the uninstaller exited with $?"
wineserver -w
left=$(cd "$installed" && ls -A)
[ "$left" = Uninstall.exe ] || fail "the uninstaller left: $left"
win reg query "$settings" >/dev/null 2>&1 && fail "the uninstaller left $settings"
rm -f "$installed/Uninstall.exe"
rmdir "$installed"
rmdir "$(dirname "$installed")" 2>/dev/null || true
if ! diff <(cat "$prefix.before") <(snapshot) >"$prefix.left"; then
  fail "the uninstaller left this behind (> lines):"
  cat "$prefix.left" >&2
fi
rm -rf "$prefix.zip"
[ $status = 0 ] && echo "installer.sh: installed, converted through Send to and the verbs, uninstalled: nothing left"

# With /CLIPBOARDKEY=1 the Start menu gets a shortcut that starts Unwrap.exe --clipboard with
# the key Ctrl+Alt+U: the link's hot key, at offset 0x40 of its header, is 'U' (0x55) with
# HOTKEYF_CONTROL | HOTKEYF_ALT (0x06). The uninstaller removes it.
wine "$setup" /S /CLIPBOARDKEY=1 </dev/null >/dev/null 2>&1 || fail "the install with /CLIPBOARDKEY=1 exited with $?"
wineserver -w
if [ -f "$clipboard_link" ]; then
  expect "the clipboard shortcut's key" "$(od -An -tx1 -j64 -N2 "$clipboard_link" | tr -d ' \n')" 5506
  strings -e l "$clipboard_link" | grep -q -- --clipboard ||
    fail "the clipboard shortcut does not start Unwrap.exe --clipboard"
  strings -e l "$clipboard_link" | grep -qiF "$installed_win\\Unwrap.exe" ||
    strings "$clipboard_link" | grep -qiF "$installed_win\\Unwrap.exe" ||
    fail "the clipboard shortcut leads elsewhere"
else
  fail "no shortcut $clipboard_link after /CLIPBOARDKEY=1"
fi
wine "$installed_win\Uninstall.exe" /S "_?=$installed_win" </dev/null >/dev/null 2>&1 ||
  fail "the uninstaller exited with $?"
wineserver -w
[ -e "$clipboard_link" ] && fail "the uninstaller left $clipboard_link"
rm -rf "$installed"
rmdir "$(dirname "$installed")" 2>/dev/null || true
[ $status = 0 ] && echo "installer.sh: /CLIPBOARDKEY=1 made the clipboard's shortcut with Ctrl+Alt+U; the uninstaller removed it"

# The installer with ARGS, then /D=FOLDER as a user types it: last, unquoted even with blanks,
# which a batch file passes on as it stands and wine's own command line would quote.
# A "%" reaches it as "%%" in the batch file.
setup_into() {
  printf '@"%s" %s /D=%s\r\n@exit /b %%errorlevel%%\r\n' "$(winepath -w "$setup" 2>/dev/null)" \
    "${*:2}" "${1//%/%%}" >"$prefix/drive_c/setup.bat"
  wine cmd /c 'C:\setup.bat' </dev/null >/dev/null 2>&1
}

# With /PATH=1 a new console finds unwrap-cli.exe; the uninstaller takes out that entry and
# leaves the rest of the value as it is then, of its type: what the user set, before the install
# or after it. A PATH that holds the folder already, or that the entry would make longer than
# the installer's strings (1023 characters), stays as it is. The uninstaller takes out only its
# own folder's entry, also when the record of it (Uninstall.ini) was edited to name another entry
# of the user's, or another separator. Each case: the value before ("none" for no value), the
# value after the install, what the user appends then, the value after the uninstall, and the
# record's line as it is edited before the uninstall.
long=$(printf 'C:\\dir%04d;' $(seq 92))
while IFS='|' read -r before installed_value appended after edit; do
  if [ "$before" = none ]; then
    wine reg delete "$environment" /v Path /f >/dev/null 2>&1 || true
  else
    wine reg add "$environment" /v Path /t "${before%% *}" /d "${before#* }" /f >/dev/null 2>&1
  fi
  wineserver -w
  wine "$setup" /S /PATH=1 </dev/null >/dev/null 2>&1 || fail "the install with /PATH=1 exited with $?"
  wineserver -w
  now=$(path_value)
  expect "the PATH after an install with /PATH=1 (${before:0:40})" "$now" "$installed_value"
  if [[ "$now" = *"$installed_win"* ]] && ! finds_cli; then
    fail "a new console does not find unwrap-cli.exe after /PATH=1 (${before:0:40})"
  fi
  if [ -n "$appended" ]; then
    wine reg add "$environment" /v Path /t "${now%% *}" /d "${now#* }$appended" /f >/dev/null 2>&1
    wineserver -w
  fi
  if [ -n "$edit" ]; then
    line=${edit//\\/\\\\}
    line=${line//\//\\/}
    sed -i "s/^${edit%%=*}=[^\r]*/${line//&/\\&}/" "$installed/Uninstall.ini"
    grep -qF "$edit" "$installed/Uninstall.ini" || fail "the record was not edited to $edit"
  fi
  wine "$installed_win\\Uninstall.exe" /S "_?=$installed_win" </dev/null >/dev/null 2>&1 ||
    fail "the uninstaller exited with $?"
  wineserver -w
  expect "the PATH after the uninstall (${before:0:40}, then '$appended'${edit:+, the record edited to $edit})" \
    "$(path_value)" "$after"
  rm -rf "$installed"
done <<EOF
REG_EXPAND_SZ $user_path|REG_EXPAND_SZ $user_path;$installed_win|;C:\\later|REG_EXPAND_SZ $user_path;C:\\later
REG_EXPAND_SZ $user_path|REG_EXPAND_SZ $user_path;$installed_win||REG_EXPAND_SZ $user_path
REG_SZ C:\\tools;|REG_SZ C:\\tools;$installed_win||REG_SZ C:\\tools;
none|REG_EXPAND_SZ $installed_win||none
none|REG_EXPAND_SZ $installed_win|;C:\\later|REG_EXPAND_SZ C:\\later
REG_SZ C:\\tools;$installed_win;C:\\bin|REG_SZ C:\\tools;$installed_win;C:\\bin||REG_SZ C:\\tools;$installed_win;C:\\bin
REG_EXPAND_SZ $long|REG_EXPAND_SZ $long||REG_EXPAND_SZ $long
REG_EXPAND_SZ $user_path|REG_EXPAND_SZ $user_path;$installed_win||REG_EXPAND_SZ $user_path|Entry=C:\\tools
REG_EXPAND_SZ $user_path|REG_EXPAND_SZ $user_path;$installed_win||REG_EXPAND_SZ $user_path|Entry=%USERPROFILE%\\bin
REG_EXPAND_SZ $user_path|REG_EXPAND_SZ $user_path;$installed_win||REG_EXPAND_SZ $user_path|Separated=;C:\\tools;
EOF
[ $status = 0 ] && echo "installer.sh: /PATH=1 put unwrap-cli on the PATH; the uninstaller took out just that"

# A folder whose name holds ";" can be no entry of the PATH, which Windows splits at each ";":
# with /PATH=1 a silent install into it exits with 2 and makes nothing, the PATH stays as it was,
# and a new console does not find unwrap-cli.exe; without the PATH component the folder takes the
# install, and its uninstall leaves the PATH as it was. A folder whose name holds "%" takes no
# install at all, which the shell would read as a variable in the commands of its right-click
# and "Open with" entries: both installs exit with 2 and make nothing.
wine reg add "$environment" /v Path /t REG_EXPAND_SZ /d "$user_path" /f >/dev/null 2>&1
wineserver -w
while IFS='|' read -r folder without_path; do
  unix=$prefix/drive_c/$(echo "${folder#C:\\}" | tr '\\' /)
  for components in "/PATH=1" ""; do
    [ -z "$components" ] && [ "$without_path" = installs ] && continue
    code=0
    setup_into "$folder" /S $components || code=$?
    wineserver -w
    what="the silent install${components:+ with $components} into $folder"
    [ "$code" = 2 ] || fail "$what exited with $code, not 2"
    [ -e "$(dirname "$unix")" ] && fail "$what made it"
    win reg query "$uninstall" >/dev/null 2>&1 && fail "$what registered itself"
    expect "the PATH after $what" "$(path_value)" "REG_EXPAND_SZ $user_path"
    finds_cli && fail "a new console finds unwrap-cli.exe after $what"
  done
  [ "$without_path" = installs ] || continue
  setup_into "$folder" /S || fail "the install into $folder without the PATH component exited with $?"
  wineserver -w
  [ -f "$unix/unwrap-cli.exe" ] || fail "the install into $folder without the PATH component made no unwrap-cli.exe"
  wine "$folder\\Uninstall.exe" /S "_?=$folder" </dev/null >/dev/null 2>&1 ||
    fail "the uninstaller in $folder exited with $?"
  wineserver -w
  expect "the PATH after the uninstall from $folder" "$(path_value)" "REG_EXPAND_SZ $user_path"
  rm -rf "$unix"
  rmdir "$(dirname "$unix")"
done <<'EOF'
C:\my;dir\Unwrap|installs
C:\my%USERNAME%dir\Unwrap|refused
C:\100%\Unwrap|refused
EOF
[ $status = 0 ] && echo "installer.sh: a folder with \";\" got no PATH entry, and the install without it; one with \"%\" no install"

# A folder of the user's own, with a file of every name that an install makes there: a silent
# install refuses it and writes nothing; so does the directory page, whose next folder then
# takes the install; the uninstaller removes that and leaves the user's bytes as they were.
mine=$home/Documents/My\ Project
mine_win="$home_win\\Documents\\My Project"
mkdir -p "$mine"
for name in Unwrap.exe unwrap-cli.exe README.txt LICENSE.txt Uninstall.exe Uninstall.ini notes.txt; do
  printf 'the user\x27s own %s\r\n' "$name" >"$mine/$name"
done
sums() { (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum); }
sums "$mine" >"$prefix.mine"
unchanged() { sums "$mine" | cmp -s - "$prefix.mine" || fail "$1 changed the user's files"; }

code=0
setup_into "$mine_win" /S || code=$?
wineserver -w
[ "$code" = 2 ] || fail "the silent install into a folder of the user's exited with $code, not 2"
unchanged "the silent install"
[ -e "$send_to" ] && fail "the refused silent install made its shortcut"
win reg query "$uninstall" >/dev/null 2>&1 && fail "the refused silent install registered itself"

# The installer's windows, as the X server shows them: all have its caption.
caption="Unwrap ${setup##*/Unwrap-}"
caption="${caption%-win32-setup.exe} Setup"
windows() { xdotool search --onlyvisible --name "^$caption" 2>/dev/null | sort; }
# Waits until the set of windows with the caption differs from $1, and prints the new set.
await_windows() {
  local now
  for _ in $(seq 100); do
    now=$(windows)
    [ -n "$now" ] && [ "$now" != "$1" ] && { echo "$now"; return 0; }
    sleep 0.2
  done
  return 1
}
press() { xdotool windowfocus --sync "$1" key --clearmodifiers "${@:2}"; }
# A picture of the window as the screen shows it: PNG without the dates, the same for the same
# pixels.
pages=${UNWRAP_INSTALLER_PAGES:-$PWD/build/win32/installer-pages}
mkdir -p "$pages"
picture() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xwd -root -silent | convert xwd:- -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage \
    -define png:exclude-chunks=date,time "$pages/installer-$2.png"
}
# Return on PAGE, the page named WHAT, brings up a box instead of the next page, as it does for
# TAKEN; Return on the box leads back to the page. Fails when no box comes.
refused_by_box() {
  local both
  press "$1" Return
  if ! both=$(await_windows "$1"); then
    fail "the $2 took $3"
    return 1
  fi
  press "$(comm -13 <(echo "$1") <(echo "$both"))" Return
  sleep 1
  [ "$(windows)" = "$1" ] || fail "the box did not lead back to the $2"
}
# Moves the pointer to X Y of the window.
point() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3))
}
# The pages in their order: welcome, licence, folder, components, the install, finish; Return
# is each page's button forward.
setup_into "$mine_win" &
setup_pid=$!
if ! page=$(await_windows ""); then
  fail "the installer showed no window"
else
  sleep 1
  picture "$page" welcome
  press "$page" Return
  sleep 1
  picture "$page" licence
  press "$page" Return
  sleep 1
  picture "$page" folder
  # Next goes on to the box that names the user's file.
  if refused_by_box "$page" "directory page" "the folder of the user's"; then
    unchanged "the refused directory page"
    # The folder in its field becomes a new one inside the user's, which the install takes.
    press "$page" ctrl+a
    xdotool type --delay 20 "$mine_win\\Unwrap"
    press "$page" Return
    sleep 1
    # The pointer on "Add unwrap-cli to my PATH", whose description is the longer one.
    point "$page" 300 185
    sleep 1
    picture "$page" components
    press "$page" Return
    sleep 3
    picture "$page" finish
    # Finish, with "Run Unwrap" as it is at first: ticked.
    press "$page" Return
  fi
fi
for _ in $(seq 100); do kill -0 $setup_pid 2>/dev/null || break; sleep 0.2; done
kill -0 $setup_pid 2>/dev/null && { fail "the interactive installer did not end"; wineserver -k; }
wait $setup_pid 2>/dev/null || true
if ! started=$(timeout 30 xdotool search --sync --onlyvisible --name '^unwrap\.example\.org$' | head -n 1); then
  fail "\"Run Unwrap\" started no window"
else
  press "$started" alt+F4
fi
wineserver -w
# On a Russian system the installer speaks Russian without asking; it is left at its first page.
LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 wine "$setup" </dev/null >/dev/null 2>&1 &
russian_pid=$!
# (xdotool's pattern takes ASCII only.)
russian=$(timeout 30 xdotool search --sync --onlyvisible --name "^.+ ${caption% Setup}\$" | head -n 1) || true
if [ -z "$russian" ] || [ "$(xdotool getwindowname "$russian")" != "Установка ${caption% Setup}" ]; then
  fail "the installer is not in Russian on a Russian system"
else
  sleep 1
  picture "$russian" welcome-ru
fi
wineserver -k
wait $russian_pid 2>/dev/null || true
wineserver -w
[ -f "$mine/Unwrap/Unwrap.exe" ] || fail "the directory page did not install into the next folder"
# As a user starts it: it goes on from a copy in the temporary folder, which removes it and
# its folder; the server's end is its end.
[ -f "$mine/Unwrap/Uninstall.exe" ] &&
  wine "$mine_win\\Unwrap\\Uninstall.exe" /S </dev/null >/dev/null 2>&1
wineserver -w
[ -e "$mine/Unwrap" ] && fail "the uninstaller left: $(ls -A "$mine/Unwrap")"
unchanged "the install into the next folder and its uninstaller"

# The directory page refuses a folder with "%" in its name: Next shows a box that leads back to
# the page. The components page refuses the PATH component for a folder with ";" in its name:
# Install shows a box that leads back to the page; the user then leaves (Cancel, and Yes to the
# question), and nothing is made.
refused='C:\my;dir\Unwrap'
setup_into 'C:\100%\Unwrap' /PATH=1 &
setup_pid=$!
if ! page=$(await_windows ""); then
  fail "the installer showed no window"
else
  for _ in welcome licence; do
    sleep 1
    press "$page" Return
  done
  sleep 1
  refused_by_box "$page" "directory page" 'C:\100%\Unwrap'
  press "$page" ctrl+a
  xdotool type --delay 20 "$refused"
  press "$page" Return
  sleep 1
  if refused_by_box "$page" "components page" "the PATH component for $refused"; then
    press "$page" Escape
    if both=$(await_windows "$page"); then
      press "$(comm -13 <(echo "$page") <(echo "$both"))" Return
    fi
  fi
fi
for _ in $(seq 100); do kill -0 $setup_pid 2>/dev/null || break; sleep 0.2; done
kill -0 $setup_pid 2>/dev/null && { fail "the installer with the refused component did not end"; wineserver -k; }
wait $setup_pid 2>/dev/null || true
wineserver -w
[ -e "$prefix/drive_c/my;dir" ] && fail "the installer made $refused after the components page refused it"
[ -e "$prefix/drive_c/100%" ] && fail "the installer made C:\\100%\\Unwrap after the directory page refused it"
expect "the PATH after the refused components page" "$(path_value)" "REG_EXPAND_SZ $user_path"

# An install over an earlier one replaces its files; a file that the user changed after the
# install, or put beside it, outlives the uninstaller; so does a "Send to" entry of the user's
# own of the shortcut's name, which no install replaces.
kept=$home/Documents/Kept
kept_win="$home_win\\Documents\\Kept"
printf 'the user\x27s own shortcut\r\n' >"$send_to"
for round in first second; do
  setup_into "$kept_win" /S || fail "the $round install exited with $?"
  wineserver -w
done
grep -q "the user's own shortcut" "$send_to" || fail "an install replaced the user's Send to entry"
[ -f "$start_menu" ] || fail "the install over an earlier one made no Start menu entry"
printf 'my own notes\r\n' >>"$kept/README.txt"
printf 'mine\r\n' >"$kept/notes.txt"
expected=$(sha256sum <"$kept/README.txt")
wine "$kept_win\\Uninstall.exe" /S "_?=$kept_win" </dev/null >/dev/null 2>&1 || fail "the uninstaller exited with $?"
wineserver -w
left=$(cd "$kept" && LC_ALL=C ls -A | tr '\n' ' ')
[ "$left" = "README.txt Uninstall.exe notes.txt " ] || fail "the uninstaller left: $left"
rm -f "$prefix/drive_c/setup.bat"
[ "$(sha256sum <"$kept/README.txt")" = "$expected" ] || fail "the uninstaller changed README.txt"
grep -q "the user's own shortcut" "$send_to" || fail "the uninstaller removed the user's Send to entry"
[ -e "$start_menu" ] && fail "the uninstaller left its Start menu entry"
rm -f "$send_to"
[ $status = 0 ] && echo "installer.sh: the user's own files of the installed names outlived installs and uninstalls"
exit $status
