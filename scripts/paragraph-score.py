#!/usr/bin/env python3
"""Scores paragraph mode and its rivals on the corpus of scripts/paragraph-corpus.sh.

  scripts/paragraph-score.py CORPUS UNWRAP-CLI [--floors FILE] [--analysis FILE] [--json FILE]

A score is the share of the answer's lines (paragraphs, and the lines of blocks that keep them)
that a tool gives back exactly, in their order: blanks inside a line compared collapsed, since
typesetters pad justified lines, and at its ends trimmed, since a line that groff centres or a
table that tbl centres moves with the width; empty lines are not counted. For text out of a PDF
the characters that groff sets for ASCII ones (curly quotes, a small tilde) and the form feed of
a page count as what they stand for. In quoted mail a line of quote marks alone is not counted,
as an empty line is not; the marks of a counted line are compared with its text.

With --floors, exits 1 when a score falls below its floor. With --analysis, writes where each
tool's line ends differ from the answer, grouped by a likely cause, with counts and examples,
and what putting each cause right would earn.
"""
import argparse
import bisect
import collections
import difflib
import json
import os
import re
import subprocess
import sys
import unicodedata
from concurrent.futures import ThreadPoolExecutor

KINDS = ["markdown", "man", "man-hyphenated", "prose", "pdf", "mail", "diff", "copyright", "blocks"]
TOOLS = {
    "unwrap -p": lambda cli, f: [cli, "-q", "-p", "-o", "-", f],
    "unwrap --dehyphenate": lambda cli, f: [cli, "-q", "--dehyphenate", "-o", "-", f],
    "fmt -w 2500": lambda cli, f: ["fmt", "-w", "2500", f],
    "par 2500": lambda cli, f: ["par", "2500"],
}
PDF_MAP = str.maketrans({"\u2019": "'", "\u2018": "'", "\u02dc": "~", "\xa0": " ", "\f": " "})
BLANKS = re.compile(r"[ \t\f\xa0]+")
# A quoted line's marks: > with blanks between, as the corpus's mail nests them.
MARKS = re.compile(r"^[ \t]*>[> \t]*")
# The marks one by one, each > with at most one blank after it: what is left keeps its indent.
EACH_MARK = re.compile(r"^(?:>[ \t]?)+")


def blank(line, kind):
    return not (MARKS.sub("", line) if kind == "mail" else line).strip()


def normal(line, kind):
    if kind == "pdf":
        line = unicodedata.normalize("NFKC", line.translate(PDF_MAP))
    return BLANKS.sub(" ", line).strip()


def lines_of(text, kind):
    return [l for l in (normal(x, kind) for x in text.split("\n"))
            if l and not (kind == "mail" and not MARKS.sub("", l))]


def run_tool(cli, tool, path):
    env = dict(os.environ, LC_ALL="C.UTF-8")
    env.pop("PARINIT", None)
    with open(path, "rb") as stdin:
        r = subprocess.run(TOOLS[tool](cli, path), stdin=stdin, capture_output=True, env=env)
    if r.returncode != 0:
        sys.exit(f"{tool} failed on {path}: {r.stderr.decode(errors='replace')}")
    return r.stdout.decode("utf-8", errors="replace").replace("\r\n", "\n")


def matched(answer, output):
    sm = difflib.SequenceMatcher(None, answer, output, autojunk=False)
    return sum(b.size for b in sm.get_matching_blocks())


# --- Where line ends go wrong ---------------------------------------------------------------
# A text's line ends as places in the stream of its visible characters (hyphens left out, so
# that a hyphen dropped or kept never moves a place): the wrapped text, the answer and a tool's
# output hold the same stream, so an end of the input is one the answer keeps or one a wrapper
# made, and the tool kept it or joined it.
def key_chars(s, kind):
    s = normal(s, kind) if kind == "pdf" else s
    # A joined quoted line drops the next line's marks: only the text after them is placed.
    s = MARKS.sub("", s) if kind == "mail" else s
    return [c for c in s if not c.isspace() and c not in "-\u2010\u00ad"]


