// Corpus files whose pages inherit their boxes, resources or rotation from page-tree nodes: read
// as a document, every page and the catalog written anew and the file saved, pdfinfo must see the
// same boxes and rotation as before, and the same as ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/document/structure/PDF_Document.h"
#include "tests/engine/document/structure/PageTreeFiles.h"

using namespace Zelk;

namespace {

const char* const kInheritingFiles[] = {
    "mikehaertl_php-pdftk/document1.pdf", "mozilla_pdf.js/calgray.pdf",
    "mozilla_pdf.js/vertical.pdf",        "pikepdf_pikepdf/outlines.pdf",
    "Hopding_pdf-lib/with_annots.pdf",    "py-pdf_sample-files/libreoffice-form.pdf",
};

std::string Box(const Rectangle& box)
{
    char text[80];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f", box.x1, box.y1, box.x2, box.y2);
    return text;
}

// What pdfinfo -box says of each page, as "N rot R" and "N MediaBox x1 y1 x2 y2" lines.
std::string PagesAsPdfInfoReads(const std::filesystem::path& path, int pages)
{
    std::istringstream lines(ZelkTest::PdfInfoPages(path, pages));
    std::string result;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string page, number, what, word;
        words >> page >> number >> what;
        result += number + " " + what.substr(0, what.size() - 1);
        while (words >> word)
            result += " " + word;
        result += "\n";
    }
    return result;
}

// The same lines from our pages.
std::string PagesAsWeReadThem(const CPDF_Document& document)
{
    std::string rotations;
    std::string boxes;
    int number = 0;
    for (const CPDF_Page* page : document.GetPagesTree()->GetPages()) {
        const std::string n = std::to_string(++number);
        rotations += n + " rot " + std::to_string(page->GetRotate()) + "\n";
        boxes += n + " MediaBox " + Box(page->GetMediaBox()) + "\n" + n + " CropBox " +
                 Box(page->GetCropBox()) + "\n" + n + " BleedBox " + Box(page->GetBleedBox()) + "\n" + n +
                 " TrimBox " + Box(page->GetTrimBox()) + "\n" + n + " ArtBox " + Box(page->GetArtBox()) +
                 "\n";
    }
    return rotations + boxes;
}

} // namespace

TEST(DocumentOnCorpusFiles, InheritedBoxesAndRotationSurviveASaveOfEveryPage)
{
    for (const char* name : kInheritingFiles) {
        SCOPED_TRACE(name);
        const std::string path = ZelkTest::CorpusFolder() + "/" + name;
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "corpus absent";
        ZelkTest::ScratchFolder folder("document-corpus");
        auto open = ZelkTest::Open(path);
        CPDF_Document document(open->file, DocumentInfoDefaults{});
        const int pages = document.CountPages();
        ASSERT_GT(pages, 0);
        const std::string before = PagesAsPdfInfoReads(path, pages);
        EXPECT_EQ(PagesAsWeReadThem(document), before);

        for (CPDF_Page* page : document.GetPagesTree()->GetPages())
            page->Save();
        std::shared_ptr<PDFObjectReference> catalog = document.Save(DocumentInfoDefaults{});
        open->file.GetXrefTable()->SetRoot(catalog.get());
        const std::filesystem::path out = folder / "out.pdf";
        ASSERT_TRUE(ZelkTest::SaveFile(open->file, out));
        EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
        EXPECT_EQ(PagesAsPdfInfoReads(out, pages), before);

        auto reopened = ZelkTest::Open(out.string());
        CPDF_Document again(reopened->file, DocumentInfoDefaults{});
        EXPECT_EQ(PagesAsWeReadThem(again), before);
    }
}
