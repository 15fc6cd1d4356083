#pragma once

// The editor's text blocks: a page's text gathered into blocks of lines, each line a paragraph of
// words, each word the symbols of one or more text runs. Word and TextBlock only refer to the
// runs (owned by their text objects), so a page's blocks are good while its elements are loaded
// and unchanged; whoever builds them (BuildTextBlocks) owns them.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/editing/text/SymbolRef.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class BasePage;
class CPhrase;

class Word
{
public:
    // The symbols of one text run within the word, one reference per symbol, in order.
    struct Part
    {
        CPhrase* phrase = nullptr;
        SymbolRefList symbols;
    };

    std::vector<Part>& GetParts() { return m_parts; }
    const std::vector<Part>& GetParts() const { return m_parts; }
    // Appends a reference to the symbol, in a new part when the run differs from the last part's.
    void AddSymbol(CPhrase* phrase, int32_t index);
    // The space after the word, when the text has one (none at the end of a line, or where a gap
    // between runs parts the words).
    const std::optional<SymbolRef>& GetTrailingSymbol() const { return m_trailing; }
    void SetTrailingSymbol(std::optional<SymbolRef> symbol) { m_trailing = symbol; }
    bool IsEmpty() const { return m_parts.empty(); }

    // The characters of its symbols followed by one space.
    CUString GetText() const;
    // The page-space quadrilateral of every symbol, then of the trailing symbol.
    std::vector<Quadrangle> GetSymbolQuads() const;

private:
    std::vector<Part> m_parts;
    std::optional<SymbolRef> m_trailing;
};

class TextBlock
{
public:
    using Paragraph = std::vector<Word>;

    // Position (the top-left corner) and size in the block's own space: page space turned back by
    // the rotation (degrees) and flipped when mirrored, in which the text reads left to right.
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float rotation = 0.0f;
    bool mirrored = false;
    std::vector<Paragraph> paragraphs;

    // The words' texts in order, the last space of each paragraph replaced by CR and followed by LF.
    CUString GetText() const;
    // The symbol quadrilaterals of all its words in order.
    std::vector<Quadrangle> GetSymbolQuads() const;
    // All words of all paragraphs in order.
    std::vector<const Word*> GetWords() const;
    // A point or rectangle of the block's own space on the page.
    Point LocalToPage(const Point& point) const;
    Quadrangle LocalToPage(const Rectangle& rectangle) const;
};

using TextBlockList = std::vector<std::unique_ptr<TextBlock>>;

// The text blocks of a loaded page, built from its text runs in content order: runs on one
// baseline that follow each other make a line (one paragraph), lines close below one another and
// overlapping across make a block; words end at spaces (their trailing symbols) and at gaps between
// runs wider than a fifth of the font size. The blocks refer to the page's runs.
TextBlockList BuildTextBlocks(BasePage& page);

} // namespace Zelk
