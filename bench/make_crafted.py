#!/usr/bin/env python3
"""Writes small crafted files (each under 100 KB) whose drawing a careless renderer pays for in
minutes, gigabytes or a crash, and series of files whose text, form filling, signatures or
replies cost a careless reader the same (WORK), into the folder given. scripts/bench-crafted
times each beside a peer and prints the ratios of time and peak memory.
Usage: make_crafted.py FOLDER [NAME...] (no names: every file); make_crafted.py --dpi NAME,
--kind NAME (draw, text, fill or signatures) or --list KIND (the names of that kind, or all)."""

import io
import os
import struct
import subprocess
import sys
import zlib


def write_objects(objects):
    """A file of the objects as given, numbered from 1 (the first the catalog)."""
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    table = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f\r\n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n\r\n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, table)
    return bytes(out)


def write_pdf(objects, page_resources, contents, media=(612, 792), twice=False):
    """A one-page file: objects numbered from 5 on (a list of bytes, each may refer to 5.. by
    number), the page's resource dictionary text and its content stream (Flate compressed, twice
    over where a single pass leaves it too large)."""
    data = zlib.compress(contents, 9)
    filters = b"/FlateDecode"
    if twice:
        data = zlib.compress(data, 9)
        filters = b"[/FlateDecode /FlateDecode]"
    base = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources %s /Contents 4 0 R >>"
        % (media[0], media[1], page_resources),
        b"<< /Filter %s /Length %d >>\nstream\n" % (filters, len(data)) + data + b"\nendstream",
    ]
    return write_objects(base + list(objects))


def stream(entries, data):
    return b"<< " + entries + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def flate_stream(entries, data):
    packed = zlib.compress(data, 9)
    return stream(b"/Filter /FlateDecode " + entries, packed)


FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"


def nested_q():
    # 100,000 levels, each moving the origin and painting a square.
    body = b"q 1 0 0 1 0.001 0.001 cm 0 0 1 1 re f\n" * 100_000 + b"Q\n" * 100_000
    return write_pdf([], b"<< >>", body)


def many_clips():
    # 100,000 clips in force, then 2,000 squares painted under all of them.
    body = b"0 0 612 792 re W n\n" * 100_000 + b"10 10 5 5 re f\n" * 2_000
    return write_pdf([], b"<< >>", body)


def text_clips():
    # 2,000 text objects each adding its glyphs to the clip, each followed by a fill.
    body = b"BT /F1 40 Tf 7 Tr 50 400 Td (Clipping text) Tj ET 0 0 612 792 re f\n" * 2_000
    return write_pdf([FONT], b"<< /Font << /F1 5 0 R >> >>", body)


def big_flate_image():
    # A 16,000 x 16,000 grey image of zeros, deflated twice so that it stays small, drawn 100 pt.
    size = 16_000
    packer = zlib.compressobj(9)
    row = bytes(size)
    inner = b"".join(packer.compress(row) for _ in range(size)) + packer.flush()
    outer = zlib.compress(inner, 9)
    image = stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                   b"/BitsPerComponent 8 /Filter [/FlateDecode /FlateDecode]" % (size, size), outer)
    return write_pdf([image], b"<< /XObject << /Im0 5 0 R >> >>", b"q 100 0 0 100 50 50 cm /Im0 Do Q\n")


def big_progressive_jpeg():
    # A 16,000 x 16,000 progressive grey JPEG of one level, drawn 100 pt. Its whole first scan
    # does not fit in 100 KB: the data is cut there and closed with an end marker, which decoders
    # take as a damaged file and still draw, after allocating the full picture's coefficients.
    size = 16_000
    pgm = b"P5 %d %d 255\n" % (size, size) + bytes([128]) * (size * size)
    jpeg = subprocess.run(["cjpeg", "-grayscale", "-progressive", "-quality", "50"], input=pgm,
                          check=True, capture_output=True).stdout[:90_000] + b"\xff\xd9"
    image = stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                   b"/BitsPerComponent 8 /Filter /DCTDecode" % (size, size), jpeg)
    return write_pdf([image], b"<< /XObject << /Im0 5 0 R >> >>", b"q 100 0 0 100 50 50 cm /Im0 Do Q\n")


