#include "app/commands/core/commands/DocumentCommands.h"

#include "app/commands/core/CommandTable.h"

namespace Zelk::App {

namespace {

// The form-field tools, in the order the others name them.
constexpr uint32_t kFieldTools[] = {2566, 2560, 2561, 2562, 2563, 2564};

// A field tool behaves as one of a set of radio buttons: it refreshes the other modes and tools
// (the other field tools among them), the digital signature, Set Clip, and save, undo and redo.
void AddFieldToolChildren(Action& tool, uint32_t self)
{
    AddChildCommands(tool, {2306, 2307, 2411, 2300, 2336, 2378, 2417, 2388});
    for (uint32_t other : kFieldTools) {
        if (other != self)
            AddChildCommands(tool, {other});
    }
    AddChildCommands(tool, {2366, 2570, 57603, 57643, 57644});
}

} // namespace

AddTextFieldAction::AddTextFieldAction()
{
    AddFieldToolChildren(*this, 2566);
}

AddCheckBoxAction::AddCheckBoxAction()
{
    AddFieldToolChildren(*this, 2560);
}

AddRadioButtonAction::AddRadioButtonAction()
{
    AddFieldToolChildren(*this, 2561);
}

AddComboBoxAction::AddComboBoxAction()
{
    AddFieldToolChildren(*this, 2562);
}

AddListBoxAction::AddListBoxAction()
{
    AddFieldToolChildren(*this, 2563);
}

AddPushButtonAction::AddPushButtonAction()
{
    AddFieldToolChildren(*this, 2564);
}

SecurityAction::SecurityAction()
{
    AddChildCommands(*this, {57603, 57643, 57644, 2366});
}

PermissionAction::PermissionAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

} // namespace Zelk::App
