#pragma once

// Pages for the text block building tests, in a Type 3 font whose measures are exact binary
// fractions, so that the building's thresholds and its exact spacing comparisons can be met to
// the point: at size 10 every glyph (the space too) advances 5, the ascent is 7.5 and the descent
// -2.5 (a height of 10). F2 is the same font with an empty FontBBox: text of no height.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/editing/text/TextBlockVector.h"
#include "tests/support/FileChecks.h"
#include "tests/support/PdfBuilder.h"

namespace ZelkTest {

constexpr float kSquareAdvance = 5.0f;

inline std::string SquareFont(const char* box)
{
    std::string widths = "[";
    for (int code = 32; code <= 122; ++code)
        widths += "4 ";
    widths += "]";
    std::string names = "32 /space";
    std::string procs = "/space 6 0 R";
    for (char c = 'a'; c <= 'h'; ++c) {
        names += std::string(" ") + std::to_string(int(c)) + " /" + c;
        procs += std::string(" /") + c + " 7 0 R";
    }
    return std::string("<< /Type /Font /Subtype /Type3 /FontMatrix [0.125 0 0 0.125 0 0] /FontBBox [") + box +
           "] /FirstChar 32 /LastChar 122 /Widths " + widths +
           " /Encoding << /Type /Encoding /Differences [" + names + "] >> /CharProcs << " + procs +
           " >> /Resources << >> >>";
}

// A file of one page of 600 × 800 per content stream given.
inline std::string BlockPagesPdf(const std::vector<std::string>& contents)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(4, SquareFont("0 -2 4 6"));
    pdf.SetObject(5, SquareFont("0 0 0 0"));
    pdf.SetStream(6, "", "4 0 d0");
    pdf.SetStream(7, "", "4 0 0 -2 4 6 d1 0.5 0 3 5.5 re f");
    std::string kids;
    for (size_t p = 0; p < contents.size(); ++p) {
        const int number = 10 + 2 * static_cast<int>(p);
        pdf.SetObject(number, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents " +
                                  std::to_string(number + 1) +
                                  " 0 R /Resources << /Font << /F1 4 0 R /F2 5 0 R >> >> >>");
        pdf.SetStream(number + 1, "", contents[p]);
        kids += std::to_string(number) + " 0 R ";
    }
    pdf.SetObject(2,
                  "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>");
    return pdf.Build("/Root 1 0 R");
}

// One text object showing the text with its origin at the point, in the font and size.
inline std::string Shown(float x, float y, const std::string& text, float size = 10.0f,
                         const char* font = "/F1")
{
    char line[160];
    std::snprintf(line, sizeof line, "BT %s %g Tf 1 0 0 1 %g %g Tm (%s) Tj ET\n", font, size, x, y,
                  text.c_str());
    return line;
}

// The same under a text matrix of the six values (x and y its last two).
inline std::string ShownUnder(const std::string& matrix, const std::string& text)
{
    return "BT /F1 10 Tf " + matrix + " Tm (" + text + ") Tj ET\n";
}

// The blocks as text: the paragraphs' texts with "/" for each paragraph's end, blocks apart by "|".
inline std::string Describe(const Zelk::TextBlockVector& blocks)
{
    std::string out;
    for (const Zelk::TextBlock& block : blocks) {
        if (!out.empty())
            out += "|";
        std::string text = block.GetText().ToUtf8();
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n"))
            text.replace(at, 2, "/");
        out += text;
    }
    return out;
}

} // namespace ZelkTest
