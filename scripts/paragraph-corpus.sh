#!/bin/bash
# Builds the corpus that paragraph mode is scored on: documents that nobody here wrote, set by
# real typesetters and wrappers, each beside its known answer (one line per paragraph).
#
#   scripts/paragraph-corpus.sh [OUT]     (OUT: build/linux/paragraph-corpus)
#
# The documents come from a fixed list of Debian packages (bench/README.md names them
# and their licences), fetched with apt-get download and unpacked into OUT, never installed, so
# that the corpus is the same whatever the machine has installed. Each kind is a folder of
# NAME.txt (what a user would hand the program) and NAME.answer:
#   markdown/        pandoc -t plain at 72 columns; the answer --wrap=none
#   man/             groff at 72 columns without hyphenation; the answer at 5000 columns
#   man-hyphenated/  the same pages at 72 columns with groff's hyphenation (U+2010 at line ends)
#   prose/           the answers' plain paragraphs wrapped by fmt -w 72
#   pdf/             the same paragraphs as one-line .LP paragraphs of groff -ms -Tpdf, then
#                    pdftotext: no empty line between paragraphs, a form feed at each page
#   mail/            a reply to a reply made of the markdown documents and the prose paragraphs,
#                    quoted with > as mail programs quote (scripts/quote-mail.py says how)
#   diff/            each man page that the two settings of man/ and man-hyphenated/ set apart,
#                    the change from one to the other as diff -u writes it (git diff --no-index,
#                    with git's header of a file, for every other page); the answer the diff
#   copyright/       the packages' machine-readable copyright files (Format:, Files:,
#                    Copyright:, License: and their indented lines); the answer the file
#   blocks/          the prose/ paragraphs with a block between the first and the rest: a diff's
#                    first hunk (from diff/) or a paragraph of a copyright file, in turn; the
#                    answer the answer's paragraphs with the same block
# A markdown document or man page is kept only where its two settings differ in blanks alone
# (OUT/dropped.txt names the others): the answer is then the wrapped text's own words.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/linux/paragraph-corpus}"
# shellcheck source=scripts/deps.sh
. "$root/scripts/deps.sh"
install_missing $DEPS_CORPUS

