// The ribbon's layout without a window: its tabs, groups and controls in order with their kinds and
// ids, the controls' bindings and settings, and a command's state reaching all its controls.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/commands/core/Action.h"
#include "app/commands/core/ActionStore.h"
#include "app/commands/core/controls/ActionButtons.h"
#include "app/commands/core/controls/ActionFields.h"
#include "app/commands/core/controls/ActionPopups.h"
#include "app/commands/core/controls/GalleryStamps.h"
#include "app/commands/core/ribbon/RibbonLayout.h"
#include "app/shell/core/texts/Languages.h"
#include "tests/app/commands/SpyAction.h"
#include "tests/app/commands/ribbon/BuiltRibbon.h"
#include "tests/app/shell/ShellTestSupport.h"

using namespace Zelk::App;
using ZelkTest::BuiltRibbon;

namespace {

// A control as the tables write it: its kind and its id.
std::string Describe(const BarControl& control)
{
    // A dynamic_cast also succeeds for classes derived from the one it names, so the first match
    // decides the kind. A class that derives from another one in this chain has to be tested
    // before it, or it is described as its base. Controls that match none of the casts come out as
    // "plain".
    std::string kind;
    if (dynamic_cast<const LineWidthComboBox*>(&control))
        kind = "width";
    else if (dynamic_cast<const ColorPopupButton*>(&control))
        kind = "colour";
    else if (dynamic_cast<const XTPActionButton*>(&control))
        kind = "button";
    else if (dynamic_cast<const XTPActionRadio*>(&control))
        kind = "radio";
    else if (dynamic_cast<const XTPActionEdit*>(&control))
        kind = "edit";
    else if (dynamic_cast<const XTPActionCombo*>(&control))
        kind = "combo";
    else if (dynamic_cast<const XTPActionSplitPopup*>(&control))
        kind = "split";
    else
        kind = "plain";
    // The "|" is written after the control that begins the group, so "button 2407, button 2313|"
    // means that the new group starts with 2313, not behind it.
    return kind + " " + std::to_string(control.GetId()) + (control.GetBeginGroup() ? "|" : "");
}

// Joins the controls in bar order, with "action:" directly in front for an action group, as in
// "action:button 2370, button 2372". A group without controls gives an empty string, or "action:"
// alone.
std::string DescribeGroup(const RibbonGroup& group)
{
    std::string text = group.IsActionGroup() ? "action:" : "";
    const CommandBar& controls = group.GetControls();
    for (size_t index = 0; index < controls.GetCount(); ++index)
        text += (index ? ", " : "") + Describe(controls.GetAt(index));
    return text;
}

} // namespace