def ends(text, kind):
    """Places of the line ends, and for each the line before and after it."""
    pos, places, lines = 0, {}, text.split("\n")
    for i, line in enumerate(lines[:-1]):
        pos += len(key_chars(line, kind))
        if not blank(line, kind) or i == 0:
            nxt = next((l for l in lines[i + 1:] if not blank(l, kind)), "")
            places.setdefault(pos, (line, nxt, any(blank(l, kind) for l in lines[i + 1:i + 2])))
    return places, pos + len(key_chars(lines[-1], kind))


LIST_MARK = re.compile(r"^\s*([-*+•·‣◦]|\(?\w{1,3}[.)]|\[[ xX]\])(\s+\S|$)")
TAGGED = re.compile(r"^\s*\S.*?\S(\s{2,}|\t)\S")


def indent(l):
    return len(l) - len(l.lstrip(" "))


def in_quote(cause):
    """In quoted mail, a cause of the lines' text after their marks, or a change of depth."""
    def quoted(line, nxt, kind, *rest):
        if kind != "mail":
            return cause(line, nxt, kind, *rest)
        m, n = EACH_MARK.match(line), EACH_MARK.match(nxt)
        depth = lambda x: x.group(0).count(">") if x else 0
        if depth(m) != depth(n):
            return "change of quote depth"
        text = lambda l, x: l[x.end():] if x else l
        return ("in a quote: " if depth(m) else "") + cause(text(line, m), text(nxt, n), kind, *rest)
    return quoted


@in_quote
def cause_kept(line, nxt, kind):
    """Why a tool may have kept an end that a wrapper made: the shape of the two lines, then
    what else about them would still stop a join once that shape joins."""
    t = line.rstrip()
    if line.lstrip().startswith(">"):
        shape = "quote"
    elif indent(nxt) > indent(line) and (LIST_MARK.match(line) or TAGGED.match(line)):
        shape = "hanging indent (list item, tag)"
    elif indent(nxt) > indent(line):
        shape = "hanging indent (other)"
    elif indent(line) > 0 and indent(nxt) == indent(line):
        shape = "indented paragraph"
    elif indent(line) > indent(nxt):
        shape = "first line indented more"
    elif len(t) < 40:
        shape = "short line"
    else:
        shape = "plain lines"
    also = []
    if t.endswith(("-", "\u2010")):
        also.append("hyphen at the end")
    if LIST_MARK.match(nxt):
        also.append("next line starts like a list item")
    return ", ".join([shape] + also)


def columns(line):
    """Where the words that follow a run of blanks start: columns that two lines of a table
    share, and that the padding of justified lines seldom does."""
    return {m.end() for m in re.finditer(r"\S(  +|\t)(?=\S)", line)}


@in_quote
def cause_joined(line, nxt, kind, width):
    """Why a tool may have joined an end that the answer keeps."""
    t, n = line.rstrip(), nxt.strip()
    if kind == "pdf":
        return "PDF paragraph end" + (" (short last line)" if len(t) < width * 0.85 else
                                     " (last line full)")
    if t.lstrip().startswith(">") or n.startswith(">"):
        return "quote"
    if len(columns(line) & columns(nxt)) >= 2 or ("|" in t and "|" in n):
        return "table, aligned columns"
    if TAGGED.match(nxt) and len(n.split()[0]) <= 16:
        return "next line is a tag and its text (option, term)"
    if LIST_MARK.match(nxt):
        return "next line is a list item"
    if re.match(r"^\s*(```|~~~|\$ |#|//|[{}\[\]();]|<)", nxt) or re.search(r"[;{}]\s*$", t):
        return "literal block (code)"
    if indent(nxt) != indent(line):
        return "change of indent"
    first = n.split(" ")[0] if n else ""
    if len(t) + 1 + len(first) <= width:
        caps = re.match(r"^[A-Z][A-Z0-9 _,()-]*$", t.strip())
        return "short line that should stay" + (
            " (all capitals: heading, constant)" if caps else "")
    return "other (a full line)"


def spans(text, kind):
    """Each non-empty line as the stretch of the stream it holds, with its text compared."""
    pos, result = 0, {}
    for line in text.split("\n"):
        n = len(key_chars(line, kind))
        if n:
            result[pos, pos + n] = normal(line, kind)
        pos += n
    return result


