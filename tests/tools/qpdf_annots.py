#!/usr/bin/env python3
"""Lists the annotation dictionaries of a PDF file as qpdf reads them (qpdf --json, version 2),
independently of the engine, one line per /Annots entry that is a dictionary, pages in order,
entries in /Annots order:

    page <TAB> subtype <TAB> x1 y1 x2 y2 <TAB> F <TAB> reference

page counts from 1; subtype without its slash (- when it is no name); Rect ordered (x1 <= x2,
y1 <= y2) as plain numbers, - unless four numbers; F 0 when absent; the object number of the
entry ("N G R"), - for a dictionary given directly. With --keys two more columns follow:

    AP <TAB> CA

AP "N" for an appearance dictionary with a normal appearance, "no N" for one without, - when
there is none (or it is no dictionary); CA "CA" when the entry is present, else -.
Usage: qpdf_annots.py FILE [PASSWORD] [--keys]"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine", "interactive",
                                "annotations"))
from qpdf_json import QpdfFile  # noqa: E402


def main(path, password=None, keys=False):
    pdf = QpdfFile(path, password)
    for page, ref, annot in pdf.page_annots():
        subtype = annot.get("/Subtype")
        subtype = subtype[1:] if isinstance(subtype, str) and subtype.startswith("/") else "-"
        rect = pdf.resolved(annot.get("/Rect"))
        text = "-"
        if isinstance(rect, list) and len(rect) == 4 and all(
                isinstance(v, (int, float)) and not isinstance(v, bool) for v in rect):
            x1, y1, x2, y2 = rect
            text = " ".join(repr(float(v)) for v in (min(x1, x2), min(y1, y2), max(x1, x2), max(y1, y2)))
        flags = annot.get("/F")
        flags = flags if isinstance(flags, int) and not isinstance(flags, bool) else 0
        line = f"{page}\t{subtype}\t{text}\t{flags}\t{ref or '-'}"
        if keys:
            appearance = pdf.resolved(annot.get("/AP"))
            ap = "-" if not isinstance(appearance, dict) else ("N" if "/N" in appearance else "no N")
            line += f"\t{ap}\t{'CA' if '/CA' in annot else '-'}"
        print(line)


if __name__ == "__main__":
    args = [arg for arg in sys.argv[1:] if arg != "--keys"]
    main(*args[:2], keys="--keys" in sys.argv[1:])
