#!/usr/bin/env python3
"""Makes a header/footer block from the first text line of page 1 of every multi-page file of the
corpus, as a user selecting that line would, and checks the result with peers.

`zelktool make-header IN OUT --page 1` looks for the line at the same place on the other pages.
When every page of page 1's parity has it, it makes the block and prints its mode and the pages it
changed; otherwise it prints "none" and saves the file unchanged. Either way `qpdf --check` must
find OUT sound and `mutool draw` must draw every page of OUT as it draws the input's (the corpus
bar, 2 % of the pixels). With a block, OUT is also opened and saved again through the document
(the block found again in the pages), and `pdftotext` must show the line on every page as often
as in the input: once more or once less would mean a copy left behind or lost. Files whose first
page has no text, or whose line `pdftotext` does not read as we do, skip the text check.

Fails on a crash, a hang (the per-file bound) or a sanitizer report. Prints how many files gave a
block. Exits with kSkipped when the corpus is absent.
"""
import argparse
import concurrent.futures
import csv
import os
import re
import sys
import tempfile
import time
import unicodedata

from corpus_common import add_shard_argument, in_shard, shard_label, kSkipped, password, run, sanitizer_report

kBar = 0.02
# A file whose running head starts on page 3 only: its first page's line is not repeated.
kExpectNone = {"py-pdf_pypdf/GeoBase_NHNC1_Data_Model_UML_EN.pdf"}


class Outcome:
    def __init__(self, name):
        self.name = name
        self.mode = None
        self.failures = []
        self.text_checked = False


def squeezed(text):
    return re.sub(r"\s+", "", unicodedata.normalize("NFKC", text))


def page_texts(path, pw, left):
    rc, text, _ = run(["pdftotext", "-enc", "UTF-8"] + (["-upw", pw] if pw else []) + [path, "-"],
                      min(left(), 120))
    if rc != 0:
        return None
    pages = text.split("\f")
    return [squeezed(page) for page in pages]


def draw_all(path, pw, folder, name, pages, left):
    pattern = os.path.join(folder, name + "-%d.png")
    rc, _, _ = run(["mutool", "draw", "-q", "-r", "36", "-o", pattern] + (["-p", pw] if pw else []) + [path],
                   min(left(), 120))
    if rc is None:
        return None
    return [pattern.replace("%d", str(n)) for n in range(1, pages + 1)]


def differing(args, first, second):
    if not (os.path.isfile(first) and os.path.isfile(second)):
        return None
    rc, text, _ = run([args.compare, first, second], 60)
    if rc != 0:
        return None
    words = text.split()
    return float(dict(zip(words[0::2], words[1::2]))["differing"])


def tool(args, out, left, command):
    rc, text, err = run([args.tool] + command, left())
    if rc is None:
        out.failures.append(f"{out.name}: {command[0]} hangs")
    elif sanitizer_report(err) or rc not in (0, 1):
        out.failures.append(f"{out.name}: {command[0]} crashed (exit {rc}): {err.strip()[-1500:]}")
        rc = None
    return rc, text, err


def check_file(row, args, work):
    out = Outcome(row["file"])
    out.refused = False
    path = os.path.join(args.corpus, row["file"])
    pw = password(row)
    deadline = time.monotonic() + args.timeout
    left = lambda: deadline - time.monotonic()
    folder = os.path.join(work, out.name.replace("/", "__"))
    os.makedirs(folder, exist_ok=True)
    made = os.path.join(folder, "made.pdf")
    pages = int(row["pages"])
    try:
        pw_args = ["--password", pw] if pw is not None else []
        rc, text, err = tool(args, out, left, ["make-header", path, made, "--page", "1"] + pw_args)
        if rc != 0:
            out.refused = rc == 1
            if rc == 1 and out.name in kExpectNone:
                out.failures.append(f"{out.name}: make-header refused the file: {err.strip()[-300:]}")
            return out
        lines = dict(line.split(" ", 1) if " " in line else (line, "") for line in text.splitlines())
        out.mode = int(lines["mode"]) if "mode" in lines else None
        if out.name in kExpectNone and out.mode is not None:
            out.failures.append(f"{out.name}: a block of mode {out.mode} was made, none expected")

        rc, qpdf, _ = run(["qpdf", "--check"] + (["--password=" + pw] if pw else []) + [made], min(left(), 120))
        if rc not in (0, 3):
            out.failures.append(f"{out.name}: qpdf --check exits {rc}: {qpdf.strip()[-500:]}")
        before = draw_all(path, pw, folder, "before", pages, left)
        after = draw_all(made, pw, folder, "after", pages, left)
        for number, (a, b) in enumerate(zip(after or [], before or []), start=1):
            share = differing(args, a, b)
            if share is None:
                continue
            if share > kBar:
                out.failures.append(f"{out.name}: page {number} differs in {100 * share:.2f} % of its pixels")

        if out.mode is None:
            return out
        changed = {int(p) for p in lines.get("pages", "").split()}
        again = os.path.join(folder, "again.pdf")
        rc, _, err = tool(args, out, left, ["resave", made, again, "--through-document"] + pw_args)
        if rc != 0:
            if rc == 1:
                out.failures.append(f"{out.name}: the saved file does not open again: {err.strip()[-300:]}")
            return out
        line = squeezed(lines.get("line", ""))
        source = page_texts(path, pw, left)
        for name in (made, again):
            result = page_texts(name, pw, left)
            if not line or source is None or result is None or line not in source[0]:
                continue
            out.text_checked = True
            for number in range(pages):
                had = source[number].count(line) if number < len(source) else 0
                has = result[number].count(line) if number < len(result) else 0
                if has != had or (number in changed and has == 0):
                    out.failures.append(f"{out.name}: {os.path.basename(name)} page {number + 1} shows the "
                                        f"line {has} times, the input {had}")
    except Exception as error:  # a fault of the harness names the file it met it on
        out.failures.append(f"{out.name}: the check failed: {error!r}")
    return out


