#!/usr/bin/env python3
"""Draws the desktop icons of the program and its file-manager actions as PNG files and SVG
pictures: a page with a folded corner and a red band (the program), the same page with an arrow
(convert) and with an envelope (convert and mail). Run once when the drawing changes; the results
are kept beside this script."""
import struct
import sys
import zlib
from pathlib import Path

RED = (200, 30, 40)
GREY = (90, 90, 90)
WHITE = (255, 255, 255)
BLUE = (40, 90, 170)


def page(x, y):
    # The page on a unit square: 0.18..0.82 wide, 0.06..0.94 high, the top-right corner folded.
    inside = 0.18 <= x <= 0.82 and 0.06 <= y <= 0.94 and (x - 0.62) <= (y - 0.06)
    if not inside:
        return None
    border = x < 0.22 or x > 0.78 or y < 0.10 or y > 0.90 or abs((x - 0.62) - (y - 0.06)) < 0.04
    if 0.62 <= x and y <= 0.26 and (x - 0.62) >= (y - 0.06) - 0.04:
        return GREY
    if border:
        return GREY
    if 0.50 <= y <= 0.68:
        return RED
    return WHITE


def arrow(x, y):
    if 0.58 <= x <= 0.98 and 0.66 <= y <= 0.98:
        if 0.58 <= x <= 0.78 and 0.76 <= y <= 0.88:
            return BLUE
        if x >= 0.78 and abs(y - 0.82) <= (0.98 - x) * 0.8:
            return BLUE
    return None


def envelope(x, y):
    if 0.52 <= x <= 0.98 and 0.64 <= y <= 0.96:
        edge = x < 0.55 or x > 0.95 or y < 0.67 or y > 0.93
        flap = abs((y - 0.64) - abs(x - 0.75) * -1.0 - 0.0) < 0.03 or abs((y - 0.64) - (0.23 - abs(x - 0.75))) < 0.03
        return BLUE if edge or flap else WHITE
    return None


PICTURES = {
    "zelkpdf": [page],
    "zelkpdf-convert": [page, arrow],
    "zelkpdf-convert-mail": [page, envelope],
}


def pixel(layers, x, y):
    colour = None
    for layer in layers:
        over = layer(x, y)
        if over is not None:
            colour = over
    return colour


def png(layers, width, height):
    samples = 4
    rows = bytearray()
    for row in range(height):
        rows.append(0)
        for column in range(width):
            total = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    colour = pixel(layers, (column + (sx + 0.5) / samples) / width,
                                   (row + (sy + 0.5) / samples) / height)
                    if colour is not None:
                        total[0] += colour[0]
                        total[1] += colour[1]
                        total[2] += colour[2]
                        total[3] += 255
            count = samples * samples
            covered = total[3] // 255
            if covered:
                rows += bytes([total[0] // covered, total[1] // covered, total[2] // covered, total[3] // count])
            else:
                rows += bytes(4)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


SVG_PAGE = ('<path d="M46 15 H159 L210 66 V241 H46 Z" fill="#fff" stroke="#5a5a5a" stroke-width="10"/>'
            '<path d="M159 15 V66 H210" fill="#5a5a5a"/><rect x="51" y="128" width="154" height="46" fill="#c81e28"/>')
SVG_LAYERS = {
    "zelkpdf": SVG_PAGE,
    "zelkpdf-convert": SVG_PAGE + '<path d="M148 195 H200 V168 L251 210 L200 251 V225 H148 Z" fill="#285aaa"/>',
    "zelkpdf-convert-mail": SVG_PAGE + '<rect x="137" y="167" width="112" height="77" fill="#fff" stroke="#285aaa" '
                            'stroke-width="8"/><path d="M137 167 L193 210 L249 167" fill="none" stroke="#285aaa" '
                            'stroke-width="8"/>',
}


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent
    for name, layers in PICTURES.items():
        sizes = [(48, 48), (256, 256)] if name == "zelkpdf" else [(16, 16), (48, 48)]
        for width, height in sizes:
            (folder / f"{name}-{width}.png").write_bytes(png(layers, width, height))
        (folder / f"{name}.svg").write_text('<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
                                            f'viewBox="0 0 256 256">{SVG_LAYERS[name]}</svg>\n')
    # The toolbar's strip: three images of 16 x 15 side by side (convert, convert and mail, options).
    strip = [[page, arrow], [page, envelope], [page]]

    def strip_layer(x, y):
        index = min(int(x * 3), 2)
        return pixel(strip[index], x * 3 - index, y)
    (folder / "zelkpdf-toolbar.png").write_bytes(png([strip_layer], 48, 15))


main()