def soft_masks():
    # 200 ExtGStates, each with its own luminosity soft mask, each painting the page.
    count = 200
    objects = []
    states = []
    for i in range(count):
        group = 5 + 2 * i
        objects.append(flate_stream(b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                                    b"/Group << /S /Transparency /CS /DeviceGray >>",
                                    b"%.3f g 0 0 612 792 re f" % (i / count)))
        objects.append(b"<< /Type /ExtGState /SMask << /S /Luminosity /G %d 0 R >> >>" % group)
        states.append(b"/S%d %d 0 R" % (i, group + 1))
    body = b"".join(b"q /S%d gs 0 0 612 792 re f Q\n" % i for i in range(count))
    return write_pdf(objects, b"<< /ExtGState << " + b" ".join(states) + b" >> >>", body)


def million_subpath_clip():
    # A million unit squares in a repeating strip of 600.
    body = b"".join(b"%d %d 1 1 re\n" % (2 * (i % 300), 2 * (i // 300 % 2)) for i in range(1_000_000))
    body += b"W n 0 0 612 792 re f\n"
    return write_pdf([], b"<< >>", body)


def mesh_patches(count, flags_only=False):
    # Type 7 (tensor) patches of 8-bit coordinates and one 8-bit grey each.
    if flags_only:
        data = b"\x00" * count
    else:
        patch = bytes([0]) + bytes((i * 13) % 256 for i in range(32)) + bytes([0, 80, 160, 255])
        data = patch * count
    shading = flate_stream(b"/ShadingType 7 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 "
                           b"/BitsPerFlag 8 /Decode [0 612 0 792 0 1]", data)
    return write_pdf([shading], b"<< /Shading << /Sh0 5 0 R >> >>", b"/Sh0 sh\n")


def mesh_triangles(count):
    # Type 4 (free-form) triangles of 8-bit coordinates and one 8-bit grey per vertex, each
    # spanning the page.
    triangle = bytes([0, 0, 0, 0, 0, 255, 30, 128, 0, 120, 255, 255])
    shading = flate_stream(b"/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 "
                           b"/BitsPerFlag 8 /Decode [0 612 0 792 0 1]", triangle * count)
    return write_pdf([shading], b"<< /Shading << /Sh0 5 0 R >> >>", b"/Sh0 sh\n")


def devicen_colorants():
    count = 1_000
    names = b" ".join(b"/C%d" % i for i in range(count))
    tint = b"{ " + b"pop " * (count - 1) + b"}"
    objects = [
        b"[/DeviceN [" + names + b"] /DeviceGray 6 0 R]",
        stream(b"/FunctionType 4 /Domain [" + b"0 1 " * count + b"] /Range [0 1]", tint),
    ]
    body = b"/CS0 cs " + b"0.5 " * count + b"scn 0 0 612 792 re f\n"
    return write_pdf(objects, b"<< /ColorSpace << /CS0 5 0 R >> >>", body)


def stitching_dag():
    # Function i stitches function i+1 twice: a walk that does not share visits 2^700 leaves
    # (700 plain objects are what fits in 100 KB).
    count = 700
    objects = []
    for i in range(count):
        child = 5 + i + 1
        objects.append(b"<< /FunctionType 3 /Domain [0 1] /Functions [%d 0 R %d 0 R] /Bounds [.5] "
                       b"/Encode [0 1 0 1] >>" % (child, child))
    objects.append(b"<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>")
    shading = b"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 612 0] /Function 5 0 R >>"
    objects.append(shading)
    return write_pdf(objects, b"<< /Shading << /Sh0 %d 0 R >> >>" % (5 + count + 1), b"/Sh0 sh\n")


def ten_million_points():
    # One path of 10 million points zigzagging over the page, filled.
    body = b"0 0 m\n" + b"612 792 l 0 1 l 612 0 l 1 792 l\n" * 2_500_000 + b"f\n"
    return write_pdf([], b"<< >>", body, twice=True)


def many_text_runs():
    # 300,000 runs of two glyphs each, in a band that repeats every 600.
    body = b"BT /F1 6 Tf\n" + b"".join(b"1 0 0 1 %d %d Tm (ab) Tj\n" % (i % 600, 10 * (i // 600 % 2))
                                       for i in range(300_000)) + b"ET\n"
    return write_pdf([FONT], b"<< /Font << /F1 5 0 R >> >>", body)


def form_fan_out():
    # Form i places form i+1 six times; 8 levels deep: 6^8 (1.7 million) leaf squares.
    depth = 8
    objects = []
    for i in range(depth):
        if i + 1 < depth:
            placed = b"".join(b"q 0.4 0 0 0.4 %d %d cm /F Do Q " % (k * 90, (k % 2) * 300) for k in range(6))
            objects.append(stream(b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                                  b"/Resources << /XObject << /F %d 0 R >> >>" % (5 + i + 1), placed))
        else:
            objects.append(stream(b"/Type /XObject /Subtype /Form /BBox [0 0 612 792]", b"0 0 300 300 re f"))
    return write_pdf(objects, b"<< /XObject << /F 5 0 R >> >>", b"/F Do\n")


def bilevel_stencil():
    # A 64,000 x 64,000 stencil mask of stripes (512 MB of packed bits), deflated twice, drawn
    # over the page.
    size = 64_000
    packer = zlib.compressobj(9)
    rows = [bytes([0xF0]) * (size // 8), bytes(size // 8)]
    inner = b"".join(packer.compress(rows[y // 2000 % 2]) for y in range(size)) + packer.flush()
    outer = zlib.compress(inner, 9)
    image = stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ImageMask true "
                   b"/Filter [/FlateDecode /FlateDecode]" % (size, size), outer)
    return write_pdf([image], b"<< /XObject << /Im0 5 0 R >> >>",
                     b"0 0 1 rg q 500 0 0 700 50 50 cm /Im0 Do Q\n")


def fax_image():
    # A 65,536 x 65,536 Group 4 picture, every row the same white as the row above (one bit
    # a row): 8 KB of data for 512 MB of packed bits, read as black through Decode [1 0].
    size = 65_536
    image = stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                   b"/BitsPerComponent 1 /Decode [1 0] /Filter /CCITTFaxDecode "
                   b"/DecodeParms << /K -1 /Columns %d /Rows %d >>" % (size, size, size, size),
                   b"\xff" * (size // 8))
    return write_pdf([image], b"<< /XObject << /Im0 5 0 R >> >>", b"q 500 0 0 700 50 50 cm /Im0 Do Q\n")


def jbig2_region():
    # A JBIG2 page of 65,536 x 65,536 pixels filled by one arithmetic-coded generic region whose
    # few data bytes the decoder reads past (as 0xFF) for every one of its 4 G pixels.
    size = 65_536

    def segment(number, kind, data):
        return struct.pack(">IBBBI", number, kind, 0, 1, len(data)) + data

    page = segment(0, 48, struct.pack(">IIIIBH", size, size, 0, 0, 0, 0))
    # Region information (size, origin, OR), generic flags (template 0, no MMR, no typical
    # prediction), the four adaptive pixels of template 0, then the coded bytes.
    region = segment(1, 38, struct.pack(">IIIIB", size, size, 0, 0, 0) + b"\x00" +
                     bytes([3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE]) + bytes(range(64)))
    image = stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                   b"/BitsPerComponent 1 /Filter /JBIG2Decode" % (size, size), page + region)
    return write_pdf([image], b"<< /XObject << /Im0 5 0 R >> >>", b"q 500 0 0 700 50 50 cm /Im0 Do Q\n")


def long_string(words):
    # One Tj string of words separated by spaces, running far past the page's edge.
    text = b" ".join(b"w%d" % (i % 1000) for i in range(words))
    return write_pdf([FONT], b"<< /Font << /F1 5 0 R >> >>", b"BT /F1 10 Tf 20 700 Td (" + text + b") Tj ET\n")


def text_objects(count):
    # Text objects of one word each on a grid of 20 columns and 90 rows, laid again and again.
    body = b"".join(b"BT /F1 8 Tf %d %d Td (w%d) Tj ET\n" % (20 + (i % 20) * 28, 20 + (i // 20) % 90 * 8, i % 100)
                    for i in range(count))
    return write_pdf([FONT], b"<< /Font << /F1 5 0 R >> >>", body)


def tj_strings(count):
    # One TJ array of words, each ending in a space, with a kerning number between them.
    body = b"BT /F1 8 Tf 20 700 Td [" + b"".join(b"(w%d ) -10 " % (i % 100) for i in range(count)) + b"] TJ ET\n"
    return write_pdf([FONT], b"<< /Font << /F1 5 0 R >> >>", body)


def text_field(characters):
    # A one-line text field holding a value of words (NeedAppearances, so that a peer lays it out
    # too), and the same value as FDF data, which `zelktool fill --fdf` imports.
    value = b" ".join(b"word%d" % (i % 10) for i in range(characters // 6 + 1))[:characters]
    pdf = write_objects([
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /NeedAppearances true "
        b"/DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
        b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (value) /Rect [50 700 550 720] /P 3 0 R "
        b"/DA (/Helv 10 Tf 0 g) /V (" + value + b") >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ])
    fdf = (b"%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [<< /T (value) /V (" + value + b") >>] >> >>\nendobj\n"
           b"trailer\n<< /Root 1 0 R >>\n%%EOF\n")
    return {".pdf": pdf, ".fdf": fdf}


def signed_fields(count):
    # Fields that all hold one signature dictionary as their value, signed for real (a detached
    # CMS signature by a certificate made here) over the whole file.
    import tempfile
    placeholder = 8192
    fields = b" ".join(b"%d 0 R" % (6 + i) for i in range(count))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields + b"] /SigFlags 3 >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + fields + b"] >>",
        b"<< /Length 8 >>\nstream\n0 0 0 rg\nendstream",
        b"<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /M (D:20260101000000Z) "
        b"/ByteRange [0 0000000000 0000000000 0000000000] /Contents <" + b"0" * placeholder + b"> >>",
    ]
    objects += [b"<< /Type /Annot /Subtype /Widget /FT /Sig /T (s%d) /V 5 0 R /Rect [0 0 0 0] /P 3 0 R /F 132 >>" % i
                for i in range(count)]
    data = bytearray(write_objects(objects))
    start = data.index(b"/Contents <") + len(b"/Contents ")
    end = start + placeholder + 2
    ranges = b"[0 %010d %010d %010d]" % (start, end, len(data) - end)
    at = data.index(b"/ByteRange [")
    data[at + len(b"/ByteRange "):at + len(b"/ByteRange ") + len(ranges)] = ranges
    with tempfile.TemporaryDirectory() as folder:
        key, cert, signed = (os.path.join(folder, n) for n in ("key.pem", "cert.pem", "signed"))
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "3650", "-subj", "/CN=Crafted signer"], check=True, capture_output=True)
        with open(signed, "wb") as f:
            f.write(data[:start] + data[end:])
        signature = subprocess.run(["openssl", "cms", "-sign", "-binary", "-outform", "DER", "-in", signed,
                                    "-signer", cert, "-inkey", key], check=True, capture_output=True).stdout
    contents = signature.hex().encode().ljust(placeholder, b"0")
    data[start + 1:end - 1] = contents
    return bytes(data)


def reply_chain(count):
    # Text annotations each answering the one before it (IRT).
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [%s] >>"
        % b" ".join(b"%d 0 R" % (4 + i) for i in range(count)),
    ]
    for i in range(count):
        answers = b" /IRT %d 0 R" % (3 + i) if i > 0 else b""
        x, y = 20 + (i % 25) * 22, 20 + (i // 25) % 35 * 21
        objects.append(b"<< /Type /Annot /Subtype /Text /Rect [%d %d %d %d] /Contents (reply %d)%s >>"
                       % (x, y, x + 18, y + 18, i, answers))
    return write_objects(objects)


# name: (maker, dpi the attack drew it at)
CRAFTED = {
    "nested-q": (nested_q, 72),
    "clips": (many_clips, 72),
    "text-clips": (text_clips, 72),
    "flate-image": (big_flate_image, 72),
    "progressive-jpeg": (big_progressive_jpeg, 72),
    "soft-masks": (soft_masks, 72),
    "subpath-clip": (million_subpath_clip, 72),
    "mesh-500k": (lambda: mesh_patches(500_000), 72),
    "devicen-1000": (devicen_colorants, 72),
    "mesh-flags": (lambda: mesh_patches(1_000, flags_only=True), 72),
    "mesh-triangles": (lambda: mesh_triangles(20_000), 72),
    "stitching-dag": (stitching_dag, 72),
    "path-10m": (ten_million_points, 300),
    "text-runs": (many_text_runs, 72),
    "form-fan-out": (form_fan_out, 300),
    "bilevel-stencil": (bilevel_stencil, 72),
    "fax-image": (fax_image, 72),
    "jbig2-region": (jbig2_region, 72),
}

# Files whose cost is in other work than drawing, by the work they are timed at: "text"
# (`zelktool text` against pdftotext), "fill" (`zelktool fill --fdf` against qpdf
# --generate-appearances), "signatures" (`zelktool verify` against pdfsig, and `zelktool annots`
# against qpdf --check) and "draw" (`zelktool render` against mutool draw, at 72 dpi). Each
# series grows by a factor, so that the benchmark shows how the cost grows with the input. A
# maker gives the file's bytes, or its files by suffix.
WORK = {
    "text-string-1k": (lambda: long_string(1_000), "text"),
    "text-string-10k": (lambda: long_string(10_000), "text"),
    "text-string-100k": (lambda: long_string(100_000), "text"),
    "text-objects-10k": (lambda: text_objects(10_000), "text"),
    "text-objects-50k": (lambda: text_objects(50_000), "text"),
    "tj-strings-10k": (lambda: tj_strings(10_000), "text"),
    "tj-strings-100k": (lambda: tj_strings(100_000), "text"),
    # The same array in a font whose dictionary is damaged, as the text fuzzer made it: every
    # run without width or space, each word a line of its own.
    "tj-no-font-2k": (lambda: tj_strings(2_000).replace(b"/Subtype /Type1", b"/Subtype (Type1"), "text"),
    "tj-no-font-10k": (lambda: tj_strings(10_000).replace(b"/Subtype /Type1", b"/Subtype (Type1"), "text"),
    "field-value-10k": (lambda: text_field(10_000), "fill"),
    "field-value-100k": (lambda: text_field(100_000), "fill"),
    "field-value-1m": (lambda: text_field(1_000_000), "fill"),
    "signed-fields-300": (lambda: signed_fields(300), "signatures"),
    "signed-fields-3000": (lambda: signed_fields(3_000), "signatures"),
    "reply-chain-2k": (lambda: reply_chain(2_000), "draw"),
    "reply-chain-20k": (lambda: reply_chain(20_000), "draw"),
}
# Work files may be larger: their values and fields are the attack, not a packed stream.
WORK_LIMIT = 4_000_000


def main(folder, names):
    os.makedirs(folder, exist_ok=True)
    for name in names or list(CRAFTED) + list(WORK):
        made = CRAFTED[name][0]() if name in CRAFTED else WORK[name][0]()
        files = made if isinstance(made, dict) else {".pdf": made}
        limit = 100_000 if name in CRAFTED else WORK_LIMIT
        for suffix, data in files.items():
            if len(data) >= limit:
                raise SystemExit("%s%s is %d bytes, over the %d it may take" % (name, suffix, len(data), limit))
            with open(os.path.join(folder, name + suffix), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    if sys.argv[1] == "--dpi":
        print(CRAFTED[sys.argv[2]][1] if sys.argv[2] in CRAFTED else 72)
    elif sys.argv[1] == "--kind":
        print("draw" if sys.argv[2] in CRAFTED else WORK[sys.argv[2]][1])
    elif sys.argv[1] == "--list":
        print(" ".join(n for n in list(CRAFTED) + list(WORK)
                       if sys.argv[2] == "all" or (n in CRAFTED and sys.argv[2] == "draw") or
                       (n in WORK and WORK[n][1] == sys.argv[2])))
    else:
        main(sys.argv[1], sys.argv[2:])
