#!/usr/bin/python3
"""Generates the engine's start-up font tables from data that Debian ships:

  engine/fonts/encodings/Encoding_Vectors.cpp the 256-entry glyph-name vectors: the five of
                                              the PDF standard's Latin texts and the built-in
                                              encodings of the Symbol and ZapfDingbats fonts
  engine/fonts/encodings/Glyph_List_Data.cpp  the Adobe Glyph List 2.0, single and multiple values,
                                              the Unicode values of ZapfDingbats' glyph names, and
                                              the text of every name these tables hold

Each name is written once, in one block of text (a byte of its length, its bytes and a zero), and
the tables name it by its 16-bit offset there: constant data without pointers, which a
position-independent program would have to relocate, and so keep in private memory, at every start.

Sources (Debian packages):
  libgs10-common     Ghostscript's encoding resources (gs_std_e.ps, gs_il1_e.ps, gs_wan_e.ps,
                     gs_mro_e.ps, gs_mex_e.ps, gs_sym_e.ps, gs_dbt_e.ps): the PDF standard's
                     StandardEncoding, WinAnsiEncoding, MacRomanEncoding and MacExpertEncoding,
                     and the Symbol and ZapfDingbats fonts' own encodings, as full vectors
  python3-fonttools  fontTools.agl, which carries the Adobe Glyph List 2.0 text
  python3-pdfminer   pdfminer.latin_enc, the PDF standard's Latin character set table,
                     used only to cross-check the vectors read from Ghostscript
  fonts-urw-base35   D050000L.otf, the ZapfDingbats font, whose own code map cross-checks that
                     font's vector
  python3-reportlab  the "zapfdingbats" codec of reportlab.pdfbase.rl_codecs: the Unicode value
                     of each code of the ZapfDingbats font, which names the glyph at that code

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
from fontTools.ttLib import TTFont
import pdfminer.latin_enc
from reportlab.pdfbase import rl_codecs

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
# Named codes of the Symbol and ZapfDingbats fonts' own encodings (each has "space" at 32).
SYMBOL_NAMES = 189
DINGBATS_NAMES = 202
# The PDF standard's ZapfDingbats encoding also names 128 to 141, which Ghostscript's leaves out.
DINGBATS_EXTRA = {
    128: "a89", 129: "a90", 130: "a93", 131: "a94", 132: "a91", 133: "a92", 134: "a205",
    135: "a85", 136: "a206", 137: "a86", 138: "a87", 139: "a88", 140: "a95", 141: "a96",
}
DINGBATS_FONT = "/usr/share/fonts/opentype/urw-base35/D050000L.otf"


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


def read_dingbats_glyph_list(dingbats):
    """The Unicode value of each glyph name of the ZapfDingbats vector, by the code it stands at."""
    values = rl_codecs.RL_Codecs._RL_Codecs__rl_codecs_data["zapfdingbats"][0]
    rows = {}
    for code, name in enumerate(dingbats):
        if not name or name == "space":
            continue
        if code not in values:
            fail(f"ZapfDingbats {code} {name} has no Unicode value")
        rows[name] = values[code]
    return sorted(rows.items(), key=lambda row: row[0].encode())


NAME_PATTERN = re.compile(r"[A-Za-z0-9._]+")
# The offsets the tables hold are 16-bit.
MAX_TEXT = 0x10000


class NameText:
    """The block of glyph-name text: each name once, as a byte of its length, its bytes and a zero;
    the empty name at offset 0."""

    def __init__(self):
        self.offsets = {"": 0}
        self.names = [""]
        self.size = 2

    def offset(self, name):
        if name not in self.offsets:
            if not NAME_PATTERN.fullmatch(name) or len(name) > 255:
                fail(f"glyph name {name!r} cannot be written")
            self.offsets[name] = self.size
            self.names.append(name)
            self.size += len(name) + 2
            if self.size > MAX_TEXT:
                fail("the glyph names no longer fit 16-bit offsets")
        return self.offsets[name]

    def source(self):
        lines = [f"    /* {self.offsets[n]:5d} */ \"\\{len(n):03o}{n}\\000\"" for n in self.names]
        return ("const char GlyphNameText[] =\n" + "\n".join(lines) + ";\n"
                "const uint32_t GlyphNameTextSize = sizeof(GlyphNameText) - 1;\n")


def vector_source(name, vector, text):
    lines = []
    for row in range(0, 256, 4):
        cells = vector[row:row + 4]
        offsets = ", ".join(f"{text.offset(n):5d}" for n in cells)
        names = " ".join(n if n else "-" for n in cells)
        lines.append(f"    /* {row:3d} */ {offsets}, // {names}")
    return f"const EncodingVector {name} = {{{{\n" + "\n".join(lines) + "\n}};\n"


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
        "Symbol": read_gs_encoding("gs_sym_e.ps", known),
        "ZapfDingbats": read_gs_encoding("gs_dbt_e.ps", known),
    }
    for key in vectors:
        vectors[key] = ["" if n == NOTDEF else n for n in vectors[key]]
    # The PDF standard's WinAnsiEncoding leaves 127, 129, 141, 143, 144 and 157 undefined; fonts
    # made for Windows show a bullet there, and so does this vector.
    for code in WIN_ANSI_BULLETS:
        if vectors["WinAnsi"][code] not in ("", "bullet"):
            fail(f"WinAnsi {code} is {vectors['WinAnsi'][code]}")
        vectors["WinAnsi"][code] = "bullet"
    for code, name in DINGBATS_EXTRA.items():
        if vectors["ZapfDingbats"][code]:
            fail(f"ZapfDingbats {code} is not empty")
        vectors["ZapfDingbats"][code] = name
    font_codes = TTFont(DINGBATS_FONT).getBestCmap()
    for code, name in enumerate(vectors["ZapfDingbats"]):
        if name and font_codes.get(code) != name:
            fail(f"ZapfDingbats {code} is {name}, the font has {font_codes.get(code)}")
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
    dingbats = read_dingbats_glyph_list(vectors["ZapfDingbats"])
    if len(dingbats) != DINGBATS_NAMES - 1:
        fail(f"{len(dingbats)} ZapfDingbats glyph names with values")
    agl = {n: v[0] for n, v in single}
    cross_check(vectors, agl)
    counts = {k: named(v) for k, v in vectors.items()}
    wanted = {"Standard": 149, "MacRoman": 208, "MacExpert": 165, "WinAnsi": 224, "MacOSRoman": 223,
              "Symbol": SYMBOL_NAMES, "ZapfDingbats": DINGBATS_NAMES}
    if counts != wanted:
        fail(f"names per vector {counts}, expected {wanted}")

    out = "engine/fonts/encodings"
    if not os.path.isdir(out):
        fail("run from the repository root")
    # The glyph list's names first, in its order, then the others as the tables meet them.
    text = NameText()
    glyph_list = f"const std::array<GlyphListEntry, {len(single)}> GlyphList = {{{{\n"
    for name, values in single:
        glyph_list += f"    {{{text.offset(name)}, 0x{values[0]:04X}}}, // {name}\n"
    glyph_list += "}};\n\n"
    glyph_list += f"const std::array<GlyphListMultiEntry, {len(multi)}> GlyphListMulti = {{{{\n"
    for name, values in multi:
        cells = ", ".join(f"0x{v:04X}" for v in values + [0] * (4 - len(values)))
        glyph_list += f"    {{{text.offset(name)}, {{{cells}}}}}, // {name}\n"
    glyph_list += "}};\n\n"
    glyph_list += f"const std::array<GlyphListEntry, {len(dingbats)}> DingbatsGlyphList = {{{{\n"
    for name, value in dingbats:
        glyph_list += f"    {{{text.offset(name)}, 0x{value:04X}}}, // {name}\n"
    glyph_list += "}};\n"
    vector_tables = ""
    for table, key in (("StandardEncodingTable", "Standard"), ("WinAnsiEncodingTable", "WinAnsi"),
                       ("MacRomanEncodingTable", "MacRoman"), ("MacOSRomanTable", "MacOSRoman"),
                       ("MacExpertEncodingTable", "MacExpert"), ("SymbolEncodingTable", "Symbol"),
                       ("ZapfDingbatsEncodingTable", "ZapfDingbats")):
        vector_tables += "\n" + vector_source(table, vectors[key], text)

    with open(os.path.join(out, "Encoding_Vectors.cpp"), "w") as f:
        f.write(HEADER.format(sources="Ghostscript's encoding resources (libgs10-common); "
                              "the names' text is GlyphNameText (Glyph_List_Data.cpp)"))
        f.write('#include "engine/fonts/encodings/Encoding_Vectors.h"\n\nnamespace Zelk {\n')
        f.write(vector_tables)
        f.write("\n} // namespace Zelk\n")
    with open(os.path.join(out, "Glyph_List_Data.cpp"), "w") as f:
        f.write(HEADER.format(sources="the Adobe Glyph List 2.0 (python3-fonttools), "
                              "reportlab's zapfdingbats codec (python3-reportlab), "
                              "the names of the encoding vectors"))
        f.write('#include "engine/fonts/encodings/Glyph_List.h"\n\nnamespace Zelk {\n\n')
        f.write(text.source() + "\n")
        f.write(glyph_list)
        f.write("\n} // namespace Zelk\n")
    print("make_encoding_tables: wrote", counts, len(single), "+", len(multi), "glyph list rows,",
          len(text.names) - 1, "names in", text.size, "bytes of text")


if __name__ == "__main__":
    main()
