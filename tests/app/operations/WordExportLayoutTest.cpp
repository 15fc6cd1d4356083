// The page's layout in the Word export: figures drawn as form XObjects placed as pictures at their
// size on the page, drawn as the page shows them, a form that wraps a whole page's content among
// them (its text is in no text block, so the picture is all that keeps it); the columns of a
// two-column page one after the other; and the .docx of a small paper as unzip reads it: its
// columns in order, its figure as the one picture, installed font names with bold and italic, the
// lines of a table of contents kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "app/operations/core/ConvertManager.h"
#include "app/operations/core/DocxWordSink.h"
#include "app/operations/core/FormPictures.h"
#include "engine/content/images/Image.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "tests/app/operations/WordExportFixtures.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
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

// Two columns whose lines share their baselines, under a title across both.
std::string TwoColumnContent()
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
    return content + "BT /F1 10 Tf 292 40 Td (7) Tj ET";
}

// A small paper as LaTeX writes one: page 1 two columns in Helvetica; page 2 a caption in a bold
// subset font of an old URW name and a vector figure as form Fm1; page 3 a heading in an italic
// subset font the system lacks over a table of contents in Courier, each entry's leader dots and
// page number reaching the same right margin.
fs::path WritePaperPdf(const fs::path& path)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [10 0 R 12 0 R 14 0 R] /Count 3 >>");
    pdf.SetObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.SetObject(
        4, "<< /Type /Font /Subtype /Type1 /BaseFont /TACTGM+NimbusRomNo9L-Medi /FontDescriptor 5 0 R >>");
    pdf.SetObject(5, "<< /Type /FontDescriptor /FontName /TACTGM+NimbusRomNo9L-Medi /Flags 4 /ItalicAngle 0 "
                     "/FontBBox [-168 -341 1000 960] /Ascent 683 /Descent -217 /CapHeight 676 /StemV 140 >>");
    pdf.SetObject(6,
                  "<< /Type /Font /Subtype /Type1 /BaseFont /BTMOLE+ZelkBookSerif /FontDescriptor 7 0 R >>");
    pdf.SetObject(7, "<< /Type /FontDescriptor /FontName /BTMOLE+ZelkBookSerif /Flags 98 /ItalicAngle -12 "
                     "/FontBBox [-168 -341 1000 960] /Ascent 683 /Descent -217 /CapHeight 676 /StemV 80 >>");
    pdf.SetObject(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    const std::string resources =
        "/Resources << /Font << /F1 3 0 R /F2 4 0 R /F3 6 0 R /F4 9 0 R >> /XObject << /Fm1 8 0 R >> >>";
    const std::vector<std::string> contents = {
        TwoColumnContent(),
        "BT /F2 12 Tf 72 700 Td (Figure 1: a drawing) Tj ET q 1 0 0 1 150 450 cm /Fm1 Do Q",
        [] {
            // Every entry 48 characters of Courier wide: title, leader, page number at the right.
            std::string toc = "BT /F3 14 Tf 72 730 Td (Contents) Tj ET ";
            const char* entries[] = {"1 Introduction", "2 Related work on tracing", "3 Results"};
            for (int line = 0; line < 3; ++line) {
                std::string entry = std::string(entries[line]) + " ";
                while (entry.size() < 42)
                    entry += ". ";
                const std::string number = std::to_string(3 + 4 * line);
                entry += std::string(48 - entry.size() - number.size(), ' ') + number;
                toc += "BT /F4 11 Tf 72 " + std::to_string(700 - 13 * line) + " Td (" + entry + ") Tj ET ";
            }
            return toc;
        }(),
    };
    for (size_t page = 0; page < contents.size(); ++page) {
        const int number = 10 + 2 * static_cast<int>(page);
        pdf.SetObject(number, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] " + resources +
                                  " /Contents " + std::to_string(number + 1) + " 0 R >>");
        pdf.SetStream(number + 1, "", contents[page]);
    }
    pdf.SetStream(8, "/Type /XObject /Subtype /Form /BBox [0 0 300 200]",
                  "0 0 1 RG 4 w 10 10 m 290 190 l S 1 0 0 rg 100 50 100 100 re f");
    std::ofstream(path, std::ios::binary) << pdf.Build("/Root 1 0 R");
    return path;
}

