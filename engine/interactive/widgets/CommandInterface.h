#pragma once

// CommandInterface: the undo and redo stacks of the edits made inside one widget while the user
// types or picks options. The stacks own their commands; neither has a size limit. A text, choice
// or signature widget derives from it virtually through both its widget and its text side, so
// that it holds one pair of stacks.
#include <deque>
#include <memory>

namespace Zelk {

class CommandInterface
{
public:
    // One edit: Redo performs it (also the first time), Undo takes it back.
    class Command
    {
    public:
        virtual ~Command() = default;
        virtual void Redo() = 0;
        virtual void Undo() = 0;
    };

    virtual ~CommandInterface() = default;

    // Empties the redo stack and pushes the command; the caller runs its Redo itself.
    void PushCommand(std::shared_ptr<Command> command);
    // Moves the last command onto the redo stack and takes it back; nothing when none is left.
    void Undo();
    // Moves the last undone command back onto the undo stack and performs it again.
    void Redo();
    void ClearUndoCommands() { m_undo.clear(); }
    void ClearRedoCommands() { m_redo.clear(); }

private:
    std::deque<std::shared_ptr<Command>> m_undo;
    std::deque<std::shared_ptr<Command>> m_redo;
};

} // namespace Zelk
