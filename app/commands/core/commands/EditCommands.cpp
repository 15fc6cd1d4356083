/*
 * Implements the clipboard, undo and redo, object order and page commands on the active view.
 * Refresh combines the permission gate with what the view can do at the moment; Execute asks for
 * the permission again, lets the view make the change and ends in Action::Execute, so that
 * dependent commands refresh against the new state. The page commands share one Execute in
 * PagesAction and supply only their operation and their dialog step. Page changes set the
 * document's modified flag outright, while undo and redo work it out from the view's edit record.
 */
#include "app/commands/core/commands/EditCommands.h"

#include "app/commands/core/CommandHost.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/services/CommandDialogs.h"
#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/commands/core/services/PermissionGate.h"
#include "app/commands/core/services/ShellServices.h"
#include "app/commands/core/services/SidePanes.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"

namespace Zelk::App {

namespace {

// The rotation of the view's current page as its dictionary stores it.
int32_t CurrentPageRotation(DocumentView& view)
{
    // GetCurrentPage counts from 1 and the engine from 0, so page 1 is looked up at index 0. A
    // view without a document or page yields rotation 0.
    Zelk::Document* engine = view.GetDocument() ? view.GetDocument()->GetEngineDocument() : nullptr;
    Zelk::Page* page = engine ? engine->GetPage(view.GetCurrentPage() - 1) : nullptr;
    return page ? page->GetRotation() : 0;
}

// A multi-selection can be copied or cut while it holds no image; anything else as the view says.
bool SelectionAllows(DocumentView& view, bool viewCan)
{
    // For a multi-selection viewCan is ignored: a view that answers false still gets true here if
    // the selection holds no image.
    if (view.GetTransformerType() == kMultiSelectionTransformer)
        return view.MultiSelectionHasNoImages();
    return viewCan;
}

// After an undo or redo the document is modified exactly when its record stands elsewhere than at
// the last save or load: undoing past a save leaves a change to save.
void MarkModifiedByRecord(DocumentView& view)
{
    // The flag is set in both directions. After a save at the third edit, undoing to the second
    // marks the document modified, and redoing to the third clears the mark.
    if (PDFDocument* document = view.GetDocument(); document && document->IsLoaded())
        document->SetModifiedFlag(view.HasEditsSinceSave());
}

} // namespace

// Callers place this after their null and IsEnabled tests, because it has a side effect: a refusal
// refreshes the command. The caller then skips its change but still goes on to Action::Execute.
bool AllowedOrRefreshed(Action& command, DocumentView& view, PermissionOperation operation,
                        const ActionParams& params)
{
    if (view.GetPermissionGate().IsAllowed(operation, true))
        return true;
    command.Refresh(params);
    return false;
}

// Takes a reference, so a caller must rule out a null view first, as CopyAction::Refresh does.
bool CanCopyFrom(DocumentView& view)
{
    return view.GetPermissionGate().ShouldPrompt(PermissionOperation::Copy) &&
           SelectionAllows(view, view.CanCopy());
}

CopyAction::CopyAction()
{
    AddChildCommands(*this, {57637, 2450});
}

void CopyAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView();
        view && IsEnabled() && AllowedOrRefreshed(*this, *view, PermissionOperation::Copy, params))
        view->Copy();
    Action::Execute(params);
}

void CopyAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    SetEnabled(view && CanCopyFrom(*view));
    Action::Refresh(params);
}

PasteAction::PasteAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

// The shared body of pasting; fromContextMenu changes nothing here and is only passed on to the
// view.
void PasteAction::ExecutePaste(bool fromContextMenu, const ActionParams& params)
{
    // CanPaste is asked again because the clipboard can change after the Refresh that enabled the
    // command.
    if (DocumentView* view = GetActiveView();
        view && IsEnabled() && AllowedOrRefreshed(*this, *view, PermissionOperation::Paste, params) &&
        view->CanPaste())
        view->Paste(fromContextMenu);
    Action::Execute(params);
}