// The values of the attribute in the document, in order.
std::vector<std::string> AttributeValues(const std::string& xml, const std::string& attribute)
{
    std::vector<std::string> values;
    const std::string key = attribute + "=\"";
    for (size_t at = xml.find(key); at != std::string::npos; at = xml.find(key, at + 1)) {
        const size_t from = at + key.size();
        values.push_back(xml.substr(from, xml.find('"', from) - from));
    }
    return values;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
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
    ScratchFolder scratch("word-columns");
    WriteWordTestPdf(scratch / "columns.pdf", {{595.0f, 842.0f, TwoColumnContent(), 0}});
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

TEST(WordExportLayout, APaperAsTheDocumentXmlHoldsIt)
{
    ScratchFolder scratch("word-paper");
    OpenedWordTestDocument document(WritePaperPdf(scratch / "paper.pdf"));
    ASSERT_TRUE(document.loaded);
    DocxWordSink sink("");
    RecordingConvertHost host;
    const fs::path out = scratch / "paper.docx";
    ConvertManager manager(document.Engine(), sink, host, out.string());
    ASSERT_EQ(manager.Run(), 1);
    const ZelkTest::ProcessResult unzip =
        ZelkTest::RunProcess({"unzip", "-p", out.string(), "word/document.xml"}, 60);
    ASSERT_EQ(unzip.exitCode, 0) << unzip.errorOutput;
    const std::string& xml = unzip.output;

    // The left column's last line before the right column's first; the page number after both.
    ASSERT_NE(xml.find("Left9"), std::string::npos);
    EXPECT_LT(xml.find("Title"), xml.find("Left0"));
    EXPECT_LT(xml.find("Left9"), xml.find("Right0"));
    EXPECT_LT(xml.find("Right9"), xml.find("Figure 1"));
    // Their lines run on: prose keeps no line break of the page.
    EXPECT_EQ(Count(xml.substr(0, xml.find("Figure 1")), "<w:br/>"), 0u);

    // The vector figure is the one picture, after its caption.
    EXPECT_EQ(Count(xml, "<pic:pic>"), 1u);
    EXPECT_LT(xml.find("Figure 1"), xml.find("<pic:pic>"));

    // Installed families, never a subset tag: the URW bold as Nimbus Roman in bold; the unknown
    // italic serif as an installed serif in italic.
    const std::vector<std::string> fonts = AttributeValues(xml, "w:ascii");
    ASSERT_FALSE(fonts.empty());
    for (const std::string& font : fonts)
        EXPECT_EQ(font.find('+'), std::string::npos) << font;
    const size_t caption = xml.rfind("<w:r>", xml.find("Figure 1"));
    const std::string captionRun = xml.substr(caption, xml.find("</w:r>", caption) - caption);
    EXPECT_NE(captionRun.find("w:ascii=\"Nimbus Roman\""), std::string::npos) << captionRun;
    EXPECT_NE(captionRun.find("<w:b/>"), std::string::npos) << captionRun;
    const size_t heading = xml.rfind("<w:r>", xml.find("Contents"));
    const std::string headingRun = xml.substr(heading, xml.find("</w:r>", heading) - heading);
    EXPECT_NE(headingRun.find("<w:i/>"), std::string::npos) << headingRun;
    EXPECT_EQ(headingRun.find("ZelkBookSerif"), std::string::npos) << headingRun;

    // Each entry of the contents ends its line: a manual break after its page number, or a
    // paragraph of its own.
    std::vector<std::string> lines{""};
    for (size_t at = 0; at < xml.size();) {
        if (xml.compare(at, 7, "<w:br/>") == 0 || xml.compare(at, 6, "</w:p>") == 0)
            lines.emplace_back();
        if (xml[at] == '<') {
            at = xml.find('>', at) + 1;
            continue;
        }
        lines.back() += xml[at++];
    }
    std::vector<std::string> entries;
    for (const std::string& line : lines)
        if (line.find("Introduction") != std::string::npos || line.find("Related") != std::string::npos ||
            line.find("Results") != std::string::npos)
            entries.push_back(line);
    ASSERT_EQ(entries.size(), 3u) << ::testing::PrintToString(entries);
    for (const std::string& entry : entries)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(
            entry.find_last_not_of(' ') == std::string::npos ? ' ' : entry[entry.find_last_not_of(' ')])))
            << entry;
}
