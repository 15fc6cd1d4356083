/*
 * Carries out and reverses changes to a page's text blocks, finding the block anew through its
 * stored position at each step rather than keeping a pointer to it. The steps that change geometry
 * record the value they find on Do and put that value back on Undo, instead of computing the
 * inverse. Moving, widening and scaling leave the runs untouched and do not mark the page, so both
 * wait for a layout step. Turning changes the runs at once and therefore saves their matrices as
 * well.
 */
#include "engine/editing/text/TextBlockActions.h"

#include "engine/content/text/Phrase.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/page/PageEditPause.h"
#include "engine/editing/text/TextBlock.h"
#include "engine/editing/text/TextBlockVector.h"

namespace Zelk {

namespace {

// Page and block are all these actions need from the position, so the remaining indices stay zero.
TextIterator BlockPosition(PageList& pages, int32_t pageIndex, int32_t blockIndex)
{
    return TextIterator(pages, TextIndices{pageIndex, blockIndex, 0, 0, 0, 0});
}

} // namespace

// ---- TextBlockAction ----

TextBlockAction::TextBlockAction(const TextIterator& target, const Point& origin, float width, float angle,
                                 bool mirrored)
    : TwoWayTextAction(true, target.GetPageIndex()), m_target(target), m_left(origin.x), m_top(origin.y),
      m_width(width), m_angle(angle), m_mirrored(mirrored)
{
}

TextBlockAction::TextBlockAction(const TextIterator& target)
    : TwoWayTextAction(false, target.GetPageIndex()), m_target(target)
{
}

// Builds the block from the stored fields, which come from the constructor or from the last
// Remove. After a removal it comes back without paragraphs and with height 0.
void TextBlockAction::Insert()
{
    GetTextBlocks(TextTargetPage(m_target))
        .InsertAt(m_target.GetBlockIndex(), TextBlock({m_left, m_top}, m_width, m_angle, m_mirrored));
}

void TextBlockAction::Remove()
{
    TextBlockVector& blocks = GetTextBlocks(TextTargetPage(m_target));
    // A reference into the list, so the fields must be copied before EraseAt destroys the block.
    const TextBlock& block = blocks.At(m_target.GetBlockIndex());
    m_left = block.GetOrigin().x;
    m_top = block.GetOrigin().y;
    m_width = block.GetSize().width;
    m_angle = block.GetAngle();
    m_mirrored = block.IsMirrored();
    blocks.EraseAt(m_target.GetBlockIndex());
}

// ---- UpdateTextBlockAction ----

UpdateTextBlockAction::UpdateTextBlockAction(bool forward, const TextIterator& target)
    : RollableAction(forward, target.GetPageIndex()), m_target(target)
{
}

// In a composite framed by this action first and its Inv counterpart last, Do lays out just at the
// end. Undoing in reverse order reaches this action last, so the layout again sees all the other
// changes reversed. With forward false, both directions lay out.
void UpdateTextBlockAction::Do(Document* document)
{
    if (!forward)
        Layout(document);
}

void UpdateTextBlockAction::Undo(Document* document)
{
    Layout(document);
}

void UpdateTextBlockAction::Layout(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    Page& page = TextTargetPage(m_target);
    TextBlock& block = GetTextBlocks(page).At(m_target.GetBlockIndex());
    // Comes before the centre is computed, since it may widen the block and sets its height anew.
    // A corner at (100, 700) and a size of 200 by 40 give the centre (200, 680), which is then
    // mapped to the page.
    block.Layout();
    const Point origin = block.GetOrigin();
    const Extent size = block.GetSize();
    m_centre = block.LocalToPage(
        Point{(2.0f * origin.x + size.width) / 2.0f, (2.0f * origin.y - size.height) / 2.0f});
    MarkTextPageChanged(page);
}

void UpdateTextBlockActionInv::Do(Document* document)
{
    Layout(document);
}

void UpdateTextBlockActionInv::Undo(Document* document)
{
    if (!forward)
        Layout(document);
}

// ---- MoveTextBlockAction ----

MoveTextBlockAction::MoveTextBlockAction(PageList& pages, int32_t pageIndex, int32_t blockIndex,
                                         const Point& newOrigin)
    : RollableAction(true, pageIndex), m_block(BlockPosition(pages, pageIndex, blockIndex)),
      m_newOrigin(newOrigin)
{
}

void MoveTextBlockAction::Do(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    TextBlock& block = m_block.GetBlock();
    // Read on each Do, so a redo records the corner it finds at that moment.
    m_oldOrigin = block.GetOrigin();
    block.SetOrigin(m_newOrigin);
}

void MoveTextBlockAction::Undo(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    m_block.GetBlock().SetOrigin(m_oldOrigin);
}

// ---- ChangeTextBlockRotate ----

ChangeTextBlockRotate::ChangeTextBlockRotate(PageList& pages, int32_t blockIndex, float newAngle,
                                             int32_t pageIndex)
    : RollableAction(true, pageIndex), m_block(BlockPosition(pages, pageIndex, blockIndex)),
      m_newAngle(newAngle)
{
}

namespace {

// Every run the block's angle turns: each part's, then the trailing space's, word by word.
template <class Visit> void ForEachTurnedRun(TextBlock& block, Visit visit)
{
    // The order is part of the contract: ChangeTextBlockRotate matches saved matrices to runs by
    // position alone.
    for (Paragraph& paragraph : block.GetParagraphs())
        for (Word& word : paragraph.GetWords()) {
            for (WordPart& part : word.GetParts())
                visit(*part.GetPhrase());
            visit(*word.GetTrailer().GetPhrase());
        }
}

} // namespace

void ChangeTextBlockRotate::Do(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    Page& page = TextTargetPage(m_block);
    TextBlock& block = m_block.GetBlock();
    m_oldAngle = block.GetAngle();
    m_oldOrigin = block.GetOrigin();
    // A redo would otherwise append to the matrices of the earlier Do. Three runs would leave six
    // matrices, and the count check in Undo would then refuse to restore them.
    m_oldMatrices.clear();
    ForEachTurnedRun(block, [&](CPhrase& run) { m_oldMatrices.push_back(run.GetState().ctm); });
    // Must follow the saving above, because it rewrites the matrices and the block's corner.
    block.SetAngle(m_newAngle);
    MarkTextPageChanged(page);
}

void ChangeTextBlockRotate::Undo(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    Page& page = TextTargetPage(m_block);
    TextBlock& block = m_block.GetBlock();
    // Sets the angle and turns the runs back approximately; the exact corner and matrices then
    // overwrite its results, so it has to come first. If the number of runs differs from the saved
    // one, the matrices it leaves are kept.
    block.SetAngle(m_oldAngle);
    block.SetOrigin(m_oldOrigin);
    size_t count = 0;
    ForEachTurnedRun(block, [&](CPhrase&) { ++count; });
    // The same runs as at Do (the history replays in order): their own matrices back.
    if (count == m_oldMatrices.size()) {
        auto matrix = m_oldMatrices.begin();
        ForEachTurnedRun(block, [&](CPhrase& run) { run.GetState().ctm = *matrix++; });
    }
    MarkTextPageChanged(page);
}

// ---- ChangeTextBlockWidth ----

ChangeTextBlockWidth::ChangeTextBlockWidth(PageList& pages, int32_t pageIndex, int32_t blockIndex,
                                           float newWidth)
    : RollableAction(true, pageIndex), m_block(BlockPosition(pages, pageIndex, blockIndex)),
      m_newWidth(newWidth)
{
}

void ChangeTextBlockWidth::Do(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    TextBlock& block = m_block.GetBlock();
    m_oldWidth = block.GetSize().width;
    // A later layout may widen the block again: a new width of 50 becomes 80 if the widest word
    // with its indents needs 80. Undo still returns to the width recorded here.
    block.SetWidth(m_newWidth);
}

void ChangeTextBlockWidth::Undo(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    m_block.GetBlock().SetWidth(m_oldWidth);
}

// ---- TextBlockScaleAction ----

TextBlockScaleAction::TextBlockScaleAction(const TextIterator& target, float factor)
    : RollableAction(true, target.GetPageIndex()), m_target(target), m_factor(factor)
{
}

void TextBlockScaleAction::Do(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    TextBlock& block = m_target.GetBlock();
    m_oldWidth = block.GetSize().width;
    // A width of 200 and a factor of 1.5 give 300. Undo puts back the stored 200 rather than
    // dividing, which would bring in rounding and could not reverse a factor of zero.
    block.SetWidth(m_oldWidth * m_factor);
}

void TextBlockScaleAction::Undo(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    m_target.GetBlock().SetWidth(m_oldWidth);
}

} // namespace Zelk
