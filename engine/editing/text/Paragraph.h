#pragma once

// Paragraph: one paragraph of a text block: where it stands and how its lines are set (its
// attributes), its height without the space before it, its words in reading order and the index
// of the first word of each line as last laid out. It owns its words.
#include <cstdint>
#include <vector>

#include "engine/editing/text/Word.h"
#include "engine/objects/base/ZelkList.h"

namespace Zelk {

// The settings of a paragraph, copied as one value. Geometry in points in the block's own frame.
struct ParagraphAttributes
{
    float left = 0.0f;
    // The top of the paragraph with its space before.
    float top = 0.0f;
    float spaceBefore = 0.0f;
    float leftIndent = 0.0f;
    float rightIndent = 0.0f;
    // The first line's left edge less the other lines': above 0 indents the first line, below 0
    // hangs it.
    float firstLineIndent = 0.0f;
    // 0: the line spacing is a factor of each line's height; 1: it is the distance itself; 2: it
    // is the distance between the baselines of the lines (their pitch).
    uint32_t lineSpacingRule = 0;
    float lineSpacing = 1.0f;
    // Under a pitch: the most room any two lines needed between their baselines as the paragraph
    // was found (the lower one's ascent and the upper one's descent), which the pitch may be less
    // than where fonts' boxes reach past their ink. A line that needs more (larger type typed or
    // set into it) stands lower by the difference.
    float lineRoom = 0.0f;
    // 0 left, 1 right, 2 centred.
    int32_t alignment = 0;
    // Left aligned with every line but the last reaching the right edge: a line keeps its words up
    // to the one that ended it on the page, its word spaces shrinking (to two thirds of a space)
    // before a word goes down, and stretching so that it reaches the edge again.
    bool justified = false;
};

// The measures of one line of a paragraph: the first word after it, the largest ascent and the
// smallest descent of its words, and its width with every word's trailing space and gap after.
struct LineMetrics
{
    int32_t next = 0;
    float ascent = 0.0f;
    float descent = 0.0f;
    float width = 0.0f;
};

class Paragraph
{
public:
    // Raised for a word index outside the paragraph.
    using ZelkListException = ZelkList<Word>::ZelkListException;

    // Height 0, no words, no line starts.
    explicit Paragraph(const ParagraphAttributes& attributes) : m_attributes(attributes) {}

    ParagraphAttributes& GetAttributes() { return m_attributes; }
    const ParagraphAttributes& GetAttributes() const { return m_attributes; }
    float GetHeight() const { return m_height; }
    void SetHeight(float height) { m_height = height; }

    int32_t GetWordCount() const { return static_cast<int32_t>(m_words.size()); }
    // The index must be below the count.
    Word& GetWord(int32_t index) { return m_words[static_cast<size_t>(index)]; }
    const Word& GetWord(int32_t index) const { return m_words[static_cast<size_t>(index)]; }
    std::vector<Word>& GetWords() { return m_words; }
    const std::vector<Word>& GetWords() const { return m_words; }

    // A copy of the word at the index, taken out (later words move down); its synthetic space goes
    // with it.
    Word TakeWord(int32_t index);
    // A copy of the word before the word at the index; the count appends.
    void InsertWord(int32_t index, const Word& word);

    // Breaks the words into lines for a block of the width and moves every run to its place: the
    // lines' tops go down from the paragraph's top less its space before, each line's words start
    // at its left edge (by the indents) as the alignment puts them. The height becomes the sum of
    // the lines' heights (the space before not counted); one line start per line.
    void Layout(float width);
    // The line that starts at the word, as far as it fits in the width; its first word always does.
    LineMetrics MeasureLine(float width, int32_t first) const;
    // Moves the words of the measured line that starts at the word onto it.
    void PlaceLine(const LineMetrics& line, float width, float left, float top, int32_t first);
    // A justified paragraph's line: the words from the first up to the one that ended a line on
    // the page (WordTrailer::EndsLine; the marks of words before `carriedEnd` count not), as many
    // as fit with their word spaces shrunk to two thirds of a space; its width is that of its
    // spaces as they are (more than the width when they must shrink).
    LineMetrics MeasureJustifiedLine(float width, int32_t first, int32_t carriedEnd) const;

    // The first word of each line, ascending from 0.
    std::vector<int32_t>& GetLineStarts() { return m_lineStarts; }
    const std::vector<int32_t>& GetLineStarts() const { return m_lineStarts; }
    // The first and the last word of the line that holds the word: the greatest line start not
    // above it, and the next line start less one (the last word on the last line). A paragraph
    // without line starts (never laid out) is taken as one line.
    int32_t GetLineFirstWord(int32_t word) const;
    int32_t GetLineLastWord(int32_t word) const;
    // Whether the word was hyphenated at its line's end: it ends a line other than the last with a
    // hyphen (-, U+2010 or a soft hyphen) right after a letter. People read it joined with the
    // next line's first word, without the hyphen and the line break, as other readers copy it.
    bool IsHyphenatedAtLineEnd(int32_t word) const;

private:
    // Moves the words of the line onto it with every word space changed so that the line is the
    // width: stretched alike, or shrunk each by its share of what it may give.
    void PlaceJustifiedLine(const LineMetrics& line, float width, float left, float top, int32_t first);

    ParagraphAttributes m_attributes;
    float m_height = 0.0f;
    std::vector<Word> m_words;
    std::vector<int32_t> m_lineStarts;
};

} // namespace Zelk
