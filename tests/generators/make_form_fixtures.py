#!/usr/bin/env python3
"""Writes small PDF forms with scripts for the scripting tests: make_form_fixtures.py OUTDIR [NAME...]
writes every form, or only the named ones (NAME is the file name without .pdf), into OUTDIR.

calc      text fields with Calculate scripts: one computes 6 * 7, one clears rc, one sets its value only
          under a condition that does not hold, one script stored as UTF-16BE ("Zoë") and one in
          PDFDocEncoding holding byte 0x80 (a bullet)
runaway   the named scripts "a" (a loop without end) and "b" (a harmless one)
hog       a named script that allocates without end
storm     1,000 text fields in the calculation order, each Calculate spinning 20 ms then setting its value
pages     three pages without a form, with an information dictionary (Author "Ann", Creator "Maker",
          Subject "Plans", Title "Three")
fields    a text field with three widgets, a parent "p" with kids "p.a" and "p.b", a choice field, a check
          box, and text fields whose values read as numbers or not
af-number, af-date, af-total, af-range, af-special, af-milestone
          empty text fields whose Keystroke, Format, Validate and Calculate actions call the form
          helpers of the start-up script (see AF_FORMS); af-total's calculation order puts "grand"
          (the sum of "sum" and "items", a parent with two kids) after "sum", and its "capped"
          total refuses more than 10
storm-sum 1,000 text fields, each the AFSimple_Calculate SUM of all the others, in the calculation order
five-hundred
          500 text fields with values on five pages: 200 AFNumber, 100 AFDate, 100 AFRange, 50 SUM totals
          over four fields each (in the calculation order) and 50 AFSpecial fields; with --no-scripts
          (before OUTDIR) the same file without any field action, as five-hundred-plain.pdf
fill      a form to fill in: text fields "name" (tip "Your name"; its Enter, Exit, Down, Up, Focus, Blur,
          Keystroke, Validate and Format scripts push "EVENT NAME" onto the document array "log"),
          "notes" (multiline), "pin" (password), "code" (at most 5 characters), "upper" (its Keystroke
          script upper-cases the change), "nox" (its Validate script refuses "x"), "weight" (its Format
          script appends " kg"), "double" (calculated: twice the weight), "locked" (read-only), "probe"
          (value "abc"; its Keystroke script logs value/change/selStart/selEnd/willCommit); a check
          box "agree" (Off, Yes); radio buttons "size" (S, M, L); a combo box "color" (r Red, g Green,
          b Blue); a list box "fruit" (Apple, Banana, Cherry); a push button "go" whose activation
          counts its runs in the document variable "presses"
choices   choice fields: a list box "basket" of 8 fruits showing 4, a combo box "fruit" whose export
          values (a, b, c, d) differ from its display texts (Apple, Banana, Cherry, Date), an editable
          combo box "other" (Apple, Banana), a combo box "picky" whose Keystroke script refuses the
          change "Banana", a list box "strict" whose Validate script refuses "Cherry", a list box
          "short" of 3 options that all fit, a list box "many" that takes several options (Apple,
          Banana, Cherry, Date, Elderberry; Banana and Date selected: a V array and I [1 3])

Standard library only; the tests run it at test time."""

import os
import sys


def pdf_string(data):
    """A literal string of the bytes, escaped."""
    out = bytearray(b"(")
    for byte in data:
        if byte in b"()\\":
            out += b"\\" + bytes([byte])
        elif byte < 32 or byte > 126:
            out += b"\\%03o" % byte
        else:
            out.append(byte)
    return bytes(out + b")")


def utf16(text):
    return b"\xfe\xff" + text.encode("utf-16-be")


class Builder:
    def __init__(self):
        self.objects = {}

    def add(self, body):
        number = len(self.objects) + 1
        self.objects[number] = body
        return number

    def reserve(self):
        return self.add(b"null")

    def set(self, number, body):
        self.objects[number] = body

    def write(self, path, root, info=None):
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = {}
        for number in sorted(self.objects):
            offsets[number] = len(out)
            out += b"%d 0 obj\n" % number + self.objects[number] + b"\nendobj\n"
        size = max(self.objects) + 1
        table = len(out)
        out += b"xref\n0 %d\n" % size
        out += b"0000000000 65535 f\r\n"
        for number in range(1, size):
            out += b"%010d 00000 n\r\n" % offsets[number]
        info_entry = b" /Info %d 0 R" % info if info else b""
        out += b"trailer\n<< /Size %d /Root %d 0 R%s >>\nstartxref\n%d\n%%%%EOF\n" % (size, root, info_entry, table)
        with open(path, "wb") as handle:
            handle.write(bytes(out))


