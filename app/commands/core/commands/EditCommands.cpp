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

// The active view when it shows a document, the gate allows the operation and the dialogs are
// there; null otherwise.
DocumentView* AllowedView(PermissionOperation operation)
{
    DocumentView* view = GetActiveView();
    if (!view || !GetCommandDialogs() || !view->GetDocument() || !view->GetDocument()->IsLoaded())
        return nullptr;
    return view->GetPermissionGate().IsAllowed(operation, true) ? view : nullptr;
}

// The rotation of the view's current page as its dictionary stores it.
int32_t CurrentPageRotation(DocumentView& view)
{
    Zelk::Document* engine = view.GetDocument()->GetEngineDocument();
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

void InsertPageAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = AllowedView(PermissionOperation::InsertPages)) {
        if (auto choice = GetCommandDialogs()->RunInsertPages(view->GetPageCount(), view->GetCurrentPage());
            choice && choice->source) {
            int32_t count = 0;
            for (const PageRange& range : choice->ranges)
                count += range.last - range.first + 1;
            view->InsertPages(choice->source, choice->position, count, choice->ranges);
        }
    }
    Action::Execute(params);
}

void MovePageAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = AllowedView(PermissionOperation::MovePages)) {
        if (auto choice = GetCommandDialogs()->RunRelocatePages(view->GetPageCount(), view->GetCurrentPage()))
            view->MovePages(choice->ranges, choice->target);
    }
    Action::Execute(params);
}

void DeletePageAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = AllowedView(PermissionOperation::DeletePages)) {
        if (auto ranges = GetCommandDialogs()->RunDeletePages(view->GetPageCount(), view->GetCurrentPage()))
            view->DeletePages(*ranges);
    }
    Action::Execute(params);
}

void RotatePageAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = AllowedView(PermissionOperation::RotatePages)) {
        if (auto choice = GetCommandDialogs()->RunRotatePages(view->GetPageCount(), view->GetCurrentPage(),
                                                              CurrentPageRotation(*view)))
            view->RotatePages(choice->ranges, choice->angle);
    }
    Action::Execute(params);
}

void PageBackgroundAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = AllowedView(PermissionOperation::ModifyContents)) {
        if (auto choice =
                GetCommandDialogs()->RunPageBackground(view->GetPageCount(), view->GetCurrentPage(), *view))
            view->SetPageBackground(choice->ranges, choice->background);
    }
    Action::Execute(params);
}

} // namespace Zelk::App
