#!/usr/bin/env python3
"""Runs zelktool over every file of the outside corpus.

Each file must either open or be refused with a clear error ("error: ..." on standard error,
exit 1); nothing may crash or hang, and a sanitizer report on standard error counts as a crash.
Every file that opens must give, in `info`'s pages line, the page count the MANIFEST records (what
pdfinfo counts); files refused although pdfinfo counts their pages are listed in the summary with
the reason, marked damaged when the MANIFEST tags them so. Every file that opens is written anew
with `resave` four ways (kResaveModes): by the file layer, through the document, through the
document with every page's content rewritten, and as an optimised save. Each new file must pass
`qpdf --check` with no warning that the original does not draw too (and never a wrong Size), and
keep the page count of the original; page 1 of the rewritten and of the optimised file must draw
like the original's, and every page of the optimised file must keep the fonts pdffonts lists for
it. Files
run in parallel. Prints one summary line and exits
non-zero on a crash, a hang or a damaged output; exits with kSkipped when the corpus is absent.
"""
import argparse
import concurrent.futures
import csv
import os
import re
import sys
import tempfile

from corpus_common import add_shard_argument, in_shard, shard_label, kSkipped, run, sanitizer_report


def is_refusal(out, err):
    """A refusal is one line "error: ..." on standard error and nothing on standard output."""
    return out == "" and err.startswith("error: ") and err.find("\n") == len(err) - 1


def password_args(value):
    if value == "" or value == "(unknown)":
        return []
    if value == "(empty)":
        return ["--password", ""]
    return ["--password", value]


def page_count(path, password, timeout):
    args = ["pdfinfo"]
    if password is not None:
        args += ["-upw", password]
    rc, out, _ = run(args + [path], timeout)
    if rc == 0:
        for line in out.splitlines():
            if line.startswith("Pages:"):
                return int(line.split()[1])
    args = ["qpdf", "--show-npages"]
    if password is not None:
        args += ["--password=" + password]
    rc, out, _ = run(args + [path], timeout)
    if rc in (0, 3) and out.strip().isdigit():
        return int(out.strip())
    return None


def qpdf_check(path, password, timeout):
    """qpdf --check of the file: its exit status and the set of its warnings, each without the
    file's name, the place it names and the numbers in it, so that the warnings of an original
    and of its rewritten copy compare."""
    args = ["qpdf", "--check"] + (["--password=" + password] if password is not None else []) + [path]
    rc, out, err = run(args, timeout)
    warnings = set()
    for line in (out + "\n" + err).splitlines():
        if not line.startswith("WARNING: "):
            continue
        text = line[len("WARNING: "):].replace(path, "", 1)
        # What stands before the first ": " is the place: empty, "(object 4 0, offset 22)",
        # "object stream 9, object 4 0 at offset 236" and the like.
        message = text.split(": ", 1)[1] if ": " in text else text
        warnings.add(re.sub(r"\d+", "N", message.strip()))
    return rc, warnings, out + err


def read_known(path):
    """The files of the known-differences table, by name."""
    known = set()
    if not os.path.isfile(path):
        return known
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or line.startswith("file\t") or not line.strip():
                continue
            known.add(line.split("\t", 1)[0])
    return known


def check_file(row, corpus, tool, compare, work, timeout):
    name = row["file"]
    path = os.path.join(corpus, name)
    pw = password_args(row["user_password"])
    if not pw and row["owner_password"] not in ("", "(unknown)"):
        pw = password_args(row["owner_password"])
    rc, out, err = run([tool, "info", path] + pw, timeout)
    if rc is None:
        return "failed", f"{name}: info hangs"
    if sanitizer_report(err):
        return "failed", f"{name}: info: sanitizer report: {err.strip()[-2000:]}"
    if rc == 1 and is_refusal(out, err):
        return "refused", f"{name}: {err.strip()}"
    if rc != 0:
        return "failed", f"{name}: info exited {rc}: {err.strip()[-500:]}"
    expected_pages = int(row["pages"]) if row["pages"].isdigit() else None
    pages = [line[len("pages: "):] for line in out.splitlines() if line.startswith("pages: ")]
    if not pages or not pages[0].isdigit():
        return "failed", f"{name}: info prints no pages line"
    if expected_pages is not None and int(pages[0]) != expected_pages:
        return "failed", f"{name}: info counts {pages[0]} pages, pdfinfo {expected_pages}"

    # The MANIFEST holds what pdfinfo counts in the original; a peer counts it only when not.
    password = pw[1] if pw else None
    expected = expected_pages if expected_pages is not None else page_count(path, password, timeout)
    notes = []
    for mode, options in kResaveModes:
        target = os.path.join(work, mode + "-" + name.replace("/", "__"))
        try:
            failure, note = resave_and_check(tool, compare, name, path, target, pw, expected, mode, options,
                                             timeout)
        finally:
            remove_if_present(target)
        if failure:
            return "failed", failure
        if mode == "file" and note and note.startswith("file refused"):
            return "opened", f"{name}: resave {note}"
        if note:
            notes.append(note)
    return "resaved", f"{name}: resaved" + (f" ({'; '.join(notes)})" if notes else "")


