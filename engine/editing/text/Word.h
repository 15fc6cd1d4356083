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
#include "engine/objects/geometry/Quadrangle.h"

namespace Zelk {

class Word
{
public:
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

    // The characters of its symbols followed by one space.
    CUString GetText() const;
    // The page-space quadrilateral of every symbol, then of the trailing symbol.
    std::vector<Quadrangle> GetSymbolQuads() const;

private:
    std::vector<WordPart> m_parts;
    WordTrailer m_trailer;
};

} // namespace Zelk
