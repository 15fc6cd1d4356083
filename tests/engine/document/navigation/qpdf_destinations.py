#!/usr/bin/env python3
"""Reads where a PDF file's go-to actions and named destinations lead, through qpdf --json and
independently of the engine, one line each:

    open <TAB> page <TAB> fit <TAB> values     (the OpenAction, when it is a GoTo action)
    dest <TAB> key <TAB> page <TAB> fit <TAB> values   (every key of the Dests name tree)

page is "n g R", fit the name without its slash, values the numbers after the fit truncated to
integers (null as 0) and joined by blanks. Usage: qpdf_destinations.py FILE"""
import json
import subprocess
import sys


def main(path):
    data = json.loads(subprocess.run(["qpdf", "--json", path], check=True, capture_output=True).stdout)
    objects = {}
    trailer = None
    for section in data["qpdf"][1:]:
        for key, value in section.items():
            if key == "trailer":
                trailer = value["value"]
            elif key.startswith("obj:"):
                objects[key[4:]] = value.get("value", value.get("stream", {}).get("dict"))

    def resolve(value):
        seen = set()
        while isinstance(value, str) and value.endswith(" R") and value not in seen:
            seen.add(value)
            value = objects.get(value)
        return value

    catalog = resolve(trailer["/Root"])
    dests = {}

    def read_tree(node, depth=0):
        node = resolve(node)
        if not isinstance(node, dict) or depth > 32:
            return
        names = resolve(node.get("/Names"))
        if isinstance(names, list):
            for index in range(0, len(names) - 1, 2):
                dests[names[index]] = names[index + 1]
        for kid in resolve(node.get("/Kids")) or []:
            read_tree(kid, depth + 1)

    names = resolve(catalog.get("/Names"))
    if isinstance(names, dict) and "/Dests" in names:
        read_tree(names["/Dests"])

    def target(value):
        value = resolve(value)
        if isinstance(value, str) and value.startswith("u:"):
            value = resolve(dests.get(value))
        if isinstance(value, dict):
            value = resolve(value.get("/D"))
        if not isinstance(value, list) or len(value) < 2:
            return None
        numbers = " ".join(str(int(v)) if isinstance(v, (int, float)) else "0" for v in value[2:])
        return f"{value[0]}\t{value[1][1:]}\t{numbers}"

    action = resolve(catalog.get("/OpenAction"))
    if isinstance(action, dict) and action.get("/S") == "/GoTo":
        print(f"open\t{target(action.get('/D'))}")
    for key in sorted(dests):
        print(f"dest\t{key[2:] if key.startswith('u:') else key}\t{target(dests[key])}")


if __name__ == "__main__":
    main(sys.argv[1])
