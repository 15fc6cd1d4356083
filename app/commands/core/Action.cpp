#include "app/commands/core/Action.h"

#include <memory>

#include "app/commands/core/ActionControl.h"
#include "app/commands/core/ActionStore.h"

namespace Zelk::App {

Action::~Action() = default;

void Action::Execute(const ActionParams& params)
{
    for (ActionEntry* child : m_children) {
        // Read the entry anew: a child registered after this command was built is found here.
        const std::shared_ptr<Action> action = child->action;
        if (action)
            action->Refresh(params);
    }
}

void Action::Refresh(const ActionParams& params)
{
    for (auto it = m_observers.begin(); it != m_observers.end();) {
        ActionControl* control = *it++;
        control->Update(params);
    }
}

void Action::GetValue(ActionParams&) {}

void Action::Attach(ActionControl* control)
{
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
    m_observers.remove(control);
}

void Action::Notify(void (ActionControl::*operation)())
{
    for (auto it = m_observers.begin(); it != m_observers.end();) {
        ActionControl* control = *it++;
        (control->*operation)();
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
    m_children.push_back(&ActionStore::Instance().GetOrCreateEntry(groupId, commandId));
}

CommandBarControl* Action::GetFirstToolkitControl() const
{
    for (ActionControl* control : m_observers) {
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
