#pragma once

// PermissionPromptDialog: how a view's permission gate tells the user that the document forbids
// an operation: the operation's PermissionDialog, modal on the main window. A refusal found on a
// worker thread (the print check) is shown on the UI thread while the worker waits, since the
// toolkit's windows belong to that thread alone; the UI thread must then not be waiting for the
// worker. Stateless; one object serves every view.
#include "app/commands/core/services/PermissionGate.h"

namespace Zelk::Gui {

class PermissionPromptDialog final : public App::PermissionPrompt
{
public:
    // The object the views' gates share.
    static PermissionPromptDialog& Shared();

    // Modal; false when the user ended the dialog with its check box ticked.
    bool ShowRefusal(int32_t type, const App::PermissionRefusal& refusal) override;
};

} // namespace Zelk::Gui
