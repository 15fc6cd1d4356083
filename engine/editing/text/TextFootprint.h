#pragma once

// TextFootprint: where a page's text stood before an edit, block by block, to tell whether the
// edit draws text over other text and which blocks below a grown block can move down to make room
// for it. It keeps boxes and indices only; the blocks stay the page's.
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class BasePage;
class Document;
class PageList;
class TextBlockVector;
class UndoHistory;

// A block to move down by the distance, to make room for a block above it that grew.
struct BlockShift
{
    int32_t block = 0;
    float down = 0.0f;
};

class TextFootprint
{
public:
    // Measures the blocks as they stand now, and the boxes of the drawings given (paths, images,
    // shadings), which text may not newly cover either.
    explicit TextFootprint(const TextBlockVector& blocks, std::vector<Rectangle> graphics = {});
    // The page's text blocks and the boxes of its drawings.
    explicit TextFootprint(BasePage& page);

    // Whether some block's words now overlap the words of a block (or of another line of their
    // own block) or a drawing they did not overlap before (the blocks counted by index, as an edit
    // of their text keeps them).
    bool HasNewOverlap(const TextBlockVector& blocks) const;

    // The moves that give every block that grew downwards the room it took: each block under it
    // in its column (across its width, its top under the grown block's old bottom) moves down by
    // what the block grew, but the block of the page's lowest line of text stays. None when a block
    // that would move then reaches into that line as it stood, or when the blocks are no longer
    // those measured.
    std::optional<std::vector<BlockShift>> RoomBelow(const TextBlockVector& blocks) const;

    // The width that gives back its single line to each block that had only paragraphs of one
    // line (a heading, a caption) and grew taller: the width of its longest paragraph on one line,
    // where that stays left of the page's rightmost text as it stood (none where it does not).
    std::vector<std::pair<int32_t, float>> SingleLineWidths(const TextBlockVector& blocks) const;

private:
    std::vector<Rectangle> m_rects;
    // The lowest bottom of each block's words, and of all.
    std::vector<float> m_bottoms;
    // Whether each block's paragraphs were all of one line.
    std::vector<bool> m_singleLines;
    float m_right = 0.0f;
    std::set<std::pair<int32_t, int32_t>> m_overlaps;
    std::vector<Rectangle> m_graphics;
    // The pairs of a block and a drawing whose boxes overlap.
    std::set<std::pair<int32_t, int32_t>> m_covered;
    float m_lowest = 0.0f;
    // The top of the page's lowest line of text.
    float m_lowestTop = 0.0f;
};

// After an edit of the page's text recorded in the history: when the page now draws text over
// other text it did not, widens a heading that broke into two lines back to one, else moves the
// blocks under the blocks that grew down by what they grew (one more entry of the history each)
// where the footprint finds room for that. False when it does not, or
// when text still lies over other text: every entry of the history is then undone, so that the
// page stands as before the edit.
bool KeepTextApart(Document& document, PageList& pages, int32_t pageIndex, const TextFootprint& before,
                   UndoHistory& history);

} // namespace Zelk
