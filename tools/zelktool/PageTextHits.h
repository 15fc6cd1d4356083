#pragma once

// What the commands that edit found text share: a page's text read as the caret walks it (a
// word's trailing space read as a space), and the hits of a text in it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/editing/text/TextIterator.h"

namespace Zelk {
class CCaret;
}

namespace ZelkTool {

// The positions of the page's text in order, with their characters.
struct PageText
{
    std::vector<Zelk::TextIterator> positions;
    std::u16string text;
};

// The page's text blocks are built on the way; no positions for a page without text.
PageText ReadPageText(Zelk::PageList& pages, int32_t pageIndex);

// The starts of the hits, case-sensitive: the first only, or every one that does not overlap an
// earlier one.
std::vector<size_t> FindHits(const std::u16string& text, std::u16string_view wanted, bool all);

// Selects the hit of the length at the index with the caret (attached to the text's list) as a
// drag over it does: the anchor on its first symbol, the caret after its last.
void SelectHit(Zelk::CCaret& caret, const PageText& text, size_t hit, size_t length);

} // namespace ZelkTool
