#!/usr/bin/env bash
# Times unwrap-cli where its users meet it, each run writing a new output, and prints a table of
# medians and ratios for each case, then the peak memory of unwrap-cli on the large file and on a
# tiny one, in the default mode and with -p:
#   file   one large CR LF text, against cat, tr and dos2unix (and the window program when the
#          build has it)
#   pipe   the same text through pipes: cat F | unwrap-cli > O against cat F | cat > O
#   batch  many small files in one call, against cp -t and dos2unix -n pairs in one call; cp -t
#          both into an empty folder and beside the inputs under the outputs' names
#   paragraphs  unwrap-cli -p on 256 MiB of one licence (GPL-3) with CR LF line ends, against
#          cat, and through a pipe against cat | cat; on 32 MiB of it, against fmt -w 2500 and par
#   utf16  the large text as UTF-16LE after its byte-order mark, in the default mode, against cat
#          and against the same size of bytes
#   wine   unwrap-cli.exe and Unwrap.exe under Wine on the same text, against Wine's own start
#          (a 1 KiB file), a plain ReadFile/WriteFile copy of our own (bench/copy_win32.cpp)
#          and Linux unwrap-cli; only when the win32 build and Wine are there
#
#   bench/compare.sh [SIZE_MIB [RUNS [ROUNDS]]]     defaults: 1024 MiB, 5 runs, 3 rounds
#   UNWRAP_COMPARE_CASES="file pipe batch paragraphs utf16 wine"  the cases (default: all)
#   UNWRAP_BATCH_FILES=10000 UNWRAP_BATCH_BYTES=4096 the batch's files
#
# hyperfine times one command after the other, so on a shared machine a change of load lands on
# one of them; it therefore runs ROUNDS times over the commands of a case, and the table shows,
# for each command, the median of its medians.
#
# The text is the licence texts that every Debian system carries, with CR LF line ends, repeated
# to the size asked for. Scratch files go to a folder on the disk (not a memory file system),
# removed at the end; UNWRAP_COMPARE_DIR names another.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. scripts/deps.sh
install_missing $DEPS_CORE $DEPS_QT $DEPS_BENCH

size_mib=${1:-1024}
runs=${2:-5}
rounds=${3:-3}
[ "$size_mib" -ge 256 ] || echo "note: below 256 MiB the start-up of the programs weighs in" >&2

# An optimised build of its own, beside the presets' folders.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DUNWRAP_TESTS=OFF >/dev/null
cmake --build build/release >/dev/null
cli=$root/build/release/unwrap-cli
window=""
for candidate in build/release/unwrap build/linux/unwrap; do
  if [ -x "$candidate" ]; then window=$root/$candidate; break; fi
done

work=$(mktemp -d "${UNWRAP_COMPARE_DIR:-/var/tmp}/unwrap-compare.XXXXXX")
xvfb_pid=""
wine_prefix=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  if [ -n "$wine_prefix" ]; then WINEPREFIX=$wine_prefix wineserver -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A real text, hard-wrapped, CR LF.
seed=$work/seed.txt
sed 's/$/\r/' /usr/share/common-licenses/{GPL-3,GFDL-1.3,Apache-2.0,MPL-2.0,Artistic} > "$seed"
# repeat_to FILE BYTES: FILE repeated to BYTES bytes.
repeat_to() {
  while [ "$(stat -c %s "$1")" -lt "$2" ]; do cat "$1" "$1" > "$work/twice" && mv "$work/twice" "$1"; done
  truncate -s "$2" "$1"
}
book=$work/book.txt
target=$((size_mib * 1024 * 1024))
cp "$seed" "$book"
repeat_to "$book" "$target"
tiny=$work/tiny.txt
head -c 1024 "$seed" > "$tiny"
out=$work/out
echo "Input: $size_mib MiB, $(grep -c $'\r$' "$book") CR LF lines; $runs runs each" >&2

cases=" ${UNWRAP_COMPARE_CASES:-file pipe batch paragraphs utf16 wine} "
has_case() { [[ "$cases" == *" $1 "* ]]; }

