#!/usr/bin/env python3
"""Writes the print server's job files into the folder given as the only argument:

- pages50.ps: 50 letter pages, each with the lines "Page n line k ..." in Courier, a circle and a
  large "Page n", as an application's print job would hold them;
- error.ps: four lines that Ghostscript refuses with "/undefined in bar";
- empty.ps: no bytes at all.

The tests run it at test time; nothing it writes is committed."""

import os
import sys


def fifty_pages():
    out = ["%!PS-Adobe-3.0", "%%Pages: 50", "%%DocumentMedia: Letter 612 792 0 () ()", "%%EndComments"]
    for page in range(1, 51):
        out.append("%%%%Page: %d %d" % (page, page))
        out.append("/Courier findfont 11 scalefont setfont")
        for line in range(40):
            out.append("72 %d moveto (Page %d line %d of the fifty-page job) show" % (740 - line * 16, page, line))
        out.append("newpath 420 200 60 0 360 arc stroke")
        out.append("/Helvetica-Bold findfont 48 scalefont setfont 300 80 moveto (Page %d) show" % page)
        out.append("showpage")
    out.append("%%EOF")
    return "\n".join(out) + "\n"


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "pages50.ps"), "w") as f:
        f.write(fifty_pages())
    with open(os.path.join(folder, "error.ps"), "w") as f:
        f.write("%!PS\n/Courier findfont 12 scalefont setfont 72 720 moveto (before) show\n/foo bar baz\nshowpage\n")
    open(os.path.join(folder, "empty.ps"), "wb").close()


if __name__ == "__main__":
    main()
