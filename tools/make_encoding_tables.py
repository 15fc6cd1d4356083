#!/usr/bin/python3
"""Generates the engine's start-up font tables from data that Debian ships:

  engine/fonts/encodings/Encoding_Vectors.cpp the five 256-entry glyph-name vectors
  engine/fonts/encodings/Glyph_List_Data.cpp  the Adobe Glyph List 2.0, single and multiple values

Sources (Debian packages):
  libgs10-common     Ghostscript's encoding resources (gs_std_e.ps, gs_il1_e.ps, gs_wan_e.ps,
                     gs_mro_e.ps, gs_mex_e.ps): the PDF standard's StandardEncoding,
                     WinAnsiEncoding, MacRomanEncoding and MacExpertEncoding as full vectors
  python3-fonttools  fontTools.agl, which carries the Adobe Glyph List 2.0 text
  python3-pdfminer   pdfminer.latin_enc, the PDF standard's Latin character set table,
                     used only to cross-check the vectors read from Ghostscript

The output is committed; the build does not run this script. Run it from the repository root:
  /usr/bin/python3 tools/make_encoding_tables.py
It refuses to write anything when a count or a cross-check fails.
"""

import glob
import os
import re
import sys
import unicodedata

import fontTools.agl
import pdfminer.latin_enc

GS_INIT = sorted(glob.glob("/usr/share/ghostscript/*/Resource/Init"))
NOTDEF = ".notdef"

# Mac OS Roman has fifteen characters more than the PDF standard's MacRomanEncoding, and the
# Euro sign in place of the currency sign at 219. Each of these is cross-checked below against
# Python's mac_roman codec and the glyph list.
MAC_OS_ROMAN_EXTRA = {
    173: "notequal", 176: "infinity", 178: "lessequal", 179: "greaterequal", 182: "partialdiff",
    183: "summation", 184: "product", 185: "pi", 186: "integral", 189: "Omega", 195: "radical",
    197: "approxequal", 198: "Delta", 215: "lozenge", 240: "apple",
}
WIN_ANSI_BULLETS = (127, 129, 141, 143, 144, 157)


def fail(message):
    sys.exit("make_encoding_tables: " + message)


def read_gs_encoding(file_name, known):
    """Evaluates the small PostScript subset of Ghostscript's encoding files: literal names and
    'Encoding start count getinterval aload pop' copies of an encoding read before."""
    if not GS_INIT:
        fail("Ghostscript's resources are missing (install libgs10-common)")
    with open(os.path.join(GS_INIT[-1], file_name), encoding="latin-1") as f:
        text = re.sub(r"%[^\n]*", "", f.read())
    tokens = text.split()
    start = next(i for i, t in enumerate(tokens) if t.startswith("/") and t.endswith("Encoding"))
    name = tokens[start][1:]
    vector = []
    i = start + 1
    while len(vector) < 256:
        t = tokens[i]
        if t.startswith("/"):
            vector.append(t[1:])
            i += 1
        elif t in known and tokens[i + 3:i + 6] == ["getinterval", "aload", "pop"]:
            first, count = int(tokens[i + 1]), int(tokens[i + 2])
            vector.extend(known[t][first:first + count])
            i += 6
        else:
            fail(f"{file_name}: unexpected token {t!r}")
    if len(vector) != 256:
        fail(f"{file_name}: {len(vector)} entries")
    known[name] = vector
    return vector


def named(vector):
    return sum(1 for n in vector if n and n != NOTDEF)


def read_glyph_list():
    single, multi = [], []
    for line in fontTools.agl._aglText.splitlines():
        if not line or line.startswith("#"):
            continue
        name, values = line.split(";")
        values = [int(v, 16) for v in values.split()]
        if any(v > 0xFFFF for v in values) or not 1 <= len(values) <= 4:
            fail(f"glyph list row {line!r} does not fit")
        (single if len(values) == 1 else multi).append((name, values))
    for rows in (single, multi):
        names = [n for n, _ in rows]
        if names != sorted(names, key=lambda n: n.encode()) or len(set(names)) != len(names):
            fail("glyph list is not sorted by name bytes, or holds a name twice")
    if len(single) != 4200 or len(multi) != 81:
        fail(f"glyph list has {len(single)} single and {len(multi)} multiple rows")
    return single, multi


