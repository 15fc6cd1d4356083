/*
 * Carries out the undoable edits of blocks by handing objects from one owner to another. The
 * actions keep plain pointers or references to find an object again, and some hold an owning
 * pointer that is set only while the object is out of its list. Positions are taken when an action
 * is made, so steps have to be undone in the reverse of the order in which they were done.
 */
#include "engine/editing/headers/ColontitleActions.h"

#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/headers/Colontitle.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/undo/PhraseAction.h"

namespace Zelk {

// A matrix that scales by 200 and 100 and moves to (50, 700) gives (150, 750). An element that is
// not a GraphicsObject has no matrix to apply and keeps (0.5, 0.5).
ActionLocation ImageCentre(const PageElement& image, int32_t page)
{
    Point centre{0.5f, 0.5f};
    if (const auto* object = dynamic_cast<const GraphicsObject*>(&image))
        object->GetState().ctm.TransformPoint(centre);
    return {page, centre};
}

// ---- CreateColontitleAction ----

CreateColontitleAction::CreateColontitleAction(ZelkColontitleMng& manager, std::unique_ptr<Colontitle> block)
    : RollableAction(true, -1), m_manager(manager), m_block(block.get()), m_position(manager.GetBlockCount()),
      m_owned(std::move(block))
{
}

CreateColontitleAction::~CreateColontitleAction() = default;

void CreateColontitleAction::Do(Document*)
{
    if (forward)
        Insert();
    else
        Remove();
}

void CreateColontitleAction::Undo(Document*)
{
    if (forward)
        Remove();
    else
        Insert();
}

// A set m_owned means that the block is out of the list, so a repeated call does nothing. Remove
// makes the opposite test.
void CreateColontitleAction::Insert()
{
    if (m_owned)
        m_manager.InsertBlock(std::move(m_owned), m_position);
}

void CreateColontitleAction::Remove()
{
    if (!m_owned)
        m_owned = m_manager.RemoveBlock(m_block);
}

// ---- ColontitleTextAction ----

ColontitleTextAction::ColontitleTextAction(Page& page, int32_t pageIndex, int32_t first, int32_t count,
                                           Colontitle& block)
    : m_page(page), m_first(first), m_count(count), m_block(block)
{
    this->pageIndex = pageIndex;
}

void ColontitleTextAction::Do(Document* document)
{
    TextBlockVector& blocks = GetTextBlocks(m_page);
    m_saved.clear();
    // All runs are collected before the first one is removed, while the text blocks still describe
    // the page as it was.
    std::vector<CPhrase*> runs;
    for (int32_t i = m_first; i < m_first + m_count; ++i) {
        m_saved.push_back(blocks.At(i));
        const std::vector<CPhrase*> blockRuns = blocks.At(i).GetRuns();
        runs.insert(runs.end(), blockRuns.begin(), blockRuns.end());
    }
    std::vector<std::unique_ptr<CPhrase>> copies;
    for (CPhrase* run : runs) {
        // A run without a text object is neither copied nor removed.
        TextObject* text = run->GetTextObject();
        if (!text)
            continue;
        copies.push_back(run->CopyConstruct());
        // The index is looked up just before each removal, because earlier ones shift it: of runs
        // 2 and 3 in one object, the second is also at 2 by then.
        auto removal = std::make_unique<PhraseAction>(*text, text->IndexOfPhrase(run));
        removal->Do(document);
        m_children.push_back(std::move(removal));
    }
    // Later blocks move down after each erase, so the same index serves every time: first 4 and
    // count 3 erase at 4 three times.
    for (int32_t i = 0; i < m_count; ++i)
        blocks.EraseAt(m_first);
    m_block.AddRuns(std::move(copies));
}

void ColontitleTextAction::Undo(Document* document)
{
    TextBlockVector& blocks = GetTextBlocks(m_page);
    // The saved blocks go back in ascending order, for example at 4, 5 and 6, so each finds its
    // old place.
    for (size_t i = 0; i < m_saved.size(); ++i)
        blocks.InsertAt(m_first + static_cast<int32_t>(i), m_saved[i]);
    // This deletes all the text of the block, not just the copies, so the block is expected to
    // have held none before Do.
    m_block.ClearText();
    m_block.ClearTextBlocks();
    // The runs go back into their text objects, the last removed first.
    MultipleAction::Undo(document);
    // A redo builds them anew.
    m_children.clear();
    m_saved.clear();
}

// ---- CreateColontitleTextBlocksAction ----

CreateColontitleTextBlocksAction::CreateColontitleTextBlocksAction(Colontitle& block)
    : RollableAction(false, -1), m_block(block)
{
}

void CreateColontitleTextBlocksAction::Do(Document*)
{
    // Has to run after the ColontitleTextAction that supplies the runs. The undo of that action
    // also clears the blocks built here.
    m_block.RebuildTextBlocks();
}

// ---- ColontitleAddImageAction ----

ColontitleAddImageAction::ColontitleAddImageAction(int32_t pageIndex, PageElementSequence& sequence,
                                                   PageElement& image, Colontitle& block)
    : RollableAction(true, pageIndex), m_sequence(sequence), m_image(image), m_block(block),
      m_index(sequence.Count())
{
    // The last place the image stands at; an image not yet in the sequence comes at its end.
    for (int32_t i = sequence.Count() - 1; i >= 0; --i) {
        if (sequence.At(i) == &image) {
            m_index = i;
            break;
        }
    }
}

void ColontitleAddImageAction::Do(Document*)
{
    // An insertion that was still pending when the action was made must have been performed by
    // now. If the image is not at the recorded index, the exception comes before anything is
    // moved.
    if (m_index >= m_sequence.Count() || m_sequence.At(m_index) != &m_image)
        throw PageElementSequence::ZelkListException{};
    m_block.InsertImage(m_sequence.RemoveAt(m_index), -1);
}

void ColontitleAddImageAction::Undo(Document*)
{
    // The image goes back only if the block still held it; otherwise the sequence stays unchanged.
    std::unique_ptr<PageElement> image = m_block.RemoveImage(&m_image);
    if (image)
        m_sequence.Insert(std::move(image), m_index);
}

// ---- ColontitleDelImageAction ----

ColontitleDelImageAction::ColontitleDelImageAction(Colontitle& block, PageElement& image)
    : RollableAction(true, kPage), m_block(block), m_image(image), m_position(block.IndexOfElement(&image))
{
}

ColontitleDelImageAction::~ColontitleDelImageAction() = default;

void ColontitleDelImageAction::Do(Document*)
{
    // Once the image is owned here, a second Do must not overwrite the pointer, as that would
    // delete the image.
    if (!m_owned)
        m_owned = m_block.RemoveImage(&m_image);
}

void ColontitleDelImageAction::Undo(Document*)
{
    if (m_owned)
        m_block.InsertImage(std::move(m_owned), m_position);
}

ActionLocation ColontitleDelImageAction::GetLocationAfterUndo() const
{
    // The reference stays valid in both states, since either the block or this action owns the
    // image.
    return ImageCentre(m_image, pageIndex);
}

ActionLocation ColontitleDelImageAction::GetLocationAfterRedo() const
{
    return ImageCentre(m_image, pageIndex);
}

// ---- ColontitleMoveImageAction ----

ColontitleMoveImageAction::ColontitleMoveImageAction(Colontitle& block, PageElement& image, bool forward)
    : RollableAction(true, kPage), m_block(block), m_image(image), m_from(block.IndexOfElement(&image)),
      m_to(forward ? m_from + 1 : m_from - 1)
{
}

// The position counts in the list without the image. Moving B forward in A, B, C goes from 1 to 2:
// A, C remain and B is appended, and undo inserts it at 1 again. A negative position becomes 0,
// because InsertImage would take -1 as "append" and send the first image to the end.
void ColontitleMoveImageAction::MoveTo(int32_t position)
{
    if (std::unique_ptr<PageElement> image = m_block.RemoveImage(&m_image))
        m_block.InsertImage(std::move(image), position < 0 ? 0 : position);
}

void ColontitleMoveImageAction::Do(Document*)
{
    MoveTo(m_to);
}

void ColontitleMoveImageAction::Undo(Document*)
{
    MoveTo(m_from);
}

ActionLocation ColontitleMoveImageAction::GetLocationAfterUndo() const
{
    // The page is only a placeholder other than -1, so that the wrapper puts the block's code in
    // its place and keeps the point.
    return ImageCentre(m_image, pageIndex);
}

ActionLocation ColontitleMoveImageAction::GetLocationAfterRedo() const
{
    return ImageCentre(m_image, pageIndex);
}

} // namespace Zelk
