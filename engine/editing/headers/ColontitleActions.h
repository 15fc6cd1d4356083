#pragma once

// The undoable edits of header/footer blocks: creating a block, moving text blocks of a page into
// a block, building a block's text blocks, and moving an image of a page into a block, deleting
// one of a block's images and moving one forward or backward in its block. They are recorded
// inside a ColontitleActionWrapper (directly or in a wrapped composite), which redraws the
// block's pages after each step. Each object is owned by exactly one holder at a time: the
// manager, a block, a page's sequence, or the action while it is out of them.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/editing/text/TextBlock.h"
#include "engine/editing/undo/MultipleAction.h"
#include "engine/editing/undo/RollableAction.h"

namespace Zelk {

class Colontitle;
class CPhrase;
class Page;
class PageElement;
class PageElementSequence;
class ZelkColontitleMng;

// Puts a new block into the manager's list at the end of the list as it was when the action was
// made; undo takes it out again. The action owns the block while it is out of the list.
class CreateColontitleAction : public RollableAction
{
public:
    CreateColontitleAction(ZelkColontitleMng& manager, std::unique_ptr<Colontitle> block);
    // Deletes the block while it is out of the list.
    ~CreateColontitleAction() override;

    void Do(Document* document) override;
    void Undo(Document* document) override;

    Colontitle& GetBlock() const { return *m_block; }
    bool IsOwned() const { return m_owned != nullptr; }

private:
    void Insert();
    void Remove();

    ZelkColontitleMng& m_manager;
    Colontitle* m_block;
    int32_t m_position;
    std::unique_ptr<Colontitle> m_owned;
};

// Moves consecutive text blocks of a page into a block: their runs are taken out of the page (each
// removal a child PhraseAction), copies go to the block. Undo puts the page's text blocks and
// runs back exactly and leaves the block without text. The page and the block are borrowed.
class ColontitleTextAction : public MultipleAction
{
public:
    ColontitleTextAction(Page& page, int32_t pageIndex, int32_t first, int32_t count, Colontitle& block);

    void Do(Document* document) override;
    void Undo(Document* document) override;

private:
    Page& m_page;
    int32_t m_first;
    int32_t m_count;
    Colontitle& m_block;
    std::vector<TextBlock> m_saved;
};

// Builds the block's text blocks over the runs it received; undo leaves them to the undo that
// takes the runs back.
class CreateColontitleTextBlocksAction : public RollableAction
{
public:
    explicit CreateColontitleTextBlocksAction(Colontitle& block);
    void Do(Document* document) override;
    void Undo(Document*) override {}

private:
    Colontitle& m_block;
};

// Moves an image element of a page's sequence to the end of a block's images; undo puts it back
// at its place in the sequence. Made with an insertion of the image into the sequence not yet
// performed, it takes the image from where that insertion puts it (the end).
class ColontitleAddImageAction : public RollableAction
{
public:
    ColontitleAddImageAction(int32_t pageIndex, PageElementSequence& sequence, PageElement& image,
                             Colontitle& block);

    void Do(Document* document) override;
    void Undo(Document* document) override;
    int32_t GetIndex() const { return m_index; }

private:
    PageElementSequence& m_sequence;
    PageElement& m_image;
    Colontitle& m_block;
    int32_t m_index;
};

// Deletes one of a block's images; undo puts it back at its position. The action owns the image
// while it is out of the block.
class ColontitleDelImageAction : public RollableAction
{
public:
    // Page -2: any page but -1 makes the wrapper report the block's location.
    static constexpr int32_t kPage = -2;

    ColontitleDelImageAction(Colontitle& block, PageElement& image);
    ~ColontitleDelImageAction() override;

    void Do(Document* document) override;
    void Undo(Document* document) override;
    // Both: the image's centre, (0.5, 0.5) through its matrix.
    ActionLocation GetLocationAfterUndo() const override;
    ActionLocation GetLocationAfterRedo() const override;
    bool IsOwned() const { return m_owned != nullptr; }

private:
    Colontitle& m_block;
    PageElement& m_image;
    int32_t m_position;
    std::unique_ptr<PageElement> m_owned;
};

// Moves one of a block's images a step forward (drawn later) or backward in the block's list.
class ColontitleMoveImageAction : public RollableAction
{
public:
    static constexpr int32_t kPage = -10;

    ColontitleMoveImageAction(Colontitle& block, PageElement& image, bool forward);

    void Do(Document* document) override;
    void Undo(Document* document) override;
    ActionLocation GetLocationAfterUndo() const override;
    ActionLocation GetLocationAfterRedo() const override;

private:
    void MoveTo(int32_t position);

    Colontitle& m_block;
    PageElement& m_image;
    int32_t m_from;
    int32_t m_to;
};

// The image's centre, (0.5, 0.5) through its matrix, on the page.
ActionLocation ImageCentre(const PageElement& image, int32_t page);

} // namespace Zelk
