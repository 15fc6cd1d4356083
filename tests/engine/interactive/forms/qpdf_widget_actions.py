#!/usr/bin/env python3
"""The additional actions of a PDF file's widget annotations as qpdf reads them (qpdf --json,
version 2, stream data decoded), independently of the engine: one line per trigger of every
widget's AA, pages in order, annotations in /Annots order:

    page <TAB> field name <TAB> trigger <TAB> action type <TAB> script

the field name is the widget's own T ("-" without one), the trigger the AA key without its
slash, the action type its S without the slash, the script the JS text or stream with line ends
written as \\n ("-" without one). References are not shown: a save may renumber the objects.
Usage: qpdf_widget_actions.py FILE"""
import base64
import json
import subprocess
import sys


def main(path):
    command = ["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf", "--json-stream-data=inline",
               "--decode-level=generalized", path]
    done = subprocess.run(command, capture_output=True)
    # 3: warnings, the JSON is still whole.
    if done.returncode not in (0, 3) or not done.stdout:
        sys.exit("qpdf: " + done.stderr.decode(errors="replace"))
    data = json.loads(done.stdout)
    objects = {}
    for entry in data["qpdf"][1:]:
        for key, value in entry.items():
            if key.startswith("obj:"):
                objects[key[4:]] = value

    def resolved(value):
        if isinstance(value, str) and value.endswith(" R"):
            held = objects.get(value, {})
            return held.get("value", held.get("stream", {}).get("dict"))
        return value

    def text(value):
        if isinstance(value, str) and value.endswith(" R") and "stream" in objects.get(value, {}):
            return base64.b64decode(objects[value]["stream"].get("data", "")).decode("latin-1")
        if isinstance(value, str) and value.startswith("u:"):
            return value[2:]
        if isinstance(value, str) and value.startswith("b:"):
            return bytes.fromhex(value[2:]).decode("latin-1")
        return "-"

    for number, page in enumerate(data["pages"], 1):
        annots = resolved(resolved(page["object"]).get("/Annots", []))
        for ref in annots if isinstance(annots, list) else []:
            annot = resolved(ref)
            if not isinstance(annot, dict) or annot.get("/Subtype") != "/Widget":
                continue
            actions = resolved(annot.get("/AA"))
            if not isinstance(actions, dict):
                continue
            name = text(annot.get("/T")) if "/T" in annot else "-"
            for trigger in sorted(actions):
                action = resolved(actions[trigger])
                kind = action.get("/S", "-") if isinstance(action, dict) else "-"
                script = text(action.get("/JS")) if isinstance(action, dict) and "/JS" in action else "-"
                script = script.replace("\r\n", "\\n").replace("\r", "\\n").replace("\n", "\\n")
                print(f"{number}\t{name}\t{trigger[1:]}\t{kind.lstrip('/')}\t{script}")


if __name__ == "__main__":
    main(sys.argv[1])
