#!/usr/bin/env python3
"""Lists a PDF file's annotations as qpdf reads them (qpdf --json, version 2), independently of
the engine, one line per annotation in page and Annots order:

    page <TAB> object <TAB> subtype <TAB> open <TAB> parent <TAB> appearances

page counts from 1; object is the annotation's object number, or "direct" for a dictionary
standing in the Annots array; subtype is the Subtype name without its slash; open is "true",
"false" or "-" without an Open boolean; parent is the Parent reference "N G R" or "-".
appearances lists, sorted and separated by spaces, every appearance stream of AP as
KEY:STATE=NUMBER (KEY N, R or D, STATE empty for a stream given directly); values that are no
references to streams are left out. Names are shown with every byte outside ! to ~ and # as #xx.
Usage: qpdf_annotations.py FILE [PASSWORD]"""
import sys

from qpdf_json import QpdfFile


def name_bytes(name):
    """A qpdf JSON name ("/A#20B") as its bytes."""
    raw = name[1:] if name.startswith("/") else name
    out = bytearray()
    i = 0
    while i < len(raw):
        digits = raw[i + 1:i + 3]
        if raw[i] == "#" and len(digits) == 2 and all(c in "0123456789abcdefABCDEF" for c in digits):
            out.append(int(raw[i + 1:i + 3], 16))
            i += 3
        else:
            out.extend(raw[i].encode("utf-8"))
            i += 1
    return bytes(out)


def shown(data):
    return "".join(chr(b) if 0x21 <= b <= 0x7E and b != 0x23 else "#%02x" % b for b in data)


def main(path, password=None):
    pdf = QpdfFile(path, password)
    data = {"pages": pdf.pages}
    objects = pdf.objects
    streams = set(pdf.streams)

    def resolved(value):
        return objects.get(value) if isinstance(value, str) and value.endswith(" R") else value

    out = []
    for number, page in enumerate(data["pages"], 1):
        annots = resolved(objects.get(page["object"], {}).get("/Annots", []))
        if not isinstance(annots, list):
            continue
        for ref in annots:
            annot = resolved(ref)
            if not isinstance(annot, dict):
                continue
            own = ref.split()[0] if isinstance(ref, str) else "direct"
            subtype = annot.get("/Subtype", "/-")[1:] if isinstance(annot.get("/Subtype"), str) else "-"
            opened = annot.get("/Open")
            opened = ("true" if opened else "false") if isinstance(opened, bool) else "-"
            parent = annot.get("/Parent", "-")
            parent = parent if isinstance(parent, str) and parent.endswith(" R") else "-"
            entries = []
            ap = resolved(annot.get("/AP"))
            if isinstance(ap, dict):
                for key in ("/N", "/R", "/D"):
                    value = ap.get(key)
                    if isinstance(value, str) and value in streams:
                        entries.append("%s:=%s" % (key[1:], value.split()[0]))
                        continue
                    value = resolved(value)
                    if isinstance(value, dict):
                        for state, target in value.items():
                            if isinstance(target, str) and target in streams:
                                entries.append("%s:%s=%s" % (key[1:], shown(name_bytes(state)), target.split()[0]))
            out.append("\t".join([str(number), own, subtype, opened, parent, " ".join(sorted(entries))]))
    sys.stdout.write("".join(line + "\n" for line in out))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None)
