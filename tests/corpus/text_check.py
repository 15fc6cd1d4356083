#!/usr/bin/env python3
"""Reads the text of every file of the outside corpus through its text blocks, and checks what
building them does to the pages.

Words: for every page on which `pdftotext` finds words, `zelktool text --page N` must hold at least
95 % of them (as a multiset of whitespace-separated words in NFKC form, order ignored). Pages that fall short
are failures unless text_known.tsv (file, check "words", page, reason) excuses them.

Drawing: for a sample of files (every fourth of the MANIFEST; all with ZELK_TEXT_SAMPLE=all),
`zelktool resave --through-document --rewrite-content --text-blocks` writes the file with every
page's blocks built, and `mutool draw` draws page 1 of the input and of the output; `page_compare`
gives the share of differing pixels, which must stay within the corpus bar (2 %) unless the known
list excuses it (check "drawing", page 1).

Fails on a crash, a hang (the per-file bound) or a sanitizer report. Prints a summary line and the
known entries that pass now (to be removed). Exits with kSkipped when the corpus is absent.
"""
import argparse
import collections
import concurrent.futures
import csv
import os
import sys
import tempfile
import time
import unicodedata

from corpus_common import add_shard_argument, in_shard, shard_label, kSkipped, password, run, sanitizer_report

kWordShare = 0.95
kBar = 0.02


def read_known(path):
    known = {}
    if os.path.isfile(path):
        with open(path, encoding="utf-8", newline="") as f:
            for row in csv.DictReader((line for line in f if not line.startswith("#")), delimiter="\t"):
                known[(row["file"], row["check"], int(row["page"]))] = row["reason"]
    return known


def pages_of(text):
    """The pages of a text cut by form feeds (the last, after the final form feed, dropped)."""
    pages = text.split("\f")
    return pages[:-1] if pages and pages[-1].strip() == "" else pages


class Outcome:
    def __init__(self, name):
        self.name = name
        self.failures = []
        self.short = []  # (page, share, missing words)
        self.passing_known = []
        self.pages = 0
        self.drawn = None  # (share of differing pixels) or None


def check_words(row, path, pw, args, known, out, left):
    rc, peer, _ = run(["pdftotext", "-q", "-enc", "UTF-8"] + (["-upw", pw] if pw is not None else []) +
                      [path, "-"], min(left(), 60))
    if rc != 0:
        return False
    peer_pages = pages_of(peer)
    if not any(page.split() for page in peer_pages):
        return True
    rc, ours, err = run([args.tool, "text", path] + (["--password", pw] if pw is not None else []), left())
    if rc is None:
        out.failures.append(f"{out.name}: text hangs")
        return False
    if sanitizer_report(err) or rc not in (0, 1):
        out.failures.append(f"{out.name}: text crashed (exit {rc}): {err.strip()[-1500:]}")
        return False
    if rc == 1:
        # Files the engine refuses (unsupported encryption, damage past repair) are the corpus
        # test's concern.
        return False
    our_pages = pages_of(ours)
    for number, page in enumerate(peer_pages, start=1):
        # Ligatures and compatibility forms count as their letters on both sides.
        wanted = collections.Counter(unicodedata.normalize("NFKC", page).split())
        if not wanted:
            continue
        out.pages += 1
        have = collections.Counter(unicodedata.normalize("NFKC", our_pages[number - 1]).split()
                                   if number <= len(our_pages) else [])
        found = sum((wanted & have).values())
        share = found / sum(wanted.values())
        if share >= kWordShare:
            if (out.name, "words", number) in known:
                out.passing_known.append(f"words page {number}")
            continue
        if (out.name, "words", number) in known:
            continue
        missing = list((wanted - have).elements())[:8]
        out.short.append((number, share, missing))
    return True


def differing(args, out, first, second):
    """The share of differing pixels of two pictures; None (after a failure) when they cannot be
    compared."""
    rc, text, err = run([args.compare, first, second], 120)
    if rc != 0 or sanitizer_report(err):
        out.failures.append(f"{out.name}: compare failed ({rc}): {err.strip()[-500:]}")
        return None
    words = text.split()
    return float(dict(zip(words[0::2], words[1::2]))["differing"])


