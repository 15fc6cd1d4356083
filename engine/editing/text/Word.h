#pragma once

// Word: one word of a paragraph of the text blocks: its parts (the symbols it covers in each of
// its runs, in reading order; none for a word that is only a space) and its trailer, the space
// that ends it. The word holds no characters of its own: its references point into the page's
// runs, which their text objects own, and into its synthetic space run, which it owns jointly
// with every copy of its trailer.
#include <cstdint>
#include <vector>

#include "engine/editing/text/WordPart.h"
#include "engine/editing/text/WordTrailer.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/base/ZelkList.h"
#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class Word
{
public:
    // Raised for a part index outside the word.
    using ZelkListException = ZelkList<WordPart>::ZelkListException;

    Word(std::vector<WordPart> parts, WordTrailer trailer)
        : m_parts(std::move(parts)), m_trailer(std::move(trailer))
    {
    }
    explicit Word(WordTrailer trailer) : m_trailer(std::move(trailer)) {}

    int32_t GetPartCount() const { return static_cast<int32_t>(m_parts.size()); }
    // The index must be below the count.
    WordPart& GetPart(int32_t index) { return m_parts[static_cast<size_t>(index)]; }
    const WordPart& GetPart(int32_t index) const { return m_parts[static_cast<size_t>(index)]; }
    std::vector<WordPart>& GetParts() { return m_parts; }
    const std::vector<WordPart>& GetParts() const { return m_parts; }
    const SymbolRef& GetTrailingSymbol() const { return m_trailer.GetSymbol(); }
    WordTrailer& GetTrailer() { return m_trailer; }
    const WordTrailer& GetTrailer() const { return m_trailer; }

    // A copy of the part at the index, taken out (later parts move down).
    WordPart TakePart(int32_t index);
    // A copy of the part before the part at the index; the count appends.
    void InsertPart(int32_t index, const WordPart& part);
    // Whether a part or the trailing space is in the run.
    bool UsesRun(const CPhrase* run) const;

    // The characters of its symbols followed by one space (the trailing run is not read); a
    // reference outside its run raises the symbol list's ZelkListException.
    CUString GetText() const;
    // The page-space quadrilateral of every symbol, then of the trailing symbol.
    std::vector<Quadrangle> GetSymbolQuads() const;
    // The box of its parts' runs; without parts, the trailing symbol's box narrowed to its left edge.
    Rectangle GetBounds() const;
    // Width: the parts' runs (whole) and their gaps after, without the trailing space. Height:
    // the parts' largest ascent less their smallest descent; without parts, the trailing
    // symbol's box.
    Extent GetSize() const;
    // The largest ascent and the smallest descent of the trailing run and the parts, each with
    // its offset.
    float GetAscent() const;
    float GetDescent() const;
    // Places the parts one after the other from the point (a part's run moves only when it is
    // not there already), then the trailing run after them. A place that is not a finite number
    // moves nothing.
    void MoveTo(const Point& point);

private:
    std::vector<WordPart> m_parts;
    WordTrailer m_trailer;
};

} // namespace Zelk