# measure TAG PREPARE DERIVED REFS HYPERFINE-COMMANDS...: ROUNDS rounds of hyperfine over the
# commands, then one table row per command: the median of its medians and the ratio to the
# command that REFS names for it ("row=ref;...", "*=ref" for the rows it does not name).
# DERIVED adds rows "name=a~b;..." for a's median less b's. The table reads TAG*.csv, so no TAG
# begins another.
measure() {
  local tag=$1 prepare=$2 derived=$3 refs=$4 round
  shift 4
  for ((round = 1; round <= rounds; ++round)); do
    echo "$tag: round $round of $rounds" >&2
    hyperfine --warmup 1 --runs "$runs" --prepare "$prepare" --export-csv "$work/$tag$round.csv" \
      --style basic "$@" >&2
  done
  # Each file: command,mean,stddev,median,user,system,min,max (no command name has a comma).
  awk -F, -v rounds="$rounds" -v runs="$runs" -v derived="$derived" -v refs="$refs" \
      -v size="${size_label:-}" -v mib="${rate_mib:-0}" '
    FNR == 1 { next }
    {
      if (!($1 in count)) order[++n] = $1
      medians[$1, ++count[$1]] = $4
    }
    END {
      for (i = 1; i <= n; ++i) {
        c = order[i]; k = count[c]
        for (a = 1; a <= k; ++a) sorted[a] = medians[c, a]
        for (a = 2; a <= k; ++a) for (b = a; b > 1 && sorted[b - 1] > sorted[b]; --b) {
          t = sorted[b]; sorted[b] = sorted[b - 1]; sorted[b - 1] = t
        }
        median[c] = k % 2 ? sorted[(k + 1) / 2] : (sorted[k / 2] + sorted[k / 2 + 1]) / 2
      }
      nd = split(derived, ds, ";")
      for (i = 1; i <= nd; ++i) {
        if (ds[i] == "") continue
        split(ds[i], kv, "="); split(kv[2], ab, "~")
        if ((ab[1] in median) && (ab[2] in median)) {
          median[kv[1]] = median[ab[1]] - median[ab[2]]; order[++n] = kv[1]
        }
      }
      nr = split(refs, rs, ";")
      for (i = 1; i <= nr; ++i) { split(rs[i], kv, "="); ref[kv[1]] = kv[2] }
      fallback = ("*" in ref) ? ref["*"] : order[1]
      printf "\nMedians of %d rounds of %d runs each\n\n", rounds, runs
      printf "| %s | median s |%s ratio | to |\n", size, (mib > 0 ? " MB/s |" : "")
      printf "|---|---:|%s---:|---|\n", (mib > 0 ? "---:|" : "")
      for (i = 1; i <= n; ++i) {
        c = order[i]; m = median[c]; r = (c in ref) ? ref[c] : fallback
        shown = c; gsub(/\|/, "\\|", shown); shown_ref = r; gsub(/\|/, "\\|", shown_ref)
        rate = ""
        if (mib > 0) rate = c ~ /1 KiB/ ? " - |" : sprintf(" %.0f |", mib * 1.048576 / m)
        printf "| %s | %.3f |%s %.2f | %s |\n", shown, m, rate, m / median[r], shown_ref
      }
    }' "$work/$tag"*.csv
}

# Each run starts from a removed output and no dirty pages of an earlier one.
prepare="rm -f '$out' '$work/_book.txt' '$work/_tiny.txt'; sync"

display=""
start_display() {
  [ -n "$display" ] && return
  # One display for every run of the window programs, at a number that the server finds free;
  # it never resets, so that a program that connects as the last one leaves is not turned away.
  export XDG_RUNTIME_DIR=$work/xdg && mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  Xvfb -displayfd 3 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  display=:$(head -n 1 "$work/display")
}

if has_case file; then
  # Every program writes the name that unwrap-cli writes: on a virtual machine a new file's
  # pages can cost more or less by where they land, and the same name, removed before each run,
  # gives each program the same start.
  same=$work/_book.txt
  commands=(
    -n unwrap-cli "'$cli' -q '$book'"
    -n cat "cat '$book' > '$same'"
    -n "tr -d '\\r'" "tr -d '\\r' < '$book' > '$same'"
    -n "dos2unix -n" "dos2unix -q -n '$book' '$same'"
  )
  derived=""
  if [ -n "$window" ]; then
    # The window program closes itself a second after converting, so its run on a tiny file is
    # subtracted to leave the conversion.
    start_display
    commands+=(
      -n window "DISPLAY=$display timeout 600 '$window' '$book'"
      -n "window on 1 KiB" "DISPLAY=$display timeout 60 '$window' '$tiny'"
    )
    derived="window less its start and close=window~window on 1 KiB"
  fi
  size_label="program ($size_mib MiB CR LF text)" rate_mib=$size_mib \
    measure file "$prepare" "$derived" "*=cat" "${commands[@]}"
