#!/usr/bin/env python3
"""Lists the markup entries of the annotation dictionaries of a PDF file as qpdf reads them, one
line per /Annots entry that is a dictionary and not a popup, pages in order:

    page <TAB> subtype <TAB> x1 y1 x2 y2 <TAB> NM <TAB> T <TAB> open

Rect ordered as plain numbers; NM and T as text, - when absent; open the Open entry of the
annotation's popup (true, false, - without a popup or an Open entry). With --flags a last column
gives the annotation flags F (0 when absent).
Usage: qpdf_markup.py [--flags] FILE"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine", "interactive",
                                "annotations"))
from qpdf_json import QpdfFile, text  # noqa: E402


def main(path, with_flags=False):
    pdf = QpdfFile(path)
    for page, _ref, annot in pdf.page_annots():
        subtype = annot.get("/Subtype", "/-")[1:]
        if subtype == "Popup":
            continue
        rect = pdf.resolved(annot.get("/Rect"))
        rect = [float(pdf.resolved(v)) for v in rect] if isinstance(rect, list) and len(rect) == 4 else None
        rect = "-" if rect is None else "%.1f %.1f %.1f %.1f" % (
            min(rect[0], rect[2]), min(rect[1], rect[3]), max(rect[0], rect[2]), max(rect[1], rect[3]))
        popup = pdf.resolved(annot.get("/Popup"))
        opened = popup.get("/Open") if isinstance(popup, dict) else None
        opened = "-" if opened is None else str(opened).lower()
        name = text(annot.get("/NM"))
        author = text(annot.get("/T"))
        columns = [str(page), subtype, rect, "-" if name is None else name, "-" if author is None else author,
                   opened]
        if with_flags:
            columns.append(str(pdf.resolved(annot.get("/F", 0))))
        print("\t".join(columns))


if __name__ == "__main__":
    arguments = sys.argv[1:]
    with_flags = arguments[:1] == ["--flags"]
    if with_flags:
        arguments = arguments[1:]
    if len(arguments) != 1:
        sys.exit(__doc__)
    main(arguments[0], with_flags)
