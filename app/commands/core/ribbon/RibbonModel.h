#pragma once

// The ribbon without a window: tabs that hold groups, groups that hold command-bound controls, the
// quick access bar and the application (system) button with its menu. A window shows the ribbon
// through the views of its bars: the ribbon's own view hears of tabs and groups that come, go, or
// are shown and hidden; each group's controls are a command bar with a view of their own. The
// ribbon owns its tabs, a tab its groups, a group its controls.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/core/controls/ActionBarControl.h"
#include "app/commands/core/controls/ActionGroup.h"
#include "app/commands/core/controls/CommandBar.h"

namespace Zelk::App {

// The group options the layout uses.
inline constexpr uint32_t kGroupControlsCentered = 1;
inline constexpr uint32_t kGroupControlsGrouping = 2;

// The reason among the hide flags that the user took a control off the quick access bar; the
// command's own state keeps the generic reason, so neither undoes the other.
inline constexpr uint32_t kHideCustomize = 4;

// A gallery in a combo's drop-down: its id names the item set it shows; the window draws the items
// and reports the choice (the stamps have a control of their own, GalleryStamps).
class RibbonGallery : public ActionBarControl
{
public:
    // Not bound: the window reports the choice of an item.
    RibbonGallery();

    uint32_t GetGalleryId() const { return m_galleryId; }
    void SetGalleryId(uint32_t id) { m_galleryId = id; }
    int32_t GetGalleryWidth() const { return m_size[0]; }
    int32_t GetGalleryHeight() const { return m_size[1]; }
    void SetGallerySize(int32_t width, int32_t height) { m_size[0] = width, m_size[1] = height; }
    bool ShowsLabels() const { return m_showLabels; }
    void SetShowLabels(bool show) { m_showLabels = show; }
    bool ShowsBorders() const { return m_showBorders; }
    void SetShowBorders(bool show) { m_showBorders = show; }
    int32_t GetMargin() const { return m_margin; }
    void SetMargin(int32_t margin) { m_margin = margin; }
    // The item drawn checked; -1 for none.
    int32_t GetCheckedItem() const { return m_checkedItem; }
    void SetCheckedItem(int32_t item) { m_checkedItem = item; }
    // The icon sets loaded for the items' pictures.
    const std::vector<uint32_t>& GetIconSets() const { return m_iconSets; }
    void SetIconSets(std::vector<uint32_t> sets) { m_iconSets = std::move(sets); }

    void Execute() override;
    std::unique_ptr<BarControl> CreateOfRuntimeClass() const override;

protected:
    void CopyOwnFields(const BarControl& source) override;

private:
    uint32_t m_galleryId = 0;
    int32_t m_size[2] = {0, 0};
    bool m_showLabels = false;
    bool m_showBorders = false;
    int32_t m_margin = 0;
    int32_t m_checkedItem = -1;
    std::vector<uint32_t> m_iconSets;
};

class RibbonBar;

class RibbonGroup
{
public:
    // A plain group, or an action group bound to its group command.
    RibbonGroup(RibbonBar& ribbon, int32_t id, bool actionGroup);
    RibbonGroup(const RibbonGroup&) = delete;
    RibbonGroup& operator=(const RibbonGroup&) = delete;
    ~RibbonGroup();

    int32_t GetId() const { return m_id; }
    const std::u16string& GetCaption() const { return m_caption; }
    void SetCaption(std::u16string caption) { m_caption = std::move(caption); }
    uint32_t GetOptions() const { return m_options; }
    void SetOptions(uint32_t options) { m_options = options; }
    bool IsActionGroup() const { return m_actionGroup != nullptr; }
    XTPActionGroup* GetActionGroup() const { return m_actionGroup.get(); }
    // A plain group always shows; an action group while its command shows it.
    bool IsVisible() const { return !m_actionGroup || m_actionGroup->IsVisible(); }

