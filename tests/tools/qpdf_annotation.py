#!/usr/bin/env python3
"""Prints one annotation of a PDF file as qpdf reads it (qpdf --json, version 2), independently of
the engine: one line per key, "KEY<TAB>value", for Subtype, Rect, NM, T, M, Contents, C, Name,
Subj and Popup (those the annotation has, in that order), then "page-contents<TAB>..." with the
first page's /Contents as qpdf gives it. Strings are shown as text, numbers to 6 significant
digits. Usage: qpdf_annotation.py FILE OBJECT-NUMBER"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine", "interactive",
                                "annotations"))
from qpdf_json import QpdfFile, text  # noqa: E402


def shown(value):
    if isinstance(value, list):
        return " ".join(shown(item) for item in value)
    if isinstance(value, (int, float)):
        return "%.6g" % value
    decoded = text(value)
    return decoded if decoded is not None else str(value)


def main(path, number):
    pdf = QpdfFile(path)
    annot = pdf.objects.get("%s 0 R" % number) or {}
    for key in ("/Subtype", "/Rect", "/NM", "/T", "/M", "/Contents", "/C", "/Name", "/Subj", "/Popup"):
        if key in annot:
            value = annot[key] if key == "/Popup" else pdf.resolved(annot[key])
            print("%s\t%s" % (key[1:], shown(value)))
    page = pdf.objects.get(pdf.pages[0]["object"], {})
    print("page-contents\t%s" % json.dumps(page.get("/Contents")))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
