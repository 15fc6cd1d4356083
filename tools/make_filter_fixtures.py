#!/usr/bin/env python3
"""Makes the fixtures of the filter tests with libtiff's encoders (libtiff-tools).

Fax: 
The bitmap (written as fax-bitmap.pbm) mixes rows that use every run-length code (terminating,
make-up and extended make-up codes of both colours), rows of shapes whose edges move by a few
pixels from row to row (the vertical modes), rows where runs of the row above end (pass mode),
and noise. libtiff's encoders (tiffcp) code it as Group 3 one- and two-dimensional, with and
without byte-aligned EOLs, and as Group 4; the single strip of each TIFF is kept as a .fax file.
tiff2pdf wraps the Group 4 TIFF into a PDF as well.

LZW and predictors: a known 8-bit RGB image and a 16-bit gray image (written as .raw) are coded
by raw2tiff as LZW without and with the horizontal-differencing predictor, and as Deflate with
it; the single strip of each is kept as a .strip file. libtiff's LZW is the PDF filter's with
EarlyChange 1, its Deflate strips are zlib streams, and its predictor 2 is the TIFF predictor.

JBIG2 (no encoder in Debian, so written here bit by bit): a globals stream with a Huffman-coded
symbol dictionary of two symbols, and a page stream with the page information and a Huffman-coded
text region that places the symbols three times; jbig2-page.pbm is the page they make.

Run once from the repository root:
    tools/make_filter_fixtures.py tests/engine/objects/fixtures
"""
import os
import struct
import subprocess
import sys
import tempfile

WIDTH, HEIGHT = 2620, 48


