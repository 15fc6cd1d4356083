#pragma once

// UndoHistory: the document's linear list of recorded edits with a current position. It owns
// the actions; recording never performs (the recorder has made the change already, or calls Do
// itself). Undo and Redo move the position by one and perform the action there.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/editing/undo/RollableAction.h"

namespace Zelk {

class UndoHistory
{
public:
    UndoHistory() = default;
    ~UndoHistory() { Clear(); }
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // Records an action that is in its done state, discarding the undone actions above the
    // current one, then tells the recorded handler; returns the new current index.
    int32_t Push(std::unique_ptr<RollableAction> action);
    // Runs after every action recorded, on the recording thread: the owner marks its document
    // changed there, so that no recorder can leave a change that Undo takes back unsaved and
    // unasked about. Empty: nobody is told.
    void SetRecordedHandler(std::function<void()> handler) { m_recorded = std::move(handler); }
    // Undoes the current action and steps back; {−1, UnsetPoint} and no change when nothing is
    // done. An exception of the action leaves the position as it was.
    ActionLocation Undo(Document* document);
    // Steps forward and does that action again; {−1, UnsetPoint} when nothing is undone. The
    // position has moved when the action raises.
    ActionLocation Redo(Document* document);

    bool CanUndo() const { return HasActions() && m_current != -1; }
    bool CanRedo() const { return HasActions() && m_current != m_top; }
    bool HasActions() const { return !m_actions.empty(); }
    // Deletes every action; both indices become −1, which is also the saved position.
    void Clear();
    // Marks the current position as the one the document was last saved or loaded at.
    void MarkSaved() { m_saved = m_current; }
    // Whether the position is the marked one: undoing or redoing back to it undoes every change
    // since. Once an action is recorded over undone actions that the mark lay among, the marked
    // state cannot come back and this stays false until the next mark.
    bool IsAtSaved() const { return m_current == m_saved; }

    // The last action in its done state, −1 when none is; the last recorded, −1 when empty.
    int32_t GetCurrent() const { return m_current; }
    int32_t GetTop() const { return m_top; }
    int32_t Count() const { return static_cast<int32_t>(m_actions.size()); }

private:
    // Deletes actions, the last first, until count are left.
    void DeleteDownTo(int32_t count);

    std::vector<std::unique_ptr<RollableAction>> m_actions;
    int32_t m_current = -1;
    int32_t m_top = -1;
    // The position at the last save or load; kUnreachable once that state is gone.
    static constexpr int32_t kUnreachable = -2;
    int32_t m_saved = -1;
    std::function<void()> m_recorded;
};

} // namespace Zelk
