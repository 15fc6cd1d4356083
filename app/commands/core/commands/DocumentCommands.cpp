#include "app/commands/core/commands/DocumentCommands.h"

#include "app/commands/core/CommandHost.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/services/DocumentView.h"

namespace Zelk::App {

namespace {

// The form-field tools, in the order the others name them.
constexpr uint32_t kFieldTools[] = {2566, 2560, 2561, 2562, 2563, 2564};

constexpr uint32_t kDigitalSignature = 2366;

} // namespace

// A field tool behaves as one of a set of radio buttons: it refreshes the other modes and tools
// (the other field tools among them), the digital signature, Set Clip, and save, undo and redo.
FieldToolAction::FieldToolAction(uint32_t self, int32_t mode) : m_mode(mode)
{
    AddChildCommands(*this, {2306, 2307, 2411, 2300, 2336, 2378, 2417, 2388});
    for (uint32_t other : kFieldTools) {
        if (other != self)
            AddChildCommands(*this, {other});
    }
    if (self != kDigitalSignature)
        AddChildCommands(*this, {kDigitalSignature});
    AddChildCommands(*this, {2570, 57603, 57643, 57644});
}

void FieldToolAction::Execute(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    if (view && IsEnabled()) {
        if (view->GetMode() == m_mode) {
            view->SetMode(kModeSelect);
            Uncheck();
        } else {
            view->SetTool(true, m_mode);
            Check();
        }
    }
    Action::Execute(params);
}

void FieldToolAction::Refresh(const ActionParams& params)
{
    const DocumentView* view = GetActiveView();
    SetEnabled(view != nullptr);
    if (view)
        SetChecked(view->GetMode() == m_mode);
    Action::Refresh(params);
}

AddTextFieldAction::AddTextFieldAction() : FieldToolAction(2566, kModeTextField) {}

AddCheckBoxAction::AddCheckBoxAction() : FieldToolAction(2560, kModeCheckBox) {}

AddRadioButtonAction::AddRadioButtonAction() : FieldToolAction(2561, kModeRadioButton) {}

AddComboBoxAction::AddComboBoxAction() : FieldToolAction(2562, kModeComboBox) {}

AddListBoxAction::AddListBoxAction() : FieldToolAction(2563, kModeListBox) {}

AddPushButtonAction::AddPushButtonAction() : FieldToolAction(2564, kModePushButton) {}

DigitalSignatureAction::DigitalSignatureAction() : FieldToolAction(kDigitalSignature, kModeSignatureField) {}

SecurityAction::SecurityAction()
{
    AddChildCommands(*this, {57603, 57643, 57644, 2366});
}

PermissionAction::PermissionAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

} // namespace Zelk::App
