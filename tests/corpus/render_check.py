#!/usr/bin/env python3
"""Draws pages of every file of the outside corpus with zelktool and with a peer, and compares them.

For each MANIFEST file that opens: page 1, the last page and up to two pages between them, at 72
dpi, drawn by `zelktool render` and by `mutool draw` (its default antialiasing), both with the
annotations a screen shows. `page_compare` (a test program) gives the figures of each page:
whether the sizes agree within one pixel (the rest is taken on the overlap), the share of pixels
more than 16 levels apart in a channel, and the PSNR over RGB.

Fails on a crash, a hang (the per-file bound), a sanitizer report, or a page that is blank where
the peer's is not, unless render_known.tsv (file, page, reason, expected figures) excuses it. Prints
one summary line, the five worst pages, and the known entries that pass now (to be removed).
Exits with kSkipped when the corpus is absent.

ZELK_RENDER_SAMPLE=all draws every file and up to four pages of each; by default the run is
sampled to keep the default test run within a few minutes on two cores (the sanitized tool takes
a second or two of processor time for the smallest file): every second file of the MANIFEST, page
1 and the last page of each.
"""
import argparse
import concurrent.futures
import csv
import os
import statistics
import sys
import tempfile
import time

from corpus_common import add_shard_argument, in_shard, shard_label, kSkipped, password, run, sanitizer_report

# The peer's own bound, so that a peer that loops (mutool does on a Type 3 font that uses itself)
# costs the run little; its pages are then left out.
kPeerBound = 30
# A page is within the bar when at most this share of its pixels differ.
kBar = 0.02


def remove_if_present(path):
    if os.path.isfile(path):
        os.remove(path)


def choose_pages(count, between):
    """Page 1, the last page and (when between) up to two pages evenly between them."""
    pages = {1, count}
    if between:
        for k in (1, 2):
            pages.add(1 + round(k * (count - 1) / 3))
    return sorted(p for p in pages if 1 <= p <= count)


def read_known(path):
    known = {}
    if os.path.isfile(path):
        with open(path, encoding="utf-8", newline="") as f:
            for row in csv.DictReader((line for line in f if not line.startswith("#")), delimiter="\t"):
                known[(row["file"], int(row["page"]))] = row
    return known


class Outcome:
    def __init__(self, name):
        self.name = name
        self.refused = False
        self.failures = []
        self.pairs = []  # (page, our picture, the peer's)
        self.pages = []  # (page, figures dict)
        self.notes = []
        self.seconds = 0.0


def parse_figures(line):
    words = line.split()
    values = dict(zip(words[0::2], words[1::2]))
    return {
        "ours": values["ours"], "peer": values["peer"], "agree": values["sizes"] == "agree",
        "differing": float(values["differing"]), "psnr": float(values["psnr"]),
        "ours_blank": values["ours-blank"] == "1", "peer_blank": values["peer-blank"] == "1",
    }


def check_file(row, between, args, work, known):
    started = time.monotonic()
    try:
        out = draw_pages(row, between, args, work, known)
    except Exception as error:  # a fault of the harness itself names the file it met it on
        out = Outcome(row["file"])
        out.failures.append(f"{row['file']}: the check failed: {error!r}")
    out.seconds = time.monotonic() - started
    return out


def draw_pages(row, between, args, work, known):
    name = row["file"]
    out = Outcome(name)
    path = os.path.join(args.corpus, name)
    deadline = time.monotonic() + args.timeout
    left = lambda: deadline - time.monotonic()
    pw = password(row)
    if row["user_password"] == "(unknown)":
        out.refused = True
        return out
    count = int(row["pages"]) if row["pages"].isdigit() else None
    if count is None:
        rc, text, err = run([args.tool, "info", path] + (["--password", pw] if pw is not None else []), left())
        if rc is None:
            out.failures.append(f"{name}: info hangs")
            return out
        if sanitizer_report(err) or rc not in (0, 1):
            out.failures.append(f"{name}: info crashed ({rc}): {err.strip()[-1500:]}")
            return out
        lines = [l for l in text.splitlines() if l.startswith("pages: ")]
        if rc != 0 or not lines:
            out.refused = True
            return out
        count = int(lines[0].split()[1])
    if count < 1:
        out.refused = True
        return out
    pages = choose_pages(count, between)
    folder = os.path.join(work, name.replace("/", "__"))
    os.makedirs(folder)
    ours_pattern = os.path.join(folder, "ours-%d.png")
    command = [args.tool, "render", path, "--pages", ",".join(map(str, pages)), "--dpi", "72", "-o", ours_pattern]
    rc, _, err = run(command + (["--password", pw] if pw is not None else []), left())
    if rc is None:
        out.failures.append(f"{name}: render hangs (over {args.timeout:.0f} s)")
        return out
    if sanitizer_report(err):
        out.failures.append(f"{name}: render: sanitizer report: {err.strip()[-2000:]}")
        return out
    if rc not in (0, 1):
        out.failures.append(f"{name}: render crashed (exit {rc}): {err.strip()[-1500:]}")
        return out
    drawn = [p for p in pages if os.path.isfile(ours_pattern.replace("%d", str(p)))]
    if rc == 1 and not drawn:
        out.refused = True
        out.notes.append(f"{name}: refused: {err.strip()[:300]}")
        return out
    if rc == 1:
        out.notes.append(f"{name}: {err.strip()[:300]}")

    peer_pattern = os.path.join(folder, "peer-%d.png")
    command = ["mutool", "draw", "-q", "-r", "72", "-o", peer_pattern] + (["-p", pw] if pw is not None else [])
    if run(command + [path, ",".join(map(str, drawn))], min(left(), kPeerBound))[0] is None:
        out.notes.append(f"{name}: mutool hangs")
        for p in drawn:
            remove_if_present(peer_pattern.replace("%d", str(p)))
    for p in drawn:
        peer = peer_pattern.replace("%d", str(p))
        if os.path.isfile(peer):
            out.pairs.append((p, ours_pattern.replace("%d", str(p)), peer))
        else:
            out.notes.append(f"{name}: page {p}: the peer draws nothing")
    return out


