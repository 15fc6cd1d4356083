/*
 * Puts together the popup menu for a click on the ribbon or the quick access bar.
 * CreateContextMenu first has BuildToolkitMenu choose the entries, with English captions, by the
 * selected control and the ribbon's state; it then goes over the finished menu and hides or
 * re-captions entries by id. The id is thus what links the two passes, and what the caller acts on
 * afterwards. QuickAccessEntry is the exception: it changes the ribbon itself when executed.
 */
#include "app/commands/core/ribbon/RibbonContextMenu.h"

#include <string>

#include "app/shell/core/texts/Languages.h"

namespace Zelk::App {

namespace {

BarControl& AddEntry(CommandBar& menu, int32_t id, std::u16string caption, bool beginGroup = false)
{
    auto& entry = menu.AddNew<BarControl>(ControlKind::Button);
    entry.SetId(id);
    entry.SetCaption(std::move(caption));
    entry.SetBeginGroup(beginGroup);
    return entry;
}

// The drop-down's entry for one quick access control: checked while the control is on the bar;
// choosing it takes the control off the bar or puts it back, and leaves nothing for the caller.
class QuickAccessEntry final : public BarControl
{
public:
    QuickAccessEntry(RibbonBar& ribbon, size_t index)
        : BarControl(ControlKind::Button), m_ribbon(ribbon), m_index(index)
    {
        // Id, icon, caption and check mark are copied once, so the entry shows the bar as it was
        // when the menu was built. The index must be below the bar's count.
        const BarControl& shown = ribbon.GetQuickAccess().GetAt(index);
        SetId(shown.GetId());
        SetIconId(shown.GetIconId());
        SetCaption(shown.GetCaption());
        SetChecked(ribbon.IsOnQuickAccess(index));
    }

protected:
    bool OnExecute() override
    {
        // The bar may have been filled anew while the menu was open: only the same control counts.
        CommandBar& quickAccess = m_ribbon.GetQuickAccess();
        // If entry 4 is chosen after the bar was refilled with two controls, the count test fails
        // and nothing changes; a different control at the same position fails the id test.
        if (m_index < quickAccess.GetCount() && quickAccess.GetAt(m_index).GetId() == GetId())
            m_ribbon.SetOnQuickAccess(m_index, !m_ribbon.IsOnQuickAccess(m_index));
        return false;
    }

private:
    RibbonBar& m_ribbon;
    // A position rather than a pointer to the control, which a refill of the bar could leave
    // dangling.
    size_t m_index;
};

// Null counts as not on the bar, so a click that selected no control gets the Add entry.
bool InQuickAccess(RibbonBar& ribbon, const BarControl* control)
{
    return control && ribbon.GetQuickAccess().IndexOf(*control).has_value();
}

// The toolkit's menus as it makes them, in its own words.
std::unique_ptr<CommandBar> BuildToolkitMenu(RibbonBar& ribbon, const BarControl* selected)
{
    auto menu = std::make_unique<CommandBar>(ribbon.GetCommandBars());
    const bool below = ribbon.GetQuickAccessBelow();
    if (selected && selected->GetId() == kQuickAccessCustomizeButton) {
        AddEntry(*menu, kCustomizeHeading, u"Customize Quick Access Toolbar").SetEnabled(false);
        for (size_t index = 0; index < ribbon.GetQuickAccess().GetCount(); ++index)
            menu->AddNew<QuickAccessEntry>(ribbon, index);
        AddEntry(*menu, kCustomizeQuickAccess, u"More Commands...", true);
    } else {
        if (InQuickAccess(ribbon, selected))
            AddEntry(*menu, kRemoveFromQuickAccess, u"Remove from Quick Access Toolbar");
        else
            AddEntry(*menu, kAddToQuickAccess, u"Add to Quick Access Toolbar");
        AddEntry(*menu, kCustomizeQuickAccess, u"Customize Quick Access Toolbar...", true);
    }
    // Just one of the two placement entries is added, the one that leads away from the present
    // state.
    if (below)
        AddEntry(*menu, kQuickAccessAbove, u"Show Quick Access Toolbar Above the Ribbon");
    else
        AddEntry(*menu, kQuickAccessBelow, u"Show Quick Access Toolbar Below the Ribbon");
    AddEntry(*menu, kMinimizeRibbon, u"Minimize the Ribbon", true).SetChecked(ribbon.IsMinimized());
    return menu;
}

} // namespace

std::unique_ptr<CommandBar> CreateContextMenu(RibbonBar& ribbon, const BarControl* selected)
{
    std::unique_ptr<CommandBar> menu = BuildToolkitMenu(ribbon, selected);
    if (!menu)
        return nullptr;
    for (size_t index = 0; index < menu->GetCount(); ++index) {
        BarControl& entry = menu->GetAt(index);
        // Quick access entries carry their controls' own ids, such as 57600, so they reach the
        // default case and keep the caption they copied.
        switch (entry.GetId()) {
        case kRemoveFromQuickAccess:
        case kAddToQuickAccess:
            // The entry is hidden rather than removed, so the count and the indices of the running
            // loop stay as they are; its other hide flags are kept.
            entry.SetHideFlags(entry.GetHideFlags() | kHideGeneric);
            break;
        case kCustomizeQuickAccess:
            // Text ids are a series of their own and match the entry id only here: entry 9608
            // takes text 9615, and entry 9610 takes 9616.
            entry.SetCaption(LoadLocalizedString(9607));
            break;
        case kQuickAccessBelow:
            entry.SetCaption(LoadLocalizedString(9615));
            break;
        case kQuickAccessAbove:
            entry.SetCaption(LoadLocalizedString(9616));
            break;
        case kMinimizeRibbon:
            entry.SetCaption(LoadLocalizedString(9618));
            break;
        case kCustomizeHeading:
            entry.SetCaption(LoadLocalizedString(9619));
            break;
        default:
            break;
        }
    }
    return menu;
}

} // namespace Zelk::App
