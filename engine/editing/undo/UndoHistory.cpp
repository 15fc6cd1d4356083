#include "engine/editing/undo/UndoHistory.h"

namespace Zelk {

int32_t UndoHistory::Push(std::unique_ptr<RollableAction> action)
{
    if (!action)
        return m_current;
    // The undone actions above the current one can no longer be redone, nor the saved state among
    // them reached again.
    if (m_saved > m_current)
        m_saved = kUnreachable;
    DeleteDownTo(m_current + 1);
    m_actions.push_back(std::move(action));
    m_top = m_current = m_current + 1;
    if (m_recorded)
        m_recorded();
    return m_current;
}

ActionLocation UndoHistory::Undo(Document* document)
{
    if (m_current == -1)
        return {};
    RollableAction& action = *m_actions[static_cast<size_t>(m_current)];
    action.Undo(document);
    --m_current;
    return action.GetLocationAfterUndo();
}

ActionLocation UndoHistory::Redo(Document* document)
{
    if (m_current == m_top)
        return {};
    ++m_current;
    RollableAction& action = *m_actions[static_cast<size_t>(m_current)];
    action.Do(document);
    return action.GetLocationAfterRedo();
}

void UndoHistory::Clear()
{
    DeleteDownTo(0);
    m_current = m_top = m_saved = -1;
}

void UndoHistory::DeleteDownTo(int32_t count)
{
    // Newest first, the reverse of recording: a later action may have been built on what an
    // earlier one holds.
    while (static_cast<int32_t>(m_actions.size()) > count)
        m_actions.pop_back();
}

} // namespace Zelk
