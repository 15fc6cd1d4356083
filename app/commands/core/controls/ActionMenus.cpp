/*
 * Builds context menus from command ids on a popup bar that each menu owns. Plain entries carry
 * the command id, which Track hands back to the caller; bound entries run their action during
 * tracking. Entries must be added before Track, since an empty bar gives 0 at once.
 */
#include "app/commands/core/controls/ActionMenus.h"

#include "app/commands/core/controls/ActionButtons.h"
#include "app/shell/core/texts/Languages.h"

namespace Zelk::App {

XTPMenu::XTPMenu()
{
    // Without frame bars the pointer stays null, and the adding and tracking methods test for
    // that.
    if (CommandBars* commandBars = GetFrameCommandBars())
        m_popupBar = commandBars->CreatePopupBar();
}

XTPMenu::~XTPMenu() = default;

BarControl* XTPMenu::AddItem(uint32_t commandId)
{
    if (!m_popupBar)
        return nullptr;
    auto button = std::make_unique<BarControl>(ControlKind::Button);
    button->SetCaption(LoadLocalizedCaption(commandId));
    button->SetIconId(commandId);
    button->SetId(static_cast<int32_t>(commandId));
    return &m_popupBar->Add(std::move(button));
}

void XTPMenu::AddControl(std::unique_ptr<BarControl> control, uint32_t commandId)
{
    if (!m_popupBar || !control)
        return;
    control->SetCaption(LoadLocalizedCaption(commandId));
    control->SetIconId(commandId);
    m_popupBar->Add(std::move(control));
}

int32_t XTPMenu::Track(int32_t x, int32_t y)
{
    if (!m_popupBar || !m_popupBar->GetCommandBars())
        return 0;
    return m_popupBar->GetCommandBars()->TrackPopup(*m_popupBar, x, y);
}

BarControl* XTPActionMenu::AddItem(uint32_t)
{
    return nullptr;
}

void XTPActionMenu::AddActionItem(uint32_t commandId)
{
    // The button keeps its own toolkit id, as AddControl sets only caption and icon.
    if (commandId != 0)
        AddControl(std::make_unique<XTPActionButton>(commandId), commandId);
}

} // namespace Zelk::App