def cross_check(vectors, agl):
    """Each named code of a vector must carry one of the names that the PDF standard's Latin table
    (as pdfminer keeps it) gives that code, and each code that the table names must be named."""
    # Codes where the vector knowingly differs from pdfminer's copy of the table: the bullets
    # added above, and WinAnsi 173, which the standard's footnote gives to the (soft) hyphen where
    # pdfminer lists "space".
    known = {"Standard": {}, "MacRoman": {},
             "WinAnsi": {173: "hyphen", **{c: "bullet" for c in WIN_ANSI_BULLETS}}}
    for column, key in ((1, "Standard"), (2, "MacRoman"), (3, "WinAnsi")):
        listed = {}
        for row in pdfminer.latin_enc.ENCODING:
            if row[column] is not None:
                listed.setdefault(row[column], set()).add(row[0])
        for code, name in enumerate(vectors[key]):
            if code in known[key]:
                ok = name == known[key][code]
            else:
                ok = name in listed[code] if code in listed else not name
            if not ok:
                fail(f"{key} {code} is {name!r}, the Latin table gives {sorted(listed.get(code, []))}")
    for code, name in list(MAC_OS_ROMAN_EXTRA.items()) + [(219, "Euro")]:
        char = bytes([code]).decode("mac_roman")
        if unicodedata.normalize("NFC", chr(agl[name])) != char:
            fail(f"Mac OS Roman {code} {name} is not {char!r}")


def vector_source(name, vector):
    cells = ['"' + n + '"' if n else '""' for n in vector]
    lines = []
    for row in range(0, 256, 4):
        lines.append(f"    /* {row:3d} */ " + ", ".join(cells[row:row + 4]) + ",")
    return f"const std::array<std::string_view, 256> {name} = {{\n" + "\n".join(lines) + "\n};\n"


HEADER = """// Generated by tools/make_encoding_tables.py; do not edit.
// Source: {sources}.
"""


def main():
    known = {}
    standard = read_gs_encoding("gs_std_e.ps", known)
    read_gs_encoding("gs_il1_e.ps", known)
    vectors = {
        "Standard": standard,
        "WinAnsi": read_gs_encoding("gs_wan_e.ps", known),
        "MacRoman": read_gs_encoding("gs_mro_e.ps", known),
        "MacExpert": read_gs_encoding("gs_mex_e.ps", known),
    }
    for key in vectors:
        vectors[key] = ["" if n == NOTDEF else n for n in vectors[key]]
    # The PDF standard's WinAnsiEncoding leaves 127, 129, 141, 143, 144 and 157 undefined; fonts
    # made for Windows show a bullet there, and so does this vector.
    for code in WIN_ANSI_BULLETS:
        if vectors["WinAnsi"][code] not in ("", "bullet"):
            fail(f"WinAnsi {code} is {vectors['WinAnsi'][code]}")
        vectors["WinAnsi"][code] = "bullet"
    mac_os = list(vectors["MacRoman"])
    for code, name in MAC_OS_ROMAN_EXTRA.items():
        if mac_os[code]:
            fail(f"MacRoman {code} is not empty")
        mac_os[code] = name
    if mac_os[219] != "currency":
        fail("MacRoman 219 is not currency")
    mac_os[219] = "Euro"
    vectors["MacOSRoman"] = mac_os

    single, multi = read_glyph_list()
    agl = {n: v[0] for n, v in single}
    cross_check(vectors, agl)
    counts = {k: named(v) for k, v in vectors.items()}
    wanted = {"Standard": 149, "MacRoman": 208, "MacExpert": 165, "WinAnsi": 224, "MacOSRoman": 223}
    if counts != wanted:
        fail(f"names per vector {counts}, expected {wanted}")

    out = "engine/fonts/encodings"
    if not os.path.isdir(out):
        fail("run from the repository root")
    with open(os.path.join(out, "Encoding_Vectors.cpp"), "w") as f:
        f.write(HEADER.format(sources="Ghostscript's encoding resources (libgs10-common)"))
        f.write('#include "engine/fonts/encodings/Encoding_Vectors.h"\n\nnamespace Zelk {\n\n')
        for table, key in (("StandardEncodingTable", "Standard"), ("WinAnsiEncodingTable", "WinAnsi"),
                           ("MacRomanEncodingTable", "MacRoman"), ("MacOSRomanTable", "MacOSRoman"),
                           ("MacExpertEncodingTable", "MacExpert")):
            f.write(vector_source(table, vectors[key]) + "\n")
        f.write("} // namespace Zelk\n")
    with open(os.path.join(out, "Glyph_List_Data.cpp"), "w") as f:
        f.write(HEADER.format(sources="the Adobe Glyph List 2.0 in fontTools.agl (python3-fonttools)"))
        f.write('#include "engine/fonts/encodings/Glyph_List.h"\n\nnamespace Zelk {\n\n')
        f.write(f"const std::array<GlyphListEntry, {len(single)}> GlyphList = {{{{\n")
        for name, values in single:
            f.write(f'    {{"{name}", 0x{values[0]:04X}}},\n')
        f.write("}};\n\n")
        f.write(f"const std::array<GlyphListMultiEntry, {len(multi)}> GlyphListMulti = {{{{\n")
        for name, values in multi:
            cells = ", ".join(f"0x{v:04X}" for v in values + [0] * (4 - len(values)))
            f.write(f'    {{"{name}", {{{cells}}}}},\n')
        f.write("}};\n\n} // namespace Zelk\n")
    print("make_encoding_tables: wrote", counts, len(single), "+", len(multi), "glyph list rows")


if __name__ == "__main__":
    main()
