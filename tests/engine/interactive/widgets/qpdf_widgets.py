"""Compares the widget annotations of two files through qpdf --json: every key of each widget of
the first file (found through the pages' Annots) is in the same object of the second with the same
value, numbers compared as numbers and strings as text. Keys the widget writes anew (AP, M,
Border, A, AA, MK, BS) need only be present, and keys that hold only default values may go. Prints one line per difference and the count of
widgets compared; exits 1 when qpdf fails."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "annotations"))
from qpdf_json import QpdfFile, text  # noqa: E402

REWRITTEN = {"/AP", "/M", "/Border", "/A", "/AA", "/MK", "/BS"}
DEFAULT_FIT = {"/SW": "/N", "/S": "/P", "/A": [0.5, 0.5]}


def only_defaults(key, value, objects):
    """An entry whose values all equal the defaults, which the widget need not write: H Invert, an
    MK of nothing but default icon fit values, empty colours and
no rotation, an empty AA, an empty Contents or NM."""
    value = objects.get(value, value) if isinstance(value, str) and value.endswith(" R") else value
    if key == "/H":
        return value == "/I"
    if key == "/AA":
        return value == {}
    if key in ("/Contents", "/NM"):
        return text(value) == ""
    if key == "/MK" and isinstance(value, dict):
        fit = value.get("/IF", {})
        fit = objects.get(fit, fit) if isinstance(fit, str) else fit
        colours_none = all(value.get(k, []) == [] for k in ("/BC", "/BG"))
        unturned = value.get("/R", 0) == 0
        return set(value) <= {"/IF", "/BC", "/BG", "/R"} and colours_none and unturned and isinstance(fit, dict) and all(
            k in DEFAULT_FIT and same(v, DEFAULT_FIT[k]) for k, v in fit.items())
    return False


def same(a, b):
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return abs(a - b) <= 1e-3 * max(1.0, abs(a))
    if isinstance(a, str) and isinstance(b, str) and a[:2] in ("u:", "b:") and b[:2] in ("u:", "b:"):
        return text(a) == text(b)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    return a == b


def main(before_path, after_path, password=None):
    before = QpdfFile(before_path, password)
    after = QpdfFile(after_path, password)
    compared = 0
    for page, ref, annot in before.page_annots():
        if annot.get("/Subtype") != "/Widget" or ref is None:
            continue
        now = after.objects.get(ref)
        if not isinstance(now, dict):
            print(f"page {page} {ref}: gone")
            continue
        compared += 1
        for key, value in annot.items():
            if key not in now and not only_defaults(key, value, before.objects):
                print(f"page {page} {ref}: {key} lost")
            elif key == "/Rect" and isinstance(value, list) and len(value) == 4:
                # The rectangle is written with its corners in order.
                x0, y0, x1, y1 = value
                if not same([min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1)], now[key]):
                    print(f"page {page} {ref}: /Rect {value!r} became {now[key]!r}")
            elif key in now and key not in REWRITTEN and not same(value, now[key]):
                print(f"page {page} {ref}: {key} {value!r} became {now[key]!r}")
    print(f"widgets {compared}")


if __name__ == "__main__":
    main(*sys.argv[1:])
