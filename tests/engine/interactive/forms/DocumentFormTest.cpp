// The form as the document holds it: made while the file opens, written when it is saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/FormField.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileChecks.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/TestPaths.h"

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

// The triggers of every widget's AA as qpdf reads them, one a line (qpdf_widget_actions.py).
std::string QpdfWidgetActions(const std::string& path)
{
    const ZelkTest::ProcessResult result = ZelkTest::RunProcess(
        {"python3", "-S",
         std::string(ZELK_TEST_SOURCE_DIR) + "/engine/interactive/forms/qpdf_widget_actions.py", path},
        120);
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    return result.output;
}

// Opens the file, gives the named text field a new value, saves through the document and returns
// the widgets' actions before and after.
std::pair<std::string, std::string> ActionsAroundSave(const std::string& in, const std::filesystem::path& out,
                                                      const char* field)
{
    CountingDocument document;
    if (!document.Open(in) || !document.GetAcroForm())
        return {"not opened", ""};
    const std::shared_ptr<FormField> changed = document.GetAcroForm()->FindField(CAString(field));
    if (!changed)
        return {"no field", ""};
    changed->SetValueFrom(CUString(u"42"), nullptr);
    if (document.Save(ZelkTest::WidePath(out), DocumentInfoDefaults{}) != Document::kSaved)
        return {"not saved", ""};
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    return {QpdfWidgetActions(in), QpdfWidgetActions(out.string())};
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

// A field merged with its widget holds the widget's triggers and its own in one AA: a save keeps
// both, whichever field changed.
TEST(DocumentForm, AMergedWidgetKeepsEveryTriggerOfItsAA)
{
    ZelkTest::ScratchFolder folder("document-form");
    ZelkTest::PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 20 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [21 0 R 22 0 R] >>");
    pdf.SetObject(20, "<< /Fields [21 0 R 22 0 R] /DA (/Helv 0 Tf 0 g) >>");
    pdf.SetObject(21,
                  "<< /T (merged) /FT /Tx /Subtype /Widget /Rect [0 0 100 20] /P 3 0 R /AA << "
                  "/E << /S /JavaScript /JS (enter();) >> /X 30 0 R /D << /S /JavaScript /JS (down();) >> "
                  "/U << /S /JavaScript /JS (up();) >> /Fo << /S /JavaScript /JS (focus();) >> "
                  "/Bl << /S /JavaScript /JS (blur();) >> /K << /S /JavaScript /JS (key();) >> "
                  "/F << /S /JavaScript /JS (format();) >> /V << /S /JavaScript /JS (check();) >> "
                  "/C << /S /JavaScript /JS (sum();) >> >> >>");
    pdf.SetObject(22, "<< /T (other) /FT /Tx /Subtype /Widget /Rect [0 30 100 50] /P 3 0 R >>");
    pdf.SetObject(30, "<< /S /JavaScript /JS (exit();) >>");
    const std::string in = (folder / "in.pdf").string();
    ZelkTest::WriteFile(in, pdf.Build("/Root 1 0 R"));

    for (const char* changed : {"other", "merged"}) {
        SCOPED_TRACE(changed);
        const auto [before, after] = ActionsAroundSave(in, folder / (std::string(changed) + ".pdf"), changed);
        EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), 10) << before;
        EXPECT_EQ(after, before);
    }
}

// A real form whose fields share their widgets' dictionaries keeps every AA entry through a save.
TEST(DocumentForm, ACorpusFormKeepsItsWidgetActions)
{
    const std::string in = ZelkTest::CorpusFolder() + "/mozilla_pdf.js/160F-2019.pdf";
    if (!std::filesystem::exists(in))
        GTEST_SKIP() << "no corpus";
    ZelkTest::ScratchFolder folder("document-form");
    const auto [before, after] = ActionsAroundSave(in, folder / "out.pdf", "N.REM1");
    EXPECT_NE(before.find("\tD\tJavaScript\t"), std::string::npos) << before;
    EXPECT_EQ(after, before);
}
