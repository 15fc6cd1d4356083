/*
 * Joins a bar control to a shared command object: the control observes the action, forwards
 * execution to it and, when copied from another control, moves over to that control's action.
 */
#include "app/commands/core/controls/ActionBarControl.h"

#include "app/commands/core/Action.h"

namespace Zelk::App {

ActionBarControl::ActionBarControl(ControlKind kind, uint32_t commandId)
    : BarControl(kind), ActionControl(commandId)
{
}

ActionBarControl::ActionBarControl(ControlKind kind) : BarControl(kind) {}

void ActionBarControl::Copy(const BarControl& source)
{
    BarControl::Copy(source);
    // Must happen before m_action is replaced, or the old action would keep this control among its
    // observers. A source without an action leaves the control unbound.
    if (m_action)
        m_action->RemoveObserver(this);
    const auto* bound = dynamic_cast<const ActionControl*>(&source);
    m_action = bound ? bound->GetAction() : nullptr;
    CopyOwnFields(source);
    AttachToAction();
}

void ActionBarControl::AttachToAction()
{
    if (m_action)
        m_action->Attach(this);
}

void ActionBarControl::ExecuteParams(const ActionParams& params)
{
    // Hold the action for the call: its command may rebuild the bar that holds this control.
    if (const std::shared_ptr<Action> action = m_action)
        action->Execute(params);
}

bool ActionBarControl::ExecuteWhenPlaced()
{
    // A control with id 0 executes nothing; the result is false either way.
    if (GetId() != 0)
        Execute();
    return false;
}

} // namespace Zelk::App
