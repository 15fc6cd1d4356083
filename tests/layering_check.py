#!/usr/bin/env python3
"""Checks the engine's layers: a file includes nothing of a layer above its own, except through the
ties listed in TIES, where the design has a lower layer build or use a higher layer's classes.
The engine's libraries, one per layer, are made lowest first in engine/CMakeLists.txt, and none
links a layer above its own but the document and interactive pair that these ties make.

Layers, lowest first: platform, objects, fonts, content, document, interactive, editing, then
everything outside the engine (app, printserver, tools). The engine never includes the GUI: neither
it, nor platform/, nor the window-free parts of the application (app/<component>/core) include a
wxWidgets header."""
import os
import re
import sys

LAYERS = ["objects", "fonts", "content", "document", "interactive", "editing"]

# (folder of the including file, prefix of the included header): the only ways up.
TIES = [
    # The document owns its interactive form.
    ("engine/document/", "engine/interactive/forms/AcroForm.h"),
    # The document owns its built-in appearance forms (stamps, note icons) and builds them when
    # it opens.
    ("engine/document/document/", "engine/interactive/appearance/PredefinedAppStreamsMan.h"),
    # Each page owns its annotation store, loads it with the page, draws it after the page's
    # content and has it write /Annots when saved.
    ("engine/document/", "engine/interactive/annotations/AnnotationsManager.h"),
]

# The one pair of layer libraries that link each other (the ties above, as the linker sees them).
LINK_CYCLE = ("document", "interactive")

LAYER_LIST = re.compile(r"^set\(ZELK_ENGINE_LAYERS\s+([^)$]*)\)", re.M)
LAYER_LINK = re.compile(r"target_link_libraries\(zelk_(\w+)\s+(?:PUBLIC|PRIVATE|INTERFACE)\s+([^)]*)\)")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
ANY_INCLUDE = re.compile(r'^\s*#\s*include\s+[<"]([^>"]+)[>"]', re.M)


def is_window_free(path):
    parts = path.split("/")
    return parts[0] in ("engine", "platform") or (parts[0] == "app" and len(parts) > 2 and parts[2] == "core")


def layer_of(path):
    parts = path.split("/")
    if parts[0] == "platform":
        return -1
    if parts[0] == "engine" and len(parts) > 1 and parts[1] in LAYERS:
        return LAYERS.index(parts[1])
    return len(LAYERS)  # the application, servers and tools


def main(root):
    faults = []
    for top in ("platform", "engine", "app"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if name.endswith((".h", ".cpp")):
                    check_file(root, os.path.relpath(os.path.join(folder, name), root), faults)
    check_libraries(root, faults)
    for fault in faults:
        print(fault)
    print(f"layering: {len(faults)} includes or library links reach a layer above their own or the GUI from below it")
    return 1 if faults else 0


def check_file(root, path, faults):
    own = layer_of(path)
    text = open(os.path.join(root, path), encoding="utf-8", errors="replace").read()
    if is_window_free(path):
        for included in ANY_INCLUDE.findall(text):
            if included.startswith("wx/"):
                faults.append(f"{path}: includes {included}, a GUI header")
    for included in INCLUDE.findall(text):
        if not included.startswith(("engine/", "platform/", "app/", "printserver/", "tools/")):
            continue
        if layer_of(included) <= own:
            continue
        if any(path.startswith(f) and included.startswith(h) for f, h in TIES):
            continue
        faults.append(f"{path}: includes {included}, a layer above its own")



def check_libraries(root, faults):
    """The engine's libraries: one per layer, made lowest first, and none linking a layer above it
    but the declared cycle."""
    path = "engine/CMakeLists.txt"
    text = open(os.path.join(root, path), encoding="utf-8").read()
    listed = LAYER_LIST.search(text)
    if not listed or listed.group(1).split() != LAYERS:
        faults.append(f"{path}: ZELK_ENGINE_LAYERS does not list the layers lowest first: {' '.join(LAYERS)}")
    for user, linked in LAYER_LINK.findall(text):
        if user not in LAYERS:
            continue
        for name in re.findall(r"\bzelk_(\w+)", linked):
            if name in LAYERS and LAYERS.index(name) > LAYERS.index(user) and (user, name) != LINK_CYCLE:
                faults.append(f"{path}: zelk_{user} links zelk_{name}, a layer above its own")

if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
