// Text style through the caret: the attributes the font controls show for one or more ranges, and
// the restyling of a range: the word parts at its ends are split so that exactly its runs change,
// then each of its runs gets the new font, colour or size, one group of changes per text block
// followed by the block's new layout.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "engine/content/resources/PageRepository.h"
#include "engine/content/text/Phrase.h"
#include "engine/document/pages/Page.h"
#include "engine/document/pages/PageList.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/caret/CaretEditSupport.h"
#include "engine/editing/caret/ChangeFontAction.h"
#include "engine/editing/text/TextBlockActions.h"
#include "engine/editing/text/TextMoveActions.h"
#include "engine/editing/text/TextStructureActions.h"
#include "engine/editing/text/Word.h"
#include "engine/editing/undo/UndoHistory.h"

namespace Zelk {

namespace {

// The fonts a restyling gives the runs of the pages first to last, as each page's resources find
// them by the attributes' names (none when the attributes name no font), found and loaded before
// the edit holds the document.
std::vector<std::shared_ptr<FontResource>> FontsNamedBy(const TextAttributes& attributes, PageList& pages,
                                                        int32_t first, int32_t last)
{
    std::vector<std::shared_ptr<FontResource>> fonts;
    if (attributes.fontName.IsEmpty() && attributes.secondName.IsEmpty())
        return fonts;
    for (int32_t index = std::max(first, 0); index <= std::min(last, pages.Count() - 1); ++index)
        if (Page* page = pages.GetPage(index))
            fonts.push_back(page->GetResourceDictionary().GetFont(attributes).GetFont());
    return fonts;
}

} // namespace

TextAttributes CCaret::GetRangesAttributes(const std::vector<TextRange>& ranges) const
{
    TextAttributes common;
    for (const auto& [one, other] : ranges) {
        const TextIterator start = std::min(one, other);
        const TextIterator end = std::max(one, other);
        if (start == end) {
            // A collapsed caret shows the run typing would continue: the one before it.
            TextIterator at = start;
            if (!at.IsAtParagraphStart())
                at = at.Previous();
            if (!at.IsAtEnd())
                common.MergeRun(*at.GetPhrase());
        } else {
            // Stops once every field is mixed (the empty value, after a run was folded in).
            for (TextIterator at = start; at < end && !at.IsAtEnd(); at.NextSymbol()) {
                common.MergeRun(*at.GetPhrase());
                if (common.IsEmpty())
                    return common;
            }
        }
        if (common.IsEmpty())
            return common;
    }
    return common;
}

std::unique_ptr<MultipleAction> CCaret::SplitWordPart(TextIterator& position)
{
    auto composite = std::make_unique<MultipleAction>();
    const TextIndices at = position.GetIndices();
    TextIterator second = position;
    second.SetIndices(TextIndices{at.page, at.block, at.paragraph, at.word, at.part + 1, 0});
    TextIterator first = position;
    first.SetIndices(TextIndices{at.page, at.block, at.paragraph, at.word, at.part, 0});
    Perform(*composite, std::make_unique<WordPartAction>(second, position.GetPart()), m_document);
    Perform(*composite, std::make_unique<MoveSymbolsAction>(first, second, at.symbol), m_document);
    position = second;
    return composite;
}

std::unique_ptr<MultipleAction> CCaret::ApplyAttributesToRange(const TextAttributes& attributes,
                                                               PageList& pageList, const TextIterator& start,
                                                               const TextIterator& end)
{
    Document* document = m_document;
    auto composite = std::make_unique<MultipleAction>();
    const bool swapped = end < start;
    TextIterator from = swapped ? end : start;
    TextIterator to = swapped ? start : end;
    m_pageList = &pageList;
    m_anchor = from.GetIndices();
    m_caret = to.GetIndices();
    try {
        if (from.GetSymbolIndex() > 0) {
            // The part is cut at the start; an end in the same word moves into the second half.
            TextIndices moved = to.GetIndices();
            if (to.IsSamePart(from)) {
                ++moved.part;
                moved.symbol -= from.GetSymbolIndex();
            } else if (to.IsSameWord(from)) {
                ++moved.part;
            }
            to.SetIndices(moved);
            composite->Add(SplitWordPart(from));
            m_anchor = from.GetIndices();
            m_caret = to.GetIndices();
        }
        if (to.GetSymbolIndex() > 0) {
            composite->Add(SplitWordPart(to));
            m_caret = to.GetIndices();
        }
        if (swapped)
            std::swap(m_anchor, m_caret);
        // A paragraph's last space goes with its last word.
        if (!to.IsAtEnd() && to.IsOnTrailingSymbol() && to.GetWordIndex() == to.GetWordCount() - 1)
            to.NextSymbol();

        // One group per text block, each followed by the block's new layout.
        std::unique_ptr<MultipleAction> group;
        TextIterator groupStart = from;
        auto closeGroup = [&] {
            auto laidOut = std::make_unique<CFIFO_Multiple_Action>();
            laidOut->Add(std::move(group));
            laidOut->Add(std::make_unique<UpdateTextBlockAction>(false, groupStart));
            Perform(*composite, std::move(laidOut), document);
        };
        for (TextIterator slot = from; slot < to && !slot.IsAtEnd(); slot.NextPart()) {
            if (group && !slot.IsSameBlock(groupStart))
                closeGroup();
            if (!group) {
                group = std::make_unique<MultipleAction>();
                groupStart = slot;
            }
            group->Add(std::make_unique<ChangeFontAction>(slot, attributes));
        }
        if (group)
            closeGroup();
    } catch (...) {
        composite->Undo(document);
        throw;
    }
    return composite;
}

bool CCaret::ApplyStyle(const TextAttributes& attributes)
{
    if (!CanEdit())
        return false;
    ClearMarks();
    if (!IsAttached() || !HasSelection())
        return false;
    const auto [first, last] = std::minmax(m_anchor.page, m_caret.page);
    RecordEdit(EditFrame::Selecting, FontsNamedBy(attributes, *m_pageList, first, last),
               [&](MultipleAction& edits) {
                   edits.Add(ApplyAttributesToRange(attributes, *m_pageList, GetAnchor(), GetCaret()));
               });
    return true;
}

bool CCaret::ApplyStyleToRanges(const TextAttributes& attributes, PageList& pageList,
                                const std::vector<TextRange>& ranges)
{
    if (!CanEdit() || ranges.empty())
        return false;
    ClearMarks();
    int32_t firstPage = ranges.front().first.GetPageIndex();
    int32_t lastPage = firstPage;
    for (const auto& [one, other] : ranges) {
        firstPage = std::min({firstPage, one.GetPageIndex(), other.GetPageIndex()});
        lastPage = std::max({lastPage, one.GetPageIndex(), other.GetPageIndex()});
    }
    const CaretEditLock lock(m_document, &pageList, firstPage, lastPage + 1,
                             FontsNamedBy(attributes, pageList, firstPage, lastPage));
    auto composite = std::make_unique<MultipleAction>();
    try {
        for (const auto& [one, other] : ranges)
            composite->Add(ApplyAttributesToRange(attributes, pageList, one, other));
    } catch (...) {
        composite->Undo(m_document);
        throw;
    }
    if (m_history)
        m_history->Push(std::move(composite));
    return true;
}

} // namespace Zelk