# Which files of the packages in CORPUS_DOCUMENTS are taken: a change here is a new corpus.
markdown_files="usr/share/doc/nodejs/api/*.md.gz usr/share/doc/python3-pip/html/*.md*
  usr/share/doc/python3-pip/html/*/*.md* usr/share/doc/python3-pip/html/*/*/*.md*
  usr/share/doc/zstd/*.md* usr/share/doc/libbenchmark-dev/README.md.gz
  usr/share/doc/libbenchmark-dev/benchmark/*.md*"
man_files="usr/share/man/man5/*.5.gz usr/share/man/man7/*.7.gz usr/share/man/man1/*.1.gz"

mkdir -p "$out/debs"
# The same versions as long as the package lists stay; a newer point release replaces them. A
# machine that has never read its package lists reads them once.
fetch() {
  (cd "$out/debs" && apt-get download -qq "$@" 2>&1 | grep -v 'Download is performed unsandboxed')
  for p in "$@"; do ls "$out/debs/${p}"_*.deb >/dev/null 2>&1 || return 1; done
}
missing=()
for p in $CORPUS_DOCUMENTS; do ls "$out/debs/${p}"_*.deb >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ] && ! fetch "${missing[@]}"; then
  as_root apt-get update -qq
  fetch "${missing[@]}" || { echo "Could not download ${missing[*]}" >&2; exit 1; }
fi
kinds="markdown man man-hyphenated prose pdf mail diff copyright blocks"
for k in pkg $kinds; do rm -rf "${out:?}/$k"; mkdir -p "$out/$k"; done
for d in "$out"/debs/*.deb; do dpkg-deb -x "$d" "$out/pkg"; done
: >"$out/dropped.txt"

# A document's name in the corpus: its path in its package, folders joined by '_'.
name_of() {
  local n="${1%.gz}"
  n="${n#usr/share/}"; n="${n#doc/}"; n="${n#man/}"
  echo "${n//\//_}"
}
# The words of a text, blanks dropped, to tell that two settings hold the same text.
words() { tr -d ' \t\n\f' <"$1"; }

cd "$out/pkg"
for f in $markdown_files; do
  [ -f "$f" ] && [ ! -L "$f" ] || continue
  n="$(name_of "$f")"; n="${n%.md}"
  src="$out/markdown/$n.md"
  case "$f" in *.gz) zcat "$f" >"$src" ;; *) cp "$f" "$src" ;; esac
  pandoc -f markdown -t plain --columns=72 "$src" -o "$out/markdown/$n.txt"
  pandoc -f markdown -t plain --wrap=none "$src" -o "$out/markdown/$n.answer"
  rm "$src"
  if [ "$(words "$out/markdown/$n.txt")" != "$(words "$out/markdown/$n.answer")" ]; then
    echo "markdown/$n: the two settings differ in more than blanks" >>"$out/dropped.txt"
    rm "$out/markdown/$n.txt" "$out/markdown/$n.answer"
  fi
done

# groff as man shows a page on a terminal, left-aligned, at a width in ens, hyphenating as it does
# there by default (4) or not at all (0); the page's head and foot (first and last lines) move
# with the width and are dropped.
render_man() { # FILE WIDTH HYPHENATION
  zcat "$1" | groff -k -t -man -Tutf8 -P -cbou -rLL="$2"n -rHY="$3" -dAD=l 2>/dev/null |
    sed -e '1d' -e '$d'
}
man_page() {
  local f="$1" n; n="$(name_of "$f")"
  # A page that only includes another (.so) is that other page.
  zcat "$f" | head -c 4 | grep -q '^\.so' && return 0
  render_man "$f" 72 0 >"$out/man/$n.txt"
  render_man "$f" 5000 0 >"$out/man/$n.answer"
  render_man "$f" 72 4 >"$out/man-hyphenated/$n.txt"
  if [ "$(words "$out/man/$n.txt")" != "$(words "$out/man/$n.answer")" ] ||
    [ "$(words "$out/man-hyphenated/$n.txt" | sed 's/‐//g')" != \
      "$(words "$out/man/$n.answer" | sed 's/‐//g')" ] ||
    [ ! -s "$out/man/$n.answer" ]; then
    echo "man/$n: the settings differ in more than blanks (and hyphens)" >>"$out/dropped.txt"
    rm -f "$out/man/$n.txt" "$out/man/$n.answer" "$out/man-hyphenated/$n.txt"
    return 0
  fi
  cp "$out/man/$n.answer" "$out/man-hyphenated/$n.answer"
}
for f in $man_files; do
  [ -f "$f" ] && [ ! -L "$f" ] && echo "$f"
done >"$out/man-files.txt"
export out
export -f man_page render_man name_of words
xargs -P "$(nproc)" -I{} bash -c 'man_page "$1"' _ {} <"$out/man-files.txt"
sort -o "$out/dropped.txt" "$out/dropped.txt"

# Plain prose: the paragraphs of the markdown answers that are running text (one line of 60 or
# more columns, at the left margin, starting as a sentence does and ending as one ends), and
# none in a script that the PDF's fonts lack (lead bytes of CJK).
for a in "$out"/markdown/*.answer; do
  n="$(basename "$a" .answer)"
  LC_ALL=C awk 'BEGIN { RS = ""; FS = "\n" }
       NF == 1 && length($0) >= 60 && $0 ~ /^[A-Z`"(]/ && $0 ~ /[.!?:)]$/ &&
       $0 !~ /^[A-Z][a-z]*: / && $0 !~ /[\344-\351]/ { print; print "" }' "$a" \
    >"$out/prose/$n.answer"
  if [ ! -s "$out/prose/$n.answer" ]; then rm "$out/prose/$n.answer"; continue; fi
  fmt -w 72 "$out/prose/$n.answer" >"$out/prose/$n.txt"
done

# Text copied out of a PDF: the same paragraphs set by groff -ms (justified, no hyphenation, no
# page number at the head), a line per paragraph in the answer.
for a in "$out"/prose/*.answer; do
  n="$(basename "$a" .answer)"
  grep -v '^$' "$a" >"$out/pdf/$n.answer"
  {
    printf '.nh\n.ds CH\n'
    # Escapes: a backslash stands for itself, and a line never starts a request.
    sed -e 's/\\/\\e/g' -e 's/^/.LP\n\\\&/' "$out/pdf/$n.answer"
  } | groff -k -ms -Tpdf 2>/dev/null >"$out/pdf/$n.pdf"
  pdftotext -enc UTF-8 "$out/pdf/$n.pdf" "$out/pdf/$n.txt"
  rm "$out/pdf/$n.pdf"
done

python3 "$root/scripts/quote-mail.py" "$out"
sort -o "$out/dropped.txt" "$out/dropped.txt"
# The change between a page's two settings, as a user would mail it or keep it beside the page.
(
  cd "$out"
  i=0
  for t in man/*.txt; do
    n="$(basename "$t" .txt)"
    cmp -s "$t" "man-hyphenated/$n.txt" && continue
    if [ $((i++ % 2)) -eq 0 ]; then
      diff -u --label "a/$n" --label "b/$n" "$t" "man-hyphenated/$n.txt" >"diff/$n.txt" || true
    else
      GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 git diff --no-index --no-color \
        --no-ext-diff "$t" "man-hyphenated/$n.txt" >"diff/$n.txt" || true
    fi
    cp "diff/$n.txt" "diff/$n.answer"
  done
)
for f in "$out"/pkg/usr/share/doc/*/copyright; do
  head -n 1 "$f" | grep -q '^Format: ' || continue
  n="$(basename "$(dirname "$f")")"
  cp "$f" "$out/copyright/$n.txt"
  cp "$f" "$out/copyright/$n.answer"
