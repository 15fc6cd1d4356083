#pragma once

// Context menus built from command ids on the main frame's command bars. XTPMenu holds plain
// entries and returns the id of the chosen one; XTPActionMenu holds entries bound to their
// commands, which follow their commands' state and execute them when chosen. A menu owns its
// popup bar, and the bar its entries.
#include <cstdint>
#include <memory>

#include "app/commands/core/controls/CommandBar.h"

namespace Zelk::App {

class XTPMenu
{
public:
    // A popup bar on the main frame's command bars; none without a main frame.
    XTPMenu();
    XTPMenu(const XTPMenu&) = delete;
    XTPMenu& operator=(const XTPMenu&) = delete;
    virtual ~XTPMenu();

    // Appends a plain entry for the command: its caption, its icon and the command id as its id.
    // Null without a popup bar.
    virtual BarControl* AddItem(uint32_t commandId);
    // Appends the control with the command's caption and icon; its id stays as it is. The menu
    // takes the control; it is dropped when there is no popup bar.
    void AddControl(std::unique_ptr<BarControl> control, uint32_t commandId);
    // Shows the menu at the screen point: the id of the chosen entry, 0 when the menu was
    // dismissed, when a bound entry ran its command, or without a popup bar.
    int32_t Track(int32_t x, int32_t y);

    CommandBar* GetPopupBar() const { return m_popupBar.get(); }

private:
    std::unique_ptr<CommandBar> m_popupBar;
};

class XTPActionMenu : public XTPMenu
{
public:
    // Plain entries have no place in an action menu: adds nothing.
    BarControl* AddItem(uint32_t commandId) override;
    // Appends an entry bound to the command (toolkit id 0) through AddControl; nothing for id 0.
    void AddActionItem(uint32_t commandId);
};

} // namespace Zelk::App