def text_faults(kind, answer, output):
    """Answer lines that a tool ended in the right places and still set differently."""
    out = spans(output, kind)
    faults = []
    for span, text in spans(answer, kind).items():
        got = out.get(span)
        if got is not None and got != text:
            i = next((i for i, (a, b) in enumerate(zip(text, got)) if a != b),
                     min(len(text), len(got)))
            near = text[max(0, i - 2):i + 2] + got[max(0, i - 2):i + 2]
            cause = "hyphen dropped, kept or spaced" if "-" in near or "\u2010" in near else \
                "blanks or other"
            faults.append(("text", cause, text[max(0, i - 24):i + 24], got[max(0, i - 24):i + 24],
                           [span]))
    return faults


def analyse(kind, txt, answer, output):
    """The line ends of the input that the tool got wrong, each with its likely cause and the
    answer lines it spoils; and all the answer lines."""
    inp, n_in = ends(txt, kind)
    ans, n_ans = ends(answer, kind)
    out, n_out = ends(output, kind)
    if not (n_in == n_ans == n_out):
        return None
    width = max((len(l.rstrip()) for l in txt.split("\n")), default=72)
    width = 72 if kind != "pdf" else width
    lines = sorted(spans(answer, kind))
    starts = [a for a, _ in lines]
    by_end = {b: (a, b) for a, b in lines}
    by_start = {a: (a, b) for a, b in lines}
    result = []
    for p, (line, nxt, blank_after) in inp.items():
        if blank_after or p == 0 or p == n_in:
            continue
        keep, kept = p in ans, p in out
        if keep and not kept:
            spoilt = [x for x in (by_end.get(p), by_start.get(p)) if x]
            result.append(("joined", cause_joined(line, nxt, kind, width), line, nxt, spoilt))
        elif kept and not keep:
            i = bisect.bisect_right(starts, p) - 1
            spoilt = [lines[i]] if i >= 0 and lines[i][0] < p < lines[i][1] else []
            result.append(("kept", cause_kept(line, nxt, kind), line, nxt, spoilt))
    return result + text_faults(kind, answer, output), lines


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("corpus")
    ap.add_argument("cli")
    ap.add_argument("--floors")
    ap.add_argument("--analysis")
    ap.add_argument("--json")
    args = ap.parse_args()

    docs = [(k, os.path.join(args.corpus, k, f[:-4])) for k in KINDS
            for f in sorted(os.listdir(os.path.join(args.corpus, k))) if f.endswith(".txt")]
    jobs = [(k, d, t) for k, d in docs for t in TOOLS]

    def one(job):
        kind, doc, tool = job
        txt = open(doc + ".txt", encoding="utf-8", errors="replace").read()
        answer = open(doc + ".answer", encoding="utf-8", errors="replace").read()
        output = run_tool(args.cli, tool, doc + ".txt")
        a = lines_of(answer, kind)
        found = matched(a, lines_of(output, kind))
        ana = analyse(kind, txt, answer, output) if args.analysis else None
        return kind, doc, tool, found, len(a), ana

    with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        results = list(pool.map(one, jobs))

    found = collections.Counter()
    total = collections.Counter()
    for kind, doc, tool, f, n, _ in results:
        found[kind, tool] += f
        total[kind, tool] += n
    scores = {k: {t: found[k, t] / total[k, t] for t in TOOLS} for k in KINDS}
    counts = {k: total[k, "unwrap -p"] for k in KINDS}

    print(f"| {'kind':<15} | {'lines':>6} | " + " | ".join(f"{t:>20}" for t in TOOLS) + " |")
    print(f"|{'-' * 17}|{'-' * 7}:|" + "|".join("-" * 21 + ":" for t in TOOLS) + "|")
    for k in KINDS:
        print(f"| {k:<15} | {counts[k]:>6} | " +
              " | ".join(f"{scores[k][t]:>20.4f}" for t in TOOLS) + " |")

    if args.json:
        with open(args.json, "w") as f:
            json.dump({"scores": scores, "lines": counts}, f, indent=1)

    if args.analysis:
        write_analysis(args.analysis, results)

    if args.floors:
        failed = False
        for line in open(args.floors):
            line = line.split("#")[0].strip()
            if not line:
                continue
            kind, tool, floor, _goal = [x.strip() for x in line.split("\t") if x.strip()]
            if scores[kind][tool] < float(floor):
                print(f"{kind}, {tool}: {scores[kind][tool]:.4f} is below its floor {floor}")
                failed = True
        sys.exit(1 if failed else 0)


