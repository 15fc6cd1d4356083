#pragma once

// The clipboard, undo, object order and page commands. Each class is registered in the command table;
// its constructor names the commands that depend on it, which its Execute refreshes afterwards.
// The page commands ask the view's permission gate first, then run their dialog with the page
// count and the current page, and hand what it chose to the view as one undoable edit; a refused
// permission or a cancelled dialog changes nothing.
#include "app/commands/core/Action.h"
#include "app/commands/core/services/PermissionGate.h"

namespace Zelk::App {

class DocumentView;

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
    void Execute(const ActionParams& params) override;
    // Enabled while the active view's record can go back (forward).
    void Refresh(const ActionParams& params) override;
};

class RedoAction : public Action
{
public:
    RedoAction();
    void Execute(const ActionParams& params) override;
    // Enabled while the active view's record can go back (forward).
    void Refresh(const ActionParams& params) override;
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
    void Execute(const ActionParams& params) override;
    // Enabled with an active view whose gate still offers the operation, outside the crop and
    // clipping modes for the commands that test them.
    void Refresh(const ActionParams& params) override;

protected:
    virtual PermissionOperation GetOperation() const = 0;
    virtual bool TestsClippingModes() const { return true; }
    // Runs the dialog and, on OK, the view's edit; whether the document changed.
    virtual bool RunDialog(DocumentView& view) = 0;
};

class InsertPageAction : public PagesAction
{
public:
    InsertPageAction();

protected:
    PermissionOperation GetOperation() const override { return PermissionOperation::InsertPages; }
    bool RunDialog(DocumentView& view) override;
};

class MovePageAction : public PagesAction
{
public:
    MovePageAction();

protected:
    PermissionOperation GetOperation() const override { return PermissionOperation::MovePages; }
    bool RunDialog(DocumentView& view) override;
};

class DeletePageAction : public PagesAction
{
public:
    DeletePageAction();

protected:
    PermissionOperation GetOperation() const override { return PermissionOperation::DeletePages; }
    bool RunDialog(DocumentView& view) override;
};

class RotatePageAction : public PagesAction
{
public:
    RotatePageAction();

protected:
    PermissionOperation GetOperation() const override { return PermissionOperation::RotatePages; }
    bool RunDialog(DocumentView& view) override;
};

class PageBackgroundAction : public PagesAction
{
protected:
    PermissionOperation GetOperation() const override { return PermissionOperation::ModifyContents; }
    bool TestsClippingModes() const override { return false; }
    bool RunDialog(DocumentView& view) override;
};

} // namespace Zelk::App
