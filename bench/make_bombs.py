#!/usr/bin/env python3
"""Writes small files whose one stream (object 4) decodes to far more than they hold, into the
folder given: bombs for the decode bound. scripts/bench measures the peak memory of decoding
each against the bound. Usage: make_bombs.py FOLDER"""

import os
import sys
import zlib


def pdf(entries, data):
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        b"<< " + entries + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream",
    ]
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    table = len(out)
    out += b"xref\n0 5\n0000000000 65535 f\r\n"
    for offset in offsets:
        out += b"%010d 00000 n\r\n" % offset
    out += b"trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % table
    return bytes(out)


def zeros_deflated(size):
    packer = zlib.compressobj(9)
    chunk = bytes(1 << 20)
    parts = [packer.compress(chunk) for _ in range(size >> 20)]
    return b"".join(parts) + packer.flush()


def main(folder):
    os.makedirs(folder, exist_ok=True)
    two_gib = zeros_deflated(2 << 30)
    files = {
        # 2 GiB of zeros: the bound stops it.
        "bomb-flate.pdf": pdf(b"/Filter /FlateDecode", two_gib),
        # The same through a PNG predictor: the inflated data and the predictor's output.
        "bomb-flate-predictor.pdf": pdf(b"/Filter /FlateDecode /DecodeParms << /Predictor 10 /Columns 4095 >>",
                                        two_gib),
        # Rows of 2^30 pixels, each one a single vertical-mode bit.
        "bomb-ccitt.pdf": pdf(b"/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 1073741824 >>",
                              b"\xff" * 595),
        # Six bytes whose one row of 2^28 bytes is delivered whole.
        "bomb-predictor.pdf": pdf(b"/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 268435455 >>",
                                  zlib.compress(b"\x02\x01")),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
