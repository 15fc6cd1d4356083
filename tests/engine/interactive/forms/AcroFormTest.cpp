/*
 * Checks how an interactive form writes its field tree as PDF objects, names new fields, and picks
 * fields for export and reset. Each test gives the objects of a small PDF as text keyed by object
 * number, with 20 as the form dictionary. FormFile loads that file, the test changes the form, and
 * the objects are read back after a save and compared as text. Expected dictionaries list their
 * keys in sorted order, whatever order the source had. qpdf serves as a second reader of saved
 * files.
 */
#include "engine/interactive/forms/AcroForm.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/document/navigation/FormTransfer.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/interactive/forms/FormFieldKinds.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/engine/interactive/forms/FormFiles.h"

using namespace Zelk;
using namespace std::string_literals;
using ZelkTest::FormFile;

namespace {

// A widget of the object number. Widgets live in a document; the form's save reads only their
// references, so the document of a small file of its own serves them all.
std::shared_ptr<WidgetAnnotation> Widget(uint32_t number)
{
    // Static, so the host is built on the first call and outlives the widgets made with it.
    static ZelkTest::AnnotatedFile host({});
    auto widget =
        std::make_shared<WidgetAnnotation>(host.document, *host.document.GetPDFDocument()->GetRoot());
    // The number ties the widget to a dictionary of the file under test: Widget(22) stands for
    // object 22 of the tree there, although it was made with the host's document.
    widget->SetReference(PDFObjectReference(number, 0));
    return widget;
}

// A root matches by its name or by its object number, so {b} with {26} selects two different
// roots.
ActionFieldSelection Selection(std::vector<std::u16string> names, std::vector<uint32_t> numbers)
{
    ActionFieldSelection selection;
    for (const std::u16string& name : names)
        selection.names.emplace_back(name);
    selection.objectNumbers = std::move(numbers);
    return selection;
}

} // namespace

