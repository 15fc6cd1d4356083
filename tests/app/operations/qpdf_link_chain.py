"""Prints each link of a file as qpdf reads it: its action chain (S and the URI or script of each
action, following Next) and its border width (BS W, else the third Border number)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "engine", "interactive", "annotations"))
from qpdf_json import QpdfFile, text  # noqa: E402

pdf = QpdfFile(sys.argv[1])
for _, _, annot in pdf.page_annots():
    if annot.get("/Subtype") != "/Link":
        continue
    chain = []
    action = pdf.resolved(annot.get("/A"))
    seen = set()
    while isinstance(action, dict) and id(action) not in seen and len(chain) < 20:
        seen.add(id(action))
        kind = action.get("/S", "?")
        detail = text(pdf.resolved(action.get("/URI"))) or text(pdf.resolved(action.get("/JS"))) or ""
        chain.append(kind[1:] + "(" + detail + ")")
        action = pdf.resolved(action.get("/Next"))
    bs = pdf.resolved(annot.get("/BS"))
    if isinstance(bs, dict) and "/W" in bs:
        width = bs["/W"]
    else:
        border = pdf.resolved(annot.get("/Border")) or [0, 0, 1]
        width = border[2]
    print("link " + " > ".join(chain) + " | width %g" % float(width))
