#pragma once

// The clipboard, undo, object order and page commands. Each class is registered in the command table;
// its constructor names the commands that depend on it, which its Execute refreshes afterwards.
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
};

class MovePageAction : public PagesAction
{
public:
    MovePageAction();
};

class DeletePageAction : public PagesAction
{
public:
    DeletePageAction();
};

class RotatePageAction : public PagesAction
{
public:
    RotatePageAction();
};

class PageBackgroundAction : public PagesAction
{
};

} // namespace Zelk::App