def examples(group, n=3):
    """A few cases, from as many documents as there are."""
    seen, picked = set(), []
    for case in group[:: max(1, len(group) // 50)]:
        if case[0] not in seen:
            seen.add(case[0])
            picked.append(case)
    if len(picked) < n:
        picked += [c for c in group if c not in picked]
    return picked[:: max(1, len(picked) // n)][:n]


def shown(line, side):
    """A line as the examples show it: its indent counted, and its end or start."""
    t = line.rstrip()
    text = t.lstrip()
    text = text if len(text) <= 48 else ("…" + text[-47:] if side < 0 else text[:47] + "…")
    return f"[{indent(t)}]{text!r}"


def write_analysis(path, results):
    groups = collections.defaultdict(list)
    unaligned = collections.Counter()
    # Per kind and tool: the answer lines, and for each spoilt one the causes that spoil it.
    lines = collections.Counter()
    spoilt = collections.defaultdict(collections.Counter)
    for kind, doc, tool, _f, _n, ana in results:
        if ana is None:
            unaligned[kind, tool] += 1
            continue
        faults, answer_lines = ana
        lines[kind, tool] += len(answer_lines)
        causes = collections.defaultdict(set)
        for what, cause, line, nxt, where in faults:
            groups[kind, tool, what, cause].append((os.path.basename(doc), line, nxt))
            for span in where:
                causes[span].add((what, cause))
        for c in causes.values():
            spoilt[kind, tool][frozenset(c)] += 1
    with open(path, "w") as f:
        f.write("Where each tool's line ends differ from the answer, by a likely cause. The\n"
                "examples show a line's indent in brackets, its end, ⏎, and the next line.\n")
        for kind in KINDS:
            for tool in TOOLS:
                f.write(f"\n## {kind}, {tool}\n")
                if unaligned[kind, tool]:
                    f.write(f"({unaligned[kind, tool]} documents whose output does not align"
                            " with the input were left out)\n")
                write_gains(f, lines[kind, tool], spoilt[kind, tool])
                for what in ("joined", "kept", "text"):
                    keys = sorted((k for k in groups if k[:3] == (kind, tool, what)),
                                  key=lambda k: -len(groups[k]))
                    n = sum(len(groups[k]) for k in keys)
                    f.write("\n%d %s\n" % (n, {
                        "joined": "line ends joined that stay",
                        "kept": "line ends kept that join",
                        "text": "lines ended right and set differently (answer ⏎ output)"}[what]))
                    for k in keys:
                        f.write(f"  {len(groups[k]):6d}  {k[3]}\n")
                        for doc, line, nxt in examples(groups[k]):
                            if what == "text":
                                f.write(f"          {doc}: {line!r} ⏎ {nxt!r}\n")
                                continue
                            f.write(f"          {doc}: {shown(line, -1)} ⏎ {shown(nxt, 1)}\n")


def write_gains(f, total, spoilt):
    """What putting right the ends of one cause would earn: the answer lines that only ends of
    that cause spoil; then the causes taken together, the largest first."""
    if not total:
        return
    bad = sum(spoilt.values())
    f.write(f"\n{total - bad} of {total} answer lines right ({(total - bad) / total:.4f});"
            " right once these ends are (alone, then together):\n")
    alone = collections.Counter()
    for causes, n in spoilt.items():
        if len(causes) == 1:
            alone[next(iter(causes))] += n
    chosen, right = set(), total - bad
    for cause, n in alone.most_common():
        if n * 1000 < total:
            break
        chosen.add(cause)
        right = total - sum(n for c, n in spoilt.items() if not c <= chosen)
        f.write(f"  {n:6d}  {cause[0]}: {cause[1]}   (together {right / total:.4f})\n")


if __name__ == "__main__":
    main()
