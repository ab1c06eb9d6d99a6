#!/usr/bin/env python3
"""Makes the corpus's quoted mail (scripts/paragraph-corpus.sh): a reply to a reply, whose first
half quotes the first mail twice and whose second half quotes the first reply once.

  scripts/quote-mail.py OUT

Two shapes, each a NAME.txt and its NAME.answer (the same quoting of one line per paragraph):
  OUT/mail/quoted_NAME     the wrapped markdown documents (OUT/markdown) with their lists, code
                           and indents, quoted as mail programs quote a reply: a mark on every
                           line, nothing wrapped again, so the quoted lines run past 72 columns
  OUT/mail/rewrapped_NAME  the prose paragraphs (OUT/prose), wrapped by fmt -w 72, each quote
                           wrapped again to 72 by fmt -w 72 -p MARKS, as a mail program that
                           wraps what it sends does
Every other document nests its marks with a blank ("> > ") and the others without (">> "); an
empty line in a quote takes its marks without the blank after them.
"""
import glob
import os
import re
import subprocess
import sys

out = sys.argv[1]
mail = os.path.join(out, "mail")
dropped = open(os.path.join(out, "dropped.txt"), "a")


def blocks(text):
    """A text's blocks: its lines between empty ones (blanks alone count as empty)."""
    return [b for b in re.split(r"\n(?:[ \t]*\n)+", text.strip("\n")) if b.strip()]


def marks(depth, tight):
    return (">" * depth + " ") if tight else "> " * depth


def quote(lines, depth, tight):
    m = marks(depth, tight)
    return [(m + l) if l.strip() else m.rstrip() for l in lines]


def fmt(text, *args):
    return subprocess.run(["fmt", *args], input=text, capture_output=True, text=True,
                          check=True).stdout


def halves(items):
    """The first half quoted twice, the rest once (one item: once)."""
    n = len(items) // 2
    return [(2, x) for x in items[:n]] + [(1, x) for x in items[n:]]


def write(name, txt, answer):
    for path, lines in ((name + ".txt", txt), (name + ".answer", answer)):
        with open(os.path.join(mail, path), "w") as f:
            f.write("\n".join(lines) + "\n")


def lay_out(parts, tight):
    """Blocks at their depths, an empty line of the outer depth between any two."""
    lines = []
    for i, (depth, block) in enumerate(parts):
        if i:
            lines += quote([""], min(depth, parts[i - 1][0]), tight)
        lines += quote(block, depth, tight)
    return lines


words = lambda s: re.sub(r"\s", "", s)

for k, txt_path in enumerate(sorted(glob.glob(os.path.join(out, "markdown", "*.txt")))):
    n = os.path.basename(txt_path)[:-4]
    txt = blocks(open(txt_path).read())
    answer = blocks(open(txt_path[:-4] + ".answer").read())
    if len(txt) != len(answer) or any(words(a) != words(b) for a, b in zip(txt, answer)):
        dropped.write(f"mail/quoted_{n}: its blocks differ between the two settings\n")
        continue
    tight = k % 2 == 1
    write("quoted_" + n,
          lay_out([(d, b.split("\n")) for d, b in halves(txt)], tight),
          lay_out([(d, b.split("\n")) for d, b in halves(answer)], tight))

for k, answer_path in enumerate(sorted(glob.glob(os.path.join(out, "prose", "*.answer")))):
    n = os.path.basename(answer_path)[:-7]
    paragraphs = [p for p in open(answer_path).read().split("\n") if p.strip()]
    tight = k % 2 == 1
    txt, answer = [], []
    for i, (depth, group) in enumerate(
            [(d, [p for dd, p in halves(paragraphs) if dd == d]) for d in (2, 1)]):
        if not group:
            continue
        # The first mail, wrapped; each reply adds one mark and wraps what it quotes again.
        text = fmt("\n\n".join(group) + "\n", "-w", "72")
        for d in range(1, depth + 1):
            text = "\n".join(quote(text.rstrip("\n").split("\n"), 1, False)) + "\n"
            if tight:
                text = re.sub(r"^> >", ">>", text, flags=re.M)
            text = fmt(text, "-w", "72", "-p", marks(d, tight))
        if txt:
            txt += quote([""], 1, tight)
            answer += quote([""], 1, tight)
        txt += text.rstrip("\n").split("\n")
        answer += lay_out([(depth, [p]) for p in group], tight)
    write("rewrapped_" + n, txt, answer)