// Works in three passes: the ids of tabs and groups by position, then the control string of each
// listed group once, then group 2215 in every tab that has it, because its controls differ between
// tabs.
TEST(RibbonLayout, TabsHoldTheirGroupsAndGroupsTheirControlsInOrder)
{
    // Has to stand before the ribbon, because the BuiltRibbon constructor creates the tabs at once
    // and the Custom tab comes from the stored commands.
    ZelkTest::ShellFolders folders; // no Custom tab commands stored
    BuiltRibbon built;
    const RibbonBar& ribbon = built.ribbon;

    // Each row is a tab's id and its groups' ids, both in display order. A group id may recur:
    // 2212, 2216 and 2215 open the first six tabs.
    const std::vector<std::pair<int32_t, std::vector<int32_t>>> tabs = {
        {2211, {2212, 2216, 2215, 2226, 2227, 2229, 2228, 2247}},
        {2202, {2212, 2216, 2215, 2221, 2222}},
        {2203, {2212, 2216, 2215, 2238, 2239, 2217, 2236}},
        {2209, {2212, 2216, 2215, 2241, 2248, 2243}},
        {2558, {2212, 2216, 2215, 2559, 60476}},
        {2210, {2212, 2216, 2215, 2225}},
        {2208, {2240, 2235, 2245, 2249}},
        {2205, {2230, 2232}},
        {2590, {2591}},
    };
    // Stops the test on a different count, since the loop below uses one index for both the ribbon
    // and the table.
    ASSERT_EQ(ribbon.GetTabCount(), tabs.size());
    for (size_t index = 0; index < tabs.size(); ++index) {
        const RibbonTab& tab = ribbon.GetTab(index);
        EXPECT_EQ(tab.GetId(), tabs[index].first);
        std::vector<int32_t> groups;
        for (size_t group = 0; group < tab.GetGroupCount(); ++group)
            groups.push_back(tab.GetGroup(group).GetId());
        // Comparing whole vectors catches a missing, an extra and a misplaced group alike.
        EXPECT_EQ(groups, tabs[index].second) << "tab " << tab.GetId();
    }

    // One row per group, as the first tab that holds it shows it ("|": begins a group).
    const std::map<int32_t, std::string> groups = {
        {2212, "button 2306, button 2307"},
        {2216, "button 2324, button 2325"},
        {2226, "button 2407, button 2313|, button 2312, edit 2315, button 2314"},
        {2227, "button 2316, button 2317, button 2318, button 2319"},
        {2229, "button 2328, button 2326, button 2327"},
        {2228, "button 2359, button 2360"},
        {2247, "button 2411"},
        {2221, "button 2367, button 2374, button 2556"},
        {2222, "action:button 2370, button 2372"},
        {2238, "combo 2331|, button 2339|, button 2340, colour 2333|, colour 2336, combo 2332|"},
        {2239,
         "action:button 2380, radio 2545|, radio 2546, radio 2547, button 2548, button 2572|, button 2586"},
        {2217, "button 57635, button 57634, button 57637"},
        {2236, "button 2375, button 2376, button 2377, button 2401, button 2576"},
        {2241, "button 2577, button 2300|, button 2378, button 2388, split 2417"},
        {2248, "action:width 2419|, colour 2421|"},
        {2243, "button 2400"},
        {2559, "action:button 2566, button 2560, button 2561, button 2562, button 2563, button 2564"},
        {60476, "split 2451"},
        {2225, "button 2365, button 2410, button 2366"},
        {2240, "split 2430"},
        {2235, "button 2329"},
        {2245, "button 2403"},
        {2249, "button 2575"},
        {2230, "button 2409"},
        {2232, "button 2390"},
        {2591, "plain 9607"},
    };
    // The search stops at the first tab that has the group, so a recurring group such as 2212 is
    // compared in tab 2211 only, while 2222 is first met in tab 2202. Group 2215 is left out of
    // the table and compared below.
    for (const auto& [id, expected] : groups) {
        const RibbonGroup* group = nullptr;
        for (size_t index = 0; index < ribbon.GetTabCount() && !group; ++index)
            group = ribbon.GetTab(index).FindGroup(id);
        ASSERT_NE(group, nullptr) << id;
        EXPECT_EQ(DescribeGroup(*group), expected) << "group " << id;
    }
    // The Search group has Highlight Form Fields on the View tab only.
    for (size_t index = 0; index < ribbon.GetTabCount(); ++index) {
        // Null for the tabs without the group, here 2208, 2205 and 2590, which are skipped.
        const RibbonGroup* search = ribbon.GetTab(index).FindGroup(2215);
        if (!search)
            continue;
        EXPECT_EQ(DescribeGroup(*search),
                  ribbon.GetTab(index).GetId() == 2211 ? "button 57636, button 2569|" : "button 57636")
            << "tab " << ribbon.GetTab(index).GetId();
    }
    // These tabs are taken by position: by the table above, index 0 is 2211, 2 is 2203 and 3 is
    // 2209. A tab inserted before them shifts the indices.
    EXPECT_EQ(ribbon.GetTab(0).FindGroup(2212)->GetOptions(), kGroupControlsCentered);
    EXPECT_EQ(ribbon.GetTab(0).FindGroup(2226)->GetOptions(), kGroupControlsCentered);
    EXPECT_EQ(ribbon.GetTab(2).FindGroup(2238)->GetOptions(), kGroupControlsGrouping);
    EXPECT_EQ(ribbon.GetTab(3).FindGroup(2248)->GetOptions(), kGroupControlsGrouping);
}