# Each file that opens is written anew four ways: by the file layer alone, through the document
# (pages loaded, then saved as the program saves), through the document with every page's
# content written anew from its elements, and as an optimised save of the document unread (every
# page's resources read and written again by the save itself).
kResaveModes = [
    ("file", []),
    ("document", ["--through-document"]),
    ("rewritten", ["--through-document", "--rewrite-content"]),
    ("optimised", ["--through-document", "--optimise"]),
]

# Files whose rewritten page 1 is known to draw unlike the original (see the table for why).
kRewriteKnown = read_known(os.path.join(os.path.dirname(os.path.abspath(__file__)), "rewrite_known.tsv"))

# qpdf's warning that the trailer's Size is not the highest object number plus one.
kSizeWarning = "reported number of objects"

# Page 1 of a rewritten file is drawn by mutool like page 1 of the original when at most this
# share of its pixels differ (the bar of the rendering check).
kBar = 0.02


def remove_if_present(path):
    if os.path.isfile(path):
        os.remove(path)


def resave_and_check(tool, compare, name, path, target, pw, expected, mode, options, timeout):
    """Writes the file anew one way and checks the output; (failure, note), each None or text."""
    rc, out, err = run([tool, "resave", path, target] + pw + options, timeout)
    if rc is None:
        return f"{name}: resave {mode} hangs", None
    if sanitizer_report(err):
        return f"{name}: resave {mode}: sanitizer report: {err.strip()[-2000:]}", None
    if rc == 1 and is_refusal(out, err):
        return None, f"{mode} refused: {err.strip()}"
    if rc != 0:
        return f"{name}: resave {mode} exited {rc}: {err.strip()[-500:]}", None

    # The written file keeps the input's encryption, so the same password opens it.
    password = pw[1] if pw else None
    rc, written_warnings, report = qpdf_check(target, password, timeout)
    if rc not in (0, 3):
        return f"{name}: qpdf --check of the {mode} output fails ({rc}): {report.strip()[-500:]}", None
    if any(kSizeWarning in warning for warning in written_warnings):
        return f"{name}: qpdf --check finds a wrong Size in the {mode} output", None
    if written_warnings:
        _, read_warnings, _ = qpdf_check(path, password, timeout)
        new_warnings = sorted(written_warnings - read_warnings)
        if new_warnings:
            return (f"{name}: qpdf --check warns of the {mode} output only: "
                    f"{'; '.join(new_warnings)[:500]}"), None
    got = page_count(target, password, timeout)
    if expected is not None and got != expected:
        return f"{name}: {got} pages written ({mode}), {expected} read", None
    if mode == "optimised":
        failure = compare_page_fonts(name, path, target, password, got, timeout)
        if failure:
            return failure, None
    if mode == "rewritten" and compare:
        return compare_first_pages(compare, name, path, target, password, timeout, kRewriteKnown)
    if mode == "optimised" and compare:
        return compare_first_pages(compare, name, path, target, password, timeout, set(), "optimised")
    return None, "qpdf warnings" if rc == 3 and mode == "file" else None


def page_fonts(path, password, page, timeout):
    """The rows pdffonts lists for one page (name, type, encoding, embedded, subset, ToUnicode),
    sorted; None when pdffonts fails. The object column is left out: a direct font dictionary may
    be written as an object of its own."""
    args = ["pdffonts", "-f", str(page), "-l", str(page)]
    args += (["-upw", password] if password is not None else []) + [path]
    rc, out, _ = run(args, timeout)
    if rc != 0:
        return None
    rows = (re.sub(r"\s+(\d+\s+\d+|\[none\])\s*$", "", line) for line in out.splitlines()[2:] if line.strip())
    return sorted(" ".join(row.split()) for row in rows)


