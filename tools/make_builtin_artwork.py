#!/usr/bin/python3
"""Generates the engine's built-in appearance artwork:

  engine/interactive/appearance/BuiltInStreams.cpp  the 18 rubber stamps, the two note icons and
                                                    the signature emblem, each as a zlib-compressed
                                                    PDF content stream with its bounding box

The artwork is our own, drawn by the code below. The stamps' lettering is made of the glyph outlines
of DejaVu Sans Bold (Debian package fonts-dejavu-core, /usr/share/fonts/truetype/dejavu/), under the
Bitstream Vera font licence with the DejaVu changes in the public domain: the licence allows the
outlines to be used and embedded in documents; see docs/licences.md.

Every stream uses only path construction and painting in DeviceRGB (m, l, c, y, h, re, f, W, n),
q, Q, cm and rg, inside marked content tagged Layer with the property name MC0 (the stamps have a
second section, MC1); no text operators, fonts, images or named resources. The icons and the emblem
begin by clipping to their box; a stamp draws a rounded frame filled with a gradient of thin
rectangles, clips to the frame, then draws its wording as filled outlines.

The output is committed; the build does not run this script. Run it from the repository root:
  /usr/bin/python3 tools/make_builtin_artwork.py
Two runs write the same bytes. It refuses to write anything when a check fails.
"""

import math
import os
import re
import sys
import zlib

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
OUTPUT = "engine/interactive/appearance/BuiltInStreams.cpp"

# Stamp names in index order, their wording and their box width (all are 52 high).
STAMPS = [
    ("Approved", "APPROVED", 182),
    ("Experimental", "EXPERIMENTAL", 232),
    ("NotApproved", "NOT APPROVED", 232),
    ("AsIs", "AS IS", 142),
    ("Expired", "EXPIRED", 142),
    ("NotForPublicRelease", "NOT FOR PUBLIC RELEASE", 322),
    ("Confidential", "CONFIDENTIAL", 232),
    ("Final", "FINAL", 142),
    ("Sold", "SOLD", 142),
    ("Departmental", "DEPARTMENTAL", 232),
    ("ForComment", "FOR COMMENT", 232),
    ("TopSecret", "TOP SECRET", 232),
    ("Draft", "DRAFT", 142),
    ("ForPublicRelease", "FOR PUBLIC RELEASE", 322),
    ("Completed", "COMPLETED", 182),
    ("InformationOnly", "INFORMATION ONLY", 322),
    ("PreliminaryResults", "PRELIMINARY RESULTS", 322),
    ("Void", "VOID", 142),
]
STAMP_HEIGHT = 52
GREEN_STAMPS = {"Approved", "Final", "Completed"}
RED_STAMPS = {"NotApproved", "Expired", "TopSecret", "Void"}

# Our own colours: the lettering, and the hue's light tints for the frame and its gradient.
HUES = {
    "green": {"letter": (0.08, 0.45, 0.16), "frame": (0.36, 0.66, 0.42),
              "light": (0.93, 0.98, 0.93), "deep": (0.80, 0.92, 0.81)},
    "red": {"letter": (0.70, 0.07, 0.09), "frame": (0.86, 0.42, 0.42),
            "light": (0.99, 0.94, 0.93), "deep": (0.97, 0.82, 0.81)},
    "blue": {"letter": (0.10, 0.22, 0.62), "frame": (0.42, 0.54, 0.84),
             "light": (0.94, 0.96, 1.00), "deep": (0.82, 0.87, 0.98)},
}

KAPPA = 0.5522847498  # control-point distance of a quarter circle drawn as one cubic curve

ALLOWED = {"m", "l", "c", "y", "h", "re", "f", "W", "n", "q", "Q", "cm", "rg", "BDC", "EMC"}


def num(value):
    """A number as short PDF text: two decimals at most, no trailing zeros, no "-0"."""
    text = f"{value:.2f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


