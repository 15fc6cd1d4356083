#!/usr/bin/env python3
"""Writes a two-column paper as a flat OpenDocument text (.fodt) for LibreOffice to print to PDF:

    make_two_column_paper.py OUT.fodt [PAGES]

A title, authors and an abstract across the page, then sections in two columns: headings,
justified paragraphs of made-up but fixed words, a bulleted list and a numbered one, about PAGES
pages (default 3). The same words every run, so that measures on the PDF compare.
"""
import random
import sys
from xml.sax.saxutils import escape

WORDS = (
    "trace compiler loop type guard value branch record interpreter method object call stack frame "
    "native code register heap memory cache table index array string number bound check fast slow path "
    "tree anchor exit side nested inner outer state machine profile hot cold speed measure benchmark "
    "result program dynamic static language runtime system design analysis figure section model"
).split()


def sentence(rng):
    words = [rng.choice(WORDS) for _ in range(rng.randint(8, 18))]
    words[0] = words[0].capitalize()
    return " ".join(words) + "."


def paragraph(rng):
    return " ".join(sentence(rng) for _ in range(rng.randint(3, 6)))


def main(out, pages):
    rng = random.Random(1992)
    body = []
    body.append('<text:p text:style-name="Title">Recording Traces in a Dynamic Language Runtime</text:p>')
    body.append('<text:p text:style-name="Authors">Ada Example, Ben Sample and Cy Placeholder</text:p>')
    body.append('<text:p text:style-name="Abstract">' + escape(paragraph(rng)) + "</text:p>")
    body.append('<text:section text:style-name="Columns" text:name="Body">')
    for number in range(1, 4 * pages + 1):
        body.append(f'<text:p text:style-name="Heading">{number} {escape(rng.choice(WORDS).capitalize())} '
                    f"{escape(rng.choice(WORDS))}</text:p>")
        for _ in range(3):
            body.append('<text:p text:style-name="Body">' + escape(paragraph(rng)) + "</text:p>")
        if number % 3 == 1:
            for item in range(4):
                body.append('<text:p text:style-name="Item">\u2022 ' + escape(sentence(rng)) + "</text:p>")
        if number % 3 == 2:
            for item in range(1, 5):
                body.append(f'<text:p text:style-name="Item">{item}. ' + escape(sentence(rng)) + "</text:p>")
    body.append("</text:section>")
    document = f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls>
 <style:font-face style:name="Nimbus Roman" svg:font-family="'Nimbus Roman'"
  xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/>
</office:font-face-decls>
<office:styles>
 <style:style style:name="Standard" style:family="paragraph">
  <style:text-properties style:font-name="Nimbus Roman" fo:font-size="10pt"/>
 </style:style>
</office:styles>
<office:automatic-styles>
 <style:style style:name="Title" style:family="paragraph" style:parent-style-name="Standard">
  <style:paragraph-properties fo:text-align="center" fo:margin-bottom="0.3cm"/>
  <style:text-properties fo:font-size="17pt" fo:font-weight="bold"/>
 </style:style>
 <style:style style:name="Authors" style:family="paragraph" style:parent-style-name="Standard">
  <style:paragraph-properties fo:text-align="center" fo:margin-bottom="0.5cm"/>
  <style:text-properties fo:font-size="11pt" fo:font-style="italic"/>
 </style:style>
 <style:style style:name="Abstract" style:family="paragraph" style:parent-style-name="Standard">
  <style:paragraph-properties fo:text-align="justify" fo:margin-left="1.5cm" fo:margin-right="1.5cm"
   fo:margin-bottom="0.5cm"/>
 </style:style>
 <style:style style:name="Heading" style:family="paragraph" style:parent-style-name="Standard">
  <style:paragraph-properties fo:margin-top="0.3cm" fo:margin-bottom="0.15cm" fo:keep-with-next="always"/>
  <style:text-properties fo:font-size="12pt" fo:font-weight="bold"/>
 </style:style>
 <style:style style:name="Body" style:family="paragraph" style:parent-style-name="Standard">
  <style:paragraph-properties fo:text-align="justify" fo:text-indent="0.4cm"/>
 </style:style>
 <style:style style:name="Item" style:family="paragraph" style:parent-style-name="Standard">
  <style:paragraph-properties fo:margin-left="0.6cm" fo:text-indent="-0.4cm"/>
 </style:style>
 <style:style style:name="Columns" style:family="section">
  <style:section-properties>
   <style:columns fo:column-count="2" fo:column-gap="0.8cm"/>
  </style:section-properties>
 </style:style>
</office:automatic-styles>
<office:body><office:text>
{chr(10).join(body)}
</office:text></office:body></office:document>
"""
    with open(out, "w", encoding="utf-8") as file:
        file.write(document)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 3)
