#pragma once

// ColontitleActionWrapper: a recorded edit that touches header/footer blocks. It runs the action
// it wraps, then redraws and marks modified every page of its block (every page for an edit of
// all blocks, or for a page rotation), and reports the block's location instead of a page: -3 for
// a block of all pages, -4 for even-numbered and -5 for odd-numbered pages. It owns the wrapped
// action and borrows the block and the manager.
#include <cstdint>
#include <memory>

#include "engine/editing/undo/RollableAction.h"

namespace Zelk {

class Colontitle;
class ZelkColontitleMng;

class ColontitleActionWrapper : public RollableAction
{
public:
    // The location pages of blocks of all, even-numbered and odd-numbered pages.
    static constexpr int32_t kAllPagesLocation = -3;
    static constexpr int32_t kEvenNumberedPagesLocation = -4;
    static constexpr int32_t kOddNumberedPagesLocation = -5;

    // The block is the one the edit concerns; null for all blocks.
    ColontitleActionWrapper(std::unique_ptr<RollableAction> action, Colontitle* block,
                            ZelkColontitleMng& manager);

    void Do(Document* document) override;
    void Undo(Document* document) override;
    ActionLocation GetLocationAfterUndo() const override;
    ActionLocation GetLocationAfterRedo() const override;

    RollableAction& GetAction() const { return *m_action; }
    Colontitle* GetBlock() const { return m_block; }

    // The wrapped location with the block's location in place of its page; a location without
    // page (-1) stays as it is, and a block of an unknown mode gives -1.
    static ActionLocation BlockLocation(const ActionLocation& location, const Colontitle* block);

private:
    // After either direction: the block's pages, or every page when the action turns a page.
    void Invalidate();

    std::unique_ptr<RollableAction> m_action;
    Colontitle* m_block;
    ZelkColontitleMng& m_manager;
};

} // namespace Zelk
