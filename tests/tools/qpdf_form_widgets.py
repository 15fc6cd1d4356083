#!/usr/bin/env python3
"""Lists the fields of a PDF file's AcroForm as qpdf reads them (qpdf --json, version 2), one line
per field that has widgets, in Fields order:

    FT <TAB> Ff <TAB> widget rectangles (x1 y1 x2 y2, ordered, apart by ";") <TAB> pages

FT without its slash; Ff 0 when absent; a field whose dictionary is its widget's counts as one
widget; pages are the page numbers (from 1) whose /Annots hold each widget, apart by ";".
With --flags a last column gives each widget's annotation flags F (0 when absent), apart by ";".
With --look a last column gives each widget's MK colours and caption as "BG/BC/CA" (the colours'
numbers rounded to 3 places and apart by blanks, "-" for an absent entry), apart by ";".
Usage: qpdf_form_widgets.py [--flags] [--look] FILE"""
import json
import subprocess
import sys


def main(path, with_flags=False, with_look=False):
    done = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", "--json-key=pages", path], capture_output=True)
    if done.returncode not in (0, 3) or not done.stdout:
        sys.exit("qpdf: " + done.stderr.decode(errors="replace"))
    data = json.loads(done.stdout)
    objects = {}
    trailer = {}
    for entry in data["qpdf"][1:]:
        for key, value in entry.items():
            if key == "trailer":
                trailer = value.get("value", {})
            elif key.startswith("obj:"):
                objects[key[4:]] = value["stream"]["dict"] if "stream" in value else value.get("value")

    def resolved(value):
        return objects.get(value) if isinstance(value, str) and value.endswith(" R") else value

    on_page = {}
    for number, page in enumerate(data["pages"], 1):
        for ref in resolved(objects.get(page["object"], {}).get("/Annots", [])) or []:
            on_page.setdefault(ref, []).append(str(number))
    root = resolved(trailer.get("/Root")) or {}
    form = resolved(root.get("/AcroForm")) or {}
    for ref in resolved(form.get("/Fields", [])) or []:
        field = resolved(ref)
        kids = resolved(field.get("/Kids")) or []
        widgets = kids if kids else [ref]
        rects, pages, flags, looks = [], [], [], []
        for widget_ref in widgets:
            mk = resolved(resolved(widget_ref).get("/MK")) or {}

            def colour(key):
                value = resolved(mk.get(key))
                return "-" if value is None else " ".join("%g" % round(float(resolved(v)), 3) for v in value)
            caption = resolved(mk.get("/CA"))
            looks.append("%s/%s/%s" % (colour("/BG"), colour("/BC"),
                                       "-" if caption is None else str(caption).removeprefix("u:")))
            flags.append(str(resolved(resolved(widget_ref).get("/F", 0))))
            rect = [float(resolved(v)) for v in resolved(resolved(widget_ref).get("/Rect"))]
            rects.append("%.1f %.1f %.1f %.1f" % (min(rect[0], rect[2]), min(rect[1], rect[3]),
                                                  max(rect[0], rect[2]), max(rect[1], rect[3])))
            pages.append(",".join(on_page.get(widget_ref, ["-"])))
        columns = [str(field.get("/FT", "/-"))[1:], str(field.get("/Ff", 0)), ";".join(rects), ";".join(pages)]
        if with_flags:
            columns.append(";".join(flags))
        if with_look:
            columns.append(";".join(looks))
        print("\t".join(columns))


if __name__ == "__main__":
    arguments = sys.argv[1:]
    with_flags = "--flags" in arguments
    with_look = "--look" in arguments
    arguments = [a for a in arguments if a not in ("--flags", "--look")]
    if len(arguments) != 1:
        sys.exit(__doc__)
    main(arguments[0], with_flags, with_look)
