#!/usr/bin/env python3
"""How much of a PDF's reading order a Word document keeps.

    word_reading_order.py PDF DOCX [--pages LIST]

The reference is pdftotext's text of the PDF (its own reading order, columns one after the other);
the words of both texts are compared in order (difflib's matching blocks over the word sequences)
and the share of the reference's words that the document keeps in that order is printed as one
line: "order 0.962 kept 9812 of 10199 words, document 10050 words". A word is a run of letters and
digits, compared without case, so that punctuation, hyphenation at line ends and spacing do not
count. Words the document lacks (figure labels it holds as pictures) count as lost.

Also:  word_reading_order.py --fonts DOCX   prints the font names the document's runs use, one a
line with its count; --pictures DOCX prints the number of pictures it places.
"""
import collections
import difflib
import re
import subprocess
import sys
import unicodedata
import xml.etree.ElementTree as ElementTree
import zipfile

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
WORD = re.compile(r"\w+", re.UNICODE)


def words_of(text):
    # Ligatures and compatibility forms as the letters they stand for.
    text = unicodedata.normalize("NFKC", text).casefold()
    return [w for w in WORD.findall(text) if w != "_"]


def document_xml(docx):
    """The main part, without the fallbacks of alternate content (a text box's VML copy)."""
    with zipfile.ZipFile(docx) as package:
        root = ElementTree.fromstring(package.read("word/document.xml"))
    for parent in list(root.iter()):
        for child in list(parent):
            if child.tag.endswith("}Fallback"):
                parent.remove(child)
    return root


def docx_text(docx):
    """The document's text: paragraphs on lines of their own, tabs and breaks as spaces."""
    # In document order: a text box's paragraphs lie inside the paragraph that anchors it.
    parts = []

    def walk(node):
        if node.tag == W + "t" and node.text:
            parts.append(node.text)
        elif node.tag in (W + "tab", W + "br", W + "cr"):
            parts.append(" ")
        for child in node:
            walk(child)
        if node.tag == W + "p":
            parts.append("\n")

    walk(document_xml(docx))
    return "".join(parts)


def pdf_text(pdf, pages):
    command = ["pdftotext", "-q", "-enc", "UTF-8"]
    if pages:
        command += ["-f", str(pages[0]), "-l", str(pages[1])]
    return subprocess.run(command + [pdf, "-"], check=True, capture_output=True).stdout.decode("utf-8", "replace")


def order_kept(reference, candidate):
    matcher = difflib.SequenceMatcher(None, reference, candidate, autojunk=False)
    return sum(block.size for block in matcher.get_matching_blocks())


def fonts(docx):
    counts = collections.Counter()
    for node in document_xml(docx).iter(W + "rFonts"):
        name = node.get(W + "ascii") or node.get(W + "hAnsi")
        if name:
            counts[name] += 1
    return counts


def pictures(docx):
    root = document_xml(docx)
    return sum(1 for node in root.iter() if node.tag.endswith("}blip"))


def main(argv):
    if len(argv) == 3 and argv[1] == "--fonts":
        for name, count in fonts(argv[2]).most_common():
            print(f"{count}\t{name}")
        return 0
    if len(argv) == 3 and argv[1] == "--pictures":
        print(pictures(argv[2]))
        return 0
    if len(argv) not in (3, 5) or (len(argv) == 5 and argv[3] != "--pages"):
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    pages = None
    if len(argv) == 5:
        first, _, last = argv[4].partition("-")
        pages = (int(first), int(last or first))
    reference = words_of(pdf_text(argv[1], pages))
    candidate = words_of(docx_text(argv[2]))
    kept = order_kept(reference, candidate)
    share = kept / len(reference) if reference else 1.0
    print(f"order {share:.3f} kept {kept} of {len(reference)} words, document {len(candidate)} words")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
