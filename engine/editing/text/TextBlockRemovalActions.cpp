#include "engine/editing/text/TextBlockRemovalActions.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/page/PageEditPause.h"
#include "engine/editing/text/RunListBlock.h"
#include "engine/editing/text/TextActionPage.h"
#include "engine/editing/text/TextBlock.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/undo/PhraseAction.h"

namespace Zelk {

// ---- RemoveTextBlocksAction ----

RemoveTextBlocksAction::RemoveTextBlocksAction(const TextIterator& target) : m_target(target) {}

// The saved block goes first (it refers to the runs), then the children with the runs they hold.
RemoveTextBlocksAction::~RemoveTextBlocksAction() = default;

void RemoveTextBlocksAction::Do(Document* document)
{
    const PageEditPause pause(document, m_target.GetPageIndex());
    Page& page = TextTargetPage(m_target);
    TextBlockVector& blocks = GetTextBlocks(page);
    const int32_t index = m_target.GetBlockIndex();
    const TextBlock& block = blocks.At(index);
    for (CPhrase* run : block.GetRuns()) {
        TextObject* text = run->GetTextObject();
        const int32_t at = text ? text->IndexOfPhrase(run) : -1;
        // A run named twice by the block is out already after its first time.
        if (at < 0)
            continue;
        auto removal = std::make_unique<PhraseAction>(*text, at);
        removal->Do(document);
        m_children.push_back(std::move(removal));
    }
    m_saved = std::make_unique<TextBlock>(block);
    blocks.EraseAt(index);
    // Recorded alone (the view's removal of selected blocks), it has no layout after it to mark the
    // page: without the mark the save would keep the removed runs.
    MarkTextPageChanged(page);
}

void RemoveTextBlocksAction::Undo(Document* document)
{
    const PageEditPause pause(document, m_target.GetPageIndex());
    Page& page = TextTargetPage(m_target);
    if (m_saved) {
        InsertTextBlock(page, m_target.GetBlockIndex(), *m_saved);
        m_saved.reset();
    }
    MultipleAction::Undo(document);
    m_children.clear();
    MarkTextPageChanged(page);
}

// ---- MergeTextBlocksAction ----

namespace {

// The gap to keep after a word's own space in the merged block: the one it had; at a line's end
// (no gap) in a font without a space of its own width, a quarter of the space run's height, so
// that the words the merge brings onto one line stay apart.
float OwnSpaceGap(const WordTrailer& trailer)
{
    const Extent size = trailer.GetSize();
    if (trailer.GetGapAfter() > 0.01f || size.width > 0.01f)
        return trailer.GetGapAfter();
    return 0.25f * std::fabs(size.height);
}

} // namespace

MergeTextBlocksAction::MergeTextBlocksAction(const TextIterator& target, int32_t count)
    : RollableAction(false, -1), m_target(target), m_count(count)
{
}

MergeTextBlocksAction::~MergeTextBlocksAction() = default;

void MergeTextBlocksAction::Do(Document* document)
{
    const PageEditPause pause(document, m_target.GetPageIndex());
    Page& page = TextTargetPage(m_target);
    TextBlockVector& blocks = GetTextBlocks(page);
    const int32_t first = m_target.GetBlockIndex();
    // Checked before anything changes: a removal failing half way would leave copies behind.
    if (m_count < 1 || first < 0 || first > blocks.Count() - m_count)
        throw TextBlockVector::ZelkListException{m_count};
    m_removals = std::make_unique<MultipleAction>();

    const TextBlock& firstBlock = blocks.At(first);
    const TextBlock empty(firstBlock.GetOrigin(), firstBlock.GetSize().width, firstBlock.GetAngle(),
                          firstBlock.IsMirrored());
    // The copies of the blocks' runs, each directly before its source, which the removals below
    // take out. A word's own space (where the page has none: at a line's end, or everywhere in text
    // set by position alone) is copied too, after its host, with the gap that followed it: the
    // merged block cuts words only at space runs and lays them out with their trailing runs alone,
    // and would otherwise run such words together.
    std::vector<CPhrase*> copies;
    std::vector<std::pair<const CPhrase*, float>> ownSpaceGaps;
    auto copyRun = [&](const CPhrase& run, TextObject* text, int32_t at) {
        std::unique_ptr<CPhrase> copy = run.CopyConstruct();
        copies.push_back(copy.get());
        text->InsertAt(std::move(copy), at);
    };
    auto indexIn = [](const TextObject* text, const CPhrase* run) {
        return text ? text->IndexOfPhrase(run) : -1;
    };
    for (int32_t b = first; b < first + m_count; ++b)
        for (const Word* word : blocks.At(b).GetWords()) {
            for (const WordPart& part : word->GetParts()) {
                TextObject* text = part.GetPhrase()->GetTextObject();
                const int32_t at = indexIn(text, part.GetPhrase());
                if (at >= 0)
                    copyRun(*part.GetPhrase(), text, at);
            }
            const WordTrailer& trailer = word->GetTrailer();
            TextObject* text = trailer.GetPhrase()->GetTextObject();
            if (!text)
                continue;
            if (trailer.HasOwner()) {
                const int32_t host = indexIn(text, trailer.GetHost());
                copyRun(*trailer.GetPhrase(), text, host >= 0 ? host + 1 : text->Count());
                ownSpaceGaps.emplace_back(copies.back(), OwnSpaceGap(trailer));
            } else if (const int32_t at = indexIn(text, trailer.GetPhrase()); at >= 0) {
                copyRun(*trailer.GetPhrase(), text, at);
            }
        }

    for (int32_t b = 0; b < m_count; ++b) {
        auto removal = std::make_unique<RemoveTextBlocksAction>(m_target);
        removal->Do(document);
        m_removals->Add(std::move(removal));
    }
    // Blocks without runs merge into an empty block where the first one stood, so that Undo has a
    // block to take out.
    if (copies.empty()) {
        blocks.InsertAt(first, empty);
    } else {
        TextBlock merged = MakeTextBlockFromRuns(copies);
        if (!ownSpaceGaps.empty()) {
            for (Paragraph& paragraph : merged.GetParagraphs())
                for (Word& word : paragraph.GetWords())
                    for (const auto& [space, gap] : ownSpaceGaps)
                        if (word.GetTrailer().GetPhrase() == space)
                            word.GetTrailer().SetGapAfter(gap);
            merged.Layout();
        }
        blocks.InsertAt(first, std::move(merged));
    }
    MarkTextPageChanged(page);
}

void MergeTextBlocksAction::Undo(Document* document)
{
    const PageEditPause pause(document, m_target.GetPageIndex());
    Page& page = TextTargetPage(m_target);
    TextBlockVector& blocks = GetTextBlocks(page);
    const int32_t index = m_target.GetBlockIndex();
    const std::vector<CPhrase*> copies = blocks.At(index).GetRuns();
    blocks.EraseAt(index);
    if (m_removals)
        m_removals->Undo(document);
    m_removals.reset();
    for (CPhrase* copy : copies) {
        TextObject* text = copy->GetTextObject();
        const int32_t at = text ? text->IndexOfPhrase(copy) : -1;
        if (at >= 0)
            text->DeletePhraseAt(at);
    }
    MarkTextPageChanged(page);
}

} // namespace Zelk
