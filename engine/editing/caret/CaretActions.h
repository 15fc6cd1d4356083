#pragma once

// The undoable caret actions that frame every edit made through the caret, so that undo and redo
// bring back the caret, the anchor and the marks with the text: CaretSelectionAction marks or
// unmarks the selection, CaretPositionAction swaps the caret between two saved states, and
// ResetCaretAction unmarks and detaches it. Each borrows the document's caret, which outlives the
// document's undo history; they own nothing.
#include "engine/editing/caret/Caret.h"
#include "engine/editing/undo/RollableAction.h"

namespace Zelk {

class CaretPositionAction : public RollableAction
{
public:
    // No page: the view does not move after either direction.
    CaretPositionAction(CCaret& caret, const CaretState& before, const CaretState& after);

    // The caret takes the state after (Do) or before (Undo) as saved, a detached one too; the
    // marks are left to the selection actions around it.
    void Do(Document* document) override;
    void Undo(Document* document) override;

private:
    CCaret& m_caret;
    CaretState m_before;
    CaretState m_after;
};

class CaretSelectionAction : public RollableAction
{
public:
    // mark true: Do marks the selection and Undo unmarks it; false the other way round.
    CaretSelectionAction(bool mark, CCaret& caret);

    void Do(Document* document) override;
    void Undo(Document* document) override;
    // The caret's page and the centre of its symbol's box in page space, as the last call that
    // found the caret placed saw them (page −1 and no point before any did).
    ActionLocation GetLocationAfterUndo() const override { return {pageIndex, m_point}; }
    ActionLocation GetLocationAfterRedo() const override { return {pageIndex, m_point}; }

private:
    void Apply(bool mark);

    CCaret& m_caret;
    Point m_point = ActionLocation::UnsetPoint;
};

class ResetCaretAction : public RollableAction
{
public:
    // The document's caret, borrowed: the document model below the editor cannot hand it out.
    explicit ResetCaretAction(CCaret& caret);

    // Both directions unmark the selection and detach the caret.
    void Do(Document* document) override;
    void Undo(Document* document) override;

private:
    CCaret& m_caret;
};

} // namespace Zelk
