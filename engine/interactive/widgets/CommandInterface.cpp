/*
 * Keeps a widget's edits as two stacks whose backs are the newest, so Undo and Redo walk the same
 * commands in opposite order.
 */
#include "engine/interactive/widgets/CommandInterface.h"

namespace Zelk {

void CommandInterface::PushCommand(std::shared_ptr<Command> command)
{
    if (!command)
        return;
    m_redo.clear();
    m_undo.push_back(std::move(command));
}

void CommandInterface::Undo()
{
    if (m_undo.empty())
        return;
    std::shared_ptr<Command> command = std::move(m_undo.back());
    m_undo.pop_back();
    // The local pointer keeps the command alive while it runs.
    m_redo.push_back(command);
    command->Undo();
}

void CommandInterface::Redo()
{
    if (m_redo.empty())
        return;
    std::shared_ptr<Command> command = std::move(m_redo.back());
    m_redo.pop_back();
    m_undo.push_back(command);
    command->Redo();
}

} // namespace Zelk
