#pragma once

// The order in which the export to a Word document puts a page's text blocks and images: column by
// column where the page has columns, and within a column top to bottom, left to right among items
// whose tops lie close together. An export item only
// borrows its block or object; the page that owns them must stay loaded while items are compared.
#include <cstddef>
#include <optional>
#include <vector>

namespace Zelk {
class GraphicsObject;
class TextBlock;
} // namespace Zelk

namespace Zelk::App {

// A text block (a text item) or a graphics object such as an image.
struct ExportItem
{
    const TextBlock* textBlock = nullptr;
    const GraphicsObject* graphics = nullptr;
};

// Where an item stands for the comparison, in page space (y grows upwards): the left edge and the
// top edge of its bounding rectangle, and for a text item the height of its first line's text.
struct ReadingOrderPlace
{
    float left = 0.0f;
    float top = 0.0f;
    std::optional<float> textHeight;
    // The right and bottom edges; an item given none is taken as a point at its left and top.
    std::optional<float> right;
    std::optional<float> bottom;
};

// The item's bounding rectangle: a text block's own rectangle mapped to the page, or the
// object's bounds. The text height is that of the run of the block's first word (its trailing
// space's run when the word has no symbols), ascent minus descent; 0 for a block without words.
ReadingOrderPlace ReadingOrderPlaceOf(const ExportItem& item);

// Whether a goes before b. Two text items' tops count as level within (height a + height b) / 20;
// any other pair compares its tops exactly. The higher item goes first; of two level items the one
// further left; equal places compare false both ways.
bool IsBeforeInReadingOrder(const ReadingOrderPlace& a, const ReadingOrderPlace& b);
bool IsBeforeInReadingOrder(const ExportItem& a, const ExportItem& b);

// The indexes of the places in reading order. Where the items leave a gutter, an upright strip
// that holds almost none of their height, with items on both sides, the page has columns: the
// items that cross the gutter (a title over both columns, a wide figure, a centred page number)
// divide it into bands from the top down; each band gives its left column's items, then its
// right column's, each column ordered in the same way, and then the crossing item below it.
// Items without columns follow IsBeforeInReadingOrder.
std::vector<size_t> ReadingOrderOf(const std::vector<ReadingOrderPlace>& places);

} // namespace Zelk::App
