#!/usr/bin/env python3
"""Reads a .docx file with python-docx and prints what the Word export's tests check, one item a
line: each section's page size in twips, each run's text, font name, size in points, colour, bold and italic,
each inline shape's extent in EMU. Exits with 77 and "python3-docx not installed" when the module
is missing, so that the caller can skip."""
import sys

try:
    import docx
except ImportError:
    print("python3-docx not installed")
    sys.exit(77)


def main(path):
    document = docx.Document(path)
    for section in document.sections:
        print(f"section {section.page_width.twips} {section.page_height.twips} {section.orientation}")
    for paragraph in document.paragraphs:
        for run in paragraph.runs:
            if not run.text:
                continue
            size = run.font.size.pt if run.font.size is not None else "-"
            colour = run.font.color.rgb if run.font.color is not None and run.font.color.type else "-"
            style = (" bold" if run.bold else "") + (" italic" if run.italic else "")
            print(f"run {run.text!r} {run.font.name} {size} {colour}{style}")
    for shape in document.inline_shapes:
        print(f"shape {shape.width} {shape.height}")


if __name__ == "__main__":
    main(sys.argv[1])