// With a multi-selection, text on the clipboard leaves the command disabled and a bitmap enables
// it, provided CanPaste and the permission agree. With another transformer the kind of clipboard
// content is not looked at.
void PasteAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    // A multi-selection is replaced by a pasted picture only: text has nowhere to go.
    SetEnabled(
        view && view->CanPaste() && view->GetPermissionGate().ShouldPrompt(PermissionOperation::Paste) &&
        (view->GetTransformerType() != kMultiSelectionTransformer || GetClipboardKind() == kClipboardBitmap));
    Action::Refresh(params);
}

CutAction::CutAction()
{
    AddChildCommands(*this, {57603, 57643, 57644, 57637, 2450, 57634, 57635});
}

void CutAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView();
        view && IsEnabled() && AllowedOrRefreshed(*this, *view, PermissionOperation::Cut, params)) {
        view->Cut();
        // The cut may have removed the content the caret stood in, so the caret is brought up to
        // date afterwards; copying needs no such step.
        view->UpdateCaret();
    }
    Action::Execute(params);
}

void CutAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    // The null test must stay first, since the later terms dereference the view. A crop
    // transformer rules out cutting whatever CanCut answers.
    SetEnabled(view && view->GetPermissionGate().ShouldPrompt(PermissionOperation::Cut) &&
               view->GetTransformerType() != kCropTransformer && SelectionAllows(*view, view->CanCut()));
    Action::Refresh(params);
}

UndoAction::UndoAction()
{
    // Lists redo (57644) but not undo itself (57643), because Execute calls its own Refresh.
    // RedoAction mirrors this.
    AddChildCommands(*this, {57603, 57644, 57637, 57634, 57635});
}

RedoAction::RedoAction()
{
    AddChildCommands(*this, {57603, 57643, 57637, 57634, 57635});
}

void UndoAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView(); view && IsEnabled()) {
        view->Undo();
        // Must follow Undo: it compares the position the record has now with that of the last save
        // or load.
        MarkModifiedByRecord(*view);
        // The attachments pane never shows an attachment the history has just taken away.
        if (MainFrame* frame = GetMainFrame())
            frame->GetAttachmentsPane().RefreshDocument(view->GetDocument());
        // Undoing the last remaining step has to disable the command at once.
        Refresh(params);
    }
    Action::Execute(params);
}

void UndoAction::Refresh(const ActionParams& params)
{
    const DocumentView* view = GetActiveView();
    SetEnabled(view && view->CanUndo());
    Action::Refresh(params);
}

void RedoAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView(); view && IsEnabled()) {
        view->Redo();
        // Must follow Redo, for a redo that arrives back at the saved state clears the modified
        // flag.
        MarkModifiedByRecord(*view);
        // The attachments pane never shows an attachment the history has just taken away.
        if (MainFrame* frame = GetMainFrame())
            frame->GetAttachmentsPane().RefreshDocument(view->GetDocument());
        Refresh(params);
    }
    Action::Execute(params);
}

void RedoAction::Refresh(const ActionParams& params)
{
    const DocumentView* view = GetActiveView();
    SetEnabled(view && view->CanRedo());
    Action::Refresh(params);
}

// One class serves both directions: m_front selects the permission, the view's move and the
// question put to CanChangeObjectOrder.
ObjectOrderAction::ObjectOrderAction(bool front) : m_front(front)
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

PermissionOperation ObjectOrderAction::Operation() const
{
    return m_front ? PermissionOperation::BringToFront : PermissionOperation::SendToBack;
}

void ObjectOrderAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView();
        view && IsEnabled() && AllowedOrRefreshed(*this, *view, Operation(), params)) {
        if (m_front)
            view->MoveObjectToFront();
        else
            view->MoveObjectToBack();
    }
    Action::Execute(params);
}

void ObjectOrderAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    // The view is asked about this direction only, so bringing to front and sending to back can be
    // enabled independently.
    SetEnabled(view && view->GetPermissionGate().ShouldPrompt(Operation()) &&
               view->CanChangeObjectOrder(m_front));
    Action::Refresh(params);
}

