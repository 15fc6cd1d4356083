#include "engine/editing/text/TextFootprint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/text/Phrase.h"
#include "engine/document/pages/BasePage.h"
#include "engine/document/pages/PageList.h"
#include "engine/editing/text/TextBlockActions.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/undo/MultipleAction.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/objects/geometry/Quadrangle.h"

namespace Zelk {

namespace {

// The share of a word's height taken off its box at the top and at the bottom: the boxes reach
// from the fonts' ascent to their descent, which the lines of tightly set text share without
// their ink touching.
constexpr float kTrim = 0.15f;

// A word's box on the page, and the line of the block that holds it.
struct WordBox
{
    Rectangle box;
    size_t line = 0;
};

// The box of the word on the page, without its trailing space, trimmed as above; none for a word
// without a box.
std::optional<Rectangle> BoxOf(const Word& word)
{
    std::optional<Rectangle> box;
    for (const WordPart& part : word.GetParts())
        for (const SymbolRef& symbol : part.GetSymbolRefs()) {
            const Rectangle r = part.GetPhrase()->MapRect(symbol.GetRect()).GetBoundingRect();
            if (!box) {
                box = r;
                continue;
            }
            box->x1 = std::min(box->x1, r.x1);
            box->y1 = std::min(box->y1, r.y1);
            box->x2 = std::max(box->x2, r.x2);
            box->y2 = std::max(box->y2, r.y2);
        }
    if (!box || !(box->x2 > box->x1) || !(box->y2 > box->y1))
        return std::nullopt;
    const float trim = kTrim * (box->y2 - box->y1);
    box->y1 += trim;
    box->y2 -= trim;
    return box;
}

// The boxes of the block's words, each with its line counted through the block's paragraphs.
std::vector<WordBox> WordBoxes(const TextBlock& block)
{
    std::vector<WordBox> boxes;
    size_t line = 0;
    for (const Paragraph& paragraph : block.GetParagraphs()) {
        const std::vector<int32_t>& starts = paragraph.GetLineStarts();
        size_t next = 1;
        for (int32_t w = 0; w < paragraph.GetWordCount(); ++w) {
            for (; next < starts.size() && starts[next] <= w; ++next)
                ++line;
            if (const std::optional<Rectangle> box = BoxOf(paragraph.GetWord(w)))
                boxes.push_back({*box, line});
        }
        ++line;
    }
    return boxes;
}

bool Overlap(const Rectangle& a, const Rectangle& b)
{
    return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
}

// The pairs of blocks (lower index first) some of whose words overlap, a block paired with itself
// where words of two of its lines do; the lowest bottom of each
// block's words (infinity for a block without words) into bottoms when given.
std::set<std::pair<int32_t, int32_t>> OverlappingBlocks(const TextBlockVector& blocks,
                                                        std::vector<float>* bottoms)
{
    std::vector<std::vector<WordBox>> boxes;
    std::vector<std::optional<Rectangle>> bounds;
    for (const TextBlock& block : blocks) {
        boxes.push_back(WordBoxes(block));
        std::optional<Rectangle> all;
        for (const WordBox& word : boxes.back()) {
            const Rectangle& box = word.box;
            if (!all)
                all = box;
            all->x1 = std::min(all->x1, box.x1);
            all->y1 = std::min(all->y1, box.y1);
            all->x2 = std::max(all->x2, box.x2);
            all->y2 = std::max(all->y2, box.y2);
        }
        bounds.push_back(all);
        if (bottoms)
            bottoms->push_back(all ? all->y1 : INFINITY);
    }
    std::set<std::pair<int32_t, int32_t>> pairs;
    for (size_t a = 0; a < boxes.size(); ++a)
        for (size_t b = a; b < boxes.size(); ++b) {
            // Blocks whose words lie apart as a whole are passed over at once.
            if (!bounds[a] || !bounds[b] || !Overlap(*bounds[a], *bounds[b]))
                continue;
            // Within a block, words of two lines.
            const bool touching = std::any_of(boxes[a].begin(), boxes[a].end(), [&](const WordBox& x) {
                return std::any_of(boxes[b].begin(), boxes[b].end(), [&](const WordBox& y) {
                    return (a != b || x.line != y.line) && Overlap(x.box, y.box);
                });
            });
            if (touching)
                pairs.insert({static_cast<int32_t>(a), static_cast<int32_t>(b)});
        }
    return pairs;
}

// The boxes of the drawn elements of the sequence (paths, images, shadings), inside marked content
// too; text and empty boxes are left out.
void CollectGraphics(PageElementSequence& sequence, std::vector<Rectangle>& boxes)
{
    for (int32_t i = 0; i < sequence.Count(); ++i) {
        PageElement& element = *sequence.At(i);
        if (element.IsMarkedBlock()) {
            CollectGraphics(static_cast<PageElementSequence&>(element), boxes);
            continue;
        }
        const int32_t kind = element.GetKind();
        if (kind != kElementVectorImage && kind != kElementInlineImage && kind != kElementRasterImage &&
            kind != kElementShadingImage)
            continue;
        Rectangle box = element.GetBoundingRect();
        box.Normalize();
        if (std::isfinite(box.x1) && std::isfinite(box.y1) && std::isfinite(box.x2) &&
            std::isfinite(box.y2) && (box.x2 > box.x1 || box.y2 > box.y1))
            boxes.push_back(box);
    }
}

// The pairs of a block and a drawing (by their indices) where a word of the block lies over the
// drawing's box. A rule drawn as a line has a box without height: it counts as a hair high.
std::set<std::pair<int32_t, int32_t>> CoveredGraphics(const TextBlockVector& blocks,
                                                      const std::vector<Rectangle>& graphics)
{
    std::set<std::pair<int32_t, int32_t>> pairs;
    if (graphics.empty())
        return pairs;
    constexpr float kHair = 0.05f;
    int32_t b = 0;
    for (const TextBlock& block : blocks) {
        for (const WordBox& word : WordBoxes(block))
            for (size_t g = 0; g < graphics.size(); ++g) {
                Rectangle box = graphics[g];
                box.x1 -= kHair;
                box.y1 -= kHair;
                box.x2 += kHair;
                box.y2 += kHair;
                if (Overlap(word.box, box))
                    pairs.insert({b, static_cast<int32_t>(g)});
            }
        ++b;
    }
    return pairs;
}

} // namespace

TextFootprint::TextFootprint(BasePage& page)
    : TextFootprint(GetTextBlocks(page), [&page] {
          std::vector<Rectangle> graphics;
          CollectGraphics(page.GetElements(), graphics);
          return graphics;
      }())
{
}

TextFootprint::TextFootprint(const TextBlockVector& blocks, std::vector<Rectangle> graphics)
    : m_graphics(std::move(graphics))
{
    float lowest = INFINITY;
    for (const TextBlock& block : blocks) {
        m_rects.push_back(block.GetRect());
        const std::vector<Paragraph>& paragraphs = block.GetParagraphs();
        m_singleLines.push_back(std::all_of(paragraphs.begin(), paragraphs.end(), [](const Paragraph& p) {
            return p.GetLineStarts().size() <= 1;
        }));
        for (const WordBox& word : WordBoxes(block)) {
            m_right = std::max(m_right, word.box.x2);
            if (word.box.y1 < lowest) {
                lowest = word.box.y1;
                m_lowestTop = word.box.y2;
            }
        }
    }
    m_overlaps = OverlappingBlocks(blocks, &m_bottoms);
    m_covered = CoveredGraphics(blocks, m_graphics);
    m_lowest = m_bottoms.empty() ? 0.0f : *std::min_element(m_bottoms.begin(), m_bottoms.end());
}

bool TextFootprint::HasNewOverlap(const TextBlockVector& blocks) const
{
    const std::set<std::pair<int32_t, int32_t>> now = OverlappingBlocks(blocks, nullptr);
    if (std::any_of(now.begin(), now.end(), [&](const auto& pair) { return !m_overlaps.count(pair); }))
        return true;
    const std::set<std::pair<int32_t, int32_t>> covered = CoveredGraphics(blocks, m_graphics);
    return std::any_of(covered.begin(), covered.end(),
                       [&](const auto& pair) { return !m_covered.count(pair); });
}

std::optional<std::vector<BlockShift>> TextFootprint::RoomBelow(const TextBlockVector& blocks) const
{
    if (blocks.Count() != static_cast<int32_t>(m_rects.size()))
        return std::nullopt;
    std::vector<float> down(m_rects.size(), 0.0f);
    for (size_t g = 0; g < m_rects.size(); ++g) {
        const Rectangle was = m_rects[g];
        const Rectangle now = blocks.At(static_cast<int32_t>(g)).GetRect();
        const float grown = was.y1 - now.y1;
        if (!(grown > 0.01f))
            continue;
        for (size_t b = 0; b < m_rects.size(); ++b) {
            const Rectangle& below = m_rects[b];
            if (b == g || !(below.y2 <= was.y1 + 0.5f) || !(below.x1 < was.x2 && was.x1 < below.x2))
                continue;
            down[b] = std::max(down[b], grown);
        }
    }
    std::vector<BlockShift> shifts;
    for (size_t b = 0; b < down.size(); ++b) {
        if (down[b] == 0.0f)
            continue;
        // The block of the page's lowest line of text (a footer, the last line of a column)
        // stays; a block moved into it or under it would leave the page's text area.
        if (m_bottoms[b] <= m_lowest + 0.01f)
            continue;
        if (m_bottoms[b] - down[b] < m_lowestTop)
            return std::nullopt;
        shifts.push_back({static_cast<int32_t>(b), down[b]});
    }
    return shifts;
}

std::vector<std::pair<int32_t, float>> TextFootprint::SingleLineWidths(const TextBlockVector& blocks) const
{
    std::vector<std::pair<int32_t, float>> widths;
    if (blocks.Count() != static_cast<int32_t>(m_rects.size()))
        return widths;
    for (size_t b = 0; b < m_rects.size(); ++b) {
        const TextBlock& block = blocks.At(static_cast<int32_t>(b));
        const Rectangle now = block.GetRect();
        if (!m_singleLines[b] || !(m_rects[b].y1 - now.y1 > 0.01f) || block.GetAngle() != 0.0f)
            continue;
        float width = 0.0f;
        for (const Paragraph& paragraph : block.GetParagraphs()) {
            if (paragraph.GetWordCount() == 0)
                continue;
            const ParagraphAttributes& a = paragraph.GetAttributes();
            const LineMetrics line = paragraph.MeasureLine(std::numeric_limits<float>::max(), 0);
            width = std::max(width,
                             a.leftIndent + std::max(a.firstLineIndent, 0.0f) + line.width + a.rightIndent);
        }
        // A hair more than the line, so that its last word lands inside the width.
        width += 0.05f;
        if (width > block.GetSize().width && now.x1 + width <= m_right + 1.0f)
            widths.push_back({static_cast<int32_t>(b), width});
    }
    return widths;
}

bool KeepTextApart(Document& document, PageList& pages, int32_t pageIndex, const TextFootprint& before,
                   UndoHistory& history)
{
    BasePage* page = pages.GetPage(pageIndex);
    if (!page)
        return false;
    const TextBlockVector& blocks = GetTextBlocks(*page);
    if (!before.HasNewOverlap(blocks))
        return true;
    const auto undoAll = [&] {
        while (history.CanUndo())
            history.Undo(&document);
        return false;
    };
    for (const auto& [index, width] : before.SingleLineWidths(blocks)) {
        const TextIterator at(pages, TextIndices{pageIndex, index, 0, 0, 0, 0});
        auto widen = std::make_unique<MultipleAction>();
        widen->Add(std::make_unique<UpdateTextBlockAction>(true, at));
        widen->Add(std::make_unique<ChangeTextBlockWidth>(pages, pageIndex, index, width));
        widen->Add(std::make_unique<UpdateTextBlockActionInv>(at));
        widen->Do(&document);
        history.Push(std::move(widen));
    }
    if (!before.HasNewOverlap(blocks))
        return true;
    const std::optional<std::vector<BlockShift>> shifts = before.RoomBelow(blocks);
    if (!shifts || shifts->empty())
        return undoAll();
    auto moves = std::make_unique<MultipleAction>();
    for (const BlockShift& shift : *shifts) {
        // Laid out after the move on redo, and after the move back on undo: the runs follow.
        const TextIterator at(pages, TextIndices{pageIndex, shift.block, 0, 0, 0, 0});
        const Point origin = blocks.At(shift.block).GetOrigin();
        moves->Add(std::make_unique<UpdateTextBlockAction>(true, at));
        moves->Add(std::make_unique<MoveTextBlockAction>(pages, pageIndex, shift.block,
                                                         Point{origin.x, origin.y - shift.down}));
        moves->Add(std::make_unique<UpdateTextBlockActionInv>(at));
    }
    moves->Do(&document);
    history.Push(std::move(moves));
    if (before.HasNewOverlap(GetTextBlocks(*page)))
        return undoAll();
    return true;
}

} // namespace Zelk