def compare(outcomes, args, known):
    """The figures of every pair of pictures, by page_compare in batches (one process start
    for many pages), and the blank-page rule."""
    batches = []
    pairs = [(o, p, ours, peer) for o in outcomes for p, ours, peer in o.pairs]
    for start in range(0, len(pairs), 40):
        batches.append(pairs[start:start + 40])

    def run_batch(batch):
        command = [args.compare] + [path for _, _, ours, peer in batch for path in (ours, peer)]
        return batch, run(command, 600)

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for batch, (rc, text, err) in pool.map(run_batch, batches):
            lines = text.splitlines()
            if rc != 0 or sanitizer_report(err) or len(lines) != len(batch):
                batch[0][0].failures.append(f"{batch[0][0].name} and the next {len(batch) - 1} pages: "
                                            f"compare failed ({rc}): {err.strip()[-1500:]}")
                continue
            for (out, p, _, _), line in zip(batch, lines):
                figures = parse_figures(line)
                out.pages.append((p, figures))
                if figures["ours_blank"] and not figures["peer_blank"] and (out.name, p) not in known:
                    out.failures.append(f"{out.name}: page {p} is blank where the peer's is not")
                if not figures["agree"]:
                    out.notes.append(f"{out.name}: page {p}: sizes differ: ours {figures['ours']}, "
                                     f"peer {figures['peer']}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--compare", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--known", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "render_known.tsv"))
    parser.add_argument("--timeout", type=float, default=240, help="the bound on one file's drawing, in seconds")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--keep", help="keep the pictures in this folder")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--tag", help="only the files with a tag that starts with this text (annot- for instance)")
    add_shard_argument(parser)
    args = parser.parse_args()

    manifest = os.path.join(args.corpus, "MANIFEST.tsv")
    if not os.path.isfile(manifest):
        print(f"render: no MANIFEST.tsv in {args.corpus}: skipped")
        return kSkipped
    with open(manifest, encoding="utf-8", newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    known = read_known(args.known)
    everything = os.environ.get("ZELK_RENDER_SAMPLE", "") == "all"

    started = time.monotonic()
    outcomes = []
    with tempfile.TemporaryDirectory(prefix="zelk-render-") as scratch:
        work = args.keep or scratch
        os.makedirs(work, exist_ok=True)
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            if args.tag:
                rows = [row for row in rows if any(t.startswith(args.tag) for t in row["tags"].split(","))]
            futures = [pool.submit(check_file, row, everything, args, work, known)
                       for i, row in enumerate(rows)
                       if (everything or i % 2 == 0) and in_shard(row["file"], args.shard)]
            for fut in futures:
                outcomes.append(fut.result())
        compare(outcomes, args, known)

    failures = [f for o in outcomes for f in o.failures]
    pages = [(o.name, p, fig) for o in outcomes for p, fig in o.pages]
    within = sum(1 for _, _, fig in pages if fig["differing"] <= kBar)
    psnrs = [fig["psnr"] for _, _, fig in pages]
    median = statistics.median(psnrs) if psnrs else float("nan")
    worst = sorted(pages, key=lambda t: (-t[2]["differing"], t[2]["psnr"]))[:5]
    opened = sum(1 for o in outcomes if not o.refused)
    if args.verbose:
        for o in sorted(outcomes, key=lambda o: -o.seconds)[:15]:
            print(f"slowest: {o.name}: {o.seconds:.1f} s")
        for o in outcomes:
            for note in o.notes:
                print(f"note: {note}")
            for p, fig in o.pages:
                print(f"page: {o.name} {p}: {fig['differing'] * 100:.2f} % differ, PSNR {fig['psnr']:.2f} dB")
    for failure in failures:
        print(f"failed: {failure}")
    worst_text = "; ".join(f"{n} p{p} ({fig['differing'] * 100:.1f} %, {fig['psnr']:.1f} dB)" for n, p, fig in worst)
    print(f"render{shard_label(args.shard)}: {len(outcomes)} files, {opened} drawn, {len(pages)} pages, {within} within the bar "
          f"(at most {kBar * 100:.0f} % of pixels over 16 levels apart), median PSNR {median:.2f} dB, "
          f"{len(failures)} failures, {time.monotonic() - started:.0f} s{'' if everything else ' (sampled)'}; "
          f"worst: {worst_text}")

    figures = {(n, p): fig for n, p, fig in pages}
    passing = [key for key in known if key in figures and not figures[key]["ours_blank"]
               and figures[key]["differing"] <= kBar]
    if passing:
        print("known differences that pass now (remove them from render_known.tsv):")
        for name, page in passing:
            print(f"  {name}\t{page}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