def make_rows():
    rows = []
    # Every run length code: 0-63, make-ups 64-1728 and extended make-ups 1792-2560, each
    # plus a few terminating lengths, alternating colours and wrapped over rows.
    runs = list(range(64)) + [64 * k + (k % 64) for k in range(1, 41)] + [2560, 2600, 2619]
    row, colour = [], 0
    for run in runs:
        while run > 0 and len(row) + run > WIDTH:
            take = WIDTH - len(row)
            row += [colour] * take
            run -= take
            rows.append(row)
            row = []
        row += [colour] * run
        colour ^= 1
    row += [colour] * (WIDTH - len(row))
    rows.append(row)
    # Shapes: a disc, a slanted band and bars that stop.
    cx, cy, r = 700, 20, 15
    while len(rows) < 40:
        y = len(rows)
        row = [0] * WIDTH
        for x in range(WIDTH):
            if (x - cx) ** 2 + 4 * (y - cy) ** 2 < 4 * r * r:
                row[x] = 1
            if 1200 + 2 * y <= x < 1230 + 3 * y:
                row[x] = 1
            if x % 40 < 3 and x > 1500 and y < 10 + (x // 40) % 25:
                row[x] = 1
        rows.append(row)
    # Noise from a fixed linear congruential generator.
    seed = 12345
    while len(rows) < HEIGHT:
        row = []
        while len(row) < WIDTH:
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            row += [len(rows) & 1 ^ (len(row) // 7 & 1)] * (1 + seed % 11)
        rows.append(row[:WIDTH])
    return rows


def pbm(rows):
    width = len(rows[0])
    data = bytearray(b"P4\n%d %d\n" % (width, len(rows)))
    for row in rows:
        packed = bytearray((width + 7) // 8)
        for x, black in enumerate(row):
            if black:
                packed[x // 8] |= 0x80 >> (x % 8)
        data += packed
    return bytes(data)


def single_strip(tiff_path):
    with open(tiff_path, "rb") as f:
        data = f.read()
    order = "<" if data[:2] == b"II" else ">"
    (ifd,) = struct.unpack(order + "I", data[4:8])
    (count,) = struct.unpack(order + "H", data[ifd:ifd + 2])
    tags = {}
    for i in range(count):
        tag, kind, n, value = struct.unpack(order + "HHII", data[ifd + 2 + 12 * i:ifd + 14 + 12 * i])
        if kind == 3 and n == 1:
            value &= 0xFFFF if order == "<" else 0xFFFFFFFF
            if order == ">":
                value >>= 16
        tags[tag] = (n, value)
    assert tags[273][0] == 1 and tags[279][0] == 1, "expected one strip"
    offset, length = tags[273][1], tags[279][1]
    return data[offset:offset + length]


def make_fax(target):
    os.makedirs(target, exist_ok=True)
    bitmap = pbm(make_rows())
    with open(os.path.join(target, "fax-bitmap.pbm"), "wb") as f:
        f.write(bitmap)
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "bitmap.pbm")
        with open(source, "wb") as f:
            f.write(bitmap)
        plain = os.path.join(work, "bitmap.tif")
        subprocess.run(["ppm2tiff", source, plain], check=True)
        for name, scheme in [("g3-1d", "g3:1d"), ("g3-2d", "g3:2d"), ("g3-1d-aligned", "g3:1d:fill"),
                             ("g3-2d-aligned", "g3:2d:fill"), ("g4", "g4")]:
            coded = os.path.join(work, name + ".tif")
            subprocess.run(["tiffcp", "-f", "msb2lsb", "-c", scheme, "-r", str(HEIGHT), plain, coded], check=True)
            with open(os.path.join(target, name + ".fax"), "wb") as f:
                f.write(single_strip(coded))
            if name == "g4":
                subprocess.run(["tiff2pdf", "-o", os.path.join(target, "g4.pdf"), coded], check=True)


RGB_WIDTH, RGB_HEIGHT = 48, 40
GRAY_WIDTH, GRAY_HEIGHT = 40, 32


def make_rgb():
    data, seed = bytearray(), 99
    for y in range(RGB_HEIGHT):
        for x in range(RGB_WIDTH):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            noise = seed >> 16 & 15 if y >= RGB_HEIGHT // 2 else 0
            data += bytes([(x * 5 + noise) & 255, (y * 6 + noise) & 255, (x * y + 3 * noise) & 255])
    return bytes(data)


def make_gray16():
    data = bytearray()
    for y in range(GRAY_HEIGHT):
        for x in range(GRAY_WIDTH):
            data += struct.pack(">H", (x * 1000 + y * 37 + (x * y) % 251) & 0xFFFF)
    return bytes(data)


def make_predicted(target):
    os.makedirs(target, exist_ok=True)
    images = [("rgb", make_rgb(), RGB_WIDTH, RGB_HEIGHT, "3", "byte", "rgb"),
              ("gray16", make_gray16(), GRAY_WIDTH, GRAY_HEIGHT, "1", "short", "minisblack")]
    codings = {"rgb": [("lzw", "lzw"), ("lzw-predictor", "lzw:2"), ("zip-predictor", "zip:2")],
               "gray16": [("zip-predictor", "zip:2")]}
    with tempfile.TemporaryDirectory() as work:
        for name, data, width, height, samples, depth, photometric in images:
            with open(os.path.join(target, name + ".raw"), "wb") as f:
                f.write(data)
            source = os.path.join(work, name + ".raw")
            with open(source, "wb") as f:
                # raw2tiff reads 16-bit samples in the machine's order
                f.write(data if depth == "byte" else b"".join(
                    struct.pack("=H", v) for (v,) in struct.iter_unpack(">H", data)))
            plain = os.path.join(work, name + ".tif")
            subprocess.run(["raw2tiff", "-w", str(width), "-l", str(height), "-b", samples, "-d", depth,
                            "-p", photometric, source, plain], check=True)
            for suffix, scheme in codings[name]:
                # Big-endian, so that 16-bit samples are differenced and stored as PDF has them.
                coded = os.path.join(work, name + "-" + suffix + ".tif")
                subprocess.run(["tiffcp", "-B", "-f", "msb2lsb", "-c", scheme, "-r", str(height), plain, coded], check=True)
                with open(os.path.join(target, name + "-" + suffix + ".strip"), "wb") as f:
                    f.write(single_strip(coded))


class BitWriter:
    def __init__(self):
        self.bits = []

    def put(self, text):
        self.bits += [int(b) for b in text if b in "01"]

    def value(self, number, width):
        self.put(format(number, "0%db" % width))

    def align(self):
        while len(self.bits) % 8:
            self.bits.append(0)

    def bytes(self):
        self.align()
        return bytes(int("".join(map(str, self.bits[i:i + 8])), 2) for i in range(0, len(self.bits), 8))


SYMBOLS = [
    ["111111", "100001", "110001", "101001", "100101", "100011", "100001", "111111"],
    ["1000001", "0100010", "0010100", "0001000", "0001000", "0010100", "0100010", "1000001"],
]
PAGE_WIDTH, PAGE_HEIGHT = 24, 22
REGION = (20, 18, 2, 3)  # width, height, x, y on the page
# (symbol, s, t) in the region, top-left corners
PLACEMENTS = [(0, 1, 0), (1, 7, 0), (1, 4, 10)]


def segment(number, kind, referred, page, data):
    header = struct.pack(">IB", number, kind) + bytes([len(referred) << 5]) + bytes(referred)
    return header + bytes([page]) + struct.pack(">I", len(data)) + data


def symbol_dictionary():
    # Flags: SDHUFF 1, standard tables B.4 (height), B.2 (width), B.1 (bitmap size, export runs).
    data = struct.pack(">HII", 0x0001, 2, 2)
    bits = BitWriter()
    bits.put("1110" "100")       # height class delta 8 (B.4: 4 + 4)
    bits.put("1110" "011")       # width delta 6 (B.2: 3 + 3)
    bits.put("10")               # width delta 1
    bits.put("111111")           # OOB: end of the height class
    bits.put("0" "0000")         # collective bitmap size 0: stored uncompressed
    bits.align()
    width = sum(len(s[0]) for s in SYMBOLS)
    for row in range(8):
        bits.put("".join(s[row] for s in SYMBOLS))
        bits.align()
    bits.put("0" "0000")         # export runs (B.1): none not exported,
    bits.put("0" "0010")         # then both exported
    assert width == 13
    return segment(0, 0, [], 0, data + bits.bytes())


def page_information():
    data = struct.pack(">IIIIBH", PAGE_WIDTH, PAGE_HEIGHT, 0, 0, 0, 0)
    return segment(1, 48, [], 1, data)


def text_region():
    width, height, x, y = REGION
    # Flags: SBHUFF 1, one strip per row of T, REFCORNER top-left; Huffman tables B.6 (first
    # S), B.8 (S deltas), B.11 (T deltas); three instances.
    data = struct.pack(">IIIIB", width, height, x, y, 0) + struct.pack(">HHI", 0x0011, 0x0000, 3)
    bits = BitWriter()
    # Symbol ID code lengths through run codes: run codes 1 and 2 get 1-bit codes ("0", "1").
    for run_code in range(35):
        bits.value(1 if run_code in (1, 2) else 0, 4)
    bits.put("0" "0")            # both symbols get code length 1: symbol 0 "0", symbol 1 "1"
    bits.align()
    bits.put("0")                # initial strip T: 1 times -1
    bits.put("0")                # strip delta T 1: T = 0
    bits.put("00" "0000001")     # first S 1 (B.6)
    bits.put("0")                # symbol 0, then S moves on by its width - 1
    bits.put("001")              # S delta 1 (B.8)
    bits.put("1")                # symbol 1
    bits.put("01")               # OOB: end of strip
    bits.put("11101" "01")       # strip delta T 10 (B.11: 9 + 1)
    bits.put("00" "0000011")     # first S 1 + 3
    bits.put("1")                # symbol 1
    bits.put("01")               # OOB
    return segment(2, 6, [0], 1, data + bits.bytes())


def make_jbig2(target):
    os.makedirs(target, exist_ok=True)
    with open(os.path.join(target, "globals.jb2"), "wb") as f:
        f.write(symbol_dictionary())
    with open(os.path.join(target, "page.jb2"), "wb") as f:
        f.write(page_information() + text_region())
    page = [[0] * PAGE_WIDTH for _ in range(PAGE_HEIGHT)]
    for symbol, s, t in PLACEMENTS:
        for dy, row in enumerate(SYMBOLS[symbol]):
            for dx, pixel in enumerate(row):
                if pixel == "1":
                    page[REGION[3] + t + dy][REGION[2] + s + dx] = 1
    with open(os.path.join(target, "jbig2-page.pbm"), "wb") as f:
        f.write(pbm(page))


def main():
    make_fax(os.path.join(sys.argv[1], "fax"))
    make_predicted(os.path.join(sys.argv[1], "predicted"))
    make_jbig2(os.path.join(sys.argv[1], "jbig2"))


if __name__ == "__main__":
    main()
