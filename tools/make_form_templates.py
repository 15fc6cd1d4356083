#!/usr/bin/python3
"""Generates the program's form templates and the pictures of the buttons new forms get:

  app/resources/Templates/<Name>.template     seven fillable forms of our own design (US Letter)
  app/operations/core/TemplateButtonPictures.cpp
                                              the "Email" and "Print" button pictures, each a
                                              zlib-compressed content stream with its box

Every template is one page: a title, labels, boxes and rules drawn as paths and text in Helvetica
(a standard font, not embedded, WinAnsiEncoding), named /Helv in the page's resources and in the
form's /DR. Each has at least eight fields, among them a text field "date", one multiline field and
one check box, every widget with /DA in /Helv and a normal appearance; no scripts. The band above
y 690 stays free for what a new form gets there (the company block, the logo and the buttons),
except for the "date" field at its right.

The button captions are filled outlines of DejaVu Sans Bold (fonts-dejavu-core; see
docs/licences.md), drawn with the lettering of tools/make_builtin_artwork.py. The pictures use only
path operators, rg, re, W n, q, Q and cm.

The output is committed; the build does not run this script. Run it from the repository root:
  /usr/bin/python3 tools/make_form_templates.py
Two runs write the same bytes. It writes nothing when a check fails (qpdf --check, mutool draw).
"""

import os
import re
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_builtin_artwork import FONT, Lettering, Stream, c_array, num  # noqa: E402

TEMPLATES_DIR = "app/resources/Templates"
PICTURES = "app/operations/core/TemplateButtonPictures.cpp"
BLUE = (0.082, 0.3799, 0.7289)

# The rectangles the generation fills on page 1: nothing of a template may lie there.
RESERVED = [(112, 690, 362, 770), (43, 702, 101, 760), (380, 740, 570, 755)]
DATE_RECT = (430, 700, 570, 718)


def pdf_text(text):
    out = "("
    for c in text:
        out += "\\" + c if c in "()\\" else c
    return out + ")"


class Document:
    """Objects numbered in the order added; written with a classic cross-reference table."""

    def __init__(self):
        self.objects = []

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def reserve(self):
        return self.add(b"null")

    def set(self, number, body):
        self.objects[number - 1] = body

    def stream(self, dictionary, data):
        return self.add(b"<< %s /Length %d >>\nstream\n" % (dictionary, len(data)) + data + b"\nendstream")

    def bytes(self, root):
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for number, body in enumerate(self.objects, 1):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
        table = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f\r\n" % (len(self.objects) + 1)
        for offset in offsets:
            out += b"%010d 00000 n\r\n" % offset
        out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
            len(self.objects) + 1, root, table)
        return bytes(out)


class Form:
    """One template page: its drawing and its fields."""

    def __init__(self, title):
        self.title = title
        self.page = Stream()
        self.fields = []  # (kind, name, rect, options)
        self.y = 630
        self.text(43, 655, 20, title)
        self.page.op("w", 1)
        self.rule(43, 645, 569)

    def text(self, x, y, size, text):
        self.page.lines.append(f"BT /Helv {num(size)} Tf 0 g {num(x)} {num(y)} Td {pdf_text(text)} Tj ET")

    def rule(self, x0, y, x1):
        self.page.op("RG", 0.4, 0.4, 0.4)
        self.page.op("m", x0, y)
        self.page.op("l", x1, y)
        self.page.op("S")

    def box(self, rect):
        self.page.op("RG", 0.55, 0.55, 0.55)
        self.page.op("w", 0.75)
        self.page.rect(rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1])
        self.page.op("S")

    def field(self, kind, name, rect, **options):
        self.box(rect)
        self.fields.append((kind, name, rect, options))

    def line(self, label, name, height=18, multiline=False):
        """A labelled text field across the page."""
        top = self.y
        self.text(43, top - 13, 10, label)
        self.field("text", name, (170, top - height, 569, top), multiline=multiline)
        self.y = top - height - 10

    def heading(self, text):
        self.y -= 4
        self.text(43, self.y - 12, 12, text)
        self.rule(43, self.y - 16, 569)
        self.y -= 26

    def check(self, label, name):
        top = self.y
        self.field("check", name, (43, top - 12, 55, top))
        self.text(62, top - 10, 10, label)
        self.y = top - 22

    def rating(self, label, name):
        """A radio group with the on-states 1 to 5."""
        top = self.y
        self.text(43, top - 10, 10, label)
        kids = []
        for i in range(1, 6):
            x = 330 + (i - 1) * 48
            kids.append((x, top - 12, x + 12, top))
            self.text(x + 16, top - 10, 10, str(i))
            self.page.op("RG", 0.55, 0.55, 0.55)
        self.fields.append(("radio", name, kids, {}))
        for rect in kids:
            self.box(rect)
        self.y = top - 24

    def items(self, rows):
        """Rows of item, quantity and amount fields under a header."""
        top = self.y
        self.text(43, top - 12, 10, "Item")
        self.text(405, top - 12, 10, "Quantity")
        self.text(479, top - 12, 10, "Amount")
        self.y = top - 18
        for i in range(1, rows + 1):
            top = self.y
            self.field("text", f"item{i}", (43, top - 18, 395, top))
            self.field("text", f"quantity{i}", (405, top - 18, 469, top))
            self.field("text", f"amount{i}", (479, top - 18, 569, top))
            self.y = top - 22
        self.y -= 6