TEST(RibbonLayout, ControlsCarryTheirBindingsAndSettings)
{
    ZelkTest::ShellFolders folders;
    BuiltRibbon built;
    RibbonBar& ribbon = built.ribbon;

    // The page field sits under 2315 but is bound to 2314, and Go to Page hands its click to it.
    CommandBar& navigation = ribbon.FindTab(2211)->FindGroup(2226)->GetControls();
    // The cast gives null both when no control has the id and when it has another class, so the
    // one assertion after it covers both cases.
    auto* field = dynamic_cast<XTPActionEdit*>(navigation.FindControl(2315));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetAction(), ActionStore::Instance().Get(2314));
    EXPECT_TRUE(field->IsCentred());
    auto* goTo = dynamic_cast<XTPActionButton*>(navigation.FindControl(2314));
    ASSERT_NE(goTo, nullptr);
    // The delegate is named by the field's control id, 2315, not by 2314, the command that the
    // field and this button share.
    EXPECT_EQ(goTo->GetDelegateId(), 2315);

    CommandBar& font = ribbon.FindTab(2203)->FindGroup(2238)->GetControls();
    const struct
    {
        int32_t combo;
        int32_t width;
        uint32_t gallery;
        int32_t galleryWidth;
        // The first width is that of the combo itself, the last two numbers are the size of the
        // gallery in its drop-down: combo 2331 is 174 wide and opens gallery 2398 at 290 by 508.
        int32_t galleryHeight;
    } combos[] = {{2331, 174, 2398, 290, 508}, {2332, 66, 2397, 62, 272}};
    for (const auto& row : combos) {
        SCOPED_TRACE(row.combo);
        BarControl* combo = font.FindControl(row.combo);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->GetWidth(), row.width);
        ASSERT_NE(combo->GetPopupBar(), nullptr);
        // The gallery has to be the only entry, and the assertion also guards the GetAt(0) that
        // follows.
        ASSERT_EQ(combo->GetPopupBar()->GetCount(), 1u);
        auto* gallery = dynamic_cast<RibbonGallery*>(&combo->GetPopupBar()->GetAt(0));
        ASSERT_NE(gallery, nullptr);
        EXPECT_EQ(gallery->GetGalleryId(), row.gallery);
        EXPECT_EQ(gallery->GetGalleryWidth(), row.galleryWidth);
        EXPECT_EQ(gallery->GetGalleryHeight(), row.galleryHeight);
    }
    // The colour drop-downs: "Other…" 150 wide, then the grid, all bound to their own commands.
    for (const auto& [popupId, otherId, gridId] :
         {std::tuple{2333, 2334, 2335}, std::tuple{2336, 2337, 2338}}) {
        BarControl* popup = font.FindControl(popupId);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->GetStyle(), kButtonStyleIcon);
        CommandBar& bar = *popup->GetPopupBar();
        // Guards both GetAt calls below, whose indices also fix the order of the two entries.
        ASSERT_EQ(bar.GetCount(), 2u);
        EXPECT_NE(dynamic_cast<XTPColorButton*>(&bar.GetAt(0)), nullptr);
        EXPECT_EQ(bar.GetAt(0).GetId(), otherId);
        EXPECT_EQ(bar.GetAt(0).GetWidth(), 150);
        EXPECT_NE(dynamic_cast<XTPActionColorSelector*>(&bar.GetAt(1)), nullptr);
        EXPECT_EQ(bar.GetAt(1).GetId(), gridId);
    }
    auto* lineColour = dynamic_cast<ColorPopupButton*>(
        ribbon.FindTab(2209)->FindGroup(2248)->GetControls().FindControl(2421));
    ASSERT_NE(lineColour, nullptr);
    EXPECT_EQ(lineColour->GetColour(), 255u);

    // The stamp gallery under 2416, bound to the stamp tool.
    BarControl* stamp = ribbon.FindTab(2209)->FindGroup(2241)->GetControls().FindControl(2417);
    ASSERT_NE(stamp, nullptr);
    auto* stamps = dynamic_cast<GalleryStamps*>(&stamp->GetPopupBar()->GetAt(0));
    ASSERT_NE(stamps, nullptr);
    EXPECT_EQ(stamps->GetId(), 2416);
    // The command id 2417 is also the id of the split button that holds the gallery, whereas the
    // gallery's own control id is 2416.
    EXPECT_EQ(stamps->GetAction(), ActionStore::Instance().Get(2417));
    EXPECT_EQ(stamps->GetCheckedId(), 0);
    // Two columns of stamps, as a copy for the Custom tab keeps them.
    EXPECT_EQ(stamps->GetGalleryWidth(), 412);
    EXPECT_EQ(stamps->GetGalleryHeight(), 224);
    // A cast to a reference throws std::bad_cast on a mismatch instead of giving null, so a clone
    // of another class fails the test here.
    EXPECT_EQ(dynamic_cast<GalleryStamps&>(*stamps->Clone()).GetGalleryWidth(), 412);

    // The language entries: six values of 2430, captioned with the languages' own names.
    BarControl* language = ribbon.FindTab(2208)->FindGroup(2240)->GetControls().FindControl(2430);
    ASSERT_NE(language, nullptr);
    CommandBar& entries = *language->GetPopupBar();
    ASSERT_EQ(entries.GetCount(), 6u);
    EXPECT_EQ(entries.GetIconSize(), 32);
    const std::vector<std::u16string> names = GetLanguageNames();
    // The index ties three sequences together: entry 0 has id and value 2431 and the first name,
    // entry 5 has 2436 and the sixth. A new order of the names needs the same order of the
    // entries.
    for (uint32_t index = 0; index < 6; ++index) {
        // The template argument must match exactly: XTPActionValueButton<int>, as the zoom menu
        // uses, is an unrelated type and would give null.
        auto* entry = dynamic_cast<XTPActionValueButton<unsigned int>*>(&entries.GetAt(index));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetId(), static_cast<int32_t>(2431 + index));
        EXPECT_EQ(entry->GetValue(), 2431 + index);
        // All six share one command, so only the value tells it which language was chosen.
        EXPECT_EQ(entry->GetAction(), ActionStore::Instance().Get(2430));
        EXPECT_EQ(entry->GetCaption(), names[index]);
    }

    // The application menu and the quick access bar.
    BarControl* system = ribbon.GetSystemButton();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetId(), 2301);
    EXPECT_EQ(system->GetIconId(), 2200u);
    std::string menu;
    for (size_t index = 0; index < system->GetPopupBar()->GetCount(); ++index)
        menu += (index ? ", " : "") + Describe(system->GetPopupBar()->GetAt(index));
    // Command 2451 is a plain button in this menu but a split button in ribbon group 60476, so the
    // kind belongs to the place and not to the id.
    EXPECT_EQ(menu, "button 57600, button 2451, button 57601, button 57602, button 57603|, button 57604, "
                    "button 57612|, button 57607|, plain 57616|, plain 57665|");
    std::string quick;
    for (size_t index = 0; index < ribbon.GetQuickAccess().GetCount(); ++index)
        quick += (index ? ", " : "") + Describe(ribbon.GetQuickAccess().GetAt(index));
    EXPECT_EQ(quick, "button 57600, button 57601, button 57603, button 57607, button 57643, button 57644");
}

