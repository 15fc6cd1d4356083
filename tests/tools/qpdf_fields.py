#!/usr/bin/env python3
"""The fields of a PDF file's interactive form as qpdf reads them (qpdf --json
--json-key=acroform), leaving out the widgets qpdf finds outside the form's tree: one line per
distinct field, sorted: full name, type (without its slash,
"-" for none) and value (its JSON text), apart by tabs. With --xfa, one more line first: "xfa yes"
or "xfa no", whether the catalog's AcroForm has an XFA entry.

usage: qpdf_fields.py FILE [--password PW] [--xfa]"""
import json
import re
import subprocess
import sys


def qpdf_json(path, password, key, unreachable=None):
    command = ["qpdf", "--json", "--json-key=" + key]
    if password is not None:
        command.append("--password=" + password)
    command.append(path)
    run = subprocess.run(command, capture_output=True, timeout=240)
    # 3: warnings, the JSON is still whole.
    if run.returncode not in (0, 3):
        sys.exit("qpdf failed: " + run.stderr.decode(errors="replace"))
    if unreachable is not None:
        unreachable.update(re.findall(r"object (\d+ \d+)[^\n]*this widget annotation is not reachable from /AcroForm",
                                      run.stderr.decode(errors="replace")))
    return json.loads(run.stdout)


def has_xfa(path, password):
    objects = qpdf_json(path, password, "qpdf")["qpdf"][1]

    def resolve(value):
        if isinstance(value, str) and value.endswith(" R"):
            return objects.get("obj:" + value, {}).get("value")
        return value

    root = resolve(objects["trailer"]["value"].get("/Root"))
    form = resolve(root.get("/AcroForm")) if isinstance(root, dict) else None
    return isinstance(form, dict) and "/XFA" in form


def main(arguments):
    path = arguments[0]
    password = None
    if "--password" in arguments:
        password = arguments[arguments.index("--password") + 1]
    if "--xfa" in arguments:
        print("xfa " + ("yes" if has_xfa(path, password) else "no"))
    unreachable = set()
    fields = qpdf_json(path, password, "acroform", unreachable)["acroform"].get("fields", [])
    lines = set()
    for field in fields:
        # Widgets that the form's Fields do not reach belong to no field of the form.
        if field.get("annotation", {}).get("object", "").removesuffix(" R") in unreachable:
            continue
        kind = field.get("fieldtype") or "/"
        lines.add("\t".join([field.get("fullname", ""), kind[1:] or "-", json.dumps(field.get("value"))]))
    for line in sorted(lines):
        print(line)


if __name__ == "__main__":
    main(sys.argv[1:])
