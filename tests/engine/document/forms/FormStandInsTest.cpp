#include <gtest/gtest.h>

#include "engine/document/forms/AcroForm.h"
#include "engine/document/forms/AnnotationsManager.h"
#include "engine/document/forms/PredefinedAppStreamsMan.h"
#include "engine/document/structure/PDF_Document.h"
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

    PredefinedAppStreamsMan appStreams(nullptr);
    EXPECT_EQ(appStreams.BuildStampForm(0), nullptr);
    EXPECT_EQ(appStreams.BuildIconFormA(), nullptr);
    AnnotationsManager annotations(&appStreams);
    EXPECT_FALSE(annotations.IsLoaded());
    PageTreeFile pdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] /Annots [] >>"}},
                     "annotations");
    CPDF_Document& document = pdf.OpenDocument();
    CPDF_Page& page = *document.GetPagesTree()->GetPages()[0];
    annotations.LoadAnnotations(page.GetAnnotations(), document.GetFile(), nullptr, nullptr);
    EXPECT_TRUE(annotations.IsLoaded());
    EXPECT_EQ(annotations.SaveAnnotations(document.GetFile()), nullptr);
}
