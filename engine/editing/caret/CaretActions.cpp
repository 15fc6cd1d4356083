/*
 * Carries out caret undo steps by calling the borrowed caret and ignoring the document argument.
 * Position and reset steps compute nothing; selection steps also note where the caret stands, for
 * the view to use.
 */
#include "engine/editing/caret/CaretActions.h"

#include "engine/editing/text/SymbolRef.h"
#include "engine/editing/text/TextBlock.h"

namespace Zelk {

CaretPositionAction::CaretPositionAction(CCaret& caret, const CaretState& before, const CaretState& after)
    : RollableAction(true, -1), m_caret(caret), m_before(before), m_after(after)
{
}

void CaretPositionAction::Do(Document*)
{
    m_caret.SetState(m_after);
}

void CaretPositionAction::Undo(Document*)
{
    m_caret.SetState(m_before);
}

CaretSelectionAction::CaretSelectionAction(bool mark, CCaret& caret)
    : RollableAction(mark, -1), m_caret(caret)
{
}

void CaretSelectionAction::Do(Document*)
{
    Apply(forward);
}

void CaretSelectionAction::Undo(Document*)
{
    Apply(!forward);
}

void CaretSelectionAction::Apply(bool mark)
{
    // Marks change even when the caret is unplaced; only the location update below is skipped,
    // keeping its earlier values.
    m_caret.MarkSelection(mark);
    if (!m_caret.IsPlaced())
        return;
    const TextIterator caret = m_caret.GetCaret();
    // With 5 symbols, indices 0 to 4 pass; 5 returns early.
    if (caret.GetSymbolIndex() < 0 || caret.GetSymbolIndex() >= caret.GetSymbolCount())
        return;
    // The view scrolls to the caret after the undo or redo.
    pageIndex = caret.GetPageIndex();
    // The symbol's box is in its block's frame, which may be rotated, hence the conversion.
    m_point = caret.GetBlock().LocalToPage(caret.GetSymbol().GetRect().GetCenter());
}

ResetCaretAction::ResetCaretAction(CCaret& caret) : RollableAction(false, -1), m_caret(caret) {}

void ResetCaretAction::Do(Document*)
{
    m_caret.Reset();
}

void ResetCaretAction::Undo(Document*)
{
    m_caret.Reset();
}

} // namespace Zelk
