#pragma once

// Pages of text for the run and text object tests: one page whose resources hold a font of each
// kind the runs treat apart, its content given by the test, written as a file that mutool reads
// too, opened, and its content loaded into elements by the content loader.
//   F1  Helvetica, standard 14 (no program, no widths)
//   F2  DejaVu Sans as an embedded TrueType, WinAnsi, with Widths
//   F3  Type 0, Identity-H, over a CIDFontType2 of DejaVu Sans (CIDToGIDMap Identity)
//   F4  Type 0, the predefined 90ms-RKSJ-H (one- and two-byte codes), over the same CIDFont
//   F5  Type 3, glyphs a (a red square) and b (a blue triangle) on codes 65 and 66
//   F6  Type 0 over the same CIDFont with an embedded CMap of four-byte codes
//   F7  as F2, with a ToUnicode that maps code 32 to U+00A0
//   F8  Symbol, standard 14, its own encoding
//   F9  Times-Roman, standard 14, MacRomanEncoding
//   F10 Helvetica, standard 14, Differences naming code 34 "universal"
//   F11 Type 0, Identity-V (vertical writing), over the CIDFont of F3: no W2 or DW2
//   F12 Type 0 over DejaVu Sans with an embedded CMap of WMode 1 and one-byte codes (0x20 is
//       a space, 0x41 A as in ASCII), DW2 [800 -900] and W2 for B, D and E; its metrics are
//       multiples of 50, so that its glyphs at sizes 10 and 20 start on whole points and halves
//   F13 Type 3, glyph u on code 65 a shape only (d1, setting green, which does not count) and
//       glyph c on code 66 coloured (d0, green)
//   F14 ZapfDingbats, standard 14, its own encoding
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/text/TextObject.h"
#include "engine/objects/file/PDF_File.h"
#include "tests/support/FileChecks.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

constexpr int kTextPageWidth = 200;
constexpr int kTextPageHeight = 100;

