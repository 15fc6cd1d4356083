#include "engine/editing/text/Paragraph.h"

#include <algorithm>
#include <cmath>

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
    for (int32_t first = 0; first < GetWordCount();) {
        const float available = right - lineLeft;
        const LineMetrics line = MeasureLine(available, first);
        // Under a pitch, each line's baseline stands the pitch under the one above, or further
        // when the line's ascent and the descent above it need more room than the paragraph's
        // lines did (larger type set into it).
        const bool pitched = a.lineSpacingRule == 2 && first > 0 && std::isfinite(a.lineSpacing);
        if (pitched) {
            const float more = line.ascent - descentAbove - std::max(a.lineSpacing, a.lineRoom);
            top = baseline - a.lineSpacing - (more > 0.0f ? more : 0.0f) + line.ascent;
        }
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
