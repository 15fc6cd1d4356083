#!/usr/bin/env python3
"""Reads, through qpdf --json and independently of the engine, what a document save must keep
of a file's named scripts and attachments, one line each, so that a test can compare a file
before and after a save:

    script <TAB> name <TAB> action ; action ...   (the Next chain from the JavaScript tree; an
                                                   action met again ends it with "loops")
    file <TAB> name <TAB> dictionary             (each EmbeddedFiles value, resolved once)
    af <TAB> index <TAB> dictionary <TAB> tree    (each element of the catalog's AF, resolved
                                                   once, and the tree key that names the same
                                                   object, or "-")

A dictionary is printed with sorted keys and its references as "R" (numbers change between
files); EF, Params and Length are left out, being the writer's. Usage: qpdf_kept.py FILE"""
import json
import subprocess
import sys


def load(path):
    run = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", path], capture_output=True, text=True)
    if run.returncode not in (0, 3):
        sys.exit(f"qpdf failed: {run.stderr}")
    data = json.loads(run.stdout)["qpdf"]
    objects = data[1]
    trailer = objects["trailer"]["value"]
    return objects, trailer


def is_ref(value):
    return isinstance(value, str) and value.endswith(" R")


def value_of(objects, ref):
    entry = objects.get("obj:" + ref)
    if entry is None:
        return None
    return entry.get("value", entry.get("stream", {}).get("dict"))


def resolve(objects, value):
    return value_of(objects, value) if is_ref(value) else value


def shown(value, skip=("EF", "Params", "Length")):
    if is_ref(value):
        return "R"
    if isinstance(value, dict):
        return "<<" + " ".join(f"{k} {shown(v)}" for k, v in sorted(value.items()) if k.lstrip("/") not in skip) + ">>"
    if isinstance(value, list):
        return "[" + " ".join(shown(v) for v in value) + "]"
    return json.dumps(value)


def tree_entries(objects, node, seen=None):
    seen = seen if seen is not None else set()
    entries = []
    if is_ref(node):
        if node in seen:
            return entries
        seen.add(node)
    node = resolve(objects, node)
    if not isinstance(node, dict):
        return entries
    names = resolve(objects, node.get("/Names"))
    if isinstance(names, list):
        for i in range(0, len(names) - 1, 2):
            entries.append((resolve(objects, names[i]), names[i + 1]))
    kids = resolve(objects, node.get("/Kids"))
    if isinstance(kids, list):
        for kid in kids:
            entries += tree_entries(objects, kid, seen)
    return entries


def chain(objects, value):
    actions = []
    seen = set()
    while value is not None:
        if is_ref(value):
            if value in seen:
                actions.append("loops")
                break
            seen.add(value)
        action = resolve(objects, value)
        if not isinstance(action, dict):
            actions.append(shown(action))
            break
        actions.append(shown({k: v for k, v in action.items() if k != "/Next"}))
        value = action.get("/Next")
    return " ; ".join(actions)


def main():
    objects, trailer = load(sys.argv[1])
    catalog = resolve(objects, trailer.get("/Root"))
    names = resolve(objects, catalog.get("/Names")) or {}
    for key, value in tree_entries(objects, names.get("/JavaScript")):
        print(f"script\t{key}\t{chain(objects, value)}")
    files = tree_entries(objects, names.get("/EmbeddedFiles"))
    for key, value in files:
        print(f"file\t{key}\t{shown(resolve(objects, value))}")
    af = resolve(objects, catalog.get("/AF"))
    for index, element in enumerate(af if isinstance(af, list) else []):
        named = [key for key, value in files if value == element]
        print(f"af\t{index}\t{shown(resolve(objects, element))}\t{named[0] if named else '-'}")


if __name__ == "__main__":
    main()
