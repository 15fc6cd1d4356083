// The text block commands of the caret: a new block at a page point, merging the blocks of the
// selection, splitting the selection off into a block of its own, and the splitting and removing
// of whole blocks that the header and footer creation asks for. Each is made of the text actions,
// performed at once; the recorded ones are framed with the caret actions, so that undo brings
// back the selection with the blocks.
#include <algorithm>
#include <utility>

#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/text/Text_Params.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/caret/CaretEditSupport.h"
#include "engine/editing/text/Paragraph.h"
#include "engine/editing/text/SymbolRef.h"
#include "engine/editing/text/TextAttributeActions.h"
#include "engine/editing/text/TextBlock.h"
#include "engine/editing/text/TextBlockActions.h"
#include "engine/editing/text/TextBlockRemovalActions.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/text/TextMoveActions.h"
#include "engine/editing/text/TextStructureActions.h"
#include "engine/editing/undo/PageElementAction.h"

namespace Zelk {

namespace {

constexpr float kNewBlockWidth = 10.0f;
constexpr float kDefaultFontSize = 12.0f;
const char* const kDefaultFontName = "Times Roman";

// The box of the symbol at the position in its run's upright frame, which is its block's frame:
// left, right and top.
struct SymbolBox
{
    float left;
    float right;
    float top;
};

SymbolBox BoxAt(const TextIterator& at)
{
    const Rectangle box = at.GetSymbol().GetRect();
    return {std::min(box.x1, box.x2), std::max(box.x1, box.x2), std::max(box.y1, box.y2)};
}

// The run state of a new block's first word: the attributes' font (the default when they name
// none) found in or added to the page's resources, at their size (the default when it is 0).
CText_Params NewTextState(Page& page, const TextAttributes& attributes)
{
    TextAttributes wanted = attributes;
    if (wanted.fontName.IsEmpty() && wanted.secondName.IsEmpty())
        wanted.fontName = CAString(kDefaultFontName);
    CText_Params state;
    state.GetFont() = page.GetResourceDictionary().GetFont(wanted);
    state.GetFont().SetSize(attributes.size > 0.0f ? attributes.size : kDefaultFontSize);
    return state;
}

} // namespace

// ---- Creating ----

bool CCaret::CreateTextBlock(PageList& pageList, int32_t pageIndex, const Point& point,
                             const TextAttributes& attributes)
{
    if (!CanEdit())
        return false;
    ClearMarks();
    Page* page = pageList.GetPage(pageIndex);
    if (!page)
        throw PageList::ZelkListException{pageIndex};
    BuildTextBlocks(*page);
    // The new run's font is found (and loaded) before the edit holds the document.
    const CText_Params textState = NewTextState(*page, attributes);
    RecordEdit(EditFrame::Selecting, {textState.GetFont().GetFont()}, [&](MultipleAction& edits) {
        Document* document = m_document;
        const TextIterator at(pageList, TextIndices{pageIndex, GetTextBlocks(*page).Count(), 0, 0, 0, 0});
        const auto rotation = static_cast<float>(page->GetRotation());
        // The block's frame is page space turned back by its angle.
        const Point origin = TextBlock(Point{0.0f, 0.0f}, 0.0f, rotation, false).PageToLocal(point);

        // The word's run goes into a text object of its own at the end of the page's elements,
        // recorded first, so that undo takes it out after the block and redo puts it back before.
        auto owned = std::make_unique<TextObject>(nullptr);
        TextObject& textObject = *owned;
        PageElementSequence& elements = page->GetElements();
        Perform(edits, std::make_unique<PageElementAction>(elements, std::move(owned), elements.Count()),
                document);
        Perform(edits, std::make_unique<TextBlockAction>(at, origin, kNewBlockWidth, rotation, false),
                document);
        ParagraphAttributes paragraph;
        // In the block's frame, where the block's layout puts every paragraph anyway.
        paragraph.left = origin.x;
        paragraph.top = origin.y;
        Perform(edits, std::make_unique<ParagraphAction>(Paragraph(paragraph), at), document);
        GraphicsState state(*page->GetResourceDictionary().GetRepository());
        state.ctm.Rotate(rotation, false);
        Perform(edits, std::make_unique<WordAction>(at, textObject, textState, state, 0.0f), document);
        // Laid out on redo too: the new run stands at the point only once its block is laid out.
        Perform(edits, std::make_unique<UpdateTextBlockActionInv>(at), document);
        m_pageList = &pageList;
        m_anchor = m_caret = at.GetIndices();
    });
    return true;
}

// ---- Merging and splitting through the selection ----

bool CCaret::MergeTextBlocks()
{
    if (!CanEdit() || !CanMergeBlocks())
        return false;
    ClearMarks();
    RecordEdit(EditFrame::SelectingAfterEdit, [&](MultipleAction& edits) {
        auto [start, end] = GetSelection();
        start = start.BlockStart();
        if (!end.IsAtBlockStart()) {
            end = end.BlockStart();
            end.NextBlock();
        }
        // An end on a later page takes the rest of the start's page.
        const int32_t count = end.GetPageIndex() == start.GetPageIndex()
                                  ? end.GetBlockIndex() - start.GetBlockIndex()
                                  : start.GetBlockCount() - start.GetBlockIndex();
        Perform(edits, std::make_unique<MergeTextBlocksAction>(start, count), m_document);
        m_anchor = start.GetIndices();
        m_caret = start.BlockLastPosition().GetIndices();
    });
    return true;
}

bool CCaret::SplitTextBlock()
{
    if (!CanEdit() || !CanSplitBlock())
        return false;
    ClearMarks();
    RecordEdit(EditFrame::SelectingAfterEdit, [&](MultipleAction& edits) {
        auto [start, end] = GetSelection();
        edits.Add(SplitBlockAroundSelection(start, end));
        // The new block selected, less its final space.
        m_anchor = start.GetIndices();
        m_caret = end.Previous().GetIndices();
    });
    return true;
}

std::unique_ptr<MultipleAction> CCaret::SplitBlockAroundSelection(TextIterator& start, TextIterator& end)
{
    Document* document = m_document;
    auto composite = std::make_unique<MultipleAction>();
    const TextIterator blockStart = start.BlockStart();
    const TextIterator last = start.BlockLastPosition();
    if (end == last)
        end.NextSymbol();
    const TextBlock& block = start.GetBlock();
    const float left = block.GetOrigin().x;
    const float width = block.GetSize().width;
    // Whether the selection ends inside the block (and something of the block follows it).
    const bool endsInside = !end.IsAtBlockStart() && !end.IsAtEnd();
    const int32_t selected = start.StepsTo(end);
    auto onFirstLine = [&](const TextIterator& at) {
        return at != blockStart && at.Previous().IsSameLine(blockStart);
    };

    if (start != blockStart && endsInside) {
        // Three pieces: before, the selection, after. Every measure is taken before any change.
        const SymbolBox s = BoxAt(start);
        const SymbolBox e = BoxAt(end);
        const SymbolBox l = BoxAt(last);
        const float beforeWidth = onFirstLine(start) ? s.left - left : width;
        Point selectionOrigin{left, s.top};
        float selectionWidth = width;
        if (end.Previous().IsSameLine(start)) {
            selectionOrigin = {s.left, s.top};
            selectionWidth = e.left - s.left;
        }
        Point afterOrigin{left, e.top};
        float afterWidth = width;
        if (last.IsSameLine(end)) {
            afterOrigin = {e.left, e.top};
            afterWidth = l.right - e.left;
        }
        Perform(*composite, std::make_unique<UpdateTextBlockAction>(true, blockStart), document);
        Perform(*composite, std::make_unique<TextBlockScaleAction>(blockStart, beforeWidth / width),
                document);
        composite->Add(SplitBlockAt(start, selectionOrigin, selectionWidth));
        end = start.Advanced(static_cast<uint32_t>(selected));
        composite->Add(SplitBlockAt(end, afterOrigin, afterWidth));
        const float laidOut = start.GetBlock().GetSize().width;
        if (laidOut > 0.0f)
            Perform(*composite, std::make_unique<TextBlockScaleAction>(start, selectionWidth / laidOut),
                    document);
    } else {
        // Two pieces, cut at the selection's start, or at its end when it starts the block.
        const bool cutAtStart = start != blockStart;
        TextIterator cut = cutAtStart ? start : end;
        const SymbolBox c = BoxAt(cut);
        const SymbolBox l = BoxAt(last);
        const float firstWidth = onFirstLine(cut) ? c.left - left : width;
        Point newOrigin{left, c.top};
        float newWidth = width;
        if (last.IsSameLine(cut)) {
            newOrigin = {c.left, c.top};
            newWidth = l.right - c.left;
        }
        composite->Add(SplitBlockAt(cut, newOrigin, newWidth));
        if (cutAtStart)
            start = cut;
        Perform(*composite, std::make_unique<TextBlockScaleAction>(blockStart, firstWidth / width), document);
    }
    // The selection is now the whole block of its start; what follows starts the next block.
    end = start.BlockLastPosition();
    end.NextSymbol();
    return composite;
}

std::unique_ptr<MultipleAction> CCaret::SplitBlockAt(TextIterator& position, const Point& origin, float width)
{
    return SplitBlockWith(position, origin, width, ParagraphIndents{});
}

std::unique_ptr<MultipleAction> CCaret::SplitBlockAtPosition(TextIterator& position)
{
    const TextBlock& block = position.GetBlock();
    const ParagraphAttributes& paragraph = position.GetParagraph().GetAttributes();
    const SymbolBox box = BoxAt(position);
    const float left = block.GetOrigin().x;
    // The moved text keeps its place: its first line starts where the position's symbol stood.
    const ParagraphIndents indents{0.0f, paragraph.leftIndent, paragraph.rightIndent,
                                   box.left - left - paragraph.leftIndent};
    return SplitBlockWith(position, Point{left, box.top}, block.GetSize().width, indents);
}

std::unique_ptr<MultipleAction> CCaret::SplitBlockWith(TextIterator& position, const Point& origin,
                                                       float width, const ParagraphIndents& indents)
{
    Document* document = m_document;
    auto composite = std::make_unique<MultipleAction>();
    const TextIterator block = position.BlockStart();
    const float angle = block.GetBlock().GetAngle();
    const bool mirrored = block.GetBlock().IsMirrored();
    if (!position.IsAtParagraphStart()) {
        // The paragraph is split at the position; the new one starts there without indents.
        m_anchor = m_caret = position.GetIndices();
        composite->Add(BreakWord(true));
        position.SetIndices(m_caret);
        Perform(*composite,
                std::make_unique<ParagraphIndentsAction>(position, indents.spaceBefore, indents.left,
                                                         indents.right, indents.firstLine),
                document);
    }
    TextIterator next = block;
    next.SetIndices(TextIndices{block.GetPageIndex(), block.GetBlockIndex() + 1, 0, 0, 0, 0});
    Perform(*composite, std::make_unique<TextBlockAction>(next, origin, width, angle, mirrored), document);
    const int32_t moved = block.GetBlock().GetParagraphCount() - position.GetParagraphIndex();
    Perform(*composite, std::make_unique<MoveParagraphAction>(position, next, moved), document);
    position = next;

    auto result = std::make_unique<CFIFO_Multiple_Action>();
    result->Add(std::move(composite));
    Perform(*result, std::make_unique<UpdateTextBlockAction>(false, block), document);
    Perform(*result, std::make_unique<UpdateTextBlockActionInv>(next), document);
    return result;
}

// ---- Whole blocks for the header and footer creation ----

std::unique_ptr<MultipleAction> CCaret::SplitBlocksAroundRange(const TextIterator& from,
                                                               const TextIterator& to)
{
    if (!CanEdit())
        return nullptr;
    TextIterator first = std::min(from, to);
    TextIterator second = std::max(from, to);
    PageList& pages = first.GetPageList();
    const CaretEditLock lock(m_document, &pages, first.GetPageIndex(), second.GetPageIndex() + 1);
    SetPageList(&pages);
    auto composite = std::make_unique<MultipleAction>();
    try {
        const int32_t steps = first.StepsTo(second);
        if (!first.IsAtBlockStart()) {
            composite->Add(SplitBlockAtPosition(first));
            second = first.Advanced(static_cast<uint32_t>(steps));
        }
        if (!second.IsAtEnd() && second == second.BlockLastPosition())
            second.NextSymbol();
        if (!second.IsAtBlockStart() && !second.IsAtEnd())
            composite->Add(SplitBlockAtPosition(second));
    } catch (...) {
        composite->Undo(m_document);
        Detach();
        throw;
    }
    Detach();
    return composite;
}

std::unique_ptr<MultipleAction> CCaret::RemoveTextBlocks(const TextIterator& from, const TextIterator& to)
{
    if (!CanEdit())
        return nullptr;
    const TextIterator first = std::min(from, to).BlockStart();
    const TextIterator second = std::max(from, to);
    PageList& pages = first.GetPageList();
    const CaretEditLock lock(m_document, &pages, first.GetPageIndex(), second.GetPageIndex());
    // Where each block goes from, taken before any goes: on the first page the blocks that
    // follow move up into the first one's index; on a later page each is that page's first.
    std::vector<TextIterator> targets;
    for (TextIterator at = first; !at.IsAtEnd() && (at.GetPageIndex() < second.GetPageIndex() ||
                                                    (at.GetPageIndex() == second.GetPageIndex() &&
                                                     at.GetBlockIndex() < second.GetBlockIndex()));
         at.NextBlock()) {
        TextIterator target = first;
        const bool firstPage = at.GetPageIndex() == first.GetPageIndex();
        target.SetIndices(TextIndices{at.GetPageIndex(), firstPage ? first.GetBlockIndex() : 0, 0, 0, 0, 0});
        targets.push_back(target);
    }
    auto composite = std::make_unique<MultipleAction>();
    try {
        for (const TextIterator& target : targets)
            Perform(*composite, std::make_unique<RemoveTextBlocksAction>(target), m_document);
    } catch (...) {
        composite->Undo(m_document);
        throw;
    }
    return composite;
}

} // namespace Zelk
