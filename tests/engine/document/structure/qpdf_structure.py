#!/usr/bin/env python3
"""Reads a PDF file's name trees and page labels through qpdf --json, independently of the
engine, and prints them one per line so that a test can compare files:

    tree <TAB> Dests <TAB> key <TAB> value      (every entry of the ten standard trees, by key)
    label <TAB> 0 <TAB> text                    (the label of every page, from the ranges qpdf reads)

Keys and strings are qpdf's forms ("u:text", "b:hex"), references "n g R", numbers rounded to
three decimals. Usage: qpdf_structure.py FILE [PASSWORD]"""
import json
import subprocess
import sys

TREES = ["Dests", "AP", "JavaScript", "Pages", "Templates", "IDS", "URLS", "EmbeddedFiles",
         "AlternatePresentations", "Renditions"]


def normal(value):
    if isinstance(value, bool) or value is None:
        return value
    if isinstance(value, (int, float)):
        return round(float(value), 3)
    if isinstance(value, list):
        return [normal(v) for v in value]
    if isinstance(value, dict):
        return {k: normal(v) for k, v in value.items()}
    return value


def roman(n):
    table = [(1000, "M"), (900, "CM"), (500, "D"), (400, "CD"), (100, "C"), (90, "XC"), (50, "L"),
             (40, "XL"), (10, "X"), (9, "IX"), (5, "V"), (4, "IV"), (1, "I")]
    text = ""
    for value, numeral in table:
        while n >= value:
            text += numeral
            n -= value
    return text


def styled(style, n):
    if style == "/D":
        return str(n)
    if style in ("/R", "/r"):
        text = roman(n) if n > 0 else ""
        return text if style == "/R" else text.lower()
    if style in ("/A", "/a"):
        text = chr(ord("A") + (n - 1) % 26) * ((n - 1) // 26 + 1) if n > 0 else ""
        return text if style == "/A" else text.lower()
    return ""


def main():
    path = sys.argv[1]
    command = ["qpdf", "--json", "--json-key=qpdf", "--json-key=pages",
               "--json-key=pagelabels"]
    if len(sys.argv) > 2:
        command.append("--password=" + sys.argv[2])
    run = subprocess.run(command + [path], capture_output=True)
    if run.returncode not in (0, 3):
        sys.stderr.write(run.stderr.decode(errors="replace"))
        return 1
    data = json.loads(run.stdout)
    objects = data["qpdf"][1]

    def resolve(value):
        seen = set()
        while isinstance(value, str) and value.endswith(" R") and value not in seen:
            seen.add(value)
            entry = objects.get("obj:" + value, {})
            value = entry.get("value", entry.get("stream", {}).get("dict"))
        return value

    catalog = resolve(data["qpdf"][1]["trailer"]["value"].get("/Root")) or {}
    names = resolve(catalog.get("/Names")) or {}
    for tree in TREES:
        entries = {}
        visited = set()

        def walk(node, depth):
            if isinstance(node, str):
                if node in visited:
                    return
                visited.add(node)
            node = resolve(node)
            if not isinstance(node, dict) or depth > 64:
                return
            if "/Names" in node:
                pairs = resolve(node["/Names"])
                if isinstance(pairs, list):
                    for at in range(0, len(pairs) - 1, 2):
                        key = resolve(pairs[at]) if isinstance(pairs[at], str) and pairs[at].endswith(" R") else pairs[at]
                        if isinstance(key, str) and key[:2] in ("u:", "b:"):
                            entries[key] = pairs[at + 1]
                return
            kids = resolve(node.get("/Kids"))
            if isinstance(kids, list):
                for kid in kids:
                    walk(kid, depth + 1)

        if isinstance(names, dict) and "/" + tree in names:
            walk(names["/" + tree], 0)
        for key in sorted(entries):
            print("tree\t%s\t%s\t%s" % (tree, key, json.dumps(normal(entries[key]), sort_keys=True)))

    ranges = sorted(data.get("pagelabels", []), key=lambda r: r["index"])
    pages = len(data.get("pages", []))
    if ranges and ranges[0]["index"] == 0:
        for page in range(pages):
            current = [r for r in ranges if r["index"] <= page][-1]
            label = current["label"]
            prefix = label.get("/P", "u:")
            text = prefix[2:] if prefix.startswith("u:") else ""
            if "/S" in label:
                text += styled(label["/S"], int(label.get("/St", 1)) + page - current["index"])
            print("label\t%d\t%s" % (page, text or str(page + 1)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
