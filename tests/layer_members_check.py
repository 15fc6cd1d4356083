#!/usr/bin/env python3
"""Checks that no engine layer defines a member of a class that a lower layer declares: a class's
functions are compiled into its own layer's objects, so that each layer links without the ones
above it.

Arguments: the source root and the folder of the engine's CMake targets (engine/CMakeFiles in the
build tree): under each target's folder the objects lie in one folder per layer, as the sources do. Classes are found by their definitions in the engine's
headers; the members a layer defines are the strong symbols that nm finds in its objects. Inline
functions and template instances (weak symbols, emitted wherever they are used) do not count."""
import os
import re
import subprocess
import sys

LAYERS = ["objects", "fonts", "content", "document", "interactive", "editing"]

CLASS = re.compile(r"^\s*(?:class|struct)\s+(\w+)(?:\s+final)?\s*(?::[^;{]*)?(?:\{|$)", re.M)
# A strong definition of a member: Zelk::Class::member, with no template or local namespace part
# in the class.
SYMBOL = re.compile(r"^[0-9a-f]*\s+[TDBR]\s+Zelk::(\w+)::(~?\w+)")


def declared_classes(root):
    """Each class name of the engine's headers, with the highest layer that defines one of that name."""
    classes = {}
    for index, layer in enumerate(LAYERS):
        for folder, _, files in os.walk(os.path.join(root, "engine", layer)):
            for name in files:
                if not name.endswith(".h"):
                    continue
                text = open(os.path.join(folder, name), encoding="utf-8", errors="replace").read()
                for found in CLASS.findall(text):
                    classes[found] = max(classes.get(found, index), index)
    return classes


def defined_members(paths):
    """(object, class, member) for each strong member definition in the objects, one nm for all."""
    output = subprocess.run(["nm", "-A", "-C", "--defined-only", *paths], capture_output=True, text=True, check=True)
    for line in output.stdout.splitlines():
        path, _, symbol = line.partition(":")
        match = SYMBOL.match(symbol)
        if match:
            yield path, match.group(1), match.group(2)


def layer_of(path):
    """The layer of an object: the folder that follows its target's folder (name.dir)."""
    parts = path.split(os.sep)
    for k, part in enumerate(parts[:-1]):
        if part.endswith(".dir") and parts[k + 1] in LAYERS:
            return LAYERS.index(parts[k + 1])
    return None


def source_of(root, path):
    """The engine source an object was compiled from (the path after its target's folder)."""
    parts = path.split(os.sep)
    for k, part in enumerate(parts[:-1]):
        if part.endswith(".dir"):
            return os.path.join(root, "engine", *parts[k + 1 :])[: -len(".o")]
    return None


def main(root, objects):
    classes = declared_classes(root)
    faults = set()
    layers = {}
    for folder, _, files in os.walk(objects):
        for name in files:
            path = os.path.join(folder, name)
            index = layer_of(os.path.relpath(path, objects))
            # An object whose source is gone (moved or deleted since the build tree was made) is
            # left over, not part of any library.
            if name.endswith(".o") and index is not None:
                source = source_of(root, os.path.relpath(path, objects))
                if source is not None and os.path.exists(source):
                    layers[path] = index
    count = len(layers)
    paths = sorted(layers)
    for start in range(0, len(paths), 200):
        for path, owner, member in defined_members(paths[start : start + 200]):
            own = classes.get(owner)
            if own is not None and own < layers[path]:
                source = os.path.relpath(path, objects)
                faults.add(f"{source}: defines {owner}::{member}, a class of engine/{LAYERS[own]}")
    if count == 0:
        print(f"layer members: no objects under {objects}")
        return 1
    for fault in sorted(faults):
        print(fault)
    print(f"layer members: {len(faults)} members of a lower layer's class defined in a higher layer")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
