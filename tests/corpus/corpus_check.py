#!/usr/bin/env python3
"""Runs zelktool over every file of the outside corpus.

Each file must either open or be refused with a clear error ("error: ..." on standard error,
exit 1); nothing may crash or hang, and a sanitizer report on standard error counts as a crash.
Every file that opens must give, in `info`'s pages line, the page count the MANIFEST records (what
pdfinfo counts); files refused although pdfinfo counts their pages are listed in the summary with
the reason, marked damaged when the MANIFEST tags them so. Every file that opens is written anew
with `resave`; the new file must pass `qpdf --check` with
no warning that the original does not draw too, and keep the page count of the original. Files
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

from corpus_common import kSkipped, run, sanitizer_report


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


def check_file(row, corpus, tool, work, timeout):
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

    target = os.path.join(work, name.replace("/", "__"))
    rc, out, err = run([tool, "resave", path, target] + pw, timeout)
    if rc is None:
        return "failed", f"{name}: resave hangs"
    if sanitizer_report(err):
        return "failed", f"{name}: resave: sanitizer report: {err.strip()[-2000:]}"
    if rc == 1 and is_refusal(out, err):
        return "opened", f"{name}: resave refused: {err.strip()}"
    if rc != 0:
        return "failed", f"{name}: resave exited {rc}: {err.strip()[-500:]}"

    # The written file keeps the input's encryption, so the same password opens it.
    password = pw[1] if pw else None
    rc, written_warnings, report = qpdf_check(target, password, timeout)
    if rc not in (0, 3):
        return "failed", f"{name}: qpdf --check of the output fails ({rc}): {report.strip()[-500:]}"
    if written_warnings:
        _, read_warnings, _ = qpdf_check(path, password, timeout)
        new_warnings = sorted(written_warnings - read_warnings)
        if new_warnings:
            return "failed", f"{name}: qpdf --check warns of the output only: {'; '.join(new_warnings)[:500]}"
    # The MANIFEST holds what pdfinfo counts in the original; a peer counts it only when not.
    expected = expected_pages if expected_pages is not None else page_count(path, password, timeout)
    got = page_count(target, password, timeout)
    if expected is not None and got != expected:
        return "failed", f"{name}: {got} pages written, {expected} read"
    os.remove(target)
    return "resaved", f"{name}: resaved" + (" (qpdf warnings)" if rc == 3 else "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()

    manifest = os.path.join(args.corpus, "MANIFEST.tsv")
    if not os.path.isfile(manifest):
        print(f"corpus: no MANIFEST.tsv in {args.corpus}: skipped")
        return kSkipped
    with open(manifest, encoding="utf-8", newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))

    counts = {"opened": 0, "refused": 0, "resaved": 0, "failed": 0}
    failures = []
    counted_refused = []
    with tempfile.TemporaryDirectory(prefix="zelk-corpus-") as work:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            futures = [pool.submit(check_file, r, args.corpus, args.tool, work, args.timeout) for r in rows]
            for row, fut in zip(rows, futures):
                kind, message = fut.result()
                counts[kind] += 1
                if kind == "resaved":
                    counts["opened"] += 1
                if kind == "failed":
                    failures.append(message)
                if kind == "refused" and row["pdfinfo"] == "ok" and row["pages"].isdigit():
                    damaged = "damaged" if "damaged" in row["tags"].split(",") else "not tagged damaged"
                    counted_refused.append(f"{message} (pdfinfo: {row['pages']} pages; {damaged})")
                if args.verbose or kind == "failed":
                    print(f"{kind}: {message}")

    print(f"corpus: {len(rows)} files: opened {counts['opened']}, refused {counts['refused']}, "
          f"resaved {counts['resaved']}, failed {counts['failed']}")
    if counted_refused:
        print(f"refused although pdfinfo counts their pages ({len(counted_refused)}):")
        for line in counted_refused:
            print(f"  {line}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
