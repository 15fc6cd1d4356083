#pragma once

// Action: one command of the application, registered under its command id in the ActionStore. It
// carries the command out (Execute), re-reads its state when asked (Refresh) and pushes every change
// of its enabled, checked and visible state to the controls bound to it. The action does not own
// its observers (a control enters itself by Attach and leaves by RemoveObserver when it goes) nor
// the registry entries of its children (they live as long as the registry).
#include <cstdint>
#include <functional>
#include <list>

#include "app/commands/core/ActionParams.h"

namespace Zelk::App {

class ActionControl;
class CommandBarControl;
struct ActionEntry;

class Action
{
public:
    Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;
    virtual ~Action();

    // Base: refreshes every child whose entry holds an action, in list order, with the same
    // parameters. Concrete commands do their work first and end with the base.
    virtual void Execute(const ActionParams& params);
    // Base: passes the parameters to Update of every observer, in attachment order.
    virtual void Refresh(const ActionParams& params);
    // Writes the command's current value into parameters of the type it works with. Base: nothing.
    virtual void GetValue(ActionParams& params);
    // Adds the control, then tells it the current enabled, checked and visible state, in that order.
    virtual void Attach(ActionControl* control);
    // Appends the control; the same control may be added twice and is then told twice.
    virtual void AddObserver(ActionControl* control);
    // Removes every occurrence of the control.
    virtual void RemoveObserver(ActionControl* control);

    // The setters notify the observers of a change; SetEnabled notifies every time.
    void Enable();
    void Disable();
    void SetEnabled(bool enabled);
    void Check();
    void Uncheck();
    void SetChecked(bool checked);
    void SetVisible(bool visible);

    bool IsEnabled() const { return m_enabled; }
    bool IsChecked() const { return m_checked; }
    bool IsVisible() const { return m_visible; }

    // Appends a reference to the registry entry of the command, creating an entry without action
    // (keyed with the group id) when the command has none yet. Used by the constructors of concrete
    // commands while the registry is being built.
    void AddChild(uint32_t groupId, uint32_t commandId);

    // The first observer that is a command-bar control; null when none is.
    CommandBarControl* GetFirstToolkitControl() const;

    const std::list<ActionEntry*>& GetChildren() const { return m_children; }
    const std::list<ActionControl*>& GetObservers() const { return m_observers; }

protected:
    // Calls the member of every observer in attachment order. An observer removed while the others
    // are told is not told any more.
    void Notify(void (ActionControl::*operation)());

    bool m_enabled = false;
    bool m_checked = false;
    bool m_visible = true;

private:
    void ForEachObserver(const std::function<void(ActionControl&)>& tell);

    std::list<ActionControl*> m_observers;
    std::list<ActionEntry*> m_children;
};

} // namespace Zelk::App
