#!/usr/bin/env python3
"""Lists the targets of a PDF file's links and the popups of its notes as qpdf reads them
(qpdf --json, version 2), independently of the engine, one line per Link or Text annotation in
page and Annots order:

    link <TAB> page <TAB> target
    note <TAB> page <TAB> popup

page counts from 1. A link's target is "page N" for a destination that resolves to page N (an
explicit array, a name of the catalog's Dests, a key of the Dests name tree, or the D of a GoTo
action), "URI text" for a URI action, "S Name" for another action, "none" without one. A note's
popup is "popup" when Popup is a dictionary whose Parent refers back to the note, "no popup"
without one, and "popup, Parent X" otherwise. Usage: qpdf_links_notes.py FILE [PASSWORD]"""
import sys

from qpdf_json import QpdfFile, text


def key_bytes(value):
    """The bytes of a string value, as name-tree keys compare."""
    if isinstance(value, str) and value.startswith("u:"):
        return value[2:].encode("utf-8")
    if isinstance(value, str) and value.startswith("b:"):
        return bytes.fromhex(value[2:])
    return None


def main(path, password=None):
    pdf = QpdfFile(path, password)
    resolved = pdf.resolved
    page_numbers = {page["object"]: number for number, page in enumerate(pdf.pages, 1)}
    catalog = resolved(pdf.trailer.get("/Root")) or {}

    def tree_lookup(node, key, depth=0):
        node = resolved(node)
        if not isinstance(node, dict) or depth > 64:
            return None
        names = resolved(node.get("/Names"))
        if isinstance(names, list):
            for i in range(0, len(names) - 1, 2):
                if key_bytes(resolved(names[i])) == key:
                    return names[i + 1]
            return None
        for kid in resolved(node.get("/Kids")) or []:
            found = tree_lookup(kid, key, depth + 1)
            if found is not None:
                return found
        return None

    def destination(value):
        value = resolved(value)
        if isinstance(value, str) and value.startswith("/"):
            value = resolved((resolved(catalog.get("/Dests")) or {}).get(value))
        elif key_bytes(value) is not None:
            names = resolved(catalog.get("/Names")) or {}
            value = resolved(tree_lookup(names.get("/Dests"), key_bytes(value)))
        if isinstance(value, dict):
            value = resolved(value.get("/D"))
        if isinstance(value, list) and value:
            first = value[0]
            if isinstance(first, int):
                return "page %d" % (first + 1)
            return "page %s" % page_numbers.get(first, "?")
        return "none"

    out = []
    for number, ref, annot in pdf.page_annots():
        subtype = annot.get("/Subtype")
        if subtype == "/Link":
            action = resolved(annot.get("/A"))
            if isinstance(action, dict):
                kind = action.get("/S")
                if kind == "/URI":
                    target = "URI " + (text(resolved(action.get("/URI"))) or "")
                elif kind == "/GoTo":
                    target = destination(action.get("/D"))
                else:
                    target = "S " + str(kind)
            elif "/A" in annot:
                target = "none"
            else:
                target = destination(annot.get("/Dest"))
            out.append("link\t%d\t%s" % (number, target))
        elif subtype == "/Text":
            popup = resolved(annot.get("/Popup"))
            if not isinstance(popup, dict):
                state = "no popup"
            else:
                parent = popup.get("/Parent")
                state = "popup" if ref and parent == ref else "popup, Parent %s" % parent
            out.append("note\t%d\t%s" % (number, state))
    sys.stdout.write("".join(line + "\n" for line in out))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None)
