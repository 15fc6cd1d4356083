#!/usr/bin/env python3
"""Lists a PDF file's text markup, ink and stamp annotations as qpdf reads them (qpdf --json,
version 2), independently of the engine, one line per annotation in page and Annots order,
columns separated by tabs:

    page  obj  Subtype  QuadPoints  InkList  Name  Subj  C  Popup  AP

obj is "N G R" (or "direct"); QuadPoints the numbers, InkList the strokes apart by "/"; Name the
name; Subj the text; C the colour; Popup "N G R" of the popup with "(parent ok)" when its Parent
refers back; AP the normal appearance's BBox and the CA and ca of the ExtGStates its resources
name. Numbers are given to 6 significant digits; a key the annotation lacks shows "-".
Usage: qpdf_markups.py FILE [PASSWORD]"""
import sys

from qpdf_json import QpdfFile, text

kSubtypes = ("/Highlight", "/Underline", "/Squiggly", "/StrikeOut", "/Ink", "/Stamp")


def numbers(values):
    if not isinstance(values, list):
        return "?"
    return " ".join("%.6g" % v if isinstance(v, (int, float)) else "?" for v in values)


def main(path, password=None):
    pdf = QpdfFile(path, password)
    resolved = pdf.resolved
    out = []
    for number, ref, annot in pdf.page_annots():
        subtype = annot.get("/Subtype")
        if subtype not in kSubtypes:
            continue
        quads = resolved(annot.get("/QuadPoints"))
        ink = resolved(annot.get("/InkList"))
        strokes = "-"
        if isinstance(ink, list):
            strokes = " / ".join(numbers(resolved(stroke)) for stroke in ink)
        name = annot.get("/Name")
        subject = text(resolved(annot.get("/Subj")))
        color = resolved(annot.get("/C"))
        popup = annot.get("/Popup")
        popup_text = "-"
        if isinstance(popup, str):
            parent = (resolved(popup) or {}).get("/Parent")
            popup_text = popup + (" (parent ok)" if parent == ref else "")
        appearance = "-"
        normal = (resolved(annot.get("/AP")) or {}).get("/N")
        if isinstance(normal, str) and normal in pdf.streams:
            form = pdf.streams[normal]
            alphas = []
            states = resolved((resolved(form.get("/Resources")) or {}).get("/ExtGState")) or {}
            for state in states.values():
                state = resolved(state) or {}
                alphas += ["CA %.6g" % state["/CA"]] if "/CA" in state else []
                alphas += ["ca %.6g" % state["/ca"]] if "/ca" in state else []
            appearance = "BBox " + numbers(resolved(form.get("/BBox"))) + "".join(" " + a for a in alphas)
        out.append("\t".join([
            str(number), ref or "direct", subtype[1:],
            numbers(quads) if quads is not None else "-", strokes,
            name[1:] if isinstance(name, str) and name.startswith("/") else "-",
            subject if subject is not None else "-",
            numbers(color) if color is not None else "-", popup_text, appearance]))
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None)
