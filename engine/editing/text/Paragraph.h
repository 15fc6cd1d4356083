#pragma once

// Paragraph: one paragraph of a text block: where it stands and how its lines are set (its
// attributes), its height without the space before it, its words in reading order and the index
// of the first word of each line as last laid out. It owns its words.
#include <cstdint>
#include <vector>

#include "engine/editing/text/Word.h"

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
    // 0: the line spacing is a factor of each line's height; 1: it is the distance itself.
    uint32_t lineSpacingRule = 0;
    float lineSpacing = 1.0f;
    // 0 left, 1 right, 2 centred.
    int32_t alignment = 0;
};

class Paragraph
{
public:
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

    // The first word of each line, ascending from 0.
    std::vector<int32_t>& GetLineStarts() { return m_lineStarts; }
    const std::vector<int32_t>& GetLineStarts() const { return m_lineStarts; }
    // The first and the last word of the line that holds the word: the greatest line start not
    // above it, and the next line start less one (the last word on the last line). A paragraph
    // without line starts (never laid out) is taken as one line.
    int32_t GetLineFirstWord(int32_t word) const;
    int32_t GetLineLastWord(int32_t word) const;

private:
    ParagraphAttributes m_attributes;
    float m_height = 0.0f;
    std::vector<Word> m_words;
    std::vector<int32_t> m_lineStarts;
};

} // namespace Zelk
