#!/usr/bin/env python3
"""Reads a PDF file's outline through qpdf --json --json-key=outlines, independently of the engine,
one line per item in outline order:

    depth <TAB> title <TAB> state <TAB> destination

depth counts from 0 for the top-level items; the title has every character from U+0001 to U+001F
shown as a space; state is "open" or "closed" for an item with children (qpdf's open flag) and "-"
for one without; destination is the page ("n g R", or "#n" for a page number) and the fit name
without its slash, or "-" when qpdf finds none (qpdf follows Dest, else a GoTo action's D, and
looks names and strings up in the document; a dictionary found there stands for its D). Usage: qpdf_outlines.py FILE [PASSWORD]"""
import json
import subprocess
import sys


def destination(dest):
    if isinstance(dest, dict):
        dest = dest.get("/D")
    if not isinstance(dest, list) or len(dest) < 2:
        return "-"
    page = dest[0]
    page = page if isinstance(page, str) else "#%d" % page
    fit = dest[1] if isinstance(dest[1], str) else "?"
    return page + " " + fit.lstrip("/")


def title(text):
    return "".join(" " if 0 < ord(c) < 0x20 else c for c in text)


def main(path, password=None):
    command = ["qpdf", "--json", "--json-key=outlines"]
    if password is not None:
        command.append("--password=" + password)
    data = json.loads(subprocess.run(command + [path], check=True, capture_output=True).stdout)
    out = []

    def walk(items, depth):
        for item in items:
            kids = item.get("kids", [])
            state = ("open" if item.get("open") else "closed") if kids else "-"
            out.append("%d\t%s\t%s\t%s" % (depth, title(item.get("title", "")), state, destination(item.get("dest"))))
            walk(kids, depth + 1)

    walk(data.get("outlines", []), 0)
    sys.stdout.write("".join(line + "\n" for line in out))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None)