def compare_page_fonts(name, path, target, password, pages, timeout):
    """Every page of the optimised copy lists the fonts the original's page lists; a failure text
    or None. Pages pdffonts cannot read in the original are not compared."""
    for page in range(1, (pages or 0) + 1):
        before = page_fonts(path, password, page, timeout)
        if before is None:
            continue
        after = page_fonts(target, password, page, timeout)
        if after != before:
            lost = sorted(set(before) - set(after or []))
            return (f"{name}: page {page} of the optimised file lists other fonts than the original: "
                    f"missing {'; '.join(lost)[:300] or 'none'}, {len(after or [])} listed for {len(before)}")
    return None


def compare_first_pages(compare, name, path, target, password, timeout, known, mode="rewritten"):
    """Page 1 of the original and of its copy written the mode's way, both drawn by mutool at 72
    dpi, must differ on at most kBar of the pixels, unless the file is among the known ones. A page
    mutool cannot draw from the original is not compared."""
    pictures = []
    for source in (path, target):
        picture = target + (".orig" if source == path else ".new") + ".png"
        pictures.append(picture)
        command = ["mutool", "draw", "-q", "-r", "72", "-o", picture]
        command += (["-p", password] if password is not None else []) + [source, "1"]
        rc, _, _ = run(command, min(timeout, 60))
        if source == path and (rc != 0 or not os.path.isfile(picture)):
            remove_if_present(picture)
            return None, None
    try:
        if not os.path.isfile(pictures[1]):
            return f"{name}: mutool cannot draw page 1 of the {mode} file", None
        rc, text, err = run([compare, pictures[0], pictures[1]], 120)
        if rc != 0 or sanitizer_report(err):
            return f"{name}: page compare failed ({rc}): {err.strip()[-500:]}", None
        words = text.split()
        differing = float(words[words.index("differing") + 1])
        if differing > kBar and name in known:
            return None, f"page 1 {mode} differs on {differing:.1%} of the pixels (known)"
        if differing > kBar:
            return (f"{name}: page 1 {mode} draws unlike the original: {differing:.1%} of the pixels "
                    f"differ"), None
        if name in known:
            return None, "page 1 rewritten draws like the original now: remove it from rewrite_known.tsv"
        return None, None
    finally:
        for picture in pictures:
            remove_if_present(picture)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--compare", help="the page_compare program; without it no page is compared")
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--verbose", action="store_true")
    add_shard_argument(parser)
    args = parser.parse_args()

    manifest = os.path.join(args.corpus, "MANIFEST.tsv")
    if not os.path.isfile(manifest):
        print(f"corpus: no MANIFEST.tsv in {args.corpus}: skipped")
        return kSkipped
    with open(manifest, encoding="utf-8", newline="") as f:
        rows = [row for row in csv.DictReader(f, delimiter="\t") if in_shard(row["file"], args.shard)]

    counts = {"opened": 0, "refused": 0, "resaved": 0, "failed": 0}
    failures = []
    counted_refused = []
    document_refused = []
    now_passing = []
    with tempfile.TemporaryDirectory(prefix="zelk-corpus-") as work:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            futures = [pool.submit(check_file, r, args.corpus, args.tool, args.compare, work, args.timeout) for r in rows]
            for row, fut in zip(rows, futures):
                kind, message = fut.result()
                counts[kind] += 1
                if kind == "resaved":
                    counts["opened"] += 1
                if kind == "failed":
                    failures.append(message)
                if kind == "resaved" and " refused: " in message:
                    document_refused.append(message)
                if kind == "resaved" and "remove it from rewrite_known" in message:
                    now_passing.append(message)
                if kind == "refused" and row["pdfinfo"] == "ok" and row["pages"].isdigit():
                    damaged = "damaged" if "damaged" in row["tags"].split(",") else "not tagged damaged"
                    counted_refused.append(f"{message} (pdfinfo: {row['pages']} pages; {damaged})")
                if args.verbose or kind == "failed":
                    print(f"{kind}: {message}")

    print(f"corpus{shard_label(args.shard)}: {len(rows)} files: opened {counts['opened']}, refused {counts['refused']}, "
          f"resaved {counts['resaved']}, failed {counts['failed']}")
    if now_passing:
        print(f"known to differ when rewritten, but pass now ({len(now_passing)}):")
        for line in now_passing:
            print(f"  {line}")
    if document_refused:
        print(f"written by the file layer but refused through the document ({len(document_refused)}):")
        for line in document_refused:
            print(f"  {line}")
    if counted_refused:
        print(f"refused although pdfinfo counts their pages ({len(counted_refused)}):")
        for line in counted_refused:
            print(f"  {line}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