def js_action(builder, script):
    return builder.add(b"<< /Type /Action /S /JavaScript /JS " + pdf_string(script) + b" >>")


def form_file(path, fields_of, named=None, order_of=None):
    """A one-page file whose form fields fields_of(builder, page) makes (their numbers); named:
    [(name, script bytes)] document scripts; order_of(fields): the calculation order."""
    b = Builder()
    catalog = b.reserve()
    pages = b.reserve()
    page = b.reserve()
    font = b.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    fields, widgets = fields_of(b, page)
    b.set(pages, b"<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    annots = b" ".join(b"%d 0 R" % w for w in widgets)
    b.set(page, b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Annots [%s] >>" % (pages, annots))
    form = b"<< /Fields [%s] /DR << /Font << /Helv %d 0 R >> >> /DA (/Helv 12 Tf 0 g)" % (
        b" ".join(b"%d 0 R" % f for f in fields), font)
    if order_of:
        form += b" /CO [%s]" % b" ".join(b"%d 0 R" % f for f in order_of(fields))
    form += b" >>"
    entries = b"/Type /Catalog /Pages %d 0 R /AcroForm %s" % (pages, form)
    if named:
        names = b" ".join(pdf_string(name) + b" %d 0 R" % js_action(b, script) for name, script in named)
        entries += b" /Names << /JavaScript << /Names [%s] >> >>" % names
    b.set(catalog, b"<< " + entries + b" >>")
    b.write(path, catalog)


def text_field(b, page, name, value, y, calculate=None, da=b"/Helv 12 Tf 0 g", extra=b""):
    """A text field merged with its one widget."""
    entries = b"/FT /Tx /T %s /V %s /DA %s /Type /Annot /Subtype /Widget /P %d 0 R /Rect [72 %d 272 %d] /F 4 " % (
        pdf_string(name), pdf_string(value), pdf_string(da), page, y, y + 20)
    if calculate is not None:
        entries += b"/AA << /C %d 0 R >> " % js_action(b, calculate)
    return b.add(b"<< " + entries + extra + b" >>")


def five_hundred(path, scripts=True):
    b = Builder()
    catalog = b.reserve()
    pages_ref = b.reserve()
    font = b.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    page_refs = [b.reserve() for _ in range(5)]
    fields, order = [], []
    kinds = ([("number", i) for i in range(200)] + [("date", i) for i in range(100)] +
             [("range", i) for i in range(100)] + [("total", i) for i in range(50)] +
             [("special", i) for i in range(50)])
    widgets_of = {ref: [] for ref in page_refs}
    for index, (kind, i) in enumerate(kinds):
        page = page_refs[index // 100]
        row, column = divmod(index % 100, 2)
        x, y = 40 + column * 280, 750 - row * 14
        value, actions = b"", {}
        if kind == "number":
            value = b"%d.5" % (i * 7)
            actions = number(b'2, 0, 0, 0, "$", true')
        elif kind == "date":
            value = b"%d/%d/2024" % (i % 12 + 1, i % 28 + 1)
            actions = date(b"mm/dd/yyyy")
        elif kind == "range":
            value = b"%d" % (i % 120)
            actions = {"V": b"AFRange_Validate(true, 0, true, 120);"}
        elif kind == "total":
            actions = calculate(b"SUM", [b"n%d" % (4 * i + k) for k in range(4)])
        else:
            value = b"555%07d" % i
            actions = {"K": b"AFSpecial_Keystroke(2);", "F": b"AFSpecial_Format(2);"}
        name = {"number": b"n%d", "date": b"d%d", "range": b"r%d", "total": b"t%d", "special": b"s%d"}[kind] % i
        entries = b"/FT /Tx /T %s /V %s /DA (/Helv 9 Tf 0 g) /Type /Annot /Subtype /Widget /P %d 0 R " \
                  b"/Rect [%d %d %d %d] /F 4 " % (pdf_string(name), pdf_string(value), page, x, y, x + 260, y + 12)
        if scripts and actions:
            entries += b"/AA << %s >> " % b" ".join(b"/%s %d 0 R" % (key.encode(), js_action(b, script))
                                                    for key, script in sorted(actions.items()))
        field = b.add(b"<< " + entries + b">>")
        fields.append(field)
        widgets_of[page].append(field)
        if kind == "total":
            order.append(field)
    for page in page_refs:
        b.set(page, b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Annots [%s] >>" % (
            pages_ref, b" ".join(b"%d 0 R" % w for w in widgets_of[page])))
    b.set(pages_ref, b"<< /Type /Pages /Kids [%s] /Count 5 >>" % b" ".join(b"%d 0 R" % p for p in page_refs))
    form = b"<< /Fields [%s] /DR << /Font << /Helv %d 0 R >> >> /DA (/Helv 9 Tf 0 g)" % (
        b" ".join(b"%d 0 R" % f for f in fields), font)
    if scripts:
        form += b" /CO [%s]" % b" ".join(b"%d 0 R" % f for f in order)
    b.set(catalog, b"<< /Type /Catalog /Pages %d 0 R /AcroForm %s >> >>" % (pages_ref, form))
    b.write(path, catalog)


def calc(path):
    def fields(b, page):
        made = [
            text_field(b, page, b"answer", b"1", 700, b"event.value = 6 * 7"),
            text_field(b, page, b"refused", b"keep", 670, b'event.value = "no"; event.rc = false'),
            text_field(b, page, b"conditional", b"old", 640, b'if (xfa_version > 100) event.value = "changed"'),
            text_field(b, page, b"utf16", b"", 610, utf16('event.value = "Zo\u00eb"')),
            text_field(b, page, b"pdfdoc", b"", 580, b'event.value = "\x80"'),
        ]
        return made, made

    form_file(path, fields, order_of=lambda made: made)


def runaway(path):
    def fields(b, page):
        return [], []

    form_file(path, fields, named=[(b"a", b"for(;;){}"), (b"b", b"var b = 1")])


def hog(path):
    def fields(b, page):
        return [], []

    script = b"(function () { var kept = []; for (;;) kept.push(new Array(100000).fill(1.5)); })()"
    form_file(path, fields, named=[(b"hog", script)])


def storm(path):
    def fields(b, page):
        script = b'var t = Date.now(); while (Date.now() - t < 20) {} event.value = "done"'
        made = [text_field(b, page, b"f%d" % i, b"", 700 - (i % 30) * 20, script) for i in range(1000)]
        return made, made

    form_file(path, fields, order_of=lambda made: made)


def fields_form(path):
    def fields(b, page):
        made = []
        widgets = []
        # "multi": one text field drawn in red, three widgets; the first in 12 points, the others in 9.
        multi = b.reserve()
        kids = []
        for i, da in enumerate([b"/Helv 12 Tf 1 0 0 rg", b"/Helv 9 Tf 0 g", b"/Helv 9 Tf 0 g"]):
            kids.append(b.add(b"<< /Type /Annot /Subtype /Widget /Parent %d 0 R /P %d 0 R /Rect [72 %d 272 %d] /F 4 "
                              b"/DA %s /BS << /W 1 /S /S >> /MK << /CA (old) >> >>" % (
                                  multi, page, 700 - 30 * i, 720 - 30 * i, pdf_string(da))))
        b.set(multi, b"<< /FT /Tx /T (multi) /V (x) /DA (/Helv 12 Tf 1 0 0 rg) /Kids [%s] >>" % b" ".join(
            b"%d 0 R" % k for k in kids))
        made.append(multi)
        widgets += kids
        # "p" with the kids "a" and "b", each merged with its widget.
        parent = b.reserve()
        pkids = [b.add(b"<< /FT /Tx /T (%s) /V (%s) /Parent %d 0 R /Type /Annot /Subtype /Widget /P %d 0 R "
                       b"/Rect [72 %d 272 %d] /F 4 /DA (/Helv 12 Tf 0 g) >>" % (n, n, parent, page, y, y + 20))
                 for n, y in ((b"a", 580), (b"b", 550))]
        b.set(parent, b"<< /T (p) /Kids [%s] >>" % b" ".join(b"%d 0 R" % k for k in pkids))
        made.append(parent)
        widgets += pkids
        # A text field drawn in 128, 64, 0.
        brown = text_field(b, page, b"brown", b"", 520, da=b"/Helv 12 Tf 0.50196 0.25098 0 rg")
        made.append(brown)
        widgets.append(brown)
        # Values that read as numbers, or not.
        for name, value, y in ((b"n12", b"12", 490), (b"n1e3", b"1e3", 460), (b"empty", b"", 430),
                               (b"abc", b"abc", 400), (b"spaces", b"  ", 370)):
            field = text_field(b, page, name, value, y)
            made.append(field)
            widgets.append(field)
        choice = b.add(b"<< /FT /Ch /Ff 131072 /T (choice) /V (7) /Opt [(7) (eight)] /Type /Annot /Subtype /Widget "
                       b"/P %d 0 R /Rect [72 340 272 360] /F 4 /DA (/Helv 12 Tf 0 g) >>" % page)
        made.append(choice)
        widgets.append(choice)
        on = b.add(b"<< /Length 0 >>\nstream\n\nendstream")
        off = b.add(b"<< /Length 0 >>\nstream\n\nendstream")
        check = b.add(b"<< /FT /Btn /T (check) /V /Yes /AS /Yes /Type /Annot /Subtype /Widget /P %d 0 R "
                      b"/Rect [72 310 92 330] /F 4 /AP << /N << /Yes %d 0 R /Off %d 0 R >> >> >>" % (page, on, off))
        made.append(check)
        widgets.append(check)
        return made, widgets

    form_file(path, fields)


def fill_form(path):
    def fields(b, page):
        made = []
        logged = {}
        for key, event in ((b"E", b"Mouse Enter"), (b"X", b"Mouse Exit"), (b"D", b"Mouse Down"),
                           (b"U", b"Mouse Up"), (b"Fo", b"Focus"), (b"Bl", b"Blur"), (b"K", b"Keystroke"),
                           (b"V", b"Validate"), (b"F", b"Format")):
            logged[key] = js_action(b, b'log.push(event.name + " " + event.target.name)')
        widget_events = b" ".join(b"/%s %d 0 R" % (k, logged[k]) for k in (b"E", b"X", b"D", b"U", b"Fo", b"Bl"))
        field_events = b" ".join(b"/%s %d 0 R" % (k, logged[k]) for k in (b"K", b"V", b"F"))
        made.append(text_field(b, page, b"name", b"", 700, extra=b"/TU (Your name) /AA << %s %s >>" % (
            widget_events, field_events)))
        made.append(b.add(b"<< /FT /Tx /T (notes) /V () /Ff 4096 /DA (/Helv 10 Tf 0 g) /Type /Annot /Subtype /Widget "
                          b"/P %d 0 R /Rect [300 640 500 720] /F 4 /MK << /BC [0] >> >>" % page))
        made.append(text_field(b, page, b"pin", b"", 670, extra=b"/Ff 8192"))
        made.append(text_field(b, page, b"code", b"", 640, extra=b"/MaxLen 5"))
        made.append(text_field(b, page, b"upper", b"", 610, extra=b"/AA << /K %d 0 R >>" % js_action(
            b, b"event.change = event.change.toUpperCase()")))
        made.append(text_field(b, page, b"nox", b"", 580, extra=b"/AA << /V %d 0 R >>" % js_action(
            b, b'if (event.value == "x") event.rc = false')))
        made.append(text_field(b, page, b"weight", b"", 550, extra=b"/AA << /F %d 0 R >>" % js_action(
            b, b'if (event.value != "") event.value = event.value + " kg"')))
        double = text_field(b, page, b"double", b"", 520, calculate=(
            b'var w = this.getField("weight").value; event.value = w === "" ? "" : String(Number(w) * 2)'))
        made.append(double)
        made.append(text_field(b, page, b"locked", b"fixed", 490, extra=b"/Ff 1"))
        made.append(b.add(b"<< /FT /Tx /T (probe) /V (abc) /DA (/Helv 12 Tf 0 g) /Type /Annot /Subtype /Widget "
                          b"/P %d 0 R /Rect [300 450 500 470] /F 4 /AA << /K %d 0 R >> >>" % (page, js_action(
                              b, b'log.push([event.value, event.change, event.selStart, event.selEnd, '
                                 b'event.willCommit].join("/"))'))))
        on = b.add(b"<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 18 >>\nstream\n0 g 3 3 14 14 re f\nendstream")
        off = b.add(b"<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>\nstream\n\nendstream")
        made.append(b.add(b"<< /FT /Btn /T (agree) /V /Off /AS /Off /Type /Annot /Subtype /Widget /P %d 0 R "
                          b"/Rect [72 450 92 470] /F 4 /MK << /BC [0] /BG [1] /CA (4) >> /DA (/ZaDb 0 Tf 0 g) "
                          b"/AP << /N << /Yes %d 0 R /Off %d 0 R >> >> >>" % (page, on, off)))
        size = b.reserve()
        kids = []
        for i, state in enumerate((b"S", b"M", b"L")):
            kids.append(b.add(b"<< /Type /Annot /Subtype /Widget /Parent %d 0 R /P %d 0 R /Rect [%d 410 %d 430] /F 4 "
                              b"/AS /Off /MK << /BC [0] /BG [1] /CA (l) >> /DA (/ZaDb 0 Tf 0 g) "
                              b"/AP << /N << /%s %d 0 R /Off %d 0 R >> >> >>" % (
                                  size, page, 72 + 40 * i, 92 + 40 * i, state, on, off)))
        b.set(size, b"<< /FT /Btn /T (size) /Ff 49152 /V /Off /Kids [%s] >>" % b" ".join(b"%d 0 R" % k for k in kids))
        made.append(size)
        made.append(b.add(b"<< /FT /Ch /Ff 131072 /T (color) /V () /Opt [[(r) (Red)] [(g) (Green)] [(b) (Blue)]] "
                          b"/Type /Annot /Subtype /Widget /P %d 0 R /Rect [72 370 192 390] /F 4 "
                          b"/DA (/Helv 12 Tf 0 g) /MK << /BC [0] /BG [1] >> >>" % page))
        made.append(b.add(b"<< /FT /Ch /T (fruit) /V () /Opt [(Apple) (Banana) (Cherry)] /Type /Annot /Subtype /Widget "
                          b"/P %d 0 R /Rect [300 320 420 390] /F 4 /DA (/Helv 12 Tf 0 g) /MK << /BC [0] /BG [1] >> >>"
                          % page))
        made.append(b.add(b"<< /FT /Btn /Ff 65536 /T (go) /Type /Annot /Subtype /Widget /P %d 0 R /Rect [72 320 152 345] "
                          b"/F 4 /DA (/Helv 12 Tf 0 g) /MK << /BC [0] /BG [0.75] /CA (Go) >> /A %d 0 R >>" % (
                              page, js_action(b, b'presses = (typeof presses == "number" ? presses : 0) + 1'))))
        widgets = [f for f in made if f != size] + kids
        return made, widgets

    form_file(path, fields, named=[(b"0log", b"var log = []; var presses = 0;")],
              order_of=lambda made: [made[7]])


def choices_form(path):
    def choice(b, page, name, rect, options, flags=0, extra=b"", value=b"()"):
        opts = b" ".join(b"[%s %s]" % (pdf_string(o[0]), pdf_string(o[1])) if isinstance(o, tuple) else pdf_string(o)
                         for o in options)
        return b.add(b"<< /FT /Ch /T %s /Ff %d /V %s /Opt [%s] /Type /Annot /Subtype /Widget /P %d 0 R "
                     b"/Rect [%d %d %d %d] /F 4 /DA (/Helv 10 Tf 0 g) /MK << /BC [0] /BG [1] >> %s >>" % (
                         pdf_string(name), flags, value, opts, page, rect[0], rect[1], rect[2], rect[3], extra))

    def fields(b, page):
        fruits = [b"Apple", b"Banana", b"Cherry", b"Date", b"Elderberry", b"Fig", b"Grape", b"Honeydew"]
        made = [
            choice(b, page, b"basket", (72, 600, 200, 650), fruits),
            choice(b, page, b"fruit", (300, 680, 420, 700),
                   [(b"a", b"Apple"), (b"b", b"Banana"), (b"c", b"Cherry"), (b"d", b"Date")], 0x20000),
            choice(b, page, b"other", (300, 520, 420, 540), [b"Apple", b"Banana"], 0x60000),
            choice(b, page, b"picky", (300, 440, 420, 460), [b"Apple", b"Banana", b"Cherry"], 0x20000,
                   b"/AA << /K %d 0 R >>" % js_action(
                       b, b'if (!event.willCommit && event.change == "Banana") event.rc = false')),
            choice(b, page, b"strict", (72, 440, 200, 500), [b"Apple", b"Banana", b"Cherry"], 0,
                   b"/AA << /V %d 0 R >>" % js_action(b, b'if (event.value == "Cherry") event.rc = false')),
            choice(b, page, b"short", (72, 300, 200, 360), [b"Apple", b"Banana", b"Cherry"]),
            choice(b, page, b"many", (300, 300, 420, 380), fruits[:5], 0x200000, b"/I [1 3]",
                   b"[(Banana) (Date)]"),
        ]
        return made, made

    form_file(path, fields)


def pages_file(path):
    b = Builder()
    catalog = b.reserve()
    pages = b.reserve()
    kids = [b.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] >>" % pages) for _ in range(3)]
    b.set(pages, b"<< /Type /Pages /Kids [%s] /Count 3 >>" % b" ".join(b"%d 0 R" % k for k in kids))
    b.set(catalog, b"<< /Type /Catalog /Pages %d 0 R >>" % pages)
    info = b.add(b"<< /Author (Ann) /Creator (Maker) /Subject (Plans) /Title (Three) >>")
    b.write(path, catalog, info)


def af_field(b, page, name, y, actions, flags=0, parent=None, value=b""):
    """An empty text field merged with its widget, its AA from actions ({"K": script, ...})."""
    entries = b"/FT /Tx /T %s /V %s /DA (/Helv 12 Tf 0 g) /Type /Annot /Subtype /Widget /P %d 0 R " \
              b"/Rect [72 %d 272 %d] /F 4 " % (pdf_string(name), pdf_string(value), page, y, y + 20)
    if flags:
        entries += b"/Ff %d " % flags
    if parent:
        entries += b"/Parent %d 0 R " % parent
    if actions:
        entries += b"/AA << %s >> " % b" ".join(b"/%s %d 0 R" % (key.encode(), js_action(b, script))
                                                for key, script in sorted(actions.items()))
    return b.add(b"<< " + entries + b">>")


def number(args):
    return {"K": b"AFNumber_Keystroke(%s);" % args, "F": b"AFNumber_Format(%s);" % args}


def date(fmt):
    return {"K": b'AFDate_KeystrokeEx("%s");' % fmt, "F": b'AFDate_FormatEx("%s");' % fmt}


def calculate(function, names):
    return {"C": b'AFSimple_Calculate("%s", new Array(%s));' % (
        function, b", ".join(b'"%s"' % n for n in names))}


# Each form: its fields as (name, actions) from the top of the page down, then the names in the
# calculation order.
AF_FORMS = {
    "af-number": ([
        (b"usd", number(b'2, 0, 0, 0, "$", true')),
        (b"red", number(b'2, 0, 1, 0, "$", true')),
        (b"paren", number(b'2, 0, 2, 0, "$", true')),
        (b"parenred", number(b'2, 0, 3, 0, "$", true')),
        (b"euro", number(b'2, 2, 0, 0, " \\u20ac", false')),
        (b"whole", number(b'0, 0, 0, 0, "", true')),
        (b"pct", {"K": b"AFPercent_Keystroke(1, 0);", "F": b"AFPercent_Format(1, 0);"}),
    ], []),
    "af-date": ([
        (b"date", date(b"mm/dd/yyyy")),
        (b"long", date(b"mmmm d, yyyy")),
        (b"short", {"K": b"AFDate_Keystroke(2);", "F": b"AFDate_Format(2);"}),
        (b"time", {"K": b"AFTime_Keystroke(1);", "F": b"AFTime_Format(1);"}),
    ], []),
    "af-total": ([
        (b"a", {}), (b"b", {}), (b"c", {}),
        (b"sum", calculate(b"SUM", [b"a", b"b", b"c"])),
        (b"avg", calculate(b"AVG", [b"a", b"b", b"c"])),
        (b"prd", calculate(b"PRD", [b"a", b"b", b"c"])),
        (b"min", calculate(b"MIN", [b"a", b"b", b"c"])),
        (b"max", calculate(b"MAX", [b"a", b"b", b"c"])),
        (b"items", [b"x", b"y"]),
        (b"grand", {"C": b'AFSimple_Calculate("SUM", "sum, items");',
                    "F": b'AFNumber_Format(2, 0, 0, 0, "", true);'}),
        (b"capped", dict(calculate(b"SUM", [b"a", b"b", b"c"]), V=b"AFRange_Validate(false, 0, true, 10);",
                         F=b'AFNumber_Format(2, 0, 0, 0, "", true);')),
    ], [b"sum", b"avg", b"prd", b"min", b"max", b"grand", b"capped"]),
    "af-range": ([
        (b"age", {"V": b"AFRange_Validate(true, 0, true, 120);"}),
        (b"atleast", {"V": b"AFRange_Validate(true, 10, false, 0);"}),
        (b"atmost", {"V": b"AFRange_Validate(false, 0, true, 5);"}),
    ], []),
    "af-special": ([
        (b"zip", {"K": b"AFSpecial_Keystroke(0);", "F": b"AFSpecial_Format(0);"}),
        (b"zip4", {"K": b"AFSpecial_Keystroke(1);", "F": b"AFSpecial_Format(1);"}),
        (b"phone", {"K": b"AFSpecial_Keystroke(2);", "F": b"AFSpecial_Format(2);"}),
        (b"ssn", {"K": b"AFSpecial_Keystroke(3);", "F": b"AFSpecial_Format(3);"}),
        (b"mask", {"K": b'AFSpecial_KeystrokeEx("999-AAA");'}),
    ], []),
    "af-milestone": ([
        (b"price", number(b'2, 0, 0, 0, "$", true')),
        (b"when", date(b"mm/dd/yyyy")),
        (b"q1", {}), (b"q2", {}), (b"q3", {}),
        (b"total", dict(calculate(b"SUM", [b"q1", b"q2", b"q3"]), F=b'AFNumber_Format(2, 0, 0, 0, "", true);'),
         1),
        (b"age", {"V": b"AFRange_Validate(true, 0, true, 120);"}),
    ], [b"total"]),
}


def af_form(name):
    entries, order = AF_FORMS[name]

    def make(path):
        def fields(b, page):
            made, widgets, by_name = [], [], {}
            y = 740
            for entry in entries:
                field_name, actions = entry[0], entry[1]
                flags = entry[2] if len(entry) > 2 else 0
                if isinstance(actions, list):
                    parent = b.reserve()
                    kids = []
                    for kid in actions:
                        kids.append(af_field(b, page, kid, y, {}, parent=parent))
                        y -= 30
                    b.set(parent, b"<< /FT /Tx /T %s /Kids [%s] >>" % (
                        pdf_string(field_name), b" ".join(b"%d 0 R" % k for k in kids)))
                    made.append(parent)
                    widgets += kids
                    by_name[field_name] = parent
                    continue
                field = af_field(b, page, field_name, y, actions, flags)
                y -= 30
                made.append(field)
                widgets.append(field)
                by_name[field_name] = field
            fields.order = [by_name[n] for n in order]
            return made, widgets

        form_file(path, fields, order_of=(lambda made: fields.order) if order else None)

    return make


def storm_sum(path):
    count = 1000

    def fields(b, page):
        made = []
        for i in range(count):
            script = b'AFSimple_Calculate("SUM", othersOf(%d));' % i
            made.append(af_field(b, page, b"f%d" % i, 700 - (i % 30) * 20, {"C": script}))
        return made, made

    # The names of all fields but one, made by a document script so that the file stays small.
    others = (b"function othersOf(n) { var names = []; for (var i = 0; i < %d; i++) "
              b"if (i != n) names.push(\"f\" + i); return names; }" % count)
    form_file(path, fields, named=[(b"others", others)], order_of=lambda made: made)


FORMS = {"calc": calc, "pages": pages_file, "runaway": runaway, "hog": hog, "storm": storm, "fields": fields_form,
         "storm-sum": storm_sum, "fill": fill_form, "choices": choices_form}
FORMS.update({name: af_form(name) for name in AF_FORMS})
FORMS["five-hundred"] = five_hundred


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    plain = len(argv) > 1 and argv[1] == "--no-scripts"
    if plain:
        argv = argv[:1] + argv[2:]
    out = argv[1]
    names = argv[2:] or list(FORMS)
    unknown = [name for name in names if name not in FORMS]
    if unknown:
        sys.stderr.write("make_form_fixtures: no form named %s\n" % ", ".join(unknown))
        return 2
    os.makedirs(out, exist_ok=True)
    for name in names:
        if plain and name == "five-hundred":
            five_hundred(os.path.join(out, "five-hundred-plain.pdf"), scripts=False)
            continue
        FORMS[name](os.path.join(out, name + ".pdf"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
