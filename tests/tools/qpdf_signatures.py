#!/usr/bin/env python3
"""Lists the signature dictionaries of a PDF file as qpdf reads them (qpdf --json, version 2),
independently of the engine: one line per dictionary with a /ByteRange, in object order:

    Name <TAB> Reason <TAB> M

each as the text qpdf decodes (- when absent).
Usage: qpdf_signatures.py FILE"""
import json
import subprocess
import sys


def text(value):
    if not isinstance(value, str):
        return "-"
    # qpdf writes text strings as "u:TEXT" and other strings as "b:HEX".
    if value.startswith("u:"):
        return value[2:]
    if value.startswith("b:"):
        return bytes.fromhex(value[2:]).decode("latin-1")
    return value


def main(path):
    run = subprocess.run(["qpdf", "--json", "--json-key=qpdf", path], capture_output=True, timeout=240)
    if run.returncode not in (0, 3):
        sys.exit("qpdf failed: " + run.stderr.decode(errors="replace"))
    objects = json.loads(run.stdout)["qpdf"][1]
    for key in sorted(objects, key=lambda k: int(k[4:].split()[0]) if k.startswith("obj:") else 0):
        value = objects[key].get("value") if isinstance(objects[key], dict) else None
        if isinstance(value, dict) and "/ByteRange" in value:
            print("\t".join(text(value.get(name)) for name in ("/Name", "/Reason", "/M")))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
