#include "app/commands/core/commands/SignatureCommands.h"

#include "app/commands/core/CommandHost.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/commands/ActiveViewAccess.h"

namespace Zelk::App {

SignatureMenuAction::SignatureMenuAction(SignatureCommand command) : m_command(command) {}

void SignatureMenuAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = ViewToActOn(*this)) {
        if (m_command != SignatureCommand::Delete || AllowedOn(*view, PermissionOperation::ModifyAnnotations))
            view->RunSignatureCommand(m_command);
        Refresh(params);
    }
    Action::Execute(params);
}

void SignatureMenuAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    bool enabled =
        view && LoadedDocumentOf(*view) && !view->AreCommentsHidden() && view->HasContextSignature();
    if (enabled && m_command == SignatureCommand::Delete)
        enabled = OfferedOn(*view, PermissionOperation::ModifyAnnotations);
    SetEnabled(enabled);
    Action::Refresh(params);
}

// The field gone, the other entries of its menu have nothing left to act on; Save and the undo
// entries follow the edit.
SignatureDeleteAction::SignatureDeleteAction() : SignatureMenuAction(SignatureCommand::Delete)
{
    AddChildCommands(*this, {2552, 2553, 2554, 2555, 57603, 57643, 57644});
}

} // namespace Zelk::App
