#pragma once

// A page of differently styled text for the tests of the font commands and the view, and the style
// a word of a saved file is written in, read back with the engine.
#include <filesystem>
#include <string>

#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextAttributes.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/text/TextIterator.h"
#include "tests/engine/editing/caret/CaretFixtures.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

// A 400 x 400 page of three lines, each a text block of its own: "Plain words" in DejaVu Serif at
// 12 points in black (baseline 350), "Bold words" in its bold at 18 points in red (300), "Blue
// words" in the bold at 18 points in blue (250). The fonts are named, not embedded.
inline std::filesystem::path StyledTextPage(const std::filesystem::path& path)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 4 0 R "
                     "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>");
    pdf.SetStream(4, "",
                  "BT /F1 12 Tf 1 0 0 1 20 350 Tm (Plain words) Tj ET\n"
                  "BT 1 0 0 rg /F2 18 Tf 1 0 0 1 20 300 Tm (Bold words) Tj ET\n"
                  "BT 0 0 1 rg /F2 18 Tf 1 0 0 1 20 250 Tm (Blue words) Tj ET\n");
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /DejaVuSerif /Encoding /WinAnsiEncoding >>");
    pdf.SetObject(6,
                  "<< /Type /Font /Subtype /Type1 /BaseFont /DejaVuSerif-Bold /Encoding /WinAnsiEncoding >>");
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

// The attributes of the run holding the first letter of the word on the file's first page, its
// text blocks built; false when the file does not open or the word is not there.
inline bool StyleOfWord(const std::filesystem::path& file, const std::u16string& word,
                        Zelk::TextAttributes& style)
{
    Zelk::Document document;
    if (!document.Load(WidePath(file), Zelk::DocumentInfoDefaults{}) || !document.GetPage(0))
        return false;
    Zelk::BuildTextBlocks(*document.GetPage(0));
    const Zelk::TextIterator found = FindOnPage(document.GetPageList(), 0, word);
    if (found.IsAtEnd())
        return false;
    style = Zelk::TextAttributes::FromRun(*found.GetPhrase());
    return true;
}

} // namespace ZelkTest
