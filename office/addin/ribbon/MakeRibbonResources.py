#!/usr/bin/env python3
"""Lays out the resource folder of a ribbon build: its three ribbon texts as XML/<id>.xml, in
UTF-16 little-endian with the byte-order mark first, and its buttons' icons as ICON/<id>.png.

    MakeRibbonResources.py RIBBON_FOLDER OUTPUT_FOLDER MAIN KERVO DALMISK CONVERT_ICONS MAIL_ICONS LEAVE_OUT

The icon lists are comma-separated ids; every id of a list carries the same picture. LEAVE_OUT
names icon ids not to carry (comma-separated; "-" for none)."""
import pathlib
import shutil
import sys


def main():
    source, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    texts = dict(zip(("main", "kervo", "dalmisk"), sys.argv[3:6]))
    icons = {"convert": sys.argv[6].split(","), "mail": sys.argv[7].split(",")}
    leave_out = set(sys.argv[8].split(",")) if len(sys.argv) > 8 else set()
    shutil.rmtree(output, ignore_errors=True)
    (output / "XML").mkdir(parents=True)
    (output / "ICON").mkdir(parents=True)
    for edition, resource in texts.items():
        text = (source / f"{edition}.xml").read_text(encoding="utf-8")
        (output / "XML" / f"{resource}.xml").write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))
    for picture, ids in icons.items():
        for resource in ids:
            if resource in leave_out:
                continue
            shutil.copyfile(source / "icons" / f"{picture}.png", output / "ICON" / f"{resource}.png")


if __name__ == "__main__":
    main()
