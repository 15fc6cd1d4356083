#include <gtest/gtest.h>

#include "engine/document/forms/AcroForm.h"
#include "engine/document/forms/AnnotationsManager.h"
#include "engine/interactive/appearance/PredefinedAppStreamsMan.h"
#include "engine/document/forms/TextMarkupAnnotation.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "tests/engine/document/structure/PageTreeFiles.h"

using namespace Zelk;
using ZelkTest::PageTreeFile;

namespace {

// The form of the document as the document hands it to the catalog on save.
std::string SavedFormEntry(const std::string& acroForm)
{
    PageTreeFile pdf({
        {1, "<< /Type /Catalog /Pages 2 0 R " + acroForm + " >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>"},
        {4, "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /FT /Tx /T (name) /V (value) >>"},
        {5, "<< /Fields [4 0 R] /DA (/Helv 0 Tf 0 g) >>"},
    });
    CPDF_Document& document = pdf.OpenDocument();
    CPDF_Root& root = *document.GetRoot();
    AcroForm form;
    if (const CPDF_Dictionary* entry = root.GetDictionary(CPDF_Root::kAcroForm))
        form.Load(*entry, document.GetFile());
    std::shared_ptr<PDFObjectReference> saved = form.Save();
    if (!saved)
        return "none";
    root.SetDictionary(CPDF_Root::kAcroForm, std::make_unique<CPDF_Dictionary>(*saved));
    // The field services find no fields to work on, and leave the form as it is.
    FormFieldList all;
    EXPECT_EQ(form.ExportUrlEncoded(all, false), CAString());
    EXPECT_TRUE(form.ExportFdf(all, false).empty());
    EXPECT_EQ(form.ResetFields(all, false), 0);
    EXPECT_EQ(form.ImportFdf({{CUString(u"name"), CUString(u"other")}}), 0);

    const std::filesystem::path out = pdf.SaveDocument();
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    auto reopened = ZelkTest::Open(out.string());
    const uint32_t catalog = document.GetRoot()->GetOwnReference().GetObjectNumber();
    const auto* written = ObjectCast<PDFObjectDictionary>(reopened->file.LoadObjByRef(catalog, 0).get());
    const auto* reference = written ? ObjectCast<PDFObjectReference>(written->Get("AcroForm")) : nullptr;
    if (!reference)
        return "lost";
    return std::to_string(reference->GetObjectNumber()) + ": " +
           ZelkTest::ObjectText(reopened->file, reference->GetObjectNumber());
}

} // namespace

TEST(FormStandIns, TheFormComesBackAsReadAndAnnotationsStayAsTheyAre)
{
    EXPECT_EQ(SavedFormEntry("/AcroForm 5 0 R"), "5: <</DA(/Helv 0 Tf 0 g)/Fields[4 0 R]>>");
    // A direct form becomes an object of its own, with its entries.
    const std::string direct = SavedFormEntry("/AcroForm << /Fields [4 0 R] /NeedAppearances true >>");
    EXPECT_NE(direct.find(": <</Fields[4 0 R]/NeedAppearances true>>"), std::string::npos) << direct;
    EXPECT_EQ(SavedFormEntry(""), "none");

    PredefinedAppStreamsMan appStreams;
    AnnotationsManager annotations(&appStreams);
    EXPECT_FALSE(annotations.IsLoaded());
    PageTreeFile pdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] /Annots [4 0 R] >>"},
                      {4, "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>"}},
                     "annotations");
    CPDF_Document& document = pdf.OpenDocument();
    CPDF_Page& page = *document.GetPagesTree()->GetPages()[0];
    annotations.LoadAnnotations(page.GetAnnotations(), document.GetFile(), nullptr, nullptr);
    EXPECT_TRUE(annotations.IsLoaded());
    EXPECT_EQ(annotations.SaveAnnotations(document.GetFile(), page.GetAnnotations()), nullptr);

    // A markup annotation given to the manager is appended to the annotations the page has.
    Quadrangle quad(Rectangle::ConstructFromValues(0.0f, 1.0f, 1.0f, 0.0f));
    annotations.AddMarkupAnnotation(std::make_shared<TextMarkupAnnotation>(
        quad.GetBoundingRect(), CUString(u"Old text:\n\u201cK\u00f6ln\u201d"), CUString(),
        CUString(u"Compare : insert"), 0xFF7648u, std::vector<Quadrangle>{quad}));
    EXPECT_TRUE(annotations.IsModified());
    const std::shared_ptr<PDFObject> saved =
        annotations.SaveAnnotations(document.GetFile(), page.GetAnnotations());
    const auto* array = ObjectCast<PDFObjectArray>(saved.get());
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->Count(), 2);
    EXPECT_TRUE(array->At(0)->IsEqual(PDFObjectReference(4, 0).Clone().get()));
    const auto* added = ObjectCast<PDFObjectReference>(array->At(1));
    ASSERT_NE(added, nullptr);
    const auto markup =
        std::dynamic_pointer_cast<PDFObjectDictionary>(document.GetFile().LoadObjByRef(*added));
    ASSERT_NE(markup, nullptr);
    EXPECT_EQ(ObjectCast<PDFObjectName>(markup->Get("Subtype"))->GetName().Str(), "Highlight");
    // Text that no single-byte encoding holds is kept whole.
    EXPECT_EQ(CUString::Create_Text_String(*markup->Get("Contents")),
              CUString(u"Old text:\n\u201cK\u00f6ln\u201d"));
    EXPECT_FALSE(annotations.IsModified());
    EXPECT_EQ(annotations.SaveAnnotations(document.GetFile(), page.GetAnnotations()), nullptr);
}