def date_field(form):
    form.text(DATE_RECT[0] - 30, DATE_RECT[1] + 5, 10, "Date")
    form.field("text", "date", DATE_RECT)


def check_request():
    f = Form("Check Request")
    date_field(f)
    f.line("Payable to", "payee")
    f.line("Amount", "amount")
    f.line("Mailing address", "payee_address", 36, True)
    f.line("Purpose", "purpose", 54, True)
    f.line("Account number", "account")
    f.line("Department", "department")
    f.line("Requested by", "requested_by")
    f.line("Approved by", "approved_by")
    f.check("Mail the check (unchecked: hold for pick-up)", "mail_check")
    f.check("Receipts attached", "receipts")
    return f


def conference_registration():
    f = Form("Conference Registration")
    date_field(f)
    f.line("Name", "name")
    f.line("Job title", "job_title")
    f.line("Organisation", "organisation")
    f.line("E-mail", "email")
    f.line("Phone", "phone")
    f.line("Address", "address", 36, True)
    f.line("Sessions", "sessions", 54, True)
    f.line("Dietary needs", "dietary")
    f.check("Member", "member")
    f.check("Attending the dinner", "dinner")
    return f


def customer_satisfaction_survey():
    f = Form("Customer Satisfaction Survey")
    date_field(f)
    f.line("Name", "name")
    f.line("E-mail", "email")
    f.line("Product or service", "product")
    f.heading("How satisfied are you? (1 = not at all, 5 = very)")
    f.rating("Quality", "quality")
    f.rating("Value for money", "value")
    f.rating("Service", "service")
    f.rating("Delivery", "delivery")
    f.line("Comments", "comments", 72, True)
    f.check("You may contact me about my answers", "contact_me")
    return f


def employment_application():
    f = Form("Employment Application")
    date_field(f)
    f.line("Full name", "name")
    f.line("Address", "address", 36, True)
    f.line("Phone", "phone")
    f.line("E-mail", "email")
    f.line("Position applied for", "position")
    f.line("Available from", "start_date")
    f.line("Desired salary", "salary")
    f.line("Experience", "experience", 72, True)
    f.line("Education", "education", 36, True)
    f.check("Willing to relocate", "relocate")
    f.check("Authorised to work in this country", "authorised")
    return f


def expense_account():
    f = Form("Expense Account")
    date_field(f)
    f.line("Employee", "employee")
    f.line("Department", "department")
    f.line("Period", "period")
    f.items(6)
    f.line("Total", "total")
    f.line("Notes", "notes", 36, True)
    f.check("Receipts attached", "receipts")
    return f


def invoice():
    f = Form("Invoice")
    date_field(f)
    f.line("Invoice number", "invoice_number")
    f.line("Bill to", "bill_to", 48, True)
    f.line("Terms", "terms")
    f.items(6)
    f.line("Subtotal", "subtotal")
    f.line("Tax", "tax")
    f.line("Total", "total")
    f.check("Paid", "paid")
    return f


def purchase_order():
    f = Form("Purchase Order")
    date_field(f)
    f.line("Order number", "order_number")
    f.line("Vendor", "vendor", 48, True)
    f.line("Ship to", "ship_to", 36, True)
    f.items(6)
    f.line("Total", "total")
    f.line("Ordered by", "ordered_by")
    f.check("Approved", "approved")
    return f


TEMPLATES = [
    ("CheckRequest", check_request),
    ("ConferenceRegistration", conference_registration),
    ("CustomerSatisfactionSurvey", customer_satisfaction_survey),
    ("EmploymentApplication", employment_application),
    ("ExpenseAccount", expense_account),
    ("Invoice", invoice),
    ("PurchaseOrder", purchase_order),
]


def check_mark(width, height):
    """The on-state of a check box: a cross as two filled bars."""
    s = Stream()
    s.op("q")
    s.op("rg", 0, 0, 0)
    inset = 2.5
    s.polygon([(inset, inset + 1), (inset + 1, inset), (width - inset, height - inset - 1),
               (width - inset - 1, height - inset)])
    s.op("f")
    s.polygon([(inset, height - inset - 1), (inset + 1, height - inset), (width - inset, inset + 1),
               (width - inset - 1, inset)])
    s.op("f")
    s.op("Q")
    return s.text()


