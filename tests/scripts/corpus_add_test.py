#!/usr/bin/env python3
"""scripts/corpus-add: the tags it computes agree with the corpus survey, and adding a file
updates the manifest, the licence list and the counts, and refuses a file already held."""
import csv
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "corpus-add")
CORPUS = os.path.join(ROOT, "tests", "corpus", "files")

# Files whose surveyed tags the script reproduces exactly: plain, encrypted, signed, linearized
# with bad hint tables, damaged, forms with JavaScript.
AGREEING = [
    ("Hopding_pdf-lib/dod_character.pdf", None),
    ("Hopding_pdf-lib/encrypted_new.pdf", "1234"),
    ("Hopding_pdf-lib/sample_form.pdf", None),
    ("mozilla_pdf.js/bug1815476.pdf", None),
    ("Hopding_pdf-lib/missing_endobj_keyword.pdf", None),
    ("mozilla_pdf.js/issue16067.pdf", None),
    ("mozilla_pdf.js/vertical.pdf", None),
]


def manifest(folder):
    with open(os.path.join(folder, "MANIFEST.tsv"), newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))


def small_pdf(path):
    """One page with Helvetica text and a link: tags xref-table, font-std14, annot-link."""
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> /Annots [6 0 R] >>",
        b"<< /Length 34 >>\nstream\nBT /F1 12 Tf 20 100 Td (Hi) Tj ET\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] /A << /S /URI /URI (https://example.org) >> >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


class CorpusAdd(unittest.TestCase):
    def test_tags_agree_with_the_survey(self):
        rows = {r["file"]: r for r in manifest(CORPUS)}
        for name, password in AGREEING:
            with self.subTest(file=name):
                command = [sys.executable, SCRIPT, os.path.join(CORPUS, name), "--tags-only"]
                if password:
                    command += ["--password", password]
                tags = subprocess.run(command, capture_output=True, text=True, check=True).stdout.strip()
                self.assertEqual(tags, rows[name]["tags"])

    def test_adding_a_file(self):
        with tempfile.TemporaryDirectory() as scratch:
            corpus = os.path.join(scratch, "files")
            os.makedirs(corpus)
            for meta in ("MANIFEST.tsv", "README.md", "LICENCES.md"):
                shutil.copy(os.path.join(CORPUS, meta), corpus)
            before = manifest(corpus)
            fixture = os.path.join(scratch, "small link.pdf")
            small_pdf(fixture)
            add = [sys.executable, SCRIPT, fixture, "github:example/samples", "MIT", "--path", "pdfs/small link.pdf",
                   "--commit", "0123abcd", "--corpus", corpus]
            subprocess.run(add, capture_output=True, check=True)

            rows = manifest(corpus)
            self.assertEqual(len(rows), len(before) + 1)
            self.assertEqual([r["file"] for r in rows], sorted(r["file"] for r in rows))
            row = next(r for r in rows if r["file"] == "example_samples/small_link.pdf")
            self.assertEqual(row["tags"], "annot-link,font-std14,xref-table")
            self.assertEqual((row["pages"], row["qpdf_check"], row["pdfinfo"]), ("1", "ok", "ok"))
            self.assertEqual(int(row["size"]), os.path.getsize(fixture))
            self.assertTrue(os.path.isfile(os.path.join(corpus, row["file"])))
            with open(os.path.join(corpus, "LICENCES.md"), encoding="utf-8") as f:
                licences = f.read()
            self.assertIn("### github:example/samples @ 0123abcd — MIT — 1 file", licences)
            self.assertIn("- `pdfs/small link.pdf` → `example_samples/small_link.pdf`", licences)
            with open(os.path.join(corpus, "README.md"), encoding="utf-8") as f:
                readme = f.read()
            self.assertIn(f"{len(rows)} files,", readme)
            links = sum("annot-link" in r["tags"].split(",") for r in rows)
            self.assertIn(f"| annot-link | {links} |", readme)

            again = subprocess.run(add, capture_output=True, text=True)
            self.assertEqual(again.returncode, 1)
            self.assertIn("already holds this file as example_samples/small_link.pdf", again.stderr)
            self.assertEqual(len(manifest(corpus)), len(rows))


if __name__ == "__main__":
    unittest.main()
