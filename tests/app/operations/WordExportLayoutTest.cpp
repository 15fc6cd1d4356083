// The page's layout in the Word export: figures drawn as form XObjects placed as pictures at their
// size on the page, drawn as the page shows them, a form that wraps a whole page's content among
// them (its text is in no text block, so the picture is all that keeps it); the columns of a
// two-column page one after the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/operations/core/ConvertManager.h"
#include "app/operations/core/FormPictures.h"
#include "engine/content/images/Image.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "tests/app/operations/WordExportFixtures.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::App;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Page 1: a caption and a red 100 x 50 drawing as form Fm1, placed twice its size at (100, 500).
// Page 2: the whole page's text inside form Fm2, as some producers wrap every page.
fs::path WriteFigurePdf(const fs::path& path)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>");
    pdf.SetObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const std::string resources =
        "/Resources << /Font << /F1 3 0 R >> /XObject << /Fm1 8 0 R /Fm2 9 0 R >> >>";
    pdf.SetObject(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] " + resources +
                         " /Contents 5 0 R >>");
    pdf.SetStream(5, "", "BT /F1 12 Tf 100 700 Td (Caption) Tj ET q 2 0 0 2 100 500 cm /Fm1 Do Q");
    pdf.SetObject(6, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] " + resources +
                         " /Contents 7 0 R >>");
    pdf.SetStream(7, "", "/Fm2 Do");
    pdf.SetStream(8, "/Type /XObject /Subtype /Form /BBox [0 0 100 50]", "1 0 0 rg 0 0 100 50 re f");
    pdf.SetStream(9,
                  "/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >>",
                  "BT /F1 12 Tf 72 700 Td (Wrapped) Tj ET 0 0 1 rg 72 100 451 500 re f");
    std::ofstream(path, std::ios::binary) << pdf.Build("/Root 1 0 R");
    return path;
}

} // namespace

TEST(WordExportFigures, FormsArePlacedAsTheirPicturesAtTheirSize)
{
    ScratchFolder scratch("word-figures");
    OpenedWordTestDocument document(WriteFigurePdf(scratch / "figures.pdf"));
    ASSERT_TRUE(document.loaded);

    // The figure's picture: its box on the page, red where the drawing is.
    Zelk::Page* page = document.Engine().GetPage(0);
    ASSERT_NE(page, nullptr);
    Zelk::PageElement* form = nullptr;
    page->GetElements().ForEachLeaf([&](Zelk::PageElement& element) {
        if (IsFormElement(element))
            form = &element;
    });
    ASSERT_NE(form, nullptr);
    Zelk::Rectangle box;
    const std::shared_ptr<Zelk::Image> picture = DrawFormPicture(*form, 72.0f, box);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 200u);
    EXPECT_EQ(picture->GetHeight(), 100u);
    {
        Zelk::ImageBitsLock bits(*picture, false, Zelk::PixelFormat::Argb32);
        ASSERT_TRUE(bits.Bits());
        EXPECT_EQ(bits.Pixels(50)[100] & 0xFFFFFFu, 0xFF0000u);
    }

    RecordingWordSink sink;
    RecordingConvertHost host;
    ConvertManager manager(document.Engine(), sink, host, (scratch / "out.docx").string());
    EXPECT_EQ(manager.Run(), 1);
    // The figure at 200 x 100 points after the caption; the wrapped page at the page's size.
    EXPECT_EQ(sink.Lines("picture "), (std::vector<std::string>{"picture 7.06x3.53", "picture 20.99x29.70"}))
        << ::testing::PrintToString(sink.log);
    const auto caption = std::find(sink.log.begin(), sink.log.end(), "text Caption ");
    EXPECT_LT(caption, std::find(sink.log.begin(), sink.log.end(), "add picture"));
}

// A title over two columns of two paragraphs each, the lines of both columns on the same
// baselines, then a centred page number: the left column's text comes before the right column's.
TEST(WordExportLayout, TwoColumnsReadOneAfterTheOther)
{
    std::string content = "BT /F1 18 Tf 200 780 Td (Title) Tj ET ";
    for (int line = 0; line < 10; ++line) {
        // Five lines a paragraph, a gap of two lines between them.
        const std::string y = std::to_string(740 - 14 * line - (line >= 5 ? 28 : 0));
        content += "BT /F1 11 Tf 56 " + y + " Td (Left" + std::to_string(line) +
                   " words in the first column) Tj ET ";
        content += "BT /F1 11 Tf 310 " + y + " Td (Right" + std::to_string(line) +
                   " words in the second one) Tj ET ";
    }
    content += "BT /F1 10 Tf 292 40 Td (7) Tj ET";
    ScratchFolder scratch("word-columns");
    WriteWordTestPdf(scratch / "columns.pdf", {{595.0f, 842.0f, content, 0}});
    OpenedWordTestDocument document(scratch / "columns.pdf");
    ASSERT_TRUE(document.loaded);
    RecordingWordSink sink;
    RecordingConvertHost host;
    ConvertManager manager(document.Engine(), sink, host, (scratch / "out.docx").string());
    EXPECT_EQ(manager.Run(), 1);
    std::string words;
    for (const std::string& line : sink.Lines("text "))
        words += line.substr(5);
    const size_t lastLeft = words.find("Left9");
    const size_t firstRight = words.find("Right0");
    ASSERT_NE(lastLeft, std::string::npos) << words;
    ASSERT_NE(firstRight, std::string::npos) << words;
    EXPECT_LT(words.find("Title"), words.find("Left0")) << words;
    EXPECT_LT(lastLeft, firstRight) << words;
    EXPECT_LT(words.find("Right9"), words.rfind("7")) << words;
}