def dot(width, height):
    s = Stream()
    s.op("rg", 0, 0, 0)
    s.circle(width / 2, height / 2, min(width, height) / 4)
    s.op("f")
    return s.text()


def build(form):
    d = Document()
    catalog = d.reserve()
    pages = d.reserve()
    page = d.reserve()
    font = d.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    resources = b"<< /Font << /Helv %d 0 R >> >>" % font

    def appearance(width, height, data):
        return d.stream(b"/Type /XObject /Subtype /Form /BBox [0 0 %s %s] /Resources %s" % (
            num(width).encode(), num(height).encode(), resources), data)

    fields, widgets = [], []
    for kind, name, rect, options in form.fields:
        if kind == "radio":
            parent = d.reserve()
            kids = []
            for i, kid in enumerate(rect, 1):
                w, h = kid[2] - kid[0], kid[3] - kid[1]
                on = appearance(w, h, dot(w, h))
                off = appearance(w, h, b"")
                kids.append(d.add(
                    b"<< /Type /Annot /Subtype /Widget /Parent %d 0 R /P %d 0 R /Rect [%s] /F 4 /AS /Off "
                    b"/DA (/Helv 0 Tf 0 g) /MK << /BC [0.55] /CA (l) >> /AP << /N << /%d %d 0 R /Off %d 0 R >> >> >>"
                    % (parent, page, " ".join(num(v) for v in kid).encode(), i, on, off)))
            d.set(parent, b"<< /FT /Btn /Ff 49152 /T %s /V /Off /Kids [%s] >>" % (
                pdf_text(name).encode(), b" ".join(b"%d 0 R" % k for k in kids)))
            fields.append(parent)
            widgets += kids
            continue
        w, h = rect[2] - rect[0], rect[3] - rect[1]
        common = b"/Type /Annot /Subtype /Widget /P %d 0 R /Rect [%s] /F 4 /T %s /MK << /BC [0.55] >> " % (
            page, " ".join(num(v) for v in rect).encode(), pdf_text(name).encode())
        if kind == "check":
            on = appearance(w, h, check_mark(w, h))
            off = appearance(w, h, b"")
            number = d.add(b"<< /FT /Btn %s/V /Off /AS /Off /DA (/Helv 0 Tf 0 g) "
                           b"/AP << /N << /Yes %d 0 R /Off %d 0 R >> >> >>" % (common, on, off))
        else:
            flags = b"/Ff 4096 " if options.get("multiline") else b""
            empty = appearance(w, h, b"/Tx BMC\nEMC\n")
            number = d.add(b"<< /FT /Tx %s%s/V () /DA (/Helv 10 Tf 0 g) /AP << /N %d 0 R >> >>" % (
                common, flags, empty))
        fields.append(number)
        widgets.append(number)

    content = d.stream(b"", form.page.text())
    d.set(page, b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Resources %s /Contents %d 0 R "
                b"/Annots [%s] >>" % (pages, resources, content, b" ".join(b"%d 0 R" % w for w in widgets)))
    d.set(pages, b"<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    d.set(catalog, b"<< /Type /Catalog /Pages %d 0 R /AcroForm << /Fields [%s] /DR %s /DA (/Helv 0 Tf 0 g) >> >>"
          % (pages, b" ".join(b"%d 0 R" % f for f in fields), resources))
    return d.bytes(catalog)


def inside(rect, area):
    return rect[0] < area[2] and rect[2] > area[0] and rect[1] < area[3] and rect[3] > area[1]


def check_form(name, form, data):
    counted = sum(1 for kind, *_ in form.fields)
    names = [field[1] for field in form.fields]
    kinds = {field[0] for field in form.fields}
    if counted < 8 or "date" not in names or "check" not in kinds or not any(
            field[3].get("multiline") for field in form.fields):
        raise SystemExit(f"make_form_templates: {name}: needs eight fields, a date, a multiline field and a check box")
    for kind, field_name, rect, _ in form.fields:
        for r in (rect if kind == "radio" else [rect]):
            if r[3] > 690 and field_name != "date":
                raise SystemExit(f"make_form_templates: {name}: {field_name} lies in the band kept free")
            if any(inside(r, area) for area in RESERVED):
                raise SystemExit(f"make_form_templates: {name}: {field_name} lies where a new form gets its block")
            if r[1] < 36:
                raise SystemExit(f"make_form_templates: {name}: {field_name} runs off the page")
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, name + ".pdf")
        with open(path, "wb") as handle:
            handle.write(data)
        checked = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
        if checked.returncode != 0:
            raise SystemExit(f"make_form_templates: {name}: qpdf --check: {checked.stdout}{checked.stderr}")
        drawn = subprocess.run(["mutool", "draw", "-o", os.path.join(folder, "page.png"), path],
                               capture_output=True, text=True)
        # mutool names each page it draws, and says once that it was built without colour
        # management; anything else it says is a complaint about the file.
        said = [line for line in drawn.stderr.splitlines()
                if line.strip() and not line.startswith("page ") and "ICC support is not available" not in line]
        if drawn.returncode != 0 or said:
            raise SystemExit(f"make_form_templates: {name}: mutool draw: {drawn.stderr}")