class Stream:
    """Content operators written one per line."""

    def __init__(self):
        self.lines = []

    def op(self, operator, *operands):
        self.lines.append(" ".join([num(o) if isinstance(o, (int, float)) else o for o in operands]
                                   + [operator]))

    def rgb(self, colour):
        self.op("rg", *colour)

    def rect(self, x, y, w, h):
        self.op("re", x, y, w, h)

    def rounded_rect(self, x, y, w, h, r):
        k = r * KAPPA
        self.op("m", x + r, y)
        self.op("l", x + w - r, y)
        self.op("c", x + w - r + k, y, x + w, y + r - k, x + w, y + r)
        self.op("l", x + w, y + h - r)
        self.op("c", x + w, y + h - r + k, x + w - r + k, y + h, x + w - r, y + h)
        self.op("l", x + r, y + h)
        self.op("c", x + r - k, y + h, x, y + h - r + k, x, y + h - r)
        self.op("l", x, y + r)
        self.op("c", x, y + r - k, x + r - k, y, x + r, y)
        self.op("h")

    def circle(self, cx, cy, r):
        k = r * KAPPA
        self.op("m", cx + r, cy)
        self.op("c", cx + r, cy + k, cx + k, cy + r, cx, cy + r)
        self.op("c", cx - k, cy + r, cx - r, cy + k, cx - r, cy)
        self.op("c", cx - r, cy - k, cx - k, cy - r, cx, cy - r)
        self.op("c", cx + k, cy - r, cx + r, cy - k, cx + r, cy)
        self.op("h")

    def polygon(self, points):
        self.op("m", *points[0])
        for point in points[1:]:
            self.op("l", *point)
        self.op("h")

    def begin_layer(self, name):
        self.lines.append(f"/Layer /{name} BDC")

    def end_layer(self):
        self.op("EMC")

    def text(self):
        return ("\n".join(self.lines) + "\n").encode("ascii")


class OutlinePen(BasePen):
    """Writes glyph outlines as PDF path operators under a scale and an offset. Quadratic
    TrueType segments reach _curveToOne already raised to cubic ones by BasePen."""

    def __init__(self, glyph_set, stream, sx, sy, dx, dy):
        super().__init__(glyph_set)
        self.stream, self.sx, self.sy, self.dx, self.dy = stream, sx, sy, dx, dy

    def _map(self, point):
        return (point[0] * self.sx + self.dx, point[1] * self.sy + self.dy)

    def _moveTo(self, p):
        self.stream.op("m", *self._map(p))

    def _lineTo(self, p):
        self.stream.op("l", *self._map(p))

    def _curveToOne(self, p1, p2, p3):
        self.stream.op("c", *self._map(p1), *self._map(p2), *self._map(p3))

    def _closePath(self):
        self.stream.op("h")


class Lettering:
    def __init__(self, path):
        self.font = TTFont(path)
        self.glyph_set = self.font.getGlyphSet()
        self.cmap = self.font.getBestCmap()
        self.metrics = self.font["hmtx"].metrics
        self.units = self.font["head"].unitsPerEm
        self.cap_height = self.font["glyf"][self.glyph("H")].yMax  # the top of a capital

    def glyph(self, char):
        name = self.cmap.get(ord(char))
        if name is None:
            raise SystemExit(f"make_builtin_artwork: the font has no glyph for {char!r}")
        return name

    def width(self, text, tracking):
        """Advance of the text in font units, with a tracking added between letters."""
        advances = [self.metrics[self.glyph(c)][0] for c in text]
        return sum(advances) + tracking * (len(text) - 1)

    def draw(self, stream, text, x, baseline, size, squeeze, tracking):
        scale = size / self.units
        pen_x = 0.0
        for char in text:
            name = self.glyph(char)
            if char != " ":
                pen = OutlinePen(self.glyph_set, stream, scale * squeeze, scale,
                                 x + pen_x * scale * squeeze, baseline)
                self.glyph_set[name].draw(pen)
            pen_x += self.metrics[name][0] + tracking


def hue_of(name):
    if name in GREEN_STAMPS:
        return "green"
    if name in RED_STAMPS:
        return "red"
    return "blue"


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def stamp(lettering, name, wording, width):
    colours = HUES[hue_of(name)]
    s = Stream()
    border, radius = 3.0, 9.0
    inner = (border, border, width - 2 * border, STAMP_HEIGHT - 2 * border)
    s.begin_layer("MC0")
    s.op("q")
    # The frame: the outer rounded shape in the frame tint, the inside filled by the gradient.
    s.rgb(colours["frame"])
    s.rounded_rect(0.5, 0.5, width - 1, STAMP_HEIGHT - 1, radius)
    s.op("f")
    s.rgb(colours["light"])
    s.rounded_rect(*inner, radius - border)
    s.op("f")
    s.rounded_rect(*inner, radius - border)
    s.op("W")
    s.op("n")
    # The gradient: thin bands from the light tint at the top to the deeper one at the bottom.
    bands = 23
    band = inner[3] / bands
    for i in range(bands):
        s.rgb(mix(colours["deep"], colours["light"], i / (bands - 1)))
        s.rect(inner[0], inner[1] + i * band, inner[2], band + 0.3)
        s.op("f")
    s.op("Q")
    s.end_layer()

    # The wording, fitted inside the frame with a margin; wide wording is narrowed a little
    # before it is made smaller.
    s.begin_layer("MC1")
    s.op("q")
    s.rounded_rect(*inner, radius - border)
    s.op("W")
    s.op("n")
    s.rgb(colours["letter"])
    margin_x, margin_y = 10.0, 11.0
    room_w = width - 2 * margin_x
    room_h = STAMP_HEIGHT - 2 * margin_y
    tracking = 40
    size = room_h * lettering.units / lettering.cap_height
    natural = lettering.width(wording, tracking) * size / lettering.units
    squeeze = 1.0
    if natural > room_w:
        squeeze = max(0.78, room_w / natural)
        if natural * squeeze > room_w:
            size *= room_w / (natural * squeeze)
    text_w = lettering.width(wording, tracking) * size / lettering.units * squeeze
    cap = lettering.cap_height * size / lettering.units
    lettering.draw(s, wording, (width - text_w) / 2, (STAMP_HEIGHT - cap) / 2, size, squeeze,
                   tracking)
    s.op("f")
    s.op("Q")
    s.end_layer()
    return s.text(), (0, 0, width, STAMP_HEIGHT)