TEST(FormStandIns, TheFieldServicesSelectByNameOrObjectNumber)
{
    AcroForm form;
    form.AddField({CUString(u"name"), 10, CUString(u"Ann Lee"), CUString(u"?")});
    form.AddField({CUString(u"city"), 11, CUString(u"K\u00f6ln"), CUString()});
    form.AddField({CUString(u"a+b=c"), 0, CUString(u"50%"), CUString(u"0")});
    form.AddField({CUString(u"empty"), 12, CUString(), CUString()});

    struct Case
    {
        std::vector<std::u16string> names;
        std::vector<uint32_t> numbers;
        bool include;
        std::string urlEncoded;
        std::vector<std::string> fdf;
    };
    const std::vector<Case> cases = {
        {{},
         {},
         false,
         "name=Ann%20Lee&city=K%C3%B6ln&a%2Bb%3Dc=50%25&empty=&",
         {"name=Ann Lee", "city=K\u00f6ln", "a+b=c=50%"}},
        {{}, {}, true, "", {}},
        {{u"city"}, {10}, true, "name=Ann%20Lee&city=K%C3%B6ln&", {"name=Ann Lee", "city=K\u00f6ln"}},
        {{u"city"}, {10}, false, "a%2Bb%3Dc=50%25&empty=&", {"a+b=c=50%"}},
        // Object number 0 stands for no object: it names no field.
        {{u"nothing"}, {0}, true, "", {}},
    };
    for (const Case& c : cases) {
        FormFieldList list;
        for (const std::u16string& name : c.names)
            list.names.push_back(CUString(name));
        list.objectNumbers = c.numbers;
        EXPECT_EQ(form.ExportUrlEncoded(list, c.include).Str(), c.urlEncoded);
        std::vector<std::string> fdf;
        for (const auto& [name, value] : form.ExportFdf(list, c.include))
            fdf.push_back(name.ToUtf8() + "=" + value.ToUtf8());
        EXPECT_EQ(fdf, c.fdf);
    }

    // Import sets the fields it names and skips the others; reset brings back the defaults.
    EXPECT_EQ(form.ImportFdf({{CUString(u"city"), CUString(u"Oslo")}, {CUString(u"none"), CUString(u"x")}}),
              1);
    EXPECT_EQ(form.GetFields()[1].value.ToUtf8(), "Oslo");
    FormFieldList first;
    first.objectNumbers = {10};
    EXPECT_EQ(form.ResetFields(first, true), 1);
    EXPECT_EQ(form.GetFields()[0].value.ToUtf8(), "?");
    EXPECT_EQ(form.GetFields()[1].value.ToUtf8(), "Oslo");
    EXPECT_EQ(form.ResetFields(first, false), 3);
    EXPECT_EQ(form.GetFields()[1].value.ToUtf8(), "");
    EXPECT_EQ(form.GetFields()[2].value.ToUtf8(), "0");
}
