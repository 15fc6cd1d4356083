#pragma once

// The clipboard, undo, object order and page commands. Each class is registered in the command table;
// its constructor names the commands that depend on it, which its Execute refreshes afterwards.
// The page commands ask the view's permission gate first, then run their dialog with the page
// count and the current page, and hand what it chose to the view as one undoable edit; a refused
// permission or a cancelled dialog changes nothing.
#include "app/commands/core/Action.h"

namespace Zelk::App {

class CopyAction : public Action
{
public:
    CopyAction();
};

class PasteAction : public Action
{
public:
    PasteAction();
};

class PopupPasteAction : public PasteAction
{
};

class CutAction : public Action
{
public:
    CutAction();
};

class UndoAction : public Action
{
public:
    UndoAction();
};

class RedoAction : public Action
{
public:
    RedoAction();
};

class MoveFrontAction : public Action
{
public:
    MoveFrontAction();
};

class MoveBackAction : public Action
{
public:
    MoveBackAction();
};

class PagesAction : public Action
{
public:
    PagesAction();
};

class InsertPageAction : public PagesAction
{
public:
    InsertPageAction();
    void Execute(const ActionParams& params) override;
};

class MovePageAction : public PagesAction
{
public:
    MovePageAction();
    void Execute(const ActionParams& params) override;
};

class DeletePageAction : public PagesAction
{
public:
    DeletePageAction();
    void Execute(const ActionParams& params) override;
};

class RotatePageAction : public PagesAction
{
public:
    RotatePageAction();
    void Execute(const ActionParams& params) override;
};

class PageBackgroundAction : public PagesAction
{
public:
    void Execute(const ActionParams& params) override;
};

} // namespace Zelk::App
