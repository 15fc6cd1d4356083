#pragma once

// ActionBarControl: what every command-bound control of a command bar shares. It is a bar control
// whose enabled, checked and hidden state comes from its action alone, and whose copy hook binds
// the copy to the source's action. The bar owns the control; the control holds its action.
#include "app/commands/core/ActionControl.h"
#include "app/commands/core/controls/CommandBar.h"

namespace Zelk::App {

class ActionBarControl : public BarControl, public ActionControl
{
public:
    // Bound to the command's action; the concrete constructor attaches once it is complete.
    ActionBarControl(ControlKind kind, uint32_t commandId);
    // Dynamic creation: no action until a control is copied into it.
    explicit ActionBarControl(ControlKind kind);

    void Enable() override { SetEnabled(true); }
    void Disable() override { SetEnabled(false); }
    void Check() override { SetChecked(true); }
    void Uncheck() override { SetChecked(false); }
    void Show() override { SetHideFlags(GetHideFlags() & ~kHideGeneric); }
    void Hide() override { SetHideFlags(GetHideFlags() | kHideGeneric); }

    // The toolkit copy, then the source's action and the class's own fields; then the copy
    // attaches, so it shows the command's state at once.
    void Copy(const BarControl& source) override;

protected:
    // Attaches to the action (when there is one): the control shows the command's state.
    void AttachToAction();
    // The fields of the class beyond the toolkit's, copied from a source of the same class.
    virtual void CopyOwnFields(const BarControl&) {}
    // Executes the action with the parameters; nothing without an action.
    void ExecuteParams(const ActionParams& params);
    // The execute hook of the controls that execute only when placed with a toolkit id: a field
    // or radio placed with id 0 is a display of its command.
    bool ExecuteWhenPlaced();
};

} // namespace Zelk::App
