// The form as the document holds it: made while the file opens, written when it is saved.
#include <gtest/gtest.h>

#include <string>

#include "engine/interactive/forms/AcroForm.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/FileChecks.h"
#include "tests/support/PdfBuilder.h"

using namespace Zelk;
using ZelkTest::CountingDocument;

namespace {

std::string FormFile(const std::string& folder, const std::string& field)
{
    ZelkTest::PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 20 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [21 0 R] >>");
    pdf.SetObject(20, "<< /Fields [21 0 R] /DA (/Helv 0 Tf 0 g) >>");
    pdf.SetObject(21, field);
    const std::string path = folder + "/in.pdf";
    ZelkTest::WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

// The full names qpdf reads from the form of a file, one a line.
std::string QpdfFullNames(const std::string& path)
{
    const ZelkTest::ProcessResult result =
        ZelkTest::RunProcess({"qpdf", "--json", "--json-key=acroform", path}, 60);
    std::string names;
    for (size_t at = result.output.find("\"fullname\": \""); at != std::string::npos;
         at = result.output.find("\"fullname\": \"", at + 1)) {
        const size_t start = at + 13;
        names += result.output.substr(start, result.output.find('"', start) - start) + "\n";
    }
    return names;
}

} // namespace

TEST(DocumentForm, TheDocumentLoadsItsFormAndSavesNewFields)
{
    ZelkTest::ScratchFolder folder("document-form");
    const std::string in = FormFile(folder.Path().string(),
                                    "<< /T (name) /FT /Tx /Subtype /Widget /Rect [0 0 10 10] /P 3 0 R >>");
    CountingDocument document;
    ASSERT_TRUE(document.Open(in));
    AcroForm* form = document.GetAcroForm();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->GetRootFields().size(), 1u);
    form->CreateTextField(nullptr, 0);
    const std::filesystem::path out = folder / "out.pdf";
    ASSERT_EQ(document.Save(ZelkTest::WidePath(out), DocumentInfoDefaults{}), Document::kSaved);
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    // qpdf lists fields through their widgets: the new field has none yet.
    EXPECT_EQ(QpdfFullNames(out.string()), "name\n");
    CountingDocument reopened;
    ASSERT_TRUE(reopened.Open(out));
    ASSERT_EQ(reopened.GetAcroForm()->GetRootFields().size(), 2u);
    EXPECT_EQ(reopened.GetAcroForm()->GetRootFields()[1]->GetFullName().Str(), "text1");
    EXPECT_EQ(reopened.GetAcroForm()->GetDefaultAppearance().Str(), "/Helv 0 Tf 0 g");
}

// A form that cannot be read leaves the document without one; its pages open, and the catalog's
// form is saved as the file had it.
TEST(DocumentForm, AFormThatCannotBeReadIsKeptAsItWas)
{
    ZelkTest::ScratchFolder folder("document-form");
    const std::string in = FormFile(
        folder.Path().string(), "<< /T (name) /FT /Tx /AA << /K 5 >> /Subtype /Widget /Rect [0 0 10 10] >>");
    CountingDocument document;
    ASSERT_TRUE(document.Open(in));
    EXPECT_EQ(document.GetPageCount(), 1);
    EXPECT_TRUE(document.GetAcroForm()->GetRootFields().empty());
    const std::filesystem::path out = folder / "out.pdf";
    ASSERT_EQ(document.Save(ZelkTest::WidePath(out), DocumentInfoDefaults{}), Document::kSaved);
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    EXPECT_EQ(QpdfFullNames(out.string()), "name\n");
}
