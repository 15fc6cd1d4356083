#pragma once

// PermissionPromptDialog: how a view's permission gate tells the user that the document forbids
// an operation: the operation's text ("Copying is not allowed") in a small modal box with a check
// box that switches the message off for that view. Stateless; one object serves every view.
#include "app/commands/core/services/PermissionGate.h"

class wxWindow;

namespace Zelk::Gui {

class PermissionPromptDialog final : public App::PermissionPrompt
{
public:
    // The object the views' gates share.
    static PermissionPromptDialog& Shared();

    // Modal; false when the user ticked the check box.
    bool ShowRefusal(int32_t type, const App::PermissionRefusal& refusal) override;
};

} // namespace Zelk::Gui
