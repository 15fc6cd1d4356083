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
    if (block.paragraphs.empty() || block.paragraphs.front().empty())
        return nullptr;
    const Word& word = block.paragraphs.front().front();
    if (!word.GetParts().empty())
        return word.GetParts().front().phrase;
    if (word.GetTrailingSymbol())
        return word.GetTrailingSymbol()->GetPhrase();
    return nullptr;
}

} // namespace

ReadingOrderPlace ReadingOrderPlaceOf(const ExportItem& item)
{
    Rectangle bounds;
    std::optional<float> textHeight;
    if (item.textBlock) {
        const TextBlock& block = *item.textBlock;
        // The block's position is its top-left corner in its own space, y growing upwards.
        const Rectangle own =
            Rectangle::ConstructFromValues(block.x, block.y, block.x + block.width, block.y - block.height);
        bounds = block.LocalToPage(own).GetBoundingRect();
        const CPhrase* phrase = FirstPhraseOf(block);
        textHeight = phrase ? phrase->GetAscent() - phrase->GetDescent() : 0.0f;
    } else if (item.graphics) {
        bounds = item.graphics->GetBoundingRect();
    }
    return {std::min(bounds.x1, bounds.x2), std::max(bounds.y1, bounds.y2), textHeight};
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

} // namespace Zelk::App
