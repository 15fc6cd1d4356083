/*
 * Builds the tree of tabs, groups and controls and keeps the state around it: quick access
 * placement, the minimized flag and the system button. Tabs and groups are held by pointer, so a
 * reference returned by an add method stays valid while the lists grow, until that tab or group is
 * removed. Changes to the tree, to the quick access position or to the minimized state end in
 * Relayout on the ribbon, which a tab reaches through the reference it keeps, so the ribbon must
 * outlive its tabs.
 */
#include "app/commands/core/ribbon/RibbonModel.h"

#include <algorithm>

namespace Zelk::App {

RibbonGallery::RibbonGallery() : ActionBarControl(ControlKind::Gallery) {}

void RibbonGallery::Execute()
{
    // The choice of an item is the window's to report; the gallery itself gives no command.
}

std::unique_ptr<BarControl> RibbonGallery::CreateOfRuntimeClass() const
{
    return std::make_unique<RibbonGallery>();
}

void RibbonGallery::CopyOwnFields(const BarControl& source)
{
    // A source of another type leaves this gallery as it is. CreateOfRuntimeClass gives a gallery
    // with default values, so a new field has to be added to this list or a copy made from the two
    // will not carry it.
    const auto* same = dynamic_cast<const RibbonGallery*>(&source);
    if (!same)
        return;
    m_galleryId = same->m_galleryId;
    m_size[0] = same->m_size[0];
    m_size[1] = same->m_size[1];
    m_showLabels = same->m_showLabels;
    m_showBorders = same->m_showBorders;
    m_margin = same->m_margin;
    m_checkedItem = same->m_checkedItem;
    m_iconSets = same->m_iconSets;
}

RibbonGroup::RibbonGroup(RibbonBar& ribbon, int32_t id, bool actionGroup)
    : m_id(id), m_controls(ribbon.GetCommandBars())
{
    if (actionGroup) {
        m_actionGroup = std::make_unique<XTPActionGroup>(static_cast<uint32_t>(id));
        m_actionGroup->SetId(id);
        m_actionGroup->SetRibbon(&ribbon);
    }
}

RibbonGroup::~RibbonGroup() = default;

RibbonTab::RibbonTab(RibbonBar& ribbon, int32_t id) : m_ribbon(ribbon), m_id(id) {}

RibbonGroup& RibbonTab::AddGroup(int32_t id)
{
    m_groups.push_back(std::make_unique<RibbonGroup>(m_ribbon, id, false));
    m_ribbon.Relayout();
    return *m_groups.back();
}

RibbonGroup& RibbonTab::AddActionGroup(int32_t id)
{
    m_groups.push_back(std::make_unique<RibbonGroup>(m_ribbon, id, true));
    m_ribbon.Relayout();
    return *m_groups.back();
}

void RibbonTab::RemoveGroup(const RibbonGroup& group)
{
    // The group is matched by address, not by id, so a second group with the same id stays. The
    // caller's reference dangles once the group is erased.
    std::erase_if(m_groups,
                  [&group](const std::unique_ptr<RibbonGroup>& held) { return held.get() == &group; });
    m_ribbon.Relayout();
}

RibbonGroup* RibbonTab::FindGroup(int32_t id) const
{
    for (const std::unique_ptr<RibbonGroup>& group : m_groups) {
        if (group->GetId() == id)
            return group.get();
    }
    return nullptr;
}

RibbonBar::RibbonBar(CommandBars* owner) : CommandBar(owner, u"The Zelk PDF Ribbon"), m_quickAccess(owner) {}

RibbonBar::~RibbonBar()
{
    // The groups' controls go before the bar whose view they might tell.
    SetView(nullptr);
    m_tabs.clear();
}

RibbonTab& RibbonBar::AddTab(int32_t id)
{
    m_tabs.push_back(std::make_unique<RibbonTab>(*this, id));
    Relayout();
    return *m_tabs.back();
}

RibbonTab* RibbonBar::FindTab(int32_t id) const
{
    for (const std::unique_ptr<RibbonTab>& tab : m_tabs) {
        if (tab->GetId() == id)
            return tab.get();
    }
    return nullptr;
}

void RibbonBar::RecordQuickAccessResetState()
{
    // Clearing first makes a repeated call replace the earlier record. Controls the user has
    // hidden are recorded too.
    m_quickAccessReset.clear();
    for (size_t index = 0; index < m_quickAccess.GetCount(); ++index)
        m_quickAccessReset.push_back(m_quickAccess.GetAt(index).GetId());
}

bool RibbonBar::IsOnQuickAccess(size_t index) const
{
    return index < m_quickAccess.GetCount() &&
           (m_quickAccess.GetAt(index).GetHideFlags() & kHideCustomize) == 0;
}

void RibbonBar::SetOnQuickAccess(size_t index, bool on)
{
    if (index >= m_quickAccess.GetCount())
        return;
    BarControl& control = m_quickAccess.GetAt(index);
    const uint32_t flags = control.GetHideFlags();
    // Just the one bit changes, so other hide reasons survive: flags 1 become 5 when taken off,
    // and 5 becomes 1 again when put back.
    control.SetHideFlags(on ? flags & ~kHideCustomize : flags | kHideCustomize);
}

void RibbonBar::SetQuickAccessBelow(bool below)
{
    if (m_quickAccessBelow == below)
        return;
    m_quickAccessBelow = below;
    Relayout();
}

void RibbonBar::SetMinimized(bool minimized)
{
    if (m_minimized == minimized)
        return;
    m_minimized = minimized;
    Relayout();
}

BarControl& RibbonBar::SetSystemButton(std::unique_ptr<BarControl> button)
{
    // The button must not be null, since it is dereferenced at once; a previous button is
    // destroyed here, which ends references to it.
    m_systemButton = std::move(button);
    return *m_systemButton;
}

} // namespace Zelk::App
