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

// Asks the view's gate for the operation with prompting; a refusal (whose message has then been
// shown) refreshes the command, so that a message switched off disables it at once.
bool AllowedOrRefreshed(Action& command, DocumentView& view, PermissionOperation operation,
                        const ActionParams& params);

// The enabled rule of the copy commands: the gate still offers copying, and a multi-selection
// holds no image, else the view has something to copy.
bool CanCopyFrom(DocumentView& view);

class CopyAction : public Action
{
public:
    CopyAction();
    // Copies when the gate allows it; a refusal refreshes the command.
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class PasteAction : public Action
{
public:
    PasteAction();
    // Pastes at the mouse position when the gate allows it; a refusal refreshes the command.
    void Execute(const ActionParams& params) override { ExecutePaste(false, params); }
    // Enabled while the view can paste and the gate offers pasting; a multi-selection takes only
    // a bitmap.
    void Refresh(const ActionParams& params) override;

protected:
    void ExecutePaste(bool fromContextMenu, const ActionParams& params);
};

class PopupPasteAction : public PasteAction
{
public:
    // Pastes where the context menu was opened.
    void Execute(const ActionParams& params) override { ExecutePaste(true, params); }
};

class CutAction : public Action
{
public:
    CutAction();
    void Execute(const ActionParams& params) override;
    // As copy, and never in the crop frame or the text-copy mode.
    void Refresh(const ActionParams& params) override;
};

class UndoAction : public Action
{
public:
    UndoAction();
    // Steps the view's record back; the document counts as modified unless the record is back
    // where the last save or load left it.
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

// Moves the selected object to the end (front) or the start (back) of its content, within its
// header or footer block when it is in one.
class ObjectOrderAction : public Action
{
public:
    explicit ObjectOrderAction(bool front);
    void Execute(const ActionParams& params) override;
    // Enabled while the gate offers the move and the object is not already at that end of its
    // header or footer block.
    void Refresh(const ActionParams& params) override;

private:
    PermissionOperation Operation() const;

    bool m_front;
};

class MoveFrontAction : public ObjectOrderAction
{
public:
    MoveFrontAction() : ObjectOrderAction(true) {}
};

class MoveBackAction : public ObjectOrderAction
{
public:
    MoveBackAction() : ObjectOrderAction(false) {}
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
    // Runs the dialog over the page count and current page the view gave and, on OK, the view's
    // edit; whether the document changed.
    virtual bool RunDialog(int32_t pageCount, int32_t currentPage, DocumentView& view) = 0;
};

class InsertPageAction : public PagesAction
{
public:
    InsertPageAction();

protected:
    PermissionOperation GetOperation() const override { return PermissionOperation::InsertPages; }
    bool RunDialog(int32_t pageCount, int32_t currentPage, DocumentView& view) override;
};

class MovePageAction : public PagesAction
{
public:
    MovePageAction();

protected:
    PermissionOperation GetOperation() const override { return PermissionOperation::MovePages; }
    bool RunDialog(int32_t pageCount, int32_t currentPage, DocumentView& view) override;
};

class DeletePageAction : public PagesAction
{
public:
    DeletePageAction();

protected:
    PermissionOperation GetOperation() const override { return PermissionOperation::DeletePages; }
    bool RunDialog(int32_t pageCount, int32_t currentPage, DocumentView& view) override;
};

class RotatePageAction : public PagesAction
{
public:
    RotatePageAction();

protected:
    PermissionOperation GetOperation() const override { return PermissionOperation::RotatePages; }
    bool RunDialog(int32_t pageCount, int32_t currentPage, DocumentView& view) override;
};

class PageBackgroundAction : public PagesAction
{
protected:
    PermissionOperation GetOperation() const override { return PermissionOperation::ModifyContents; }
    bool TestsClippingModes() const override { return false; }
    bool RunDialog(int32_t pageCount, int32_t currentPage, DocumentView& view) override;
};

} // namespace Zelk::App
