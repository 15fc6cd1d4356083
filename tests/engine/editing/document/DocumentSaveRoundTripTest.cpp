// Edits made the way the editor makes them (an element added to a page, an outline item renamed
// through its undoable action, a file attached) and saved through the document, to another file
// and to its own: each edit is in the saved file as the document and as peers read it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/images/Image.h"
#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/document/navigation/EmbeddedFilesManager.h"
#include "engine/document/navigation/PDFOutlineHierarchy.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/outline/PDFOutlineActions.h"
#include "engine/editing/undo/RollableAction.h"
#include "engine/objects/io/Input_Buffer.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/RunProcess.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// At 36 dots per inch a point is half a pixel, so a 300 by 200 point page needs only about 150 by
// 100 pixels. Drawings are compared byte for byte, so the ones compared must share this
// resolution.
constexpr float kDpi = 36.0f;

// Two pages of text and an outline of two items.
fs::path TwoPagesWithOutline(const fs::path& folder)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R >>");
    // The pages carry no MediaBox of their own and inherit this one.
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 300 200] >>");
    pdf.SetObject(3,
                  "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 7 0 R >> >> >>");
    pdf.SetStream(4, "", "BT /F1 18 Tf 20 150 Td (First page) Tj ET");
    pdf.SetObject(5,
                  "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Font << /F1 7 0 R >> >> >>");
    pdf.SetStream(6, "", "BT /F1 18 Tf 20 150 Td (Second page) Tj ET");
    pdf.SetObject(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    // First, Last, Next, Prev and Parent have to agree with each other, as the test walks from the
    // first item to the next.
    pdf.SetObject(20, "<< /Type /Outlines /First 21 0 R /Last 22 0 R /Count 2 >>");
    pdf.SetObject(21, "<< /Title (Opening) /Parent 20 0 R /Next 22 0 R /Dest [3 0 R /Fit] >>");
    pdf.SetObject(22, "<< /Title (Closing) /Parent 20 0 R /Prev 21 0 R /Dest [5 0 R /Fit] >>");
    const auto path = folder / "source.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

std::string DrawPage(Document& document, int32_t index)
{
    return DrawPageBytes(document, index, kDpi);
}

// Adds a filled green rectangle at the end of the page's elements, as the drawing tools do.
void AddRectangle(Document& document, int32_t index)
{
    // A fatal assertion leaves only this helper, not the test that called it. The caller's check
    // that the drawing has changed is what stops the test then.
    Page* page = document.GetPage(index);
    ASSERT_NE(page, nullptr);
    // The rectangle covers x 40 to 160 and y 30 to 90, inside the page and below the text line at
    // y 150, so it must change the drawing.
    const std::string content = "0 0.6 0 rg 40 30 120 60 re f";
    OperatorList operators;
    CMemory_Input_Buffer in(static_cast<int64_t>(content.size()), content.data());
    CPDF_Content_Stream::ReadObjects(operators, in, document.GetFile());
    PageElementSequence added;
    int32_t at = 0;
    added.LoadContent(operators, page->GetResourceDictionary(), document.GetFile(), at);
    ASSERT_GT(added.Count(), 0);
    // Taking from the front keeps the drawing order, and each element leaves this list before it
    // enters the page's.
    while (!added.IsEmpty())
        page->GetElements().Add(added.RemoveAt(0));
    // The elements were changed through the page's sequence, so the page is marked as modified in
    // a step of its own.
    page->SetModified(true);
}

enum class Target
{
    Another,
    // The target is the very file the document was opened from and still reads.
    Own,
};

TEST(DocumentSaveRoundTrip, AnAddedElementARenamedItemAndAnAttachmentAreInTheSavedFile)
{
    for (Target target : {Target::Another, Target::Own}) {
        SCOPED_TRACE(target == Target::Own ? "saved to its own file" : "saved to another file");
        // Each pass builds its own source. The folder is declared before the documents, so they
        // are destroyed before it.
        ScratchFolder folder("save-round-trip");
        const fs::path source = TwoPagesWithOutline(folder.Path());
        const fs::path attached = folder.Path() / "notes.txt";
        WriteFile(attached, "Figures for the second quarter.\n");
        const fs::path saved = target == Target::Own ? source : folder.Path() / "saved.pdf";

        CountingDocument document;
        ASSERT_TRUE(document.Open(source));
        // Without a drawing from before the edit, the later comparisons with the edited drawing
        // would also pass if nothing had been added.
        const std::string before = DrawPage(document, 0);
        AddRectangle(document, 0);
        const std::string drawn = DrawPage(document, 0);
        ASSERT_NE(drawn, before) << "the rectangle is drawn";

        PDFOutlineHierarchy* outline = document.GetOutlines(false);
        ASSERT_NE(outline, nullptr);
        PDFOutlineActions actions(*outline);
        // Creating the action changes no title; Do below does. The ü lies outside ASCII, so the
        // title's encoding is tested too.
        std::unique_ptr<RollableAction> rename =
            actions.CreateSetTitleAction(outline->GetFirstChild(nullptr), CUString(u"Einführung"));
        rename->Do(&document);

        EmbeddedFilesManager* files = document.GetEmbeddedFilesManager();
        ASSERT_NE(files, nullptr);
        // The name given here is the key that Find looks up in the reopened document.
        files->Insert(CUString(u"notes.txt"), files->AddFile(WidePath(attached)));

        // All later checks read the saved file, so a failed save ends the test here.
        ASSERT_EQ(document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
        // The document reads on from the saved file.
        EXPECT_EQ(DrawPage(document, 0), drawn);

        // qpdf exits with 0 only when it has neither errors nor warnings to report.
        const ProcessResult check = RunProcess({"qpdf", "--check", saved.string()}, 60);
        EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
        const ProcessResult info = RunProcess({"pdfinfo", saved.string()}, 60);
        EXPECT_NE(info.output.find("Pages:           2"), std::string::npos) << info.output;
        const ProcessResult detach = RunProcess({"pdfdetach", "-list", saved.string()}, 60);
        EXPECT_NE(detach.output.find("notes.txt"), std::string::npos) << detach.output;
        const fs::path extracted = folder.Path() / "extracted.txt";
        // The source had no attachments, so number 1 is the one just added. The exit code is not
        // looked at, because a failed extraction shows in the comparison of the contents.
        RunProcess({"pdfdetach", "-save", "1", "-o", extracted.string(), saved.string()}, 60);
        EXPECT_EQ(ReadFile(extracted), "Figures for the second quarter.\n");

        // A second document has only the file to go by, so nothing the first one holds in memory
        // can hide an edit that was not written.
        CountingDocument reopened;
        ASSERT_TRUE(reopened.Open(saved));
        EXPECT_EQ(DrawPage(reopened, 0), drawn);
        PDFOutlineHierarchy* savedOutline = reopened.GetOutlines(false);
        ASSERT_NE(savedOutline, nullptr);
        const PDFOutlineNode* first = savedOutline->GetFirstChild(nullptr);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(savedOutline->GetTitle(first).ToUtf8(), "Einführung");
        ASSERT_NE(first->Next(), nullptr);
        // The item that was not renamed must keep its title and its place after the first.
        EXPECT_EQ(savedOutline->GetTitle(first->Next()).ToUtf8(), "Closing");
        ASSERT_NE(reopened.GetEmbeddedFilesManager(), nullptr);
        EXPECT_NE(reopened.GetEmbeddedFilesManager()->Find(CUString(u"notes.txt")), nullptr);
    }
}

} // namespace