def button_picture(lettering, width, symbol, caption):
    s = Stream()
    s.op("q")
    s.rect(0, 0, width, 15)
    s.op("W")
    s.op("n")
    # The blue in full: the shared number format keeps two decimals only.
    s.lines.append(" ".join(str(c) for c in BLUE) + " rg")
    symbol(s)
    size = 10.5
    x = 20
    lettering.draw(s, caption, x, 3.2, size, 1.0, 0)
    caption_width = lettering.width(caption, 0) * size / lettering.units
    s.rect(x, 1.2, caption_width, 0.6)
    s.op("f")
    s.op("Q")
    return s.text()


def envelope(s):
    # A frame with the flap's two folds, as filled bands.
    s.rect(2, 2.5, 14, 10)
    s.rect(3, 3.5, 12, 8)
    s.op("f*")
    s.polygon([(3, 11.5), (4, 11.5), (9, 7.2), (14, 11.5), (15, 11.5), (9, 6)])
    s.op("f")


def printer(s):
    s.rect(5, 9, 8, 4)  # the paper on top
    s.rect(2, 4.5, 14, 5)  # the body
    s.op("f")
    s.rect(5, 1.5, 8, 4.5)  # the sheet coming out
    s.rect(6, 2.5, 6, 2.5)
    s.op("f*")


ALLOWED = {"m", "l", "c", "h", "re", "f", "f*", "W", "n", "rg", "q", "Q", "cm"}


def check_picture(label, content, width):
    operators = set(re.findall(rb"[A-Za-z*]+", content))
    bad = {op.decode() for op in operators} - ALLOWED
    if bad:
        raise SystemExit(f"make_form_templates: {label}: operators {sorted(bad)} are not allowed")
    if not content.startswith(b"q\n0 0 %d 15 re\nW\nn\n" % width):
        raise SystemExit(f"make_form_templates: {label}: does not clip to its box first")


def pictures_source(lettering):
    items = []
    for symbol_name, width, symbol, caption in (("kEmailButton", 90, envelope, "Email"),
                                                ("kPrintButton", 60, printer, "Print")):
        content = button_picture(lettering, width, symbol, caption)
        check_picture(caption, content, width)
        compressed = zlib.compress(content, 9)
        items.append((symbol_name, caption, content, compressed, width))
    parts = [
        "// Generated by tools/make_form_templates.py from our own drawing code and the outlines of",
        "// DejaVu Sans Bold (Bitstream Vera licence; see docs/licences.md). Do not edit by hand.",
        "#include \"app/operations/core/TemplateButtonPictures.h\"",
        "",
        "namespace Zelk::App {",
        "",
        "namespace {",
        "",
    ]
    for symbol_name, caption, content, compressed, _ in items:
        parts.append(f"// The \"{caption}\" button: {len(content)} bytes of content")
        parts.append(c_array(symbol_name, compressed))
        parts.append("")
    parts += ["} // namespace", ""]
    for symbol_name, caption, _, _, width in items:
        function = "GetEmailButtonPicture" if caption == "Email" else "GetPrintButtonPicture"
        parts += [
            f"ButtonPicture {function}()",
            "{",
            f"    return {{{{{symbol_name}, sizeof {symbol_name}}}, {width}.0f, 15.0f}};",
            "}",
            "",
        ]
    parts.append("} // namespace Zelk::App")
    return ("\n".join(parts) + "\n").encode("ascii")


def main():
    if not os.path.isfile(FONT):
        raise SystemExit(f"make_form_templates: {FONT} is missing (install fonts-dejavu-core)")
    outputs = {}
    for name, make in TEMPLATES:
        form = make()
        data = build(form)
        check_form(name, form, data)
        outputs[os.path.join(TEMPLATES_DIR, name + ".template")] = data
    outputs[PICTURES] = pictures_source(Lettering(FONT))
    for path, data in outputs.items():
        with open(path, "wb") as handle:
            handle.write(data)
    print(f"make_form_templates: wrote {len(outputs)} files")


if __name__ == "__main__":
    main()