inline std::string DejaVuProgram()
{
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The widths of F2 and F7 for codes 32 to 126: varied, so that a wrong code shows.
inline std::string SimpleWidths()
{
    std::string widths = "[";
    for (int code = 32; code <= 126; ++code)
        widths += std::to_string(code == 32 ? 318 : 480 + (code * 37) % 300) + " ";
    return widths + "]";
}

inline std::string TextPagePdf(const std::string& content)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(kTextPageWidth) + " " +
                         std::to_string(kTextPageHeight) +
                         "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 9 0 R "
                         "/F4 12 0 R /F5 13 0 R /F6 16 0 R /F7 18 0 R /F8 20 0 R /F9 21 0 R /F10 22 0 R "
                         "/F11 23 0 R /F12 24 0 R /F13 27 0 R /F14 30 0 R >> >> >>");
    pdf.SetStream(4, "", content);
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    pdf.SetObject(6, "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 126 "
                     "/Widths " +
                         SimpleWidths() + " /Encoding /WinAnsiEncoding /FontDescriptor 7 0 R >>");
    pdf.SetObject(7,
                  "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
                  "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 700 /StemV 80 /FontFile2 8 0 R >>");
    pdf.SetStream(8, "", DejaVuProgram());
    pdf.SetObject(9, "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H "
                     "/DescendantFonts [10 0 R] >>");
    pdf.SetObject(10,
                  "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry "
                  "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 11 0 R /DW 600 "
                  "/W [36 [700 650 720]] /CIDToGIDMap /Identity >>");
    pdf.SetObject(11,
                  "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 4 /FontBBox [-1021 -463 1793 1232] "
                  "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 700 /StemV 80 /FontFile2 8 0 R >>");
    pdf.SetObject(12, "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /90ms-RKSJ-H "
                      "/DescendantFonts [10 0 R] >>");
    pdf.SetObject(13,
                  "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 750 750] "
                  "/FirstChar 65 /LastChar 66 /Widths [800 600] /Encoding << /Type /Encoding "
                  "/Differences [65 /a /b] >> /CharProcs << /a 14 0 R /b 15 0 R >> /Resources << >> >>");
    pdf.SetStream(14, "", "800 0 d0 1 0 0 rg 50 0 650 700 re f");
    pdf.SetStream(15, "", "600 0 d0 0 0 1 rg 0 0 m 550 0 l 275 700 l h f");
    pdf.SetObject(16, "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding 17 0 R "
                      "/DescendantFonts [10 0 R] >>");
    pdf.SetStream(17,
                  "/Type /CMap /CMapName /Four-H /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                  "/Supplement 0 >>",
                  "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Four-H def "
                  "/CMapType 1 def 1 begincodespacerange <00000000> <FFFFFFFF> endcodespacerange "
                  "1 begincidrange <00000041> <0000005A> 36 endcidrange endcmap "
                  "CMapName currentdict /CMap defineresource pop end end");
    pdf.SetObject(18, "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 126 "
                      "/Widths " +
                          SimpleWidths() +
                          " /Encoding /WinAnsiEncoding /FontDescriptor 7 0 R /ToUnicode 19 0 R >>");
    pdf.SetStream(19, "",
                  "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Space-U def "
                  "/CMapType 2 def 1 begincodespacerange <00> <FF> endcodespacerange "
                  "1 beginbfchar <20> <00A0> endbfchar endcmap CMapName currentdict /CMap defineresource pop "
                  "end end");
    pdf.SetObject(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>");
    pdf.SetObject(21, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /MacRomanEncoding >>");
    pdf.SetObject(22, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [34 "
                      "/universal] >> >>");
    pdf.SetObject(23, "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-V "
                      "/DescendantFonts [10 0 R] >>");
    pdf.SetObject(24, "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding 25 0 R "
                      "/DescendantFonts [26 0 R] >>");
    // CIDs are DejaVu's glyph ids: code c shows glyph c - 29 (space 3, A 36).
    pdf.SetStream(25,
                  "/Type /CMap /CMapName /Ascii-V /WMode 1 /CIDSystemInfo << /Registry (Adobe) /Ordering "
                  "(Identity) /Supplement 0 >>",
                  "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Ascii-V def "
                  "/CMapType 1 def /WMode 1 def 1 begincodespacerange <00> <FF> endcodespacerange "
                  "1 begincidrange <20> <7E> 3 endcidrange endcmap "
                  "CMapName currentdict /CMap defineresource pop end end");
    pdf.SetObject(26,
                  "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry "
                  "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 11 0 R /DW 1000 "
                  "/W [3 [300] 36 [700 600 800]] /DW2 [800 -900] /W2 [37 [-1100 300 850] 39 40 -700 200 800] "
                  "/CIDToGIDMap /Identity >>");
    pdf.SetObject(27,
                  "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 750 750] "
                  "/FirstChar 65 /LastChar 66 /Widths [800 800] /Encoding << /Type /Encoding "
                  "/Differences [65 /u /c] >> /CharProcs << /u 28 0 R /c 29 0 R >> /Resources << >> >>");
    pdf.SetStream(28, "", "800 0 50 0 750 700 d1 0 1 0 rg 50 0 650 700 re f");
    pdf.SetStream(29, "", "800 0 d0 0 1 0 rg 50 0 650 700 re f");
    pdf.SetObject(30, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
    return pdf.Build("/Root 1 0 R");
}

// The text page written into a scratch folder, opened, and its content loaded into elements.
struct TextPage
{
    explicit TextPage(const std::string& content, const char* name = "text-page")
        : folder(name), path(folder / "page.pdf")
    {
        WriteFile(path, TextPagePdf(content));
        open = Open(path.string());
        repository = std::make_unique<Zelk::Repository>(&open->file);
        resources = std::make_unique<Zelk::PageRepository>(repository.get());
        auto* page = Zelk::ObjectCast<Zelk::PDFObjectDictionary>(open->file.LoadObjByRef(3, 0).get());
        resources->Load(page->Get("Resources"));
        Zelk::OperatorList operators;
        Zelk::CPDF_Content_Stream::Read(*page->Get("Contents"), open->file, operators);
        int32_t index = 0;
        root.LoadContent(operators, *resources, open->file, index);
    }

    // The text object at the index of the root sequence.
    Zelk::TextObject& Text(int32_t index = 0) const
    {
        return dynamic_cast<Zelk::TextObject&>(*root.At(index));
    }
    // All runs of the page, in order.
    std::vector<Zelk::CPhrase*> Runs() const
    {
        std::vector<Zelk::CPhrase*> runs;
        for (int32_t i = 0; i < root.Count(); ++i)
            if (auto* text = dynamic_cast<Zelk::TextObject*>(root.At(i)))
                for (const auto& run : text->GetPhrases())
                    runs.push_back(run.get());
        return runs;
    }

    ScratchFolder folder;
    std::filesystem::path path;
    std::unique_ptr<OpenFile> open;
    std::unique_ptr<Zelk::Repository> repository;
    std::unique_ptr<Zelk::PageRepository> resources;
    Zelk::PageElementSequence root;
};

} // namespace ZelkTest
