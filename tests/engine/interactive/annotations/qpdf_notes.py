#!/usr/bin/env python3
"""Lists a PDF file's markup annotations (every annotation but popups and links) as qpdf reads
them (qpdf --json, version 2), independently of the engine, one line per annotation in page and
Annots order, keys separated by " | ":

    page N | obj M | Subtype | Rect ... | C ... | CA x | Subj text | T text | Contents text |
    IRT n | popup Rect ... C ... Parent ok | AP N:levels[BBox] D:levels[BBox]

Numbers are rounded to 4 places. A key the annotation lacks is left out. IRT gives the object
number it refers to. The popup's Parent is "ok" when it refers back to the annotation. levels
counts the nested forms of an appearance stream: the stream, the single form its resources name,
and so on. Usage: qpdf_notes.py FILE"""
import sys

from qpdf_json import QpdfFile, text


def numbers(values):
    return " ".join("%g" % round(v, 4) for v in values) if isinstance(values, list) else "?"


def main(path):
    pdf = QpdfFile(path)
    resolved = pdf.resolved

    def levels(ref, depth=0):
        form = pdf.streams.get(ref)
        if form is None or depth > 16:
            return 0, "?"
        inner = resolved(resolved(form.get("/Resources") or {}).get("/XObject")) or {}
        refs = list(inner.values())
        box = numbers(resolved(form.get("/BBox")))
        if len(refs) == 1:
            return 1 + levels(refs[0], depth + 1)[0], box
        return 1, box

    out = []
    for number, ref, annot in pdf.page_annots():
        if annot.get("/Subtype") in ("/Popup", "/Link"):
            continue
        fields = ["page %d" % number, "obj " + (ref.split()[0] if ref else "direct"),
                  str(annot.get("/Subtype", "-"))[1:]]
        fields.append("Rect " + numbers(resolved(annot.get("/Rect"))))
        if "/C" in annot:
            fields.append("C " + numbers(resolved(annot["/C"])))
        if "/CA" in annot:
            fields.append("CA %g" % round(annot["/CA"], 4))
        for key in ("/Subj", "/T", "/Contents"):
            if key in annot:
                fields.append("%s %s" % (key[1:], text(resolved(annot[key]))))
        if isinstance(annot.get("/IRT"), str):
            fields.append("IRT " + annot["/IRT"].split()[0])
        popup = resolved(annot.get("/Popup"))
        if isinstance(popup, dict):
            parent = "ok" if ref and popup.get("/Parent") == ref else str(popup.get("/Parent"))
            fields.append("popup Rect %s C %s Parent %s" % (numbers(resolved(popup.get("/Rect"))),
                                                            numbers(resolved(popup.get("/C"))), parent))
        ap = resolved(annot.get("/AP"))
        if isinstance(ap, dict):
            entries = []
            for key in ("/N", "/R", "/D"):
                if isinstance(ap.get(key), str) and ap[key] in pdf.streams:
                    count, box = levels(ap[key])
                    entries.append("%s:%d[%s]" % (key[1:], count, box))
                elif isinstance(resolved(ap.get(key)), dict):
                    entries.append("%s:states" % key[1:])
            fields.append("AP " + " ".join(entries))
        out.append(" | ".join(fields))
    sys.stdout.write("".join(line + "\n" for line in out))


if __name__ == "__main__":
    main(sys.argv[1])
