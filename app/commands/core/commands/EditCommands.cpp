#include "app/commands/core/commands/EditCommands.h"

#include "app/commands/core/CommandHost.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/services/CommandDialogs.h"
#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/commands/core/services/PermissionGate.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"

namespace Zelk::App {

namespace {

// The rotation of the view's current page as its dictionary stores it.
int32_t CurrentPageRotation(DocumentView& view)
{
    Zelk::Document* engine = view.GetDocument() ? view.GetDocument()->GetEngineDocument() : nullptr;
    Zelk::Page* page = engine ? engine->GetPage(view.GetCurrentPage() - 1) : nullptr;
    return page ? page->GetRotation() : 0;
}

} // namespace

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

void UndoAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView(); view && IsEnabled()) {
        view->Undo();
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

void PagesAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView(); view && IsEnabled()) {
        if (GetCommandDialogs() && view->GetPermissionGate().IsAllowed(GetOperation(), true) &&
            RunDialog(*view)) {
            if (PDFDocument* document = view->GetDocument(); document && document->IsLoaded())
                document->SetModifiedFlag(true);
            view->InvalidateAnnotations(true);
            view->Update();
        } else {
            Refresh(params);
        }
    }
    Action::Execute(params);
}

void PagesAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    const bool clipping = view && (view->GetMode() == kModeCropping || view->GetMode() == kModeClipping);
    SetEnabled(view && view->GetPermissionGate().ShouldPrompt(GetOperation()) &&
               (!clipping || !TestsClippingModes()));
    Action::Refresh(params);
}

bool InsertPageAction::RunDialog(DocumentView& view)
{
    auto choice = GetCommandDialogs()->RunInsertPages(view.GetPageCount(), view.GetCurrentPage());
    if (!choice || !choice->source)
        return false;
    int32_t count = 0;
    for (const PageRange& range : choice->ranges)
        count += range.last - range.first + 1;
    view.InsertPages(choice->source, choice->position, count, choice->ranges);
    return true;
}

bool MovePageAction::RunDialog(DocumentView& view)
{
    auto choice = GetCommandDialogs()->RunRelocatePages(view.GetPageCount(), view.GetCurrentPage());
    if (!choice)
        return false;
    view.MovePages(choice->ranges, choice->target);
    return true;
}

bool DeletePageAction::RunDialog(DocumentView& view)
{
    auto ranges = GetCommandDialogs()->RunDeletePages(view.GetPageCount(), view.GetCurrentPage());
    if (!ranges)
        return false;
    view.DeletePages(*ranges);
    return true;
}

bool RotatePageAction::RunDialog(DocumentView& view)
{
    auto choice = GetCommandDialogs()->RunRotatePages(view.GetPageCount(), view.GetCurrentPage(),
                                                      CurrentPageRotation(view));
    return choice && view.RotatePages(choice->ranges, choice->angle);
}

bool PageBackgroundAction::RunDialog(DocumentView& view)
{
    auto choice = GetCommandDialogs()->RunPageBackground(view.GetPageCount(), view.GetCurrentPage(), view);
    if (!choice)
        return false;
    view.SetPageBackground(choice->ranges, choice->background);
    return true;
}

} // namespace Zelk::App
