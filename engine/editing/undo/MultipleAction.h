#pragma once

// MultipleAction: one undoable edit made of several, owned in the order they were performed.
// Do runs them first to last and Undo last to first; CFIFO_Multiple_Action undoes them first to
// last as well, for edits whose steps must be taken back in the order they were made.
#include <memory>
#include <vector>

#include "engine/editing/undo/RollableAction.h"

namespace Zelk {

class MultipleAction : public RollableAction
{
public:
    // Empty, forward, page index −1.
    MultipleAction() : RollableAction(true, -1) {}

    // Appends an action performed after those already held; the composite owns it.
    void Add(std::unique_ptr<RollableAction> action);
    int32_t Count() const { return static_cast<int32_t>(m_children.size()); }

    void Do(Document* document) override;
    void Undo(Document* document) override;
    // The first child's location after undo, the last child's after redo; without children the
    // composite's own page.
    ActionLocation GetLocationAfterUndo() const override;
    ActionLocation GetLocationAfterRedo() const override;

protected:
    std::vector<std::unique_ptr<RollableAction>> m_children;
};

class CFIFO_Multiple_Action : public MultipleAction
{
public:
    void Undo(Document* document) override;
    // The last child's location after undo.
    ActionLocation GetLocationAfterUndo() const override;
};

} // namespace Zelk