// Each case changes one field of a small tree, saves the form and reads back what was written.
TEST(AcroForm, FieldsAreWrittenWithTheirWidgetsAndKeepWhatTheyDoNotModel)
{
    // Roots 21, 23, 26 and 29 cover four layouts: a lone widget in its own object, two widgets, a
    // kid field beside a widget, and a parent whose kid is field and widget in one dictionary.
    const std::map<int, std::string> tree = {
        {20, "<< /Fields [21 0 R 23 0 R 26 0 R 29 0 R] >>"},
        // A text field with one widget of its own; V and DA are not modelled yet.
        {21, "<< /T (one) /FT /Tx /V (kept) /DA (/Helv 0 Tf 0 g) /Kids [22 0 R] >>"},
        {22, "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /P 3 0 R /Parent 21 0 R >>"},
        // A check box with two widgets.
        {23, "<< /T (two) /FT /Btn /Kids [24 0 R 25 0 R] >>"},
        {24, "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /Parent 23 0 R >>"},
        {25, "<< /Type /Annot /Subtype /Widget /Rect [0 20 10 30] /Parent 23 0 R >>"},
        // A field with a kid field and one widget.
        {26, "<< /T (mixed) /Kids [27 0 R 28 0 R] >>"},
        {27, "<< /T (k) /FT /Tx /Parent 26 0 R >>"},
        {28, "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /Parent 26 0 R >>"},
        // A parent whose kid changes; the kid is excluded from export (8).
        {29, "<< /T (p) /TU <FEFF00DC> /Kids [30 0 R] >>"},
        {30, "<< /T (q) /FT /Tx /Ff 8 /Parent 29 0 R /Subtype /Widget /Rect [0 0 1 1] >>"},
    };
    struct Case
    {
        std::string name;
        std::function<void(AcroForm&)> change;
        std::vector<std::pair<uint32_t, std::string>> written; // objects read back
    };
    // Strings with embedded zero bytes need an explicit length or the s suffix, since a plain
    // literal would end at the first zero. The 106 below counts everything up to the last letter
    // of the UTF-16 value, and the closing brackets are appended.
    const std::vector<Case> cases = {
        {"nothing changed: every field as read",
         [](AcroForm&) {},
         {{21, "<</DA(/Helv 0 Tf 0 g)/FT/Tx/Kids[22 0 R]/T(one)/V(kept)>>"},
          {30, "<</FT/Tx/Ff 8/Parent 29 0 R/Rect[0 0 1 1]/Subtype/Widget/T(q)>>"}}},
        {"one widget: field and widget share its dictionary",
         [](AcroForm& form) {
             // With a single widget and no kid fields, the field moves into the widget's object:
             // 22 takes over T, FT, V and DA and loses Parent, and the form's Fields names 22
             // where it named 21. The widget's own dictionary changes, so it must be marked
             // modified.
             const auto widget = Widget(22);
             form.FindField(CAString("one"))->AddWidget(widget);
             EXPECT_TRUE(widget->IsModified());
         },
         {{20, "<</Fields[22 0 R 23 0 R 26 0 R 29 0 R]>>"},
          // A rewritten text field writes its value as a UTF-16BE text string and its limit.
          {22, std::string("<</DA(/Helv 0 Tf 0 g)/FT/Tx/MaxLen 0/P 3 0 R/Rect[0 0 10 "
                           "10]/Subtype/Widget/T(one)/Type/Annot/V(\xFE\xFF\0k\0e\0p\0t",
                           106) +
                   ")>>"}}},
        {"two widgets: listed under Kids",
         [](AcroForm& form) {
             // Kids follow the order of attachment, not the file's: 25 is added first, so [24 25]
             // becomes [25 24].
             const auto field = form.FindField(CAString("two"));
             const auto first = Widget(25);
             field->AddWidget(first);
             field->AddWidget(Widget(24));
             field->SetFlags(FieldFlags::kNoExport);
             // With two widgets nothing is merged, so attaching leaves the widget's own dictionary
             // unchanged.
             EXPECT_FALSE(first->IsModified());
         },
         {{23, "<</FT/Btn/Ff 8/Kids[25 0 R 24 0 R]/T(two)>>"}}},
        {"one of two widgets attached: the other stays under Kids",
         [](AcroForm& form) { form.FindField(CAString("two"))->AddWidget(Widget(25)); },
         {{23, "<</FT/Btn/Kids[25 0 R 24 0 R]/T(two)>>"},
          {25, "<</Parent 23 0 R/Rect[0 20 10 30]/Subtype/Widget/Type/Annot>>"}}},
        {"a kid field and one widget: both under Kids",
         [](AcroForm& form) { form.FindField(CAString("mixed"))->AddWidget(Widget(28)); },
         {{26, "<</Kids[27 0 R 28 0 R]/T(mixed)>>"}, {27, "<</FT/Tx/Parent 26 0 R/T(k)>>"}}},
        {"a changed kid: its parent is written too",
         [](AcroForm& form) {
             // The kid is reached by its full name, with the partial names joined by a dot. Its
             // flags are extended rather than replaced: 8 | 2 gives the Ff 10 expected below.
             const auto kid = form.FindField(CAString("p.q"));
             kid->SetFlags(kid->GetFlags() | FieldFlags::kRequired);
             EXPECT_TRUE(form.FindField(CAString("p"))->IsModified());
         },
         {{29, "<</Kids[30 0 R]/T(p)/TU(\xFE\xFF\0\xDC)>>"s},
          {30, "<</FT/Tx/Ff 10/MaxLen 0/Parent 29 0 R/Rect[0 0 1 1]/Subtype/Widget/T(q)>>"}}},
        {"a widget taken out does not come back",
         [](AcroForm& form) {
             // The file still lists 24 under Kids. Attaching and then removing it must drop that
             // old entry as well, leaving only 25. The second removal returns false because the
             // widget is no longer attached.
             const auto widget = Widget(24);
             form.FindField(CAString("two"))->AddWidget(widget);
             EXPECT_TRUE(form.RemoveWidget(widget));
             EXPECT_FALSE(form.RemoveWidget(widget));
         },
         {{23, "<</FT/Btn/Kids[25 0 R]/T(two)>>"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case loads a fresh file, so one case's change can't show up in the next.
        FormFile pdf(tree);
        AcroForm& form = pdf.Load();
        c.change(form);
        const std::filesystem::path out = pdf.Save();
        ASSERT_FALSE(out.empty());
        // An empty string means qpdf found nothing to report.
        EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
        for (const auto& [number, text] : c.written) {
            if (number != 20) { // the form is a new object, read below
                EXPECT_EQ(pdf.Text(number), text) << number;
            }
        }
        // A save clears the modified marks; otherwise the next save would treat these fields as
        // changed again.
        for (const auto& root : form.GetRootFields()) {
            EXPECT_FALSE(root->IsModified());
        }
        // The form dictionary is looked up from the catalog of the reopened file, which also shows
        // that the catalog points at the new object.
        auto reopened = ZelkTest::Open(out.string());
        const auto* catalog = ZelkTest::CatalogOf(reopened->file);
        const auto* entry = ObjectCast<PDFObjectReference>(catalog->Get("AcroForm"));
        ASSERT_NE(entry, nullptr);
        for (const auto& [number, text] : c.written)
            if (number == 20) {
                EXPECT_EQ(ZelkTest::Written(*reopened->file.LoadObjByRef(*entry)->Clone()), text);
            }
    }
}

TEST(AcroForm, TheFormDictionaryIsWrittenAnewWithoutWhatItDoesNotRead)
{
    // NeedAppearances false, XFA and Custom must vanish on the save, while CO, Q, SigFlags, DR and
    // DA stay. DA is given in hex here and comes back as a literal string.
    FormFile pdf({{20, "<< /Fields [21 0 R 22 0 R] /CO [22 0 R] /NeedAppearances false /SigFlags 3 /Q 1 "
                       "/DA <2F48656C76> /XFA 30 0 R /DR << /Font << /Helv 31 0 R >> >> /Custom 1 >>"},
                  {21, "<< /T (a) /FT /Tx >>"},
                  {22, "<< /T (b) /FT /Tx /AA << /C << /S /JavaScript /JS (1) >> >> >>"},
                  {30, "[(template) 32 0 R]"},
                  {31, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                  {32, "<< /Length 0 >>\nstream\n\nendstream"}});
    AcroForm& form = pdf.Load();
    std::filesystem::path out = pdf.Save();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    // Goes through the catalog at every call, so it reads the dictionary that the latest save left
    // there.
    const auto entry = [&] {
        const auto* catalog = ZelkTest::CatalogOf(pdf.File());
        return ZelkTest::Written(
            *pdf.File().LoadObjByRef(*ObjectCast<PDFObjectReference>(catalog->Get("AcroForm")))->Clone());
    };
    EXPECT_EQ(entry(),
              "<</CO[22 0 R]/DA(/Helv)/DR<</Font<</Helv 31 0 R>>>>/Fields[21 0 R 22 0 R]/Q 1/SigFlags 3>>");
    // Only true is written: the first save, with false, left the key out altogether.
    form.SetNeedAppearances(true);
    out = pdf.Save();
    ASSERT_FALSE(out.empty());
    EXPECT_NE(entry().find("/NeedAppearances true"), std::string::npos) << entry();

    // A form without fields writes nothing: the catalog keeps its entry.
    FormFile empty({{20, "<< /Fields [] /DA (/Helv 0 Tf 0 g) >>"}});
    EXPECT_EQ(empty.Load().Save(), nullptr);
}

TEST(AcroForm, NewFieldsTakeNamesNoRootHas)
{
    struct Case
    {
        std::vector<std::string> roots;
        std::string removed; // a root taken out before the new field is made
        std::string named;
    };
    // The number tried first is the count of roots before the new field is added, and it rises
    // while the name is taken. With roots text3, b and c left after a removal, the count 3 gives
    // text3, which exists, so the result is text4. Once text3 itself is removed, its name is free
    // again.
    const std::vector<Case> cases = {
        {{"a", "b", "c"}, "", "text3"},
        // A name already taken moves on: the roots' count alone would repeat it.
        {{"a", "text2"}, "", "text3"},
        {{"text3", "a", "b", "c"}, "a", "text4"},
        {{"a", "b", "c", "text3"}, "text3", "text3"},
    };
    for (const Case& c : cases) {
        std::map<int, std::string> objects;
        std::string fields;
        // Root i becomes object 21 + i, so two roots give Fields [21 0 R 22 0 R ].
        for (size_t i = 0; i < c.roots.size(); ++i) {
            objects[21 + static_cast<int>(i)] = "<< /T (" + c.roots[i] + ") /FT /Tx >>";
            fields += std::to_string(21 + i) + " 0 R ";
        }
        objects[20] = "<< /Fields [" + fields + "] >>";
        FormFile pdf(objects);
        AcroForm& form = pdf.Load();
        if (!c.removed.empty()) {
            EXPECT_TRUE(form.RemoveRootField(form.FindField(CAString(c.removed))));
        }
        // A null parent makes the field a root, appended after the existing ones.
        const auto field = form.CreateTextField(nullptr, 0);
        EXPECT_EQ(field->GetPartialName().Str(), c.named);
        EXPECT_EQ(form.GetRootFields().back(), field);
        EXPECT_TRUE(field->IsModified());
        // A field that was never added as a root is not found, so removal reports false.
        EXPECT_FALSE(form.RemoveRootField(std::make_shared<FormField>(&form, nullptr)));
    }

    // Each kind, at the root and under a parent; saved, the new fields are in the tree.
    FormFile pdf({{20, "<< /Fields [21 0 R] >>"}, {21, "<< /T (a) >>"}});
    AcroForm& form = pdf.Load();
    const auto parent = form.FindField(CAString("a"));
    // Braced initializers run from left to right, which fixes the numbers: one root at the start
    // gives choice1, then button2 and signature3. The last field goes under a parent, yet its
    // number still comes from the four roots. The expected text is full name, kind and FT.
    const std::vector<std::pair<std::shared_ptr<FormField>, std::string>> made = {
        {form.CreateChoiceField(nullptr, FieldFlags::kCombo), "choice1|3|Ch"},
        {form.CreateButtonField(nullptr, FieldFlags::kPushButton), "button2|1|Btn"},
        {form.CreateSignatureField(nullptr), "signature3|4|Sig"},
        {form.CreateTextField(parent, FieldFlags::kMultiline), "a.text4|2|Tx"},
    };
    const std::filesystem::path out = pdf.Save();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    for (const auto& [field, expected] : made) {
        const std::string text = pdf.Text(field->GetObject()->GetObjectNumber());
        // The type is cut out between "/FT/" and the next slash, so "/FT/Ch/Ff" yields "Ch".
        const size_t at = text.find("/FT/");
        EXPECT_EQ(field->GetFullName().Str() + "|" + std::to_string(field->GetKind()) + "|" +
                      text.substr(at + 4, text.find('/', at + 4) - at - 4),
                  expected)
            << text;
        if (field->GetFlags() != 0) {
            EXPECT_NE(text.find("/Ff " + std::to_string(field->GetFlags())), std::string::npos) << text;
        }
    }
    // Object 21 had no Kids in the source; it gains them through the text field made under it.
    EXPECT_NE(pdf.Text(21).find("/Kids["), std::string::npos);
}

TEST(AcroForm, ActionsSelectRootsByNameOrObject)
{
    // No field here has a value, so one loaded form can serve every case: a reset has nothing to
    // change for the next one.
    FormFile pdf({{20, "<< /Fields [21 0 R 22 0 R 25 0 R 26 0 R 27 0 R] >>"},
                  {21, "<< /T (a) /FT /Tx >>"},
                  {22, "<< /T (b) /Kids [23 0 R 24 0 R] >>"},
                  {23, "<< /T (c) /FT /Tx /Parent 22 0 R >>"},
                  {24, "<< /T (d) /FT /Tx /Ff 8 /Parent 22 0 R >>"},
                  {25, "<< /T (s) /FT /Sig >>"},
                  {26, "<< /T (c d) /FT /Tx >>"},
                  {27, "<< /T <FEFF004B00F6006C006E> /FT /Ch >>"}});
    AcroForm& form = pdf.Load();
    struct Case
    {
        std::vector<std::u16string> names;
        std::vector<uint32_t> numbers;
        // True takes only the selected roots, false takes all but those. An empty selection
        // therefore means nothing with true and everything with false.
        bool include;
        std::string urlEncoded;
        // Counts roots, not the fields below them: b with its two kids adds 1, and the signature s
        // is counted although it is never exported. Selecting b and 26 gives 2, and the reverse
        // gives 3 for a, s and Köln.
        int32_t reset;
    };
    const std::vector<Case> cases = {
        // Every field but those excluded from export and signatures, names shown as text.
        {{}, {}, false, "a=&b%2Ec=&c%20d=&K%C3%B6ln=&", 5},
        {{}, {}, true, "", 0},
        {{u"b"}, {26}, true, "b%2Ec=&c%20d=&", 2},
        {{u"b"}, {26}, false, "a=&K%C3%B6ln=&", 3},
        // Only roots are compared; a kid's name or object selects nothing.
        {{u"b.c"}, {23}, true, "", 0},
        {{u"K\u00f6ln"}, {0}, true, "K%C3%B6ln=&", 1},
    };
    for (const Case& c : cases) {
        const ActionFieldSelection selection = Selection(c.names, c.numbers);
        EXPECT_EQ(form.ExportUrlEncoded(selection, c.include).Str(), c.urlEncoded);
        // The FDF export names the same fields.
        std::string names;
        // Names are escaped again and joined with "=&", so the two exports can be compared as one
        // string, order included.
        const std::unique_ptr<FdfDocument> fdf = form.ExportFdf(selection, c.include);
        for (const FdfField& field : fdf->GetFields())
            names += EscapeUrlText(field.name.ToUtf8()).Str() + "=&";
        EXPECT_EQ(names, c.urlEncoded);
        EXPECT_EQ(form.ResetFields(selection, c.include), c.reset);
    }
}
