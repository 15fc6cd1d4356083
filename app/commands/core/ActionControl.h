#pragma once

// ActionControl: the mix-in of every control bound to a command. The control holds a counted
// reference to its action and is one of the action's observers: it learns of the action's state
// changes and values and hands the user's gesture to it (Execute). The control leaves the
// action's observers when it is destroyed, so an action never reaches a destroyed control.
// CommandBarControl marks the controls that live in the toolkit's command bars.
#include <cstdint>
#include <memory>

#include "app/commands/core/ActionParams.h"

namespace Zelk::App {

class Action;

class ActionControl
{
public:
    // No action, until the toolkit copies another control into this one.
    ActionControl();
    // The action registered under the command id (empty when none is); does not attach.
    explicit ActionControl(uint32_t commandId);
    explicit ActionControl(std::shared_ptr<Action> action);
    ActionControl(const ActionControl&) = delete;
    ActionControl& operator=(const ActionControl&) = delete;
    // Leaves the action's observers (every occurrence), then releases the reference.
    virtual ~ActionControl();

    virtual void Enable() = 0;
    virtual void Disable() = 0;
    virtual void Check() = 0;
    virtual void Uncheck() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Carries out the control's command.
    virtual void Execute() = 0;
    // A value the action passes on; the base ignores it.
    virtual void Update(const ActionParams& params);

    const std::shared_ptr<Action>& GetAction() const { return m_action; }

protected:
    std::shared_ptr<Action> m_action;
};

// The mark of a control that lives in a command bar (ribbon group, toolbar, popup bar), which the
// custom ribbon tab copies.
class CommandBarControl
{
public:
    virtual ~CommandBarControl() = default;
};

} // namespace Zelk::App