TEST(RibbonLayout, AStateChangeReachesTheControlsOfEveryTab)
{
    ZelkTest::ShellFolders folders;
    std::vector<std::string> journal;
    // Declared before the ribbon, so that the spies are in place when its constructor creates the
    // controls and, as locals go in reverse order, are removed only after the ribbon is gone.
    ZelkTest::SwappedCommands spies(journal, {2306, 2222});
    BuiltRibbon built;
    std::vector<BarControl*> hands;
    for (size_t index = 0; index < built.ribbon.GetTabCount(); ++index) {
        // Tabs without group 2212 are skipped, which leaves six of the nine: 2211, 2202, 2203,
        // 2209, 2558 and 2210.
        if (RibbonGroup* modes = built.ribbon.GetTab(index).FindGroup(2212))
            hands.push_back(modes->GetControls().FindControl(2306));
    }
    // Without this count the loops below would pass on an empty list, and hands[3] could lie
    // outside it.
    ASSERT_EQ(hands.size(), 6u);
    for (BarControl* hand : hands)
        EXPECT_TRUE(hand->IsEnabled() && !hand->IsChecked());
    // Checked and enabled are independent states: after both calls each control must be disabled
    // and still show its check.
    spies[2306].Check();
    spies[2306].Disable();
    for (BarControl* hand : hands)
        EXPECT_TRUE(!hand->IsEnabled() && hand->IsChecked());
    // Each control executes the one command.
    hands[3]->SetEnabled(true);
    // Disabling the command has disabled this control too, so it was enabled again on the control
    // itself before the execution. Index 3 is the control in tab 2209.
    hands[3]->ExecuteHook();
    // Exactly one entry: the state changes above add nothing to the journal, and the other five
    // controls of the command do not execute along with this one.
    EXPECT_EQ(journal, std::vector<std::string>{"2306:Execute"});

    // An action group follows its group command's visibility.
    RibbonGroup* exportGroup = built.ribbon.FindTab(2202)->FindGroup(2222);
    // Asserted first, so that the later hidden state is known to come from the command.
    ASSERT_TRUE(exportGroup->IsVisible());
    // The group and its command share the id 2222. The commands of the buttons inside, 2370 and
    // 2372, are not touched, and both directions of the change are checked.
    spies[2222].SetVisible(false);
    EXPECT_FALSE(exportGroup->IsVisible());
    spies[2222].SetVisible(true);
    EXPECT_TRUE(exportGroup->IsVisible());
}
