#include "app/commands/core/commands/EditCommands.h"

#include "app/commands/core/CommandTable.h"

namespace Zelk::App {

CopyAction::CopyAction()
{
    AddChildCommands(*this, {57637, 2450});
}

PasteAction::PasteAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

CutAction::CutAction()
{
    AddChildCommands(*this, {57603, 57643, 57644, 57637, 2450, 57634, 57635});
}

UndoAction::UndoAction()
{
    AddChildCommands(*this, {57603, 57644, 57637, 57634, 57635});
}

RedoAction::RedoAction()
{
    AddChildCommands(*this, {57603, 57643, 57637, 57634, 57635});
}

MoveFrontAction::MoveFrontAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

MoveBackAction::MoveBackAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

PagesAction::PagesAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

InsertPageAction::InsertPageAction()
{
    AddChildCommands(*this, {2314, 2573});
}

MovePageAction::MovePageAction()
{
    AddChildCommands(*this, {2314, 2573});
}

DeletePageAction::DeletePageAction()
{
    AddChildCommands(*this, {2314, 2573});
}

RotatePageAction::RotatePageAction()
{
    AddChildCommands(*this, {2314, 2573});
}

} // namespace Zelk::App
