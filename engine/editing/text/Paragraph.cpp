#include "engine/editing/text/Paragraph.h"

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

#include "engine/content/text/Phrase.h"

namespace Zelk {

int32_t Paragraph::GetLineFirstWord(int32_t word) const
{
    const auto next = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), word);
    return next == m_lineStarts.begin() ? 0 : *(next - 1);
}

int32_t Paragraph::GetLineLastWord(int32_t word) const
{
    const auto next = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), word);
    return next == m_lineStarts.end() ? GetWordCount() - 1 : *next - 1;
}

bool Paragraph::IsHyphenatedAtLineEnd(int32_t word) const
{
    if (word < 0 || word + 1 >= GetWordCount() || m_lineStarts.empty() || GetLineLastWord(word) != word)
        return false;
    const Word& hyphenated = GetWord(word);
    if (hyphenated.GetPartCount() == 0)
        return false;
    const WordPart& last = hyphenated.GetPart(hyphenated.GetPartCount() - 1);
    if (last.Size() == 0)
        return false;
    const char16_t hyphen = last.GetSymbolRef(last.Size() - 1).GetChar();
    if (hyphen != u'-' && hyphen != u'\u2010' && hyphen != u'\u00AD')
        return false;
    // The letter before it, in this part or the end of an earlier one.
    std::u16string before;
    for (int32_t part = hyphenated.GetPartCount() - 1; part >= 0 && before.empty(); --part) {
        const WordPart& at = hyphenated.GetPart(part);
        const int32_t end = part == hyphenated.GetPartCount() - 1 ? at.Size() - 1 : at.Size();
        if (end > 0)
            at.GetSymbolRef(end - 1).AppendText(before);
    }
    return !before.empty() && u_isalpha(before.back());
}

Word Paragraph::TakeWord(int32_t index)
{
    if (index < 0 || index >= GetWordCount())
        throw ZelkListException{index};
    Word word = m_words[static_cast<size_t>(index)];
    m_words.erase(m_words.begin() + index);
    return word;
}

void Paragraph::InsertWord(int32_t index, const Word& word)
{
    if (index < 0 || index > GetWordCount())
        throw ZelkListException{index};
    m_words.insert(m_words.begin() + index, word);
}

namespace {

// The width a word takes on its line after its parts: its trailing run and its gap after.
float TrailingWidth(const Word& word)
{
    return word.GetTrailer().GetSize().width + word.GetTrailer().GetGapAfter();
}

// What the space after the word may give on a justified line: down to two thirds of a space of
// its font.
float Shrinkable(const Word& word)
{
    const CPhrase* space = word.GetTrailer().GetPhrase();
    const float least = space ? space->GetWordSpace() * (2.0f / 3.0f) : 0.0f;
    return std::max(0.0f, TrailingWidth(word) - least);
}

// A justified line this close to its width is left as it stands: the page's own lines reach
// their edge within the rounding of the positions written (as the block builder finds them).
constexpr float kReachesEdge = 0.3f;

} // namespace

LineMetrics Paragraph::MeasureLine(float width, int32_t first) const
{
    const Word& head = GetWord(first);
    float running = head.GetSize().width + TrailingWidth(head);
    LineMetrics line{first + 1, head.GetAscent(), head.GetDescent(), 0.0f};
    for (; line.next < GetWordCount(); ++line.next) {
        const Word& word = GetWord(line.next);
        const float end = running + word.GetSize().width;
        // A word whose end lands on the width within rounding stays.
        const bool onTheEdge = width - 0.01f < end && end < width + 0.01f;
        if (!onTheEdge && end > width)
            break;
        if (word.GetAscent() >= line.ascent)
            line.ascent = word.GetAscent();
        if (word.GetDescent() <= line.descent)
            line.descent = word.GetDescent();
        running = end + TrailingWidth(word);
    }
    line.width = std::fabs(running);
    return line;
}

void Paragraph::PlaceLine(const LineMetrics& line, float width, float left, float top, int32_t first)
{
    const float baseline = top - line.ascent;
    // The measured width holds the last word's trailing space, so right and centred lines stand
    // that much to the left of the edge.
    float x = left;
    if (m_attributes.alignment == 1)
        x = left + width - line.width;
    else if (m_attributes.alignment == 2)
        x = left + (width - line.width) * 0.5f;
    for (int32_t w = first; w < line.next; ++w) {
        Word& word = GetWord(w);
        word.MoveTo({x, baseline});
        x += word.GetSize().width + TrailingWidth(word);
    }
}

