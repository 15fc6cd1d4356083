#!/usr/bin/env python3
"""Draws the side panes' row and button pictures into app/resources/embedded/ICON_RES.

4605: a bookmark row (a blue ribbon over a page), 4406: a search row (a magnifier over a page),
4412: a hit (a text line with a yellow mark), 4501: the search's stop button (a red disc with a
white bar). Plain PNG writing, no imaging library needed: run again after changing a drawing.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "app", "resources", "embedded", "ICON_RES")


def png(path, pixels):
    height = len(pixels)
    width = len(pixels[0])
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def canvas(size):
    return [[(0, 0, 0, 0) for _ in range(size)] for _ in range(size)]


def rect(img, x0, y0, x1, y1, colour):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            img[y][x] = colour


def page(img, x0, y0, x1, y1):
    rect(img, x0, y0, x1, y1, (120, 120, 120, 255))
    rect(img, x0 + 1, y0 + 1, x1 - 1, y1 - 1, (255, 255, 255, 255))


def bookmark():
    img = canvas(16)
    page(img, 2, 1, 12, 14)
    for y in (5, 7, 9, 11):
        rect(img, 4, y, 10, y, (170, 170, 170, 255))
    # The ribbon hangs from the top edge with a notch at its end.
    blue = (40, 90, 190, 255)
    rect(img, 8, 0, 12, 8, blue)
    img[8][10] = (0, 0, 0, 0)
    img[7][10] = (0, 0, 0, 0)
    return img


def search_row():
    img = canvas(16)
    page(img, 1, 1, 10, 14)
    for y in (4, 6, 8):
        rect(img, 3, y, 8, y, (170, 170, 170, 255))
    cx, cy, r = 9.5, 8.5, 3.6
    for y in range(16):
        for x in range(16):
            d = math.hypot(x - cx, y - cy)
            if r - 1.1 <= d <= r + 0.4:
                img[y][x] = (30, 60, 120, 255)
            elif d < r - 1.1:
                img[y][x] = (200, 225, 250, 255)
    for i in range(4):
        rect(img, 12 + i, 11 + i, min(15, 13 + i), min(15, 12 + i), (90, 60, 30, 255))
    return img


def hit():
    img = canvas(16)
    rect(img, 1, 4, 14, 11, (255, 230, 80, 255))
    for y in (6, 9):
        rect(img, 3, y, 12, y, (60, 60, 60, 255))
    rect(img, 1, 4, 1, 11, (200, 150, 0, 255))
    return img


def stop():
    img = canvas(20)
    c, r = 9.5, 8.8
    for y in range(20):
        for x in range(20):
            d = math.hypot(x - c, y - c)
            if d <= r:
                shade = 200 - int(40 * (y / 19))
                img[y][x] = (shade, 30, 30, 255)
            elif d <= r + 0.8:
                img[y][x] = (120, 20, 20, 160)
    rect(img, 5, 8, 14, 11, (255, 255, 255, 255))
    return img


if __name__ == "__main__":
    for name, drawing in (("4605", bookmark), ("4406", search_row), ("4412", hit), ("4501", stop)):
        png(os.path.join(OUT, name + ".png"), drawing())
