#!/usr/bin/env python3
"""Lists a PDF file's Highlight annotations as qpdf reads them (qpdf --json, version 2),
independently of the engine, one line per annotation in page and Annots order:

    page <TAB> title <TAB> red.green.blue <TAB> contents <TAB> quadrilaterals

page counts from 1; the colour's components are the C entry's values times 255, rounded;
contents has CR shown as \\r and LF as \\n; quadrilaterals is the number of QuadPoints groups of
eight. The file's page count comes first, on a line "pages <TAB> N". Usage: qpdf_markups.py FILE"""
import json
import subprocess
import sys


def text(value):
    if isinstance(value, str) and value.startswith("u:"):
        return value[2:]
    if isinstance(value, str) and value.startswith("b:"):
        return bytes.fromhex(value[2:]).decode("latin-1")
    return "?"


def main(path):
    data = json.loads(subprocess.run(["qpdf", "--json=2", path], check=True, capture_output=True).stdout)
    objects = {}
    for entry in data["qpdf"][1:]:
        for key, value in entry.items():
            if key.startswith("obj:"):
                objects[key[4:]] = value.get("value")
    out = ["pages\t%d" % len(data["pages"])]
    for number, page in enumerate(data["pages"], 1):
        annots = objects.get(page["object"], {}).get("/Annots", [])
        if isinstance(annots, str):
            annots = objects.get(annots, [])
        for ref in annots:
            annot = objects.get(ref, {}) if isinstance(ref, str) else ref
            if annot.get("/Subtype") != "/Highlight":
                continue
            color = ".".join(str(round(c * 255)) for c in annot.get("/C", []))
            contents = text(annot.get("/Contents", "u:")).replace("\r", "\\r").replace("\n", "\\n")
            quads = len(annot.get("/QuadPoints", [])) // 8
            out.append("%d\t%s\t%s\t%s\t%d" % (number, text(annot.get("/T")), color, contents, quads))
    sys.stdout.write("".join(line + "\n" for line in out))


if __name__ == "__main__":
    main(sys.argv[1])