def note_icon(down):
    """A speech balloon with four short orange bars: white when normal (B), grey when down (A)."""
    s = Stream()
    s.rect(0, 0, 24, 24)
    s.op("W")
    s.op("n")
    s.begin_layer("MC0")
    s.op("q")
    outline = (0.25, 0.25, 0.25)
    body = (0.70, 0.70, 0.70) if down else (1, 1, 1)
    # The balloon's outline, then its body inset by one unit; the tail points down left.
    s.rgb(outline)
    s.rounded_rect(1, 6, 22, 17, 4)
    s.op("f")
    s.polygon([(4.5, 7), (3, 0.8), (11, 7)])
    s.op("f")
    s.rgb(body)
    s.rounded_rect(2, 7, 20, 15, 3)
    s.op("f")
    s.polygon([(5.6, 7.6), (4.7, 3.2), (9.4, 7.6)])
    s.op("f")
    s.rgb((0.96, 0.55, 0.10))
    for i, length in enumerate((14, 14, 14, 9)):
        s.rect(5, 18.2 - i * 3.1, length, 1.6)
        s.op("f")
    s.op("Q")
    s.end_layer()
    return s.text(), (0, 0, 24, 24)


def signature_emblem():
    """A seal of our own: a scalloped rim in dark blue, rings of blue and white, a ring of dots
    and a rosette of petals around a star."""
    size = 296
    cx = cy = size / 2
    dark, blue, white = (0.06, 0.13, 0.38), (0.16, 0.36, 0.74), (1, 1, 1)
    s = Stream()
    s.rect(0, 0, size, size)
    s.op("W")
    s.op("n")
    s.begin_layer("MC0")
    s.op("q")
    # The scalloped rim: a disc with 36 small discs around it.
    s.rgb(dark)
    s.circle(cx, cy, 132)
    s.op("f")
    for i in range(36):
        a = 2 * math.pi * i / 36
        s.circle(cx + 132 * math.cos(a), cy + 132 * math.sin(a), 12)
    s.op("f")
    for radius, colour in ((124, white), (118, blue), (100, white), (95, dark)):
        s.rgb(colour)
        s.circle(cx, cy, radius)
        s.op("f")
    # A ring of white dots between the rings.
    s.rgb(white)
    for i in range(48):
        a = 2 * math.pi * i / 48
        s.circle(cx + 109 * math.cos(a), cy + 109 * math.sin(a), 3)
    s.op("f")
    # A rosette: twelve petals, each a pointed lens of two curves.
    s.rgb(blue)
    for i in range(12):
        a = 2 * math.pi * i / 12
        tip = (cx + 86 * math.cos(a), cy + 86 * math.sin(a))
        side = 0.32
        c1 = (cx + 52 * math.cos(a + side), cy + 52 * math.sin(a + side))
        c2 = (cx + 52 * math.cos(a - side), cy + 52 * math.sin(a - side))
        s.op("m", cx, cy)
        s.op("c", c1[0], c1[1], c1[0], c1[1], tip[0], tip[1])
        s.op("c", c2[0], c2[1], c2[0], c2[1], cx, cy)
        s.op("h")
    s.op("f")
    s.rgb(white)
    s.circle(cx, cy, 40)
    s.op("f")
    # A five-pointed star in the middle.
    s.rgb(dark)
    points = []
    for i in range(10):
        a = math.pi / 2 + math.pi * i / 5
        r = 34 if i % 2 == 0 else 14
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    s.polygon(points)
    s.op("f")
    s.op("Q")
    s.end_layer()
    return s.text(), (0, 0, size, size)


TOKEN = re.compile(rb"/[A-Za-z0-9]+|-?\d+(?:\.\d+)?|[A-Za-z]+")


