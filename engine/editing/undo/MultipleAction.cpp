/*
 * Runs a list of child actions as one edit and takes the location to show from the child that ran
 * last in that direction. Adding a child does not perform it.
 */
#include "engine/editing/undo/MultipleAction.h"

namespace Zelk {

void MultipleAction::Add(std::unique_ptr<RollableAction> action)
{
    // A null action is dropped, so the loops below can call every child unchecked.
    if (action)
        m_children.push_back(std::move(action));
}

void MultipleAction::Do(Document* document)
{
    for (const auto& child : m_children)
        child->Do(document);
}

void MultipleAction::Undo(Document* document)
{
    // Reversed so that each child finds the state it left: A, B, C are undone as C, B, A.
    for (auto child = m_children.rbegin(); child != m_children.rend(); ++child)
        (*child)->Undo(document);
}

ActionLocation MultipleAction::GetLocationAfterUndo() const
{
    return m_children.empty() ? RollableAction::GetLocationAfterUndo()
                              : m_children.front()->GetLocationAfterUndo();
}

ActionLocation MultipleAction::GetLocationAfterRedo() const
{
    return m_children.empty() ? RollableAction::GetLocationAfterRedo()
                              : m_children.back()->GetLocationAfterRedo();
}

void CFIFO_Multiple_Action::Undo(Document* document)
{
    for (const auto& child : m_children)
        child->Undo(document);
}

ActionLocation CFIFO_Multiple_Action::GetLocationAfterUndo() const
{
    // Here the last child is undone last, so its location replaces the first child's.
    return m_children.empty() ? RollableAction::GetLocationAfterUndo()
                              : m_children.back()->GetLocationAfterUndo();
}

} // namespace Zelk