    CommandBar& GetControls() { return m_controls; }
    const CommandBar& GetControls() const { return m_controls; }
    // Appends the control under the id (its toolkit id and picture) and returns it.
    template <class T> T& Add(std::unique_ptr<T> control, int32_t id)
    {
        T& added = *control;
        added.SetId(id);
        added.SetIconId(static_cast<uint32_t>(id));
        m_controls.Add(std::move(control));
        return added;
    }

private:
    int32_t m_id;
    std::u16string m_caption;
    uint32_t m_options = 0;
    std::unique_ptr<XTPActionGroup> m_actionGroup;
    CommandBar m_controls;
};

class RibbonTab
{
public:
    RibbonTab(RibbonBar& ribbon, int32_t id);
    RibbonTab(const RibbonTab&) = delete;
    RibbonTab& operator=(const RibbonTab&) = delete;

    int32_t GetId() const { return m_id; }
    const std::u16string& GetCaption() const { return m_caption; }
    void SetCaption(std::u16string caption) { m_caption = std::move(caption); }

    // A plain group appended with the id.
    RibbonGroup& AddGroup(int32_t id);
    // An action group bound to the group command, appended after the existing groups.
    RibbonGroup& AddActionGroup(int32_t id);
    void RemoveGroup(const RibbonGroup& group);
    // The first group with the id; null when none.
    RibbonGroup* FindGroup(int32_t id) const;
    size_t GetGroupCount() const { return m_groups.size(); }
    RibbonGroup& GetGroup(size_t index) const { return *m_groups.at(index); }

private:
    RibbonBar& m_ribbon;
    int32_t m_id;
    std::u16string m_caption;
    std::vector<std::unique_ptr<RibbonGroup>> m_groups;
};

// The ribbon: a command bar of its own (whose view hears of the tabs' and groups' changes) with
// the tabs, the quick access bar and the system button.
class RibbonBar : public CommandBar
{
public:
    explicit RibbonBar(CommandBars* owner);
    ~RibbonBar();

    RibbonTab& AddTab(int32_t id);
    // The first tab with the id; null when none.
    RibbonTab* FindTab(int32_t id) const;
    size_t GetTabCount() const { return m_tabs.size(); }
    RibbonTab& GetTab(size_t index) const { return *m_tabs.at(index); }

    CommandBar& GetQuickAccess() { return m_quickAccess; }
    // The ids of the quick access controls recorded as the bar's reset state.
    const std::vector<int32_t>& GetQuickAccessResetState() const { return m_quickAccessReset; }
    void RecordQuickAccessResetState();
    // Whether the user keeps the quick access control at the index on the bar (false past the end).
    bool IsOnQuickAccess(size_t index) const;
    // Puts the quick access control at the index back on the bar or takes it off; it stays one of
    // the bar's controls either way. Nothing past the end.
    void SetOnQuickAccess(size_t index, bool on);
    bool GetQuickAccessBelow() const { return m_quickAccessBelow; }
    void SetQuickAccessBelow(bool below);
    bool AllowsQuickAccessCustomization() const { return m_allowCustomization; }
    void SetAllowQuickAccessCustomization(bool allow) { m_allowCustomization = allow; }
    bool IsMinimized() const { return m_minimized; }
    void SetMinimized(bool minimized);

    // The application button with its menu as popup bar; null until made.
    BarControl* GetSystemButton() const { return m_systemButton.get(); }
    BarControl& SetSystemButton(std::unique_ptr<BarControl> button);

    // The face of the ribbon's font.
    const std::u16string& GetFontFace() const { return m_fontFace; }
    void SetFontFace(std::u16string face) { m_fontFace = std::move(face); }

private:
    std::vector<std::unique_ptr<RibbonTab>> m_tabs;
    CommandBar m_quickAccess;
    std::vector<int32_t> m_quickAccessReset;
    bool m_quickAccessBelow = false;
    bool m_allowCustomization = false;
    bool m_minimized = false;
    std::unique_ptr<BarControl> m_systemButton;
    std::u16string m_fontFace;
};

} // namespace Zelk::App
