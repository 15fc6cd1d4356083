#!/usr/bin/env python3
"""Writes engine/interactive/appearance/BuiltInStreams.cpp: the built-in appearance streams (18
stamps, two note icons, the signature emblem) as zlib-compressed content with their boxes.

These are placeholders until the real artwork comes: each keeps its box and the structure the
artwork will have (a Layer /MC0 marked-content section, path operators only, DeviceRGB, clipped to
the box; the stamps a rounded frame in their colour and a second /MC1 section), so that the
artwork replaces this data and nothing else.

Usage: scripts/placeholder_artwork.py [repository root]"""
import os
import shutil
import subprocess
import sys
import zlib

KAPPA = 0.5523

# Stamps in index order: wording and width; the colour follows the wording.
STAMPS = [
    ("Approved", 182), ("Experimental", 232), ("NotApproved", 232), ("AsIs", 142), ("Expired", 142),
    ("NotForPublicRelease", 322), ("Confidential", 232), ("Final", 142), ("Sold", 142),
    ("Departmental", 232), ("ForComment", 232), ("TopSecret", 232), ("Draft", 142),
    ("ForPublicRelease", 322), ("Completed", 182), ("InformationOnly", 322),
    ("PreliminaryResults", 322), ("Void", 142),
]
GREEN = {"Approved", "Final", "Completed"}
RED = {"NotApproved", "Expired", "TopSecret", "Void"}
STAMP_HEIGHT = 52


def num(value):
    text = ("%.3f" % value).rstrip("0").rstrip(".")
    return "0" if text in ("", "-0") else text


def rgb(colour):
    return "%s %s %s rg" % tuple(num(c) for c in colour)


def rounded(x1, y1, x2, y2, r, clockwise=False):
    """A closed rounded rectangle, anticlockwise unless asked (so that an inner one cut by the
    non-zero rule leaves a ring)."""
    k = r * KAPPA
    if not clockwise:
        parts = [
            (x1 + r, y1, "m"), (x2 - r, y1, "l"),
            (x2 - r + k, y1, x2, y1 + r - k, x2, y1 + r, "c"), (x2, y2 - r, "l"),
            (x2, y2 - r + k, x2 - r + k, y2, x2 - r, y2, "c"), (x1 + r, y2, "l"),
            (x1 + r - k, y2, x1, y2 - r + k, x1, y2 - r, "c"), (x1, y1 + r, "l"),
            (x1, y1 + r - k, x1 + r - k, y1, x1 + r, y1, "c"),
        ]
    else:
        parts = [
            (x1 + r, y1, "m"),
            (x1 + r - k, y1, x1, y1 + r - k, x1, y1 + r, "c"), (x1, y2 - r, "l"),
            (x1, y2 - r + k, x1 + r - k, y2, x1 + r, y2, "c"), (x2 - r, y2, "l"),
            (x2 - r + k, y2, x2, y2 - r + k, x2, y2 - r, "c"), (x2, y1 + r, "l"),
            (x2, y1 + r - k, x2 - r + k, y1, x2 - r, y1, "c"), (x1 + r, y1, "l"),
        ]
    return " ".join(" ".join(num(v) for v in p[:-1]) + " " + p[-1] for p in parts) + " h"


def circle(cx, cy, r):
    k = r * KAPPA
    return (f"{num(cx + r)} {num(cy)} m "
            f"{num(cx + r)} {num(cy + k)} {num(cx + k)} {num(cy + r)} {num(cx)} {num(cy + r)} c "
            f"{num(cx - k)} {num(cy + r)} {num(cx - r)} {num(cy + k)} {num(cx - r)} {num(cy)} c "
            f"{num(cx - r)} {num(cy - k)} {num(cx - k)} {num(cy - r)} {num(cx)} {num(cy - r)} c "
            f"{num(cx + k)} {num(cy - r)} {num(cx + r)} {num(cy - k)} {num(cx + r)} {num(cy)} c h")


def stamp(wording, width):
    height = STAMP_HEIGHT
    colour = (0.1, 0.5, 0.1) if wording in GREEN else (0.8, 0.1, 0.1) if wording in RED else (0.1, 0.2, 0.7)
    lines = ["/Layer /MC0 BDC", "q", f"0 0 {width} {height} re W n"]
    # The background: thin bands from a pale tint of the colour at the bottom to white.
    bands = 12
    inner = height - 8
    for i in range(bands):
        share = 0.82 + 0.18 * i / (bands - 1)
        tint = tuple(c + (1 - c) * share for c in colour)
        lines.append(f"{rgb(tint)} 4 {num(4 + i * inner / bands)} {width - 8} {num(inner / bands + 0.2)} re f")
    lines.append(f"{rgb(colour)} {rounded(1, 1, width - 1, height - 1, 8)} "
                 f"{rounded(4, 4, width - 4, height - 4, 5, clockwise=True)} f")
    lines += ["Q", "EMC", "/Layer /MC1 BDC", "q", f"12 6 {width - 24} {height - 12} re W n", rgb(colour)]
    # The wording: one block a letter, capitals taller.
    step = (width - 28) / len(wording)
    for i, letter in enumerate(wording):
        tall = 22 if letter.isupper() else 15
        lines.append(f"{num(14 + i * step)} 15 {num(step * 0.72)} {tall} re f")
    lines += ["Q", "EMC"]
    return "\n".join(lines) + "\n", (width, height)