fi

if has_case pipe; then
  size_label="pipe ($size_mib MiB CR LF text)" rate_mib=$size_mib \
    measure pipe "$prepare" "" \
    "*=cat F | cat > O;cat F | unwrap-cli | cat > O=cat F | cat | cat > O;cat F | cat | cat > O=cat F | cat | cat > O" \
    -n "cat F | unwrap-cli > O" "cat '$book' | '$cli' > '$out'" \
    -n "cat F | cat > O" "cat '$book' | cat > '$out'" \
    -n "cat F | unwrap-cli | cat > O" "cat '$book' | '$cli' | cat > '$out'" \
    -n "cat F | cat | cat > O" "cat '$book' | cat | cat > '$out'"
fi

if has_case batch; then
  # Many small files cut from the text, each converted beside itself, copied to a folder of
  # their own, or converted to a name of dos2unix's pairs; each tool takes them all in one call.
  # The same files named as the outputs are copied beside the inputs too: the folder then ends
  # with as many names as unwrap-cli leaves there.
  files=${UNWRAP_BATCH_FILES:-10000}
  bytes=${UNWRAP_BATCH_BYTES:-4096}
  batch=$work/batch && mkdir -p "$batch/in" "$batch/copy" "$batch/named"
  (
    cd "$batch/in"
    split -a 5 -d -b "$bytes" --additional-suffix=.txt <(head -c $((files * bytes)) "$book") f
    ls > ../names
    sed 's/.*/&\n_&/' ../names > ../pairs
    cd ../named
    split -a 5 -d -b "$bytes" --additional-suffix=.txt <(head -c $((files * bytes)) "$book") _f
    ls > ../outputs
  )
  batch_prepare="rm -f '$batch'/in/_* '$batch'/copy/*; sync"
  # xargs hands every name to one call (its command line takes up to 2 MB here).
  one_call="xargs -s 2000000 -d '\\n' -a"
  size_label="$files files of $bytes bytes, one call" rate_mib=0 \
    measure batch "$batch_prepare" "" "*=cp -t" \
    -n "unwrap-cli" "cd '$batch/in' && $one_call ../names '$cli' -q" \
    -n "cp -t" "cd '$batch/in' && $one_call ../names cp -t ../copy" \
    -n "cp -t beside the inputs" "cd '$batch/named' && $one_call ../outputs cp -t ../in" \
    -n "dos2unix -n pairs" "cd '$batch/in' && $one_call ../pairs dos2unix -q -n"
  rm -rf "$batch"
fi

if has_case paragraphs; then
  # Prose of paragraphs, lists and headings, in the same output name for every program.
  prose=$work/prose.txt short=$work/short.txt
  sed 's/$/\r/' /usr/share/common-licenses/GPL-3 > "$prose"
  cp "$prose" "$short"
  repeat_to "$prose" $((256 * 1024 * 1024))
  repeat_to "$short" $((32 * 1024 * 1024))
  # par takes a CR for a character of the line, which it pads the lines with: it gets the
  # same text with LF alone.
  tr -d '\r' < "$short" > "$work/short-lf.txt"
  same=$work/_prose.txt same_short=$work/_short.txt
  para_prepare="rm -f '$same' '$same_short' '$out'; sync"
  size_label="program (256 MiB GPL-3, CR LF)" rate_mib=256 \
    measure para-file "$para_prepare" "" "*=cat" \
    -n "unwrap-cli -p" "'$cli' -q -p '$prose'" \
    -n "cat" "cat '$prose' > '$same'"
  size_label="pipe (256 MiB GPL-3, CR LF)" rate_mib=256 \
    measure para-pipe "$para_prepare" "" "*=cat F | cat > O" \
    -n "cat F | unwrap-cli -p > O" "cat '$prose' | '$cli' -p > '$out'" \
    -n "cat F | cat > O" "cat '$prose' | cat > '$out'"
  size_label="program (32 MiB GPL-3, CR LF)" rate_mib=32 \
    measure para-short "$para_prepare" "" "*=unwrap-cli -p" \
    -n "unwrap-cli -p" "'$cli' -q -p '$short'" \
    -n "fmt -w 2500" "fmt -w 2500 < '$short' > '$same_short'" \
    -n "par w2500 (LF)" "par w2500 < '$work/short-lf.txt' > '$same_short'"
  rm -f "$prose" "$short" "$work/short-lf.txt"