def check(label, content, box, clip_first, sections):
    """Refuses artwork that breaks the rules in the header: operators, sections, the first clip,
    numbers inside a sane range."""
    operands = []
    layers = []
    depth = 0
    first_ops = []
    for token in TOKEN.findall(content):
        if token[:1] == b"/" or token[:1].isdigit() or token[:1] == b"-":
            if token[:1] != b"/":
                value = float(token)
                if not math.isfinite(value) or abs(value) > 10000:
                    raise SystemExit(f"make_builtin_artwork: {label}: number {value} out of range")
            operands.append(token)
            continue
        op = token.decode()
        if op not in ALLOWED:
            raise SystemExit(f"make_builtin_artwork: {label}: operator {op} is not allowed")
        first_ops.append(op)
        if op == "BDC":
            if depth != 0 or operands[:1] != [b"/Layer"]:
                raise SystemExit(f"make_builtin_artwork: {label}: a section must be /Layer at top level")
            layers.append(operands[1].decode().lstrip("/"))
            depth += 1
        elif op == "EMC":
            depth -= 1
        operands = []
    if depth != 0:
        raise SystemExit(f"make_builtin_artwork: {label}: an unclosed section")
    if layers != sections:
        raise SystemExit(f"make_builtin_artwork: {label}: sections {layers}, expected {sections}")
    if clip_first and first_ops[:3] != ["re", "W", "n"]:
        raise SystemExit(f"make_builtin_artwork: {label}: does not begin by clipping to its box")
    if box[0] != 0 or box[1] != 0:
        raise SystemExit(f"make_builtin_artwork: {label}: the box must start at the origin")


def c_array(name, data):
    lines = [f"constexpr uint8_t {name}[] = {{"]
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join(f"0x{b:02x}" for b in data[i:i + 16]) + ",")
    lines.append("};")
    return "\n".join(lines)


def main():
    if not os.path.isfile(FONT):
        raise SystemExit(f"make_builtin_artwork: {FONT} is missing (install fonts-dejavu-core)")
    lettering = Lettering(FONT)
    items = []
    for index, (name, wording, width) in enumerate(STAMPS):
        content, box = stamp(lettering, name, wording, width)
        check(f"stamp {name}", content, box, False, ["MC0", "MC1"])
        items.append((f"kStamp{index}", f"stamp {index} \"{name}\"", content, box))
    for label, down in (("kIconA", True), ("kIconB", False)):
        content, box = note_icon(down)
        check(label, content, box, True, ["MC0"])
        items.append((label, "note icon " + ("A (down)" if down else "B (normal)"), content, box))
    content, box = signature_emblem()
    check("signature", content, box, True, ["MC0"])
    items.append(("kSignature", "signature emblem", content, box))

    parts = [
        "// Generated by tools/make_builtin_artwork.py from our own drawing code and the outlines of",
        "// DejaVu Sans Bold (Bitstream Vera licence; see docs/licences.md). Do not edit by hand.",
        "#include \"engine/interactive/appearance/BuiltInStreams.h\"",
        "",
        "namespace Zelk {",
        "",
        "namespace {",
        "",
    ]
    for symbol, label, content, box in items:
        compressed = zlib.compress(content, 9)
        if zlib.decompress(compressed) != content:
            raise SystemExit(f"make_builtin_artwork: {label}: compression does not round-trip")
        parts.append(f"// {label}: {len(content)} bytes of content")
        parts.append(c_array(symbol, compressed))
        parts.append("")

    def item(symbol, content, box):
        return f"{{{symbol}, {len(content)}, {box[2]}.0f, {box[3]}.0f, sizeof {symbol}}}"

    parts.append("const BuiltInStream kStamps[] = {")
    for symbol, _, content, box in items[:len(STAMPS)]:
        parts.append(f"    {item(symbol, content, box)},")
    parts.append("};")
    parts.append("")
    streams = {symbol: (content, box) for symbol, _, content, box in items}
    for symbol, name in (("kIconA", "kIconAStream"), ("kIconB", "kIconBStream"),
                         ("kSignature", "kSignatureStream")):
        parts.append(f"const BuiltInStream {name} = {item(symbol, *streams[symbol])};")
    parts += [
        "",
        "} // namespace",
        "",
        "const BuiltInStream& BuiltInStamp(int32_t index)",
        "{",
        "    return index >= 1 && index < kBuiltInStampCount ? kStamps[index] : kStamps[0];",
        "}",
        "",
        "const BuiltInStream& BuiltInNoteIconA()",
        "{",
        "    return kIconAStream;",
        "}",
        "",
        "const BuiltInStream& BuiltInNoteIconB()",
        "{",
        "    return kIconBStream;",
        "}",
        "",
        "const BuiltInStream& BuiltInSignature()",
        "{",
        "    return kSignatureStream;",
        "}",
        "",
        "} // namespace Zelk",
    ]
    output = "\n".join(parts) + "\n"

    with open(OUTPUT + ".tmp", "w", encoding="ascii") as out:
        out.write(output)
    os.replace(OUTPUT + ".tmp", OUTPUT)
    print(f"make_builtin_artwork: wrote {OUTPUT} ({len(items)} items)")


if __name__ == "__main__":
    sys.exit(main())