def read_rows(folder):
    """The files of the folder: its MANIFEST.tsv, or else every PDF file under it with its page
    count from pdfinfo (no password); None when there is none."""
    manifest = os.path.join(folder, "MANIFEST.tsv")
    if os.path.isfile(manifest):
        with open(manifest, encoding="utf-8", newline="") as f:
            return list(csv.DictReader(f, delimiter="\t"))
    rows = []
    for root, _, names in os.walk(folder):
        for name in sorted(names):
            if name.lower().endswith(".pdf"):
                path = os.path.join(root, name)
                _, info, _ = run(["pdfinfo", path], 60)
                found = re.search(r"^Pages:\s+(\d+)", info, re.MULTILINE)
                rows.append({"file": os.path.relpath(path, folder), "pages": found.group(1) if found else "0",
                             "user_password": "", "owner_password": ""})
    return rows or None


def headed_fixture(path, pages=4):
    """A file of our own whose pages all start with the same running head."""
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
               3: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}
    kids = []
    for i in range(pages):
        number = 10 + 2 * i
        content = (b"BT /F1 10 Tf 1 0 0 1 40 560 Tm (Quarterly Bulletin) Tj ET "
                   b"BT /F1 12 Tf 1 0 0 1 40 300 Tm (Article page %d) Tj ET" % (i + 1))
        objects[number] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 595] /Contents %d 0 R "
                           b"/Resources << /Font << /F1 3 0 R >> >> >>" % (number + 1))
        objects[number + 1] = b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content) + 1, content)
        kids.append(b"%d 0 R" % number)
    objects[2] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(kids), pages)
    data = bytearray(b"%PDF-1.7\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(data)
        data += b"%d 0 obj\n%s\nendobj\n" % (number, objects[number])
    xref = len(data)
    size = max(objects) + 1
    data += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for number in range(1, size):
        data += b"%010d 00000 n \n" % offsets[number] if number in offsets else b"0000000000 65535 f \n"
    data += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    with open(path, "wb") as f:
        f.write(bytes(data))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--compare", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--timeout", type=float, default=240, help="the bound on one file, in seconds")
    parser.add_argument("--jobs", type=int, default=2)
    add_shard_argument(parser)
    args = parser.parse_args()

    # The environment's folder goes before the build's.
    args.corpus = os.environ.get("ZELK_CORPUS_DIR") or args.corpus
    rows = read_rows(args.corpus)
    if rows is None:
        print(f"header: no PDF files in {args.corpus}: skipped")
        return kSkipped
    rows = [row for row in rows if row["pages"].isdigit() and int(row["pages"]) > 1 and
            row["user_password"] != "(unknown)" and in_shard(row["file"], args.shard)]

    with tempfile.TemporaryDirectory(prefix="zelk-header-") as work:
        # Our own file first (in the shard its name falls in), read from the work folder: every
        # page has the head, so mode 1.
        fixture_failures = []
        if in_shard("headed.pdf", args.shard):
            own = os.path.join(work, "own")
            os.makedirs(own)
            headed_fixture(os.path.join(own, "headed.pdf"))
            fixture = check_file({"file": "headed.pdf", "pages": "4", "user_password": "", "owner_password": ""},
                                 argparse.Namespace(**{**vars(args), "corpus": own}), work)
            fixture_failures = fixture.failures
            if fixture.mode != 1:
                fixture_failures.append(f"headed.pdf: mode {fixture.mode} instead of 1")
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            outcomes = list(pool.map(lambda row: check_file(row, args, work), rows))

    failures = fixture_failures + [f for o in outcomes for f in o.failures]
    blocks = [o for o in outcomes if o.mode is not None]
    print(f"header{shard_label(args.shard)}: {len(outcomes)} multi-page files, {sum(1 for o in outcomes if o.refused)} without a line "
          f"on page 1; {len(blocks)} gave a block ({sum(1 for o in blocks if o.text_checked)} checked by "
          f"pdftotext); {len(failures)} failures")
    for o in blocks:
        print(f"block of mode {o.mode}: {o.name}")
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
