#!/usr/bin/env python3
"""Lists the field tree of a PDF file's AcroForm as qpdf reads it (qpdf --json, version 2): one line
per field reached from /Fields through /Kids, depth first in Kids order, its full name (partial
names apart by ".") and FT without its slash ("-" when neither it nor a field above has one),
apart by a tab. Kids that are widgets only (no /T) are not fields and are left out.
Usage: qpdf_field_tree.py FILE"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine", "interactive",
                                "annotations"))
from qpdf_json import QpdfFile, text  # noqa: E402


def walk(pdf, ref, parent_name, parent_type, seen):
    if ref in seen:
        return
    seen.add(ref)
    field = pdf.resolved(ref)
    if not isinstance(field, dict) or "/T" not in field:
        return
    partial = text(field.get("/T")) or ""
    name = parent_name + "." + partial if parent_name is not None else partial
    field_type = str(field.get("/FT", parent_type or "/-"))
    print(name + "\t" + field_type[1:])
    for kid in pdf.resolved(field.get("/Kids", [])) or []:
        walk(pdf, kid, name, field.get("/FT", parent_type), seen)


def main(path):
    pdf = QpdfFile(path)
    root = pdf.resolved(pdf.trailer.get("/Root")) or {}
    form = pdf.resolved(root.get("/AcroForm")) or {}
    seen = set()
    for ref in pdf.resolved(form.get("/Fields", [])) or []:
        walk(pdf, ref, None, None, seen)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