done
# Prose with a block of lines that keep their ends between its first paragraph and the rest.
python3 - "$out" <<'PY'
import glob, os, subprocess, sys
out = sys.argv[1]
def fmt(text):
    return subprocess.run(["fmt", "-w", "72"], input=text, capture_output=True, text=True,
                          check=True).stdout
hunks = []
for d in sorted(glob.glob(f"{out}/diff/*.txt")):
    lines = open(d, encoding="utf-8").read().split("\n")
    heads = [i for i, l in enumerate(lines) if l.startswith("@@ ")]
    end = heads[1] if len(heads) > 1 else len(lines) - 1
    starts = [i for i, l in enumerate(lines[:end]) if l.startswith("diff --git ")]
    hunks.append("\n".join(lines[:starts[1] if len(starts) > 1 else end]) + "\n")
paragraphs = []
for c in sorted(glob.glob(f"{out}/copyright/*.txt")):
    paragraphs += [p.strip("\n") + "\n" for p in open(c, encoding="utf-8").read().split("\n\n")
                   if p.strip()]
for k, a in enumerate(sorted(glob.glob(f"{out}/prose/*.answer"))):
    first, _, rest = open(a, encoding="utf-8").read().partition("\n\n")
    block = hunks[k // 2 % len(hunks)] if k % 2 == 0 else paragraphs[k // 2 % len(paragraphs)]
    n = os.path.join(out, "blocks", os.path.basename(a)[: -len(".answer")])
    with open(n + ".answer", "w", encoding="utf-8") as f:
        f.write(first + "\n\n" + block + "\n" + rest)
    with open(n + ".txt", "w", encoding="utf-8") as f:
        f.write(fmt(first + "\n") + "\n" + block + "\n" + fmt(rest))
PY

for k in $kinds; do
  printf '%-15s %4d documents %8d bytes\n' "$k" "$(ls "$out/$k"/*.txt | wc -l)" \
    "$(cat "$out/$k"/*.txt | wc -c)"
done
printf 'dropped        %4d documents\n' "$(wc -l <"$out/dropped.txt")"