def resave_and_draw(path, pw, args, folder, out, left, name, options):
    """Page 1 of the file resaved with the options, drawn by mutool; None when it cannot be."""
    resaved = os.path.join(folder, name + ".pdf")
    rc, _, err = run([args.tool, "resave", path, resaved, "--through-document", "--rewrite-content"] + options +
                     (["--password", pw] if pw is not None else []), left())
    if rc is None:
        out.failures.append(f"{out.name}: resave {' '.join(options)} hangs")
        return None
    if sanitizer_report(err) or rc not in (0, 1):
        out.failures.append(f"{out.name}: resave {' '.join(options)} crashed (exit {rc}): {err.strip()[-1500:]}")
        return None
    return draw(resaved, pw, folder, name, left) if rc == 0 else None


def draw(source, pw, folder, name, left):
    picture = os.path.join(folder, name + ".png")
    command = ["mutool", "draw", "-q", "-r", "72", "-o", picture] + (["-p", pw] if pw is not None else [])
    if run(command + [source, "1"], min(left(), 30))[0] is None or not os.path.isfile(picture):
        return None
    return picture


def check_drawing(path, pw, args, work, out, left):
    folder = os.path.join(work, out.name.replace("/", "__"))
    os.makedirs(folder, exist_ok=True)
    after = resave_and_draw(path, pw, args, folder, out, left, "built", ["--text-blocks"])
    before = draw(path, pw, folder, "input", left) if after else None
    if not before:
        return
    out.drawn = differing(args, out, after, before)
    if out.drawn is not None and out.drawn > kBar:
        # A page that the content rewrite alone draws differently is the rewrite's concern (the
        # corpus test's known list), unless building makes it worse.
        plain = resave_and_draw(path, pw, args, folder, out, left, "rewritten", [])
        rewritten = differing(args, out, plain, before) if plain else None
        if rewritten is not None and rewritten > kBar and differing(args, out, after, plain) == 0.0:
            out.drawn = None


def check_file(row, draw, args, work, known):
    out = Outcome(row["file"])
    if row["user_password"] == "(unknown)":
        return out
    path = os.path.join(args.corpus, row["file"])
    pw = password(row)
    deadline = time.monotonic() + args.timeout
    left = lambda: deadline - time.monotonic()
    try:
        if check_words(row, path, pw, args, known, out, left) and draw:
            check_drawing(path, pw, args, work, out, left)
            excused = (out.name, "drawing", 1) in known
            if out.drawn is not None and out.drawn > kBar and not excused:
                out.failures.append(f"{out.name}: page 1 drawn after building differs in "
                                    f"{100 * out.drawn:.2f} % of its pixels")
            elif out.drawn is not None and out.drawn <= kBar and excused:
                out.passing_known.append("drawing page 1")
    except Exception as error:  # a fault of the harness names the file it met it on
        out.failures.append(f"{out.name}: the check failed: {error!r}")
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--compare", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--known", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "text_known.tsv"))
    parser.add_argument("--timeout", type=float, default=240, help="the bound on one file, in seconds")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--verbose", action="store_true")
    add_shard_argument(parser)
    args = parser.parse_args()

    manifest = os.path.join(args.corpus, "MANIFEST.tsv")
    if not os.path.isfile(manifest):
        print(f"text: no MANIFEST.tsv in {args.corpus}: skipped")
        return kSkipped
    with open(manifest, encoding="utf-8", newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    known = read_known(args.known)
    everything = os.environ.get("ZELK_TEXT_SAMPLE", "") == "all"

    with tempfile.TemporaryDirectory(prefix="zelk-text-") as work:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            futures = [pool.submit(check_file, row, everything or i % 4 == 0, args, work, known)
                       for i, row in enumerate(rows) if in_shard(row["file"], args.shard)]
            outcomes = [fut.result() for fut in futures]

    failures = [f for o in outcomes for f in o.failures]
    for o in outcomes:
        for number, share, missing in o.short:
            failures.append(f"{o.name}: page {number}: {100 * share:.1f} % of pdftotext's words; missing "
                            f"for example {missing}")
    pages = sum(o.pages for o in outcomes)
    drawn = [o.drawn for o in outcomes if o.drawn is not None]
    within = sum(1 for d in drawn if d <= kBar)
    print(f"text{shard_label(args.shard)}: {pages} pages with text in {len(outcomes)} files; {within} of {len(drawn)} pages drawn "
          f"after building within {100 * kBar:.0f} %; {len(failures)} failures")
    for o in outcomes:
        for entry in o.passing_known:
            print(f"known entry passes now (remove it): {o.name} {entry}")
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