fi

if has_case utf16; then
  # What Notepad's "Unicode" and PowerShell's > write: UTF-16LE after its byte-order mark.
  book16=$work/book16.txt same=$work/_book16.txt
  { printf '\xff\xfe'; head -c $((target / 2 - 1)) "$book" | iconv -c -f UTF-8 -t UTF-16LE; } > "$book16"
  # The byte text of the file case beside it, of the same size, under the same load.
  size_label="program ($size_mib MiB UTF-16LE CR LF text)" rate_mib=$size_mib \
    measure utf16 "rm -f '$same' '$work/_book.txt'; sync" "" "*=cat" \
    -n "unwrap-cli (UTF-16LE)" "'$cli' -q '$book16'" \
    -n "unwrap-cli (bytes)" "'$cli' -q '$book'" \
    -n "cat" "cat '$book16' > '$same'"
  rm -f "$book16"
fi

win_cli=$root/build/win32/unwrap-cli.exe
win_window=$root/build/win32/Unwrap.exe
if has_case wine && [ -x "$win_cli" ] && command -v wine >/dev/null; then
  # Wine's start is paid once per program; its server is kept running between the runs.
  wine_prefix=$root/build/release/wineprefix
  export WINEPREFIX=$wine_prefix WINEDEBUG=-all
  copy_exe=$root/build/release/copy.exe
  i686-w64-mingw32-g++ -O2 -static -o "$copy_exe" bench/copy_win32.cpp
  "$root/cmake/wine-run.sh" "$WINEPREFIX" cmd /c exit </dev/null >/dev/null 2>&1
  wineserver -p 2>/dev/null || true  # already running: kept as it is
  winpath() { local p=$1; echo "Z:${p//\//\\}"; }
  wbook=$(winpath "$book") wtiny=$(winpath "$tiny") wout=$(winpath "$out")
  commands=(
    -n "Linux unwrap-cli" "'$cli' -q '$book'"
    -n "unwrap-cli.exe" "wine '$win_cli' -q '$wbook'"
    -n "unwrap-cli.exe on 1 KiB" "wine '$win_cli' -q '$wtiny'"
    -n "copy.exe" "wine '$copy_exe' '$wbook' '$wout'"
    -n "copy.exe on 1 KiB" "wine '$copy_exe' '$wtiny' '$wout'"
  )
  derived="unwrap-cli.exe less Wine's start=unwrap-cli.exe~unwrap-cli.exe on 1 KiB"
  derived+=";copy.exe less Wine's start=copy.exe~copy.exe on 1 KiB"
  refs="*=Linux unwrap-cli"
  if [ -x "$win_window" ]; then
    start_display
    commands+=(
      -n "Unwrap.exe" "DISPLAY=$display timeout 600 wine '$win_window' '$wbook'"
      -n "Unwrap.exe on 1 KiB" "DISPLAY=$display timeout 60 wine '$win_window' '$wtiny'"
    )
    derived+=";Unwrap.exe less its start and close=Unwrap.exe~Unwrap.exe on 1 KiB"
  fi
  size_label="under Wine ($size_mib MiB CR LF text)" rate_mib=$size_mib \
    measure wine "$prepare" "$derived" "$refs" "${commands[@]}"
  wineserver -k || true
fi

# Peak resident memory: fixed buffers, so the size of the input must not show.
rm -f "$work/_book.txt" "$work/_tiny.txt"
# peak FILE [OPTION]: unwrap-cli's peak in KiB.
peak() { /usr/bin/time -f %M "$cli" -q ${2:-} "$1" 2>&1 >/dev/null | tail -1; }
big=$(peak "$book")
small=$(peak "$tiny")
rm -f "$work/_book.txt" "$work/_tiny.txt"
big_p=$(peak "$book" -p)
small_p=$(peak "$tiny" -p)
echo
echo "| unwrap-cli peak RSS | KiB | with -p |"
echo "|---|---:|---:|"
echo "| $size_mib MiB input | $big | $big_p |"
echo "| 1 KiB input | $small | $small_p |"
echo "| difference | $((big - small)) | $((big_p - small_p)) |"
