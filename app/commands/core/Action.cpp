/*
 * Keeps a command's enabled, checked and visible state and passes it to the bound controls. Each
 * setter stores the new state first and then notifies through ForEachObserver, so a control that
 * asks the action back sees the new value. Execute reaches other commands through registry entries
 * and not through stored actions, which lets a command name children that are registered later.
 */
#include "app/commands/core/Action.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/commands/core/ActionControl.h"
#include "app/commands/core/ActionStore.h"

namespace Zelk::App {

Action::~Action() = default;

void Action::Execute(const ActionParams& params)
{
    for (ActionEntry* child : m_children) {
        // Read the entry anew: a child registered after this command was built is found here.
        const std::shared_ptr<Action> action = child->action;
        // The local shared pointer keeps the child alive for the whole call, even if its entry
        // changes meanwhile.
        if (action)
            action->Refresh(params);
    }
}

void Action::Refresh(const ActionParams& params)
{
    ForEachObserver([&params](ActionControl& control) { control.Update(params); });
}

void Action::GetValue(ActionParams&) {}

void Action::Attach(ActionControl* control)
{
    // Enable, Check and the like speak only on a change, so a new control would not learn the
    // present state unless it were told all three here.
    AddObserver(control);
    if (m_enabled)
        control->Enable();
    else
        control->Disable();
    if (m_checked)
        control->Check();
    else
        control->Uncheck();
    if (m_visible)
        control->Show();
    else
        control->Hide();
}

void Action::AddObserver(ActionControl* control)
{
    m_observers.push_back(control);
}

void Action::RemoveObserver(ActionControl* control)
{
    // Removing a control that is not in the list does nothing.
    m_observers.remove(control);
}

void Action::Notify(void (ActionControl::*operation)())
{
    ForEachObserver([operation](ActionControl& control) { (control.*operation)(); });
}

void Action::ForEachObserver(const std::function<void(ActionControl&)>& tell)
{
    // A control told of a change may destroy controls (its own bar rebuilt, say), which leave the
    // list as they go: walk a copy, and skip a control that is no longer an observer.
    const std::vector<ActionControl*> snapshot(m_observers.begin(), m_observers.end());
    for (ActionControl* control : snapshot) {
        // The search compares addresses only and never touches a control that may be gone. A
        // control added during the round is not in the copy and is not told in this round.
        if (std::find(m_observers.begin(), m_observers.end(), control) != m_observers.end())
            tell(*control);
    }
}

void Action::Enable()
{
    const bool was = m_enabled;
    m_enabled = true;
    if (!was)
        Notify(&ActionControl::Enable);
}

void Action::Disable()
{
    const bool was = m_enabled;
    m_enabled = false;
    if (was)
        Notify(&ActionControl::Disable);
}

void Action::SetEnabled(bool enabled)
{
    // There is no comparison here, so controls that have drifted from the action are set right
    // even when the value is the same.
    m_enabled = enabled;
    Notify(enabled ? &ActionControl::Enable : &ActionControl::Disable);
}

void Action::Check()
{
    const bool was = m_checked;
    m_checked = true;
    if (!was)
        Notify(&ActionControl::Check);
}

void Action::Uncheck()
{
    const bool was = m_checked;
    m_checked = false;
    if (was)
        Notify(&ActionControl::Uncheck);
}

void Action::SetChecked(bool checked)
{
    if (m_checked == checked)
        return;
    m_checked = checked;
    Notify(checked ? &ActionControl::Check : &ActionControl::Uncheck);
}

void Action::SetVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    Notify(visible ? &ActionControl::Show : &ActionControl::Hide);
}

void Action::AddChild(uint32_t groupId, uint32_t commandId)
{
    // The address of the entry is kept, so registry entries must not move once they are made.
    m_children.push_back(&ActionStore::Instance().GetOrCreateEntry(groupId, commandId));
}

CommandBarControl* Action::GetFirstToolkitControl() const
{
    for (ActionControl* control : m_observers) {
        // CommandBarControl is not a base of ActionControl but a separate class that a control may
        // also derive from, so only a dynamic cast can get across.
        if (auto* barControl = dynamic_cast<CommandBarControl*>(control))
            return barControl;
    }
    return nullptr;
}

const ActionParams& DefaultParams()
{
    static const ActionParams defaults;
    return defaults;
}

} // namespace Zelk::App