def icon(fill):
    lines = ["/Layer /MC0 BDC", "q", "0 0 24 24 re W n", "0.25 0.25 0.25 rg",
             rounded(1.5, 6, 22.5, 22.5, 3) + " 5 6 m 4 1 l 10.5 6 l h f",
             rgb(fill), rounded(2.5, 7, 21.5, 21.5, 2.5) + " 5.8 7.2 m 5.3 3 l 9.3 7.2 l h f",
             "1 0.55 0 rg",
             "5 18 14 1.5 re 5 15 14 1.5 re 5 12 14 1.5 re 5 9 9 1.5 re f",
             "Q", "EMC"]
    return "\n".join(lines) + "\n", (24, 24)


def signature():
    dark, blue = (0.05, 0.12, 0.4), (0.15, 0.35, 0.8)
    lines = ["/Layer /MC0 BDC", "q", "0 0 296 296 re W n",
             rgb(dark), circle(148, 148, 140) + " f",
             "1 1 1 rg", circle(148, 148, 120) + " f",
             rgb(blue), circle(148, 148, 110) + " f",
             # A pen nib over a line.
             "1 1 1 rg", "148 228 m 196 150 l 160 80 l 136 80 l 100 150 l h f",
             rgb(dark), "145 100 m 151 100 l 151 200 l 145 200 l h f", circle(148, 150, 9) + " f",
             "1 1 1 rg", "84 62 128 8 re f",
             "Q", "EMC"]
    return "\n".join(lines) + "\n", (296, 296)


def c_array(name, data):
    rows = []
    for i in range(0, len(data), 16):
        rows.append("    " + ", ".join("0x%02x" % b for b in data[i:i + 16]) + ",")
    return f"constexpr uint8_t {name}[] = {{\n" + "\n".join(rows) + "\n};\n"


def entry(name, content, box):
    return f"    {{{name}, {len(content)}, {box[0]}.0f, {box[1]}.0f, sizeof {name}}}"


def main(root):
    arrays = []
    stamps = []
    for index, (wording, width) in enumerate(STAMPS):
        content, box = stamp(wording, width)
        name = f"kStamp{index}"
        arrays.append(f"// Stamp {index}, {wording}.\n" + c_array(name, zlib.compress(content.encode(), 9)))
        stamps.append(entry(name, content, box))
    singles = {}
    for name, (content, box) in (("kNoteIconA", icon((0.75, 0.75, 0.75))), ("kNoteIconB", icon((1, 1, 1))),
                                 ("kSignature", signature())):
        arrays.append(c_array(name, zlib.compress(content.encode(), 9)))
        singles[name] = entry(name, content, box)

    text = f"""// Generated by scripts/placeholder_artwork.py: placeholder artwork that keeps the boxes and
// the structure of the built-in appearances. Replace the data, not the code around it.
#include "engine/interactive/appearance/BuiltInStreams.h"

namespace Zelk {{

namespace {{

{chr(10).join(arrays)}
const BuiltInStream kStamps[] = {{
{("," + chr(10)).join(stamps)},
}};

const BuiltInStream kIconA = {singles["kNoteIconA"].strip()};
const BuiltInStream kIconB = {singles["kNoteIconB"].strip()};
const BuiltInStream kSignatureStream = {singles["kSignature"].strip()};

}} // namespace

const BuiltInStream& BuiltInStamp(int32_t index)
{{
    return index >= 1 && index < kBuiltInStampCount ? kStamps[index] : kStamps[0];
}}

const BuiltInStream& BuiltInNoteIconA()
{{
    return kIconA;
}}

const BuiltInStream& BuiltInNoteIconB()
{{
    return kIconB;
}}

const BuiltInStream& BuiltInSignature()
{{
    return kSignatureStream;
}}

}} // namespace Zelk
"""
    path = os.path.join(root, "engine/interactive/appearance/BuiltInStreams.cpp")
    with open(path, "w") as out:
        out.write(text)
    # In the repository's layout, when the formatter is at hand.
    if shutil.which("clang-format"):
        subprocess.run(["clang-format", "-i", path], check=True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
