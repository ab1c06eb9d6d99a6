#!/usr/bin/env bash
# Times unwrap-cli against cat, tr and dos2unix on one large CR LF text (and the window program
# when the build has it), each run writing a new output, and prints one table of medians and
# ratios, then the peak memory of unwrap-cli on the large file and on a tiny one.
#
#   bench/compare.sh [SIZE_MIB [RUNS [ROUNDS]]]     defaults: 1024 MiB, 5 runs, 3 rounds
#
# hyperfine times one command after the other, so on a shared machine a change of load lands on
# one of them; it therefore runs ROUNDS times over all of them, and the table shows, for each
# command, the median of its medians.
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
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A real text, hard-wrapped, CR LF.
seed=$work/seed.txt
sed 's/$/\r/' /usr/share/common-licenses/{GPL-3,GFDL-1.3,Apache-2.0,MPL-2.0,Artistic} > "$seed"
book=$work/book.txt
target=$((size_mib * 1024 * 1024))
cp "$seed" "$book"
while [ "$(stat -c %s "$book")" -lt "$target" ]; do cat "$book" "$book" > "$work/twice" && mv "$work/twice" "$book"; done
truncate -s "$target" "$book"
tiny=$work/tiny.txt
head -c 1024 "$seed" > "$tiny"
out=$work/out
echo "Input: $size_mib MiB, $(grep -c $'\r$' "$book") CR LF lines; $runs runs each" >&2

# Each run starts from a removed output and no dirty pages of an earlier one.
prepare="rm -f '$out' '$work/_book.txt' '$work/_tiny.txt'; sync"
commands=(
  -n unwrap-cli "'$cli' -q '$book'"
  -n cat "cat '$book' > '$out'"
  -n "tr -d '\\r'" "tr -d '\\r' < '$book' > '$out'"
  -n "dos2unix -n" "dos2unix -q -n '$book' '$out'"
)
if [ -n "$window" ]; then
  # One display for every run; the window program closes itself a second after converting, so
  # its run on a tiny file is subtracted to leave the conversion.
  display=:$((100 + $$ % 800))
  export XDG_RUNTIME_DIR=$work/xdg && mkdir -m 700 "$XDG_RUNTIME_DIR"
  Xvfb "$display" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
  commands+=(
    -n window "DISPLAY=$display timeout 600 '$window' '$book'"
    -n "window on 1 KiB" "DISPLAY=$display timeout 60 '$window' '$tiny'"
  )
fi
for ((round = 1; round <= rounds; ++round)); do
  echo "Round $round of $rounds" >&2
  hyperfine --warmup 1 --runs "$runs" --prepare "$prepare" --export-csv "$work/round$round.csv" \
    --style basic "${commands[@]}" >&2
done

# Each file: command,mean,stddev,median,user,system,min,max (no command name has a comma).
awk -F, -v size="$size_mib" -v rounds="$rounds" -v runs="$runs" '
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
    cli = median["unwrap-cli"]; cat = median["cat"]
    if ("window" in median) {
      median["window less its start and close"] = median["window"] - median["window on 1 KiB"]
      order[++n] = "window less its start and close"
    }
    printf "Medians of %d rounds of %d runs each\n\n", rounds, runs
    printf "| program (%d MiB CR LF text) | median s | MB/s | x cat | x unwrap-cli |\n", size
    printf "|---|---:|---:|---:|---:|\n"
    for (i = 1; i <= n; ++i) {
      c = order[i]; m = median[c]
      rate = c == "window on 1 KiB" ? "-" : sprintf("%.0f", size * 1.048576 / m)
      printf "| %s | %.3f | %s | %.2f | %.2f |\n", c, m, rate, m / cat, m / cli
    }
  }' "$work"/round*.csv

# Peak resident memory: fixed buffers, so the size of the input must not show.
rm -f "$work/_book.txt" "$work/_tiny.txt"
peak() { /usr/bin/time -f %M "$cli" -q "$1" 2>&1 >/dev/null | tail -1; }
big=$(peak "$book")
small=$(peak "$tiny")
echo
echo "| unwrap-cli peak RSS | KiB |"
echo "|---|---:|"
echo "| $size_mib MiB input | $big |"
echo "| 1 KiB input | $small |"
echo "| difference | $((big - small)) |"
