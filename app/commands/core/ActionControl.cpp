/*
 * Construction only stores the action without observing it; destruction takes the control off the
 * observer list while its reference still keeps the action alive.
 */
#include "app/commands/core/ActionControl.h"

#include "app/commands/core/Action.h"
#include "app/commands/core/ActionStore.h"

namespace Zelk::App {

ActionControl::ActionControl() = default;

ActionControl::ActionControl(uint32_t commandId) : m_action(ActionStore::Instance().Get(commandId)) {}

ActionControl::ActionControl(std::shared_ptr<Action> action) : m_action(std::move(action)) {}

ActionControl::~ActionControl()
{
    if (m_action)
        m_action->RemoveObserver(this);
}

void ActionControl::Update(const ActionParams&) {}

} // namespace Zelk::App