PagesAction::PagesAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

InsertPageAction::InsertPageAction()
{
    // The PagesAction constructor has already run, so these two ids are added to its save, undo
    // and redo.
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

// The frame around the page commands: the subclass names the permission through GetOperation and
// does the work in RunDialog, whose true result means that the view was changed.
void PagesAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView(); view && IsEnabled()) {
        // GetCommandDialogs is tested here on behalf of the RunDialog overrides, which use it
        // without a check. The order also keeps the dialog from opening before the permission is
        // granted.
        if (GetCommandDialogs() && view->GetPermissionGate().IsAllowed(GetOperation(), true) &&
            RunDialog(view->GetPageCount(), view->GetCurrentPage(), *view)) {
            if (PDFDocument* document = view->GetDocument(); document && document->IsLoaded())
                document->SetModifiedFlag(true);
            // Both calls come after RunDialog so that the view redraws with the pages as they now
            // are.
            view->InvalidateAnnotations(true);
            view->Update();
        } else {
            // Reached without a dialog service, on a refused permission and when RunDialog returns
            // false; the modified flag is then left alone.
            Refresh(params);
        }
    }
    Action::Execute(params);
}

void PagesAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    // The cropping and clipping modes block only the commands whose TestsClippingModes returns
    // true; the others stay available in them.
    const bool clipping = view && (view->GetMode() == kModeCropping || view->GetMode() == kModeClipping);
    SetEnabled(view && view->GetPermissionGate().ShouldPrompt(GetOperation()) &&
               (!clipping || !TestsClippingModes()));
    Action::Refresh(params);
}

bool InsertPageAction::RunDialog(int32_t pageCount, int32_t currentPage, DocumentView& view)
{
    auto choice = GetCommandDialogs()->RunInsertPages(pageCount, currentPage);
    // A choice without a source document is treated like a cancelled dialog.
    if (!choice || !choice->source)
        return false;
    int32_t count = 0;
    // Ranges include both ends: 1 to 3 and 5 to 5 give 3 + 1 = 4 pages. A page named in two ranges
    // counts twice.
    for (const PageRange& range : choice->ranges)
        count += range.last - range.first + 1;
    view.InsertPages(choice->source, choice->position, count, choice->ranges);
    return true;
}

bool MovePageAction::RunDialog(int32_t pageCount, int32_t currentPage, DocumentView& view)
{
    auto choice = GetCommandDialogs()->RunRelocatePages(pageCount, currentPage);
    // Only a missing result counts as cancelled; the ranges themselves are not examined here.
    if (!choice)
        return false;
    view.MovePages(choice->ranges, choice->target);
    return true;
}

bool DeletePageAction::RunDialog(int32_t pageCount, int32_t currentPage, DocumentView& view)
{
    auto ranges = GetCommandDialogs()->RunDeletePages(pageCount, currentPage);
    if (!ranges)
        return false;
    view.DeletePages(*ranges);
    return true;
}

bool RotatePageAction::RunDialog(int32_t pageCount, int32_t currentPage, DocumentView& view)
{
    // The current page's rotation is passed along as the dialog's starting information.
    auto choice = GetCommandDialogs()->RunRotatePages(pageCount, currentPage, CurrentPageRotation(view));
    // Unlike the other page commands, this one returns the view's own answer, so a rotation the
    // view reports as false does not mark the document modified. A cancelled dialog never reaches
    // RotatePages.
    return choice && view.RotatePages(choice->ranges, choice->angle);
}

bool PageBackgroundAction::RunDialog(int32_t pageCount, int32_t currentPage, DocumentView& view)
{
    // This dialog also receives the view itself, besides the page numbers.
    auto choice = GetCommandDialogs()->RunPageBackground(pageCount, currentPage, view);
    if (!choice)
        return false;
    view.SetPageBackground(choice->ranges, choice->background);
    return true;
}

} // namespace Zelk::App
