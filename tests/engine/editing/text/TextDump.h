#pragma once

// A text dump of a page's text blocks and runs for the tests of text edits: two states of a page
// that dump alike have the same structure, places and run formats.
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/content/text/Phrase.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/text/TextBlock.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/text/Word.h"
#include "tests/engine/document/document/DocumentFixtures.h"

namespace ZelkTest {

using namespace Zelk;

inline std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", std::fabs(value) < 0.0005f ? 0.0f : value);
    return text;
}

inline std::string At(const Point& point)
{
    return "(" + Number(point.x) + "," + Number(point.y) + ")";
}

// The page's blocks (place, size, angle; paragraphs with their attributes and line starts; words
// with their parts' and trailers' runs, places and measures) and every run of its text objects in
// order (text, place, matrix, spacing).
inline std::string Dump(Page& page)
{
    std::string out;
    for (const TextBlock& block : GetTextBlocks(page)) {
        out += "block " + At(block.GetOrigin()) + " w" + Number(block.GetSize().width) + " h" +
               Number(block.GetSize().height) + " a" + Number(block.GetAngle()) + "\n";
        for (const Paragraph& paragraph : block.GetParagraphs()) {
            const ParagraphAttributes& a = paragraph.GetAttributes();
            out += " paragraph " + At({a.left, a.top}) + " " + Number(a.spaceBefore) + " " +
                   Number(a.leftIndent) + " " + Number(a.rightIndent) + " " + Number(a.firstLineIndent) +
                   " " + std::to_string(a.lineSpacingRule) + " " + Number(a.lineSpacing) + " lines";
            for (const int32_t start : paragraph.GetLineStarts())
                out += " " + std::to_string(start);
            out += "\n";
            for (const Word& word : paragraph.GetWords()) {
                out += "  word";
                for (const WordPart& part : word.GetParts())
                    out += " [" + part.GetPhrase()->GetText().ToUtf8() + At(part.GetPhrase()->GetOrigin()) +
                           " " + Number(part.GetOffset()) + " " + Number(part.GetGapAfter()) + "]";
                const WordTrailer& trailer = word.GetTrailer();
                out += std::string(trailer.HasOwner() ? " own" : " page") +
                       At(trailer.GetPhrase()->GetOrigin()) + " " + Number(trailer.GetOffset()) + " " +
                       Number(trailer.GetGapAfter()) + "\n";
            }
        }
    }
    out += "runs:";
    for (const CPhrase* run : RunsOf(page)) {
        float a, b, c, d, e, f;
        run->GetState().ctm.GetValues(a, b, c, d, e, f);
        out += " '" + run->GetText().ToUtf8() + "'" + At(run->GetOrigin()) + "[" + Number(a) + " " +
               Number(b) + " " + Number(c) + " " + Number(d) + "] " +
               Number(run->GetTextState().GetCharacterSpacing());
    }
    return out;
}

// The words of the page's blocks, paragraphs apart by "/" and blocks by "|".
inline std::string BlocksText(Page& page)
{
    std::string out;
    bool first = true;
    for (const TextBlock& block : GetTextBlocks(page)) {
        if (!first)
            out += "|";
        first = false;
        for (int32_t p = 0; p < block.GetParagraphCount(); ++p) {
            if (p > 0)
                out += "/";
            for (const Word& word : block.GetParagraph(p).GetWords())
                out += word.GetText().ToUtf8();
        }
    }
    return out;
}

} // namespace ZelkTest
