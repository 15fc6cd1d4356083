#include "app/shell/core/texts/ReadingOrder.h"

#include <algorithm>

#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/text/Phrase.h"
#include "engine/editing/text/TextBlock.h"

namespace Zelk::App {

namespace {

// The run whose height stands for the block's: that of the first word's first part, or of its
// trailing space when the word has no parts.
const CPhrase* FirstPhraseOf(const TextBlock& block)
{
    if (block.GetParagraphs().empty() || block.GetParagraphs().front().GetWords().empty())
        return nullptr;
    const Word& word = block.GetParagraphs().front().GetWords().front();
    if (!word.GetParts().empty())
        return word.GetParts().front().GetPhrase();
    return word.GetTrailingSymbol().GetPhrase();
}

} // namespace

ReadingOrderPlace ReadingOrderPlaceOf(const ExportItem& item)
{
    Rectangle bounds;
    std::optional<float> textHeight;
    if (item.textBlock) {
        const TextBlock& block = *item.textBlock;
        // The block's position is its top-left corner in its own space, y growing upwards.
        bounds = block.LocalToPage(block.GetRect()).GetBoundingRect();
        const CPhrase* phrase = FirstPhraseOf(block);
        textHeight = phrase ? phrase->GetAscent() - phrase->GetDescent() : 0.0f;
    } else if (item.graphics) {
        bounds = item.graphics->GetBoundingRect();
    }
    return {std::min(bounds.x1, bounds.x2), std::max(bounds.y1, bounds.y2), textHeight,
            std::max(bounds.x1, bounds.x2), std::min(bounds.y1, bounds.y2)};
}

bool IsBeforeInReadingOrder(const ReadingOrderPlace& a, const ReadingOrderPlace& b)
{
    float tolerance = 0.0f;
    if (a.textHeight && b.textHeight)
        tolerance = static_cast<float>((static_cast<double>(*a.textHeight) + *b.textHeight) / 20.0);
    if (b.top + tolerance < a.top)
        return true;
    if (b.top > a.top + tolerance)
        return false;
    return b.left > a.left;
}

bool IsBeforeInReadingOrder(const ExportItem& a, const ExportItem& b)
{
    return IsBeforeInReadingOrder(ReadingOrderPlaceOf(a), ReadingOrderPlaceOf(b));
}

namespace {

float RightOf(const ReadingOrderPlace& place)
{
    return std::max(place.left, place.right.value_or(place.left));
}

float BottomOf(const ReadingOrderPlace& place)
{
    return std::min(place.top, place.bottom.value_or(place.top));
}

// A stable merge sort that needs no strict weak order: the tolerance of "level with" is not
// transitive, and the result must not depend on the library's algorithm.
void SortLevelled(std::vector<size_t>& items, const std::vector<ReadingOrderPlace>& places)
{
    std::vector<size_t> buffer(items.size());
    for (size_t width = 1; width < items.size(); width *= 2) {
        for (size_t low = 0; low < items.size(); low += 2 * width) {
            const size_t middle = std::min(low + width, items.size());
            const size_t high = std::min(low + 2 * width, items.size());
            size_t left = low, right = middle, out = low;
            while (left < middle && right < high)
                buffer[out++] = IsBeforeInReadingOrder(places[items[right]], places[items[left]])
                                    ? items[right++]
                                    : items[left++];
            while (left < middle)
                buffer[out++] = items[left++];
            while (right < high)
                buffer[out++] = items[right++];
        }
        items.swap(buffer);
    }
}

// The middle of the widest gutter among the items, where the page has columns: an upright strip
// that the items narrower than 60 % of the set cover at most a tenth as much as their most covered
// strip, no wider than a quarter of them all, with a column on either side (the items wholly on
// one side reach down at least 40 % as far as those on the other, and each side spans at least a
// fifth of the set's width: a table of contents' narrow column of section numbers beside their
// titles is no column of text). None when there is no such strip at least kMinGutter wide:
// scattered items are no columns.
std::optional<float> FindGutter(const std::vector<size_t>& items,
                                const std::vector<ReadingOrderPlace>& places)
{
    constexpr float kMinGutter = 6.0f;
    constexpr float kEmptyShare = 0.1f;
    constexpr float kWidestShare = 0.25f;
    constexpr float kColumnHeightShare = 0.4f;
    constexpr float kNarrowShare = 0.6f;
    constexpr float kColumnWidthShare = 0.2f;
    float setLeft = places[items.front()].left, setRight = RightOf(places[items.front()]);
    for (const size_t item : items) {
        setLeft = std::min(setLeft, places[item].left);
        setRight = std::max(setRight, RightOf(places[item]));
    }
    std::vector<size_t> narrow;
    for (const size_t item : items)
        if (RightOf(places[item]) - places[item].left < kNarrowShare * (setRight - setLeft))
            narrow.push_back(item);
    std::vector<float> edges;
    for (const size_t item : narrow) {
        edges.push_back(places[item].left);
        edges.push_back(RightOf(places[item]));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    if (edges.size() < 3)
        return std::nullopt;
    // The height of the narrow items over each strip between two neighbouring edges.
    std::vector<float> cover(edges.size() - 1, 0.0f);
    for (const size_t item : narrow) {
        const float height = std::max(places[item].top - BottomOf(places[item]), 1.0f);
        for (size_t strip = 0; strip < cover.size(); ++strip)
            if (places[item].left <= edges[strip] && RightOf(places[item]) >= edges[strip + 1])
                cover[strip] += height;
    }
    const float most = *std::max_element(cover.begin(), cover.end());
    // How far down and across the items wholly on one side of x reach; 0 without any.
    struct Extent
    {
        float height = 0.0f;
        float width = 0.0f;
    };
    const auto columnExtent = [&](float x, bool leftSide) {
        float top = 0.0f, bottom = 0.0f, left = 0.0f, right = 0.0f;
        bool any = false;
        for (const size_t item : narrow) {
            const bool inside = leftSide ? RightOf(places[item]) <= x : places[item].left >= x;
            if (!inside)
                continue;
            top = any ? std::max(top, places[item].top) : places[item].top;
            bottom = any ? std::min(bottom, BottomOf(places[item])) : BottomOf(places[item]);
            left = any ? std::min(left, places[item].left) : places[item].left;
            right = any ? std::max(right, RightOf(places[item])) : RightOf(places[item]);
            any = true;
        }
        return any ? Extent{top - bottom, right - left} : Extent{};
    };
    std::optional<float> gutter;
    float widest = kMinGutter;
    for (size_t first = 0; first < cover.size(); ++first) {
        if (cover[first] > kEmptyShare * most)
            continue;
        size_t last = first;
        while (last + 1 < cover.size() && cover[last + 1] <= kEmptyShare * most)
            ++last;
        const float low = edges[first], high = edges[last + 1];
        const Extent leftColumn = columnExtent(low, true);
        const Extent rightColumn = columnExtent(high, false);
        const float setWidth = setRight - setLeft;
        if (high - low >= widest && high - low <= kWidestShare * setWidth && leftColumn.height > 0.0f &&
            rightColumn.height > 0.0f &&
            std::min(leftColumn.height, rightColumn.height) >=
                kColumnHeightShare * std::max(leftColumn.height, rightColumn.height) &&
            std::min(leftColumn.width, rightColumn.width) >= kColumnWidthShare * setWidth) {
            widest = high - low;
            gutter = (low + high) / 2.0f;
        }
        first = last;
    }
    return gutter;
}

void OrderItems(std::vector<size_t>& items, const std::vector<ReadingOrderPlace>& places)
{
    const std::optional<float> gutter = items.size() > 1 ? FindGutter(items, places) : std::nullopt;
    if (!gutter) {
        SortLevelled(items, places);
        return;
    }
    std::vector<size_t> crossing;
    std::vector<size_t> sides;
    for (const size_t item : items)
        (places[item].left < *gutter && RightOf(places[item]) > *gutter ? crossing : sides).push_back(item);
    SortLevelled(crossing, places);
    std::vector<size_t> ordered;
    ordered.reserve(items.size());
    // Band by band: the side items whose tops lie above the next crossing item's.
    for (size_t band = 0; band <= crossing.size(); ++band) {
        std::vector<size_t> left;
        std::vector<size_t> right;
        std::vector<size_t> below;
        for (const size_t item : sides) {
            if (band < crossing.size() && places[item].top <= places[crossing[band]].top)
                below.push_back(item);
            else
                (RightOf(places[item]) <= *gutter ? left : right).push_back(item);
        }
        sides.swap(below);
        // The gutter leaves items on both sides, so each column is smaller than the set.
        for (std::vector<size_t>* column : {&left, &right}) {
            OrderItems(*column, places);
            ordered.insert(ordered.end(), column->begin(), column->end());
        }
        if (band < crossing.size())
            ordered.push_back(crossing[band]);
    }
    items.swap(ordered);
}

} // namespace

std::vector<size_t> ReadingOrderOf(const std::vector<ReadingOrderPlace>& places)
{
    std::vector<size_t> order(places.size());
    for (size_t index = 0; index < order.size(); ++index)
        order[index] = index;
    OrderItems(order, places);
    return order;
}

} // namespace Zelk::App
