#!/usr/bin/env python3
"""The fields of an FDF file as mutool reads them (mutool show FILE trailer/Root/FDF/Fields): one
line per field with a value, depth first through direct Kids: the full name (the T entries joined by
"."), a tab and the value (a text string decoded, a name without its slash, an array's first
element). Strings are decoded as PDF text strings (UTF-16BE after its byte-order mark, else
PDFDocEncoding, read here as Latin-1 but for the few characters outside it).

usage: mutool_fdf_fields.py FILE"""
import re
import subprocess
import sys

TOKEN = re.compile(rb"\s*(<<|>>|\[|\]|/[^\s/\[\]<>()%]*|\(|<[0-9A-Fa-f\s]*>|[^\s/\[\]<>()%]+)")
ESCAPES = {b"n": b"\n", b"r": b"\r", b"t": b"\t", b"b": b"\b", b"f": b"\f"}


def literal(data, pos):
    out, depth = bytearray(), 1
    while pos < len(data):
        c = data[pos:pos + 1]
        pos += 1
        if c == b"\\":
            n = data[pos:pos + 1]
            if n in ESCAPES:
                out += ESCAPES[n]
                pos += 1
            elif n.isdigit():
                digits = re.match(rb"[0-7]{1,3}", data[pos:]).group(0)
                out.append(int(digits, 8) & 0xFF)
                pos += len(digits)
            elif n in (b"\n", b"\r"):
                pos += 1
            else:
                out += n
                pos += 1
        elif c == b"(":
            depth += 1
            out += c
        elif c == b")":
            depth -= 1
            if depth == 0:
                return bytes(out), pos
            out += c
        else:
            out += c
    raise ValueError("unterminated string")


def parse(data, pos=0):
    match = TOKEN.match(data, pos)
    if not match:
        raise ValueError("no object at %d" % pos)
    token, pos = match.group(1), match.end()
    if token == b"<<":
        result = {}
        while True:
            key, pos = parse(data, pos)
            if key == ">>":
                return result, pos
            value, pos = parse(data, pos)
            result[key] = value
    if token == b"[":
        items = []
        while True:
            item, pos = parse(data, pos)
            if item == "]":
                return items, pos
            items.append(item)
    if token in (b">>", b"]"):
        return token.decode(), pos
    if token == b"(":
        return literal(data, pos)
    if token.startswith(b"<"):
        digits = re.sub(rb"\s", b"", token[1:-1])
        return bytes.fromhex((digits + b"0" * (len(digits) % 2)).decode()), pos
    if token.startswith(b"/"):
        return ("name", re.sub(rb"#([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]),
                               token[1:]).decode("utf-8", "replace")), pos
    return ("word", token.decode()), pos


def text(value):
    if isinstance(value, tuple):
        return value[1]
    if isinstance(value, list):
        return text(value[0]) if value else ""
    if value.startswith(b"\xfe\xff"):
        return value[2:].decode("utf-16-be", "replace")
    return value.decode("latin-1")


def walk(fields, prefix, out):
    for field in fields:
        if not isinstance(field, dict):
            continue
        name = prefix
        partial = field.get(("name", "T"))
        if partial is not None:
            name = text(partial) if prefix is None else prefix + "." + text(partial)
        value = field.get(("name", "V"))
        if value is not None and name:
            out.append(name + "\t" + text(value))
        kids = field.get(("name", "Kids"))
        if isinstance(kids, list):
            walk(kids, name, out)


def main(path):
    run = subprocess.run(["mutool", "show", path, "trailer/Root/FDF/Fields"], capture_output=True, timeout=120)
    if run.returncode != 0:
        sys.exit("mutool failed: " + run.stderr.decode(errors="replace"))
    # An indirect array is shown as "N G obj ... endobj".
    fields, _ = parse(re.sub(rb"^\s*\d+\s+\d+\s+obj", b"", run.stdout))
    out = []
    walk(fields, None, out)
    for line in out:
        print(line)


if __name__ == "__main__":
    main(sys.argv[1])
