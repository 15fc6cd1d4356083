/*
 * Folds the checks a command makes on the active view, its gate and its document into one pointer
 * or bool.
 */
#include "app/commands/core/commands/ActiveViewAccess.h"

#include "app/commands/core/Action.h"
#include "app/commands/core/CommandHost.h"
#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/PDFDocument.h"

namespace Zelk::App {

DocumentView* ViewToActOn(const Action& action)
{
    DocumentView* view = GetActiveView();
    return view && action.IsEnabled() ? view : nullptr;
}

bool AllowedOn(DocumentView& view, PermissionOperation operation)
{
    // The true argument is what makes a refusal visible to the user, so this belongs in Execute
    // paths; refreshes use OfferedOn.
    return view.GetPermissionGate().IsAllowed(operation, true);
}

bool OfferedOn(DocumentView& view, PermissionOperation operation)
{
    return view.GetPermissionGate().ShouldPrompt(operation);
}

PDFDocument* LoadedDocumentOf(const DocumentView& view)
{
    PDFDocument* document = view.GetDocument();
    // A document that exists but is not loaded counts as none.
    return document && document->IsLoaded() ? document : nullptr;
}

} // namespace Zelk::App
