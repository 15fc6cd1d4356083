#pragma once

// The undoable removal of a text block together with its runs, and the merging of consecutive
// blocks of a page into one. A removal takes every run of the block out of its text object through
// one PhraseAction each (which own the runs while they are out) and keeps a copy of the block; a
// merge puts copies of the blocks' runs beside them, removes the blocks with their runs and makes
// one block of the copies. Both mark the page modified and due for drawing, and with a document
// hold its rendering off the page meanwhile. Their locations are page −1: nothing to show.
#include <cstdint>
#include <memory>

#include "engine/editing/text/TextIterator.h"
#include "engine/editing/undo/MultipleAction.h"

namespace Zelk {

class TextBlock;

// Do removes the target block and its runs (the runs of its parts and its page trailing spaces);
// Undo puts the block back at its index and every run back at its index in its text object. The
// recorder performs it (Do) before recording it.
class RemoveTextBlocksAction final : public MultipleAction
{
public:
    explicit RemoveTextBlocksAction(const TextIterator& target);
    ~RemoveTextBlocksAction() override;

    void Do(Document* document) override;
    void Undo(Document* document) override;

    // The block while it is removed; null otherwise.
    const TextBlock* GetSavedBlock() const { return m_saved.get(); }

private:
    TextIterator m_target;
    std::unique_ptr<TextBlock> m_saved;
};

// Do merges count consecutive blocks from the target's block index into one block of one paragraph
// (made anew from copies of their runs) at that index; Undo takes the merged block and its runs out
// and puts the blocks and their runs back. The recorder performs it before recording it. A count
// that does not fit the page's blocks raises the block vector's ZelkListException, nothing changed.
class MergeTextBlocksAction final : public RollableAction
{
public:
    MergeTextBlocksAction(const TextIterator& target, int32_t count);
    ~MergeTextBlocksAction() override;

    void Do(Document* document) override;
    void Undo(Document* document) override;

private:
    TextIterator m_target;
    int32_t m_count;
    std::unique_ptr<MultipleAction> m_removals;
};

} // namespace Zelk