LineMetrics Paragraph::MeasureJustifiedLine(float width, int32_t first, int32_t carriedEnd) const
{
    const auto ends = [&](int32_t w) { return w >= carriedEnd && GetWord(w).GetTrailer().EndsLine(); };
    const Word& head = GetWord(first);
    float running = head.GetSize().width + TrailingWidth(head);
    float giving = Shrinkable(head);
    LineMetrics line{first + 1, head.GetAscent(), head.GetDescent(), 0.0f};
    // A line ends after the word that ended it on the page: a narrower word's line stretches
    // rather than take a word from the line below.
    for (bool ended = ends(first); !ended && line.next < GetWordCount(); ++line.next) {
        const Word& word = GetWord(line.next);
        const float end = running + word.GetSize().width;
        if (end - giving > width + 0.01f)
            break;
        ended = ends(line.next);
        line.ascent = std::max(line.ascent, word.GetAscent());
        line.descent = std::min(line.descent, word.GetDescent());
        running = end + TrailingWidth(word);
        giving += Shrinkable(word);
    }
    line.width = std::fabs(running);
    return line;
}

void Paragraph::PlaceJustifiedLine(const LineMetrics& line, float width, float left, float top, int32_t first)
{
    const float baseline = top - line.ascent;
    const int32_t gaps = line.next - first - 1;
    // A justified line's last glyph ends at the edge; the space after it reaches past.
    float slack = width - (line.width - TrailingWidth(GetWord(line.next - 1)));
    // One word alone, a line that reaches its edge and the paragraph's last line when it has room
    // stay as their spaces set them.
    if (gaps <= 0 || (slack > -0.01f && slack < kReachesEdge) ||
        (line.next >= GetWordCount() && slack > 0.0f))
        slack = 0.0f;
    float giving = 0.0f;
    for (int32_t w = first; w + 1 < line.next; ++w)
        giving += Shrinkable(GetWord(w));
    float x = left;
    for (int32_t w = first; w < line.next; ++w) {
        Word& word = GetWord(w);
        word.MoveTo({x, baseline});
        float space = TrailingWidth(word);
        if (w + 1 < line.next && slack > 0.0f)
            space += slack / static_cast<float>(gaps);
        else if (w + 1 < line.next && slack < 0.0f && giving > 0.0f)
            space += std::max(slack, -giving) * Shrinkable(word) / giving;
        x += word.GetSize().width + space;
    }
}

void Paragraph::Layout(float width)
{
    m_lineStarts.clear();
    m_height = 0.0f;
    const ParagraphAttributes& a = m_attributes;
    float top = a.top - a.spaceBefore;
    const float base = a.left + a.leftIndent;
    const float firstStart = a.firstLineIndent > 0.0f ? base + a.firstLineIndent : base;
    const float otherStart = a.firstLineIndent > 0.0f ? base : base - a.firstLineIndent;
    const float right = a.left + width - a.rightIndent;
    float lineLeft = firstStart;
    const float paragraphTop = top;
    float baseline = top;
    float descentAbove = 0.0f;
    // Under justification: the words before this index came down from the line above, and the
    // line they ended there does not end the line they are on now.
    int32_t carriedEnd = 0;
    for (int32_t first = 0; first < GetWordCount();) {
        const float available = right - lineLeft;
        const LineMetrics line =
            a.justified ? MeasureJustifiedLine(available, first, carriedEnd) : MeasureLine(available, first);
        if (a.justified && line.next < GetWordCount() && !GetWord(line.next - 1).GetTrailer().EndsLine()) {
            // Words that did not fit go down with the rest of their line: the next line ends
            // where that line ended, not at one of theirs.
            carriedEnd = line.next;
            while (carriedEnd < GetWordCount() && !GetWord(carriedEnd).GetTrailer().EndsLine())
                ++carriedEnd;
            ++carriedEnd;
        }
        // Under a pitch, each line's baseline stands the pitch under the one above, or further
        // when the line's ascent and the descent above it need more room than the paragraph's
        // lines did (larger type set into it).
        const bool pitched = a.lineSpacingRule == 2 && first > 0 && std::isfinite(a.lineSpacing);
        if (pitched) {
            const float more = line.ascent - descentAbove - std::max(a.lineSpacing, a.lineRoom);
            top = baseline - a.lineSpacing - (more > 0.0f ? more : 0.0f) + line.ascent;
        }
        if (a.justified)
            PlaceJustifiedLine(line, available, lineLeft, top, first);
        else
            PlaceLine(line, available, lineLeft, top, first);
        m_lineStarts.push_back(first);
        baseline = top - line.ascent;
        descentAbove = line.descent;
        const float natural = line.ascent - line.descent;
        float height = natural;
        if (a.lineSpacingRule == 0)
            height = a.lineSpacing * natural;
        else if (a.lineSpacingRule == 1)
            height = a.lineSpacing;
        // A spacing that is no number (a factor of infinity over a line of no height) would carry
        // the fault into every later line's place.
        if (!std::isfinite(height))
            height = natural;
        top -= height;
        m_height = a.lineSpacingRule == 2 ? paragraphTop - baseline - line.descent : m_height + height;
        first = line.next;
        lineLeft = otherStart;
    }
}

} // namespace Zelk
