// The ribbon's texts, its Custom tab over the user's stored commands, and its context menu, all
// without a window.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/commands/core/Action.h"
#include "app/commands/core/ActionStore.h"
#include "app/commands/core/controls/ActionButtons.h"
#include "app/commands/core/controls/ActionFields.h"
#include "app/commands/core/ribbon/RibbonContextMenu.h"
#include "app/commands/core/ribbon/RibbonLayout.h"
#include "app/commands/core/ribbon/RibbonTexts.h"
#include "app/commands/core/services/CustomTabCommands.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"
#include "app/shell/core/texts/Languages.h"
#include "tests/app/commands/ribbon/BuiltRibbon.h"
#include "tests/app/shell/ShellTestSupport.h"

using namespace Zelk::App;
using ZelkTest::BuiltRibbon;

namespace {

// Passes ASCII units through and turns each unit from 0x80 up into one '?', so a surrogate pair
// gives two. That keeps failure messages readable, but two texts that differ only in their
// non-ASCII units come out equal. Checks that depend on such letters have to compare the UTF-16
// strings themselves.
std::string Utf8(const std::u16string& text)
{
    std::string bytes;
    for (const char16_t unit : text)
        bytes += unit < 0x80 ? static_cast<char>(unit) : '?';
    return bytes;
}

// Chooses the entry with the id, as the user would from the menu shown; remembers what it showed.
class ChoosingTracker final : public PopupTracker
{
public:
    explicit ChoosingTracker(int32_t id) : m_id(id) {}
    // Picks the first entry with the id and gives back its index, or nullopt when the menu has
    // none, as if the user had chosen nothing. It does not look at visibility, so a hidden entry
    // with the id would be chosen too.
    std::optional<size_t> Track(CommandBar& bar, int32_t, int32_t) override
    {
        for (size_t index = 0; index < bar.GetCount(); ++index) {
            if (bar.GetAt(index).GetId() == m_id)
                return index;
        }
        return std::nullopt;
    }
    void CloseAll() override {}

private:
    int32_t m_id;
};

// The customize drop-down's entries for the quick access controls: id, caption and check.
struct QuickEntry
{
    int32_t id;
    std::u16string caption;
    bool checked;
    // Lets EXPECT_EQ compare whole vectors of entries, so their order, captions and checks are
    // tested in one go.
    bool operator==(const QuickEntry&) const = default;
};

// Builds a new menu at each call, so the result shows the state of the bar at that moment. Callers
// call it again after each change instead of keeping an old list.
std::vector<QuickEntry> QuickEntries(RibbonBar& ribbon)
{
    // A loose button that carries only the customize button's id stands in for the real one; that
    // id is enough for the menu to list the quick access entries.
    BarControl customize(ControlKind::Button);
    customize.SetId(kQuickAccessCustomizeButton);
    std::unique_ptr<CommandBar> menu = CreateContextMenu(ribbon, &customize);
    std::vector<QuickEntry> entries;
    // Without a menu the loop does not run and the list is empty, which the comparisons then
    // report as missing entries.
    for (size_t index = 0; menu && index < menu->GetCount(); ++index) {
        const BarControl& entry = menu->GetAt(index);
        // The limit parts the commands' entries from the menu's own: 57600 to 57644 pass, while
        // 9607 to 9614, such as "Modify Custom Tab", do not.
        if (entry.GetId() > 10000 && entry.IsVisible())
            entries.push_back({entry.GetId(), entry.GetCaption(), entry.IsChecked()});
    }
    return entries;
}

// Opens the customize drop-down and chooses the entry with the id: what the menu gives back.
int32_t ChooseFromDropDown(RibbonBar& ribbon, int32_t id)
{
    // The tracker lives on this function's stack while the command bars hold its address, so it
    // has to be taken out again before the function returns.
    ChoosingTracker tracker(id);
    ribbon.GetCommandBars()->SetTracker(&tracker);
    BarControl customize(ControlKind::Button);
    customize.SetId(kQuickAccessCustomizeButton);
    std::unique_ptr<CommandBar> menu = CreateContextMenu(ribbon, &customize);
    // Gives 0 when the choice was a quick access command, which the menu switches on or off
    // itself, and otherwise the id of the entry for the caller to carry out.
    const int32_t result = ribbon.GetCommandBars()->TrackPopup(*menu, 0, 0);
    ribbon.GetCommandBars()->SetTracker(nullptr);
    return result;
}

// The ids of the quick access controls the bar shows.
std::vector<int32_t> ShownOnBar(RibbonBar& ribbon)
{
    // Keeps the bar's order. A command taken off the bar is only hidden and still counts in
    // GetCount, so visibility decides here and the result can be shorter than the bar.
    std::vector<int32_t> ids;
    for (size_t index = 0; index < ribbon.GetQuickAccess().GetCount(); ++index) {
        if (ribbon.GetQuickAccess().GetAt(index).IsVisible())
            ids.push_back(ribbon.GetQuickAccess().GetAt(index).GetId());
    }
    return ids;
}

} // namespace

TEST(RibbonTexts, ControlsTakeDescriptionCaptionAndTooltipFromTheirText)
{
    // The rows cover a text with both parts, one with a description but no caption (2315), one
    // that starts with its line feed (2356) and an id without any text (2591).
    const struct
    {
        int32_t id;
        std::u16string description;
        std::u16string caption;
    } rows[] = {
        {57601, u"Open an existing document.", u"Open"},
        {2577, u"Hide comments", u"Hide comments"},
        {2315, u"Enter the number of the page you are searching for.", u""},
        {2301,
         u"Click here to open, save, or print, and see another commands you can apply to your document.",
         u"&"},
        {2356, u"Send To", u"Send To"}, // "\nSend To": the leading line feed separates nothing
        {2591, u"", u""},               // no text at all
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        BarControl control(ControlKind::Button);
        control.SetId(row.id);
        // The old texts make the empty rows count: for 2591 all three have to be overwritten with
        // nothing, which a control that started out empty could not show.
        control.SetCaption(u"old caption");
        control.SetDescription(u"old description");
        control.SetTooltip(u"old tooltip");
        ApplyControlTexts(control);
        EXPECT_EQ(Utf8(control.GetDescription()), Utf8(row.description));
        EXPECT_EQ(Utf8(control.GetCaption()), Utf8(row.caption));
        // The tooltip is expected to be the caption, not the description, so 57601 gets "Open" for
        // both.
        EXPECT_EQ(Utf8(control.GetTooltip()), Utf8(row.caption));
    }
}

TEST(RibbonTexts, ALanguageSwitchRecaptionsEveryPartOfTheRibbon)
{
    // Declared before the ribbon, so the folders are there while it is built and are destroyed
    // after it.
    ZelkTest::ShellFolders folders;
    BuiltRibbon built;
    RibbonBar& ribbon = built.ribbon;
    ApplyRibbonTexts(ribbon);
    EXPECT_EQ(Utf8(ribbon.GetTab(0).GetCaption()), "&View");
    EXPECT_EQ(Utf8(ribbon.GetTab(7).GetCaption()), "He&lp");
    EXPECT_EQ(Utf8(ribbon.FindTab(2203)->FindGroup(2238)->GetCaption()), "&Font");
    EXPECT_EQ(Utf8(ribbon.FindTab(2590)->GetCaption()), "Custom");
    // The group's caption is empty because 2591 has no text, yet the button inside it has one, as
    // the next check shows.
    EXPECT_EQ(ribbon.FindTab(2590)->FindGroup(2591)->GetCaption(), u"");
    EXPECT_EQ(Utf8(ribbon.FindTab(2590)->FindGroup(2591)->GetControls().GetAt(0).GetCaption()),
              "Modify Custom Tab");
    EXPECT_EQ(Utf8(ribbon.GetQuickAccess().GetAt(1).GetCaption()), "Open");

    SetLanguage(2);
    ApplyRibbonTexts(ribbon);
    // Looks the text up at the moment of the call, so it gives the language set just before and
    // must not be used ahead of SetLanguage.
    const auto german = [](uint32_t id) { return LoadLocalizedString(id); };
    for (size_t index = 0; index < ribbon.GetTabCount(); ++index)
        EXPECT_EQ(ribbon.GetTab(index).GetCaption(), german(ribbon.GetTab(index).GetId()));
    // Without this check the loop above would also pass if the language had stayed English, since
    // both sides would then be the same English text.
    EXPECT_NE(ribbon.GetTab(0).GetCaption(), u"&View");
    EXPECT_EQ(Utf8(ribbon.FindTab(2590)->GetCaption()), "Benutzerdefiniert");
    // Compared as UTF-16, because Utf8 would turn the umlaut into '?' and accept any other
    // non-ASCII letter in its place.
    EXPECT_EQ(ribbon.FindTab(2590)->FindGroup(2591)->GetControls().GetAt(0).GetCaption(),
              u"Benutzerdefinierte Registerkarte \u00e4ndern");
    BarControl& zoomIn = ribbon.FindTab(2558)->FindGroup(2216)->GetControls().GetAt(0);
    EXPECT_EQ(zoomIn.GetCaption(), LoadLocalizedCaption(2324));
    // The language popup's entries one level deep, the system menu and the quick access bar.
    BarControl& language = *ribbon.FindTab(2208)->FindGroup(2240)->GetControls().FindControl(2430);
    EXPECT_EQ(language.GetPopupBar()->GetAt(2).GetCaption(), LoadLocalizedCaption(2433));
    EXPECT_EQ(ribbon.GetSystemButton()->GetPopupBar()->GetAt(5).GetCaption(), LoadLocalizedCaption(57604));
    EXPECT_EQ(ribbon.GetSystemButton()->GetPopupBar()->GetAt(1).GetCaption(), LoadLocalizedCaption(2451));
    EXPECT_EQ(ribbon.GetQuickAccess().GetAt(4).GetCaption(), LoadLocalizedCaption(57643));
    EXPECT_EQ(ribbon.GetQuickAccessResetState(),
              (std::vector<int32_t>{57600, 57601, 57603, 57607, 57643, 57644}));
    // The language outlives the test, so it is set back for the tests that run later in the same
    // process and expect English captions.
    SetLanguage(0);
}

TEST(RibbonCustomTab, TheStoredCommandsFillItsCommandGroup)
{
    ZelkTest::ShellFolders folders;
    // Looks the group up anew at each call and gives null when the tab has no such group, which is
    // how the checks below see it disappear.
    const auto group = [](RibbonBar& ribbon) {
        return ribbon.FindTab(kCustomTab)->FindGroup(kCustomTabCommandGroup);
    };

    // Six bytes hold no whole list: the tab has only its "Modify Custom Tab" group.
    ASSERT_TRUE(WriteRegistryBinary(HKEY_CURRENT_USER, kSettingsKey, u"Custom Tab",
                                    std::vector<uint8_t>{0x3B, 0x09, 0, 0, 0x3C, 0x09}));
    {
        // The stored list is written before the ribbon is built, because building is what fills
        // the tab. Each stored state therefore gets its own block with its own ribbon.
        BuiltRibbon built;
        RibbonTab* tab = built.ribbon.FindTab(kCustomTab);
        ASSERT_NE(tab, nullptr);
        ASSERT_EQ(tab->GetGroupCount(), 1u);
        EXPECT_EQ(tab->GetGroup(0).GetId(), kCustomTabButtonGroup);
        EXPECT_TRUE(built.layout.GetCustomTabCommandIds().empty());
    }
    // Ids without command leave the group empty; an empty list takes the group away.
    ASSERT_TRUE(WriteCustomTabCommands(std::vector<uint32_t>{1, 77777}));
    {
        BuiltRibbon built;
        ASSERT_NE(group(built.ribbon), nullptr);
        // Neither 1 nor 77777 is a command, so both are skipped. The group is still made, because
        // the list itself was not empty.
        EXPECT_EQ(group(built.ribbon)->GetControls().GetCount(), 0u);
        built.layout.FillCustomGroup({});
        EXPECT_EQ(group(built.ribbon), nullptr);
        EXPECT_EQ(built.ribbon.FindTab(kCustomTab)->GetGroupCount(), 1u);
        built.layout.FillCustomGroup({}); // no group and no ids: nothing
        EXPECT_EQ(group(built.ribbon), nullptr);
    }
    // Bold is a button on the ribbon, the font face a combo: so they are on the Custom tab too,
    // in the stored order and bound to the same commands.
    ASSERT_TRUE(WriteCustomTabCommands(std::vector<uint32_t>{2339, 1, 2331}));
    BuiltRibbon built;
    RibbonGroup* commands = group(built.ribbon);
    ASSERT_NE(commands, nullptr);
    // Three ids were stored but 1 has no command, so two controls remain and the combo follows the
    // button directly at index 1.
    ASSERT_EQ(commands->GetControls().GetCount(), 2u);
    // The cast gives null when the control is of another type, hence the ASSERTs before either
    // pointer is used.
    auto* bold = dynamic_cast<XTPActionButton*>(&commands->GetControls().GetAt(0));
    auto* face = dynamic_cast<XTPActionCombo*>(&commands->GetControls().GetAt(1));
    ASSERT_NE(bold, nullptr);
    ASSERT_NE(face, nullptr);
    // Compares addresses: the control has to be bound to the store's own command object, not to a
    // copy of it, so that a change of the command reaches this control as well.
    EXPECT_EQ(bold->GetAction(), ActionStore::Instance().Get(2339));
    EXPECT_EQ(face->GetAction(), ActionStore::Instance().Get(2331));
    EXPECT_EQ(face->GetWidth(), 174);
    ASSERT_NE(face->GetPopupBar(), nullptr);
    EXPECT_EQ(face->GetPopupBar()->GetCount(), 1u);
    // The layout reports the ids it could place, not those stored: {2339, 1, 2331} comes back as
    // {2339, 2331}.
    EXPECT_EQ(built.layout.GetCustomTabCommandIds(), (std::vector<uint32_t>{2339, 2331}));

    // A command shown nowhere on the bars becomes a button with its caption and description.
    uint32_t unshown = 0;
    for (const uint32_t id : ActionStore::Instance().GetCommandIds()) {
        // Takes the first command that no control is bound to, so there is nothing to clone. The
        // caption must not be empty, or the caption check below would prove nothing.
        if (!ActionStore::Instance().Get(id)->GetFirstToolkitControl() && !LoadLocalizedCaption(id).empty()) {
            unshown = id;
            break;
        }
    }
    ASSERT_NE(unshown, 0u);
    // Filling replaces what the group held, so the two controls from before go and one is left.
    // The group itself stays, which is why commands may still be used here, but the bold and face
    // pointers may not.
    built.layout.FillCustomGroup(std::vector<uint32_t>{unshown});
    ASSERT_EQ(commands->GetControls().GetCount(), 1u);
    EXPECT_NE(dynamic_cast<XTPActionButton*>(&commands->GetControls().GetAt(0)), nullptr);
    EXPECT_EQ(commands->GetControls().GetAt(0).GetCaption(), LoadLocalizedCaption(unshown));
    EXPECT_EQ(commands->GetControls().GetAt(0).GetDescription(), LoadLocalizedDescription(unshown));
}

TEST(RibbonContextMenu, OffersTheCustomTabEditorButNeverAddingOrRemovingQuickAccessCommands)
{
    ZelkTest::ShellFolders folders;
    BuiltRibbon built;
    RibbonBar& ribbon = built.ribbon;
    ApplyRibbonTexts(ribbon);
    BarControl customize(ControlKind::Button);
    customize.SetId(kQuickAccessCustomizeButton);

    const struct
    {
        const char* what;
        const BarControl* selected;
        // Where the quick access bar stands. It decides which of the two moving entries is shown:
        // 9608 to put it below when it is above, 9610 for the way back.
        bool below;
        std::vector<std::pair<int32_t, std::string>> shown;
    } rows[] = {
        {"a ribbon button",
         &ribbon.GetTab(0).GetGroup(0).GetControls().GetAt(0),
         false,
         {{9607, "Modify Custom Tab"}, {9608, "&Show Below the Ribbon"}, {9612, "Mi&nimize the Ribbon"}}},
        {"a quick access button",
         &ribbon.GetQuickAccess().GetAt(0),
         true,
         {{9607, "Modify Custom Tab"}, {9610, "&Show Above the Ribbon"}, {9612, "Mi&nimize the Ribbon"}}},
        {"the customize drop-down",
         &customize,
         false,
         {{9614, "&Customize Quick Access Toolbar"},
          {57600, "New"},
          {57601, "Open"},
          {57603, "Save"},
          {57607, "Print"},
          {57643, "Undo"},
          {57644, "Redo"},
          {9607, "Modify Custom Tab"},
          {9608, "&Show Below the Ribbon"},
          {9612, "Mi&nimize the Ribbon"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Has to come before the menu is created, which reads the bar's place to pick between the
        // two entries. It is set for each row, so no row inherits the place from the one before.
        ribbon.SetQuickAccessBelow(row.below);
        std::unique_ptr<CommandBar> menu = CreateContextMenu(ribbon, row.selected);
        ASSERT_NE(menu, nullptr);
        std::vector<std::pair<int32_t, std::string>> shown;
        for (size_t index = 0; index < menu->GetCount(); ++index) {
            const BarControl& entry = menu->GetAt(index);
            // The two entries may be in the menu as long as they are hidden, so they are checked
            // one by one, and the id printed tells which one was visible.
            if (entry.GetId() == kAddToQuickAccess || entry.GetId() == kRemoveFromQuickAccess) {
                EXPECT_FALSE(entry.IsVisible()) << entry.GetId();
            }
            if (entry.IsVisible())
                shown.emplace_back(entry.GetId(), Utf8(entry.GetCaption()));
        }
        // Compares ids, captions and order together, so an extra, missing or moved entry fails the
        // row.
        EXPECT_EQ(shown, row.shown);
    }
}

TEST(RibbonContextMenu, TheCustomizeDropDownTakesCommandsOffTheBarAndPutsThemBack)
{
    ZelkTest::ShellFolders folders;
    BuiltRibbon built;
    RibbonBar& ribbon = built.ribbon;
    ApplyRibbonTexts(ribbon);
    const std::vector<int32_t> all = {57600, 57601, 57603, 57607, 57643, 57644};
    // The entries expected when one command is off the bar: all six in bar order, each checked
    // except the given one. No command has the id 0, so listed(0) expects them all checked.
    const auto listed = [&](int32_t unchecked) {
        std::vector<QuickEntry> entries;
        for (const int32_t id : all)
            entries.push_back({id, ribbon.GetQuickAccess().FindControl(id)->GetCaption(), id != unchecked});
        return entries;
    };
    EXPECT_EQ(QuickEntries(ribbon), listed(0));

    // Undo goes off the bar but stays listed, unchecked; the menu leaves nothing to carry out.
    EXPECT_EQ(ChooseFromDropDown(ribbon, 57643), 0);
    EXPECT_EQ(ShownOnBar(ribbon), (std::vector<int32_t>{57600, 57601, 57603, 57607, 57644}));
    // Taking a command off does not remove its control, so the count stays at six and the indexes
    // of the others do not shift.
    EXPECT_EQ(ribbon.GetQuickAccess().GetCount(), 6u);
    // The index counts from 0 over the whole bar, hidden controls included: 57643 is the fifth of
    // the six ids, hence 4.
    EXPECT_FALSE(ribbon.IsOnQuickAccess(4));
    EXPECT_EQ(QuickEntries(ribbon), listed(57643));
    EXPECT_EQ(ChooseFromDropDown(ribbon, 57643), 0);
    EXPECT_EQ(ShownOnBar(ribbon), all);
    EXPECT_EQ(QuickEntries(ribbon), listed(0));

    // The other entries are still the caller's to carry out.
    for (const int32_t id : {kCustomizeQuickAccess, kQuickAccessBelow, kMinimizeRibbon})
        EXPECT_EQ(ChooseFromDropDown(ribbon, id), id);

    // The command's own hiding and the user's are two reasons: neither undoes the other.
    auto& redo = dynamic_cast<ActionBarControl&>(*ribbon.GetQuickAccess().FindControl(57644));
    redo.Hide();
    EXPECT_TRUE(QuickEntries(ribbon).back().checked) << "still on the bar, for when the command shows";
    // From here both reasons apply. Show lifts only the command's own, so Redo stays hidden and
    // unchecked until the second choice lifts the user's as well.
    ChooseFromDropDown(ribbon, 57644);
    redo.Show();
    EXPECT_FALSE(redo.IsVisible());
    EXPECT_FALSE(QuickEntries(ribbon).back().checked);
    ChooseFromDropDown(ribbon, 57644);
    EXPECT_TRUE(redo.IsVisible());

    // Past the end of the bar there is nothing to take off or put back.
    ribbon.SetOnQuickAccess(6, false);
    EXPECT_FALSE(ribbon.IsOnQuickAccess(6));
    EXPECT_EQ(ShownOnBar(ribbon), all);
}

TEST(RibbonContextMenu, ACommandTakenOffTheBarStaysOffAcrossALanguageSwitch)
{
    ZelkTest::ShellFolders folders;
    BuiltRibbon built;
    RibbonBar& ribbon = built.ribbon;
    ApplyRibbonTexts(ribbon);
    ChooseFromDropDown(ribbon, 57643);
    // A copy, since the control's own caption is replaced by the language switch below.
    const std::u16string englishUndo = ribbon.GetQuickAccess().GetAt(4).GetCaption();

    SetLanguage(2);
    ApplyRibbonTexts(ribbon);
    EXPECT_EQ(ShownOnBar(ribbon), (std::vector<int32_t>{57600, 57601, 57603, 57607, 57644}));
    const std::vector<QuickEntry> entries = QuickEntries(ribbon);
    // Stops the test before entries 4 and 5 are read from a list that might be shorter.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[4].caption, ribbon.GetQuickAccess().GetAt(4).GetCaption());
    // Shows that the caption really changed; the check before it would also hold if both had
    // stayed English.
    EXPECT_NE(entries[4].caption, englishUndo);
    EXPECT_FALSE(entries[4].checked);
    EXPECT_TRUE(entries[5].checked);
    // What the toolkit would restore is the whole bar.
    EXPECT_EQ(ribbon.GetQuickAccessResetState(),
              (std::vector<int32_t>{57600, 57601, 57603, 57607, 57643, 57644}));
    ChooseFromDropDown(ribbon, 57643);
    EXPECT_TRUE(ribbon.IsOnQuickAccess(4));
    SetLanguage(0);
}

TEST(RibbonContextMenu, TheCustomTabShowsACommandTakenOffTheQuickAccessBar)
{
    ZelkTest::ShellFolders folders;
    BuiltRibbon built;
    ApplyRibbonTexts(built.ribbon);
    // Undo is on no tab: its first control is the quick access bar's, which the Custom tab clones.
    ChooseFromDropDown(built.ribbon, 57643);
    // Filled only after Undo was taken off, so the control to be cloned already carries the user's
    // hide flag and the test can see that it is not passed on.
    built.layout.FillCustomGroup(std::vector<uint32_t>{57643});
    RibbonGroup* commands = built.ribbon.FindTab(kCustomTab)->FindGroup(kCustomTabCommandGroup);
    ASSERT_NE(commands, nullptr);
    ASSERT_EQ(commands->GetControls().GetCount(), 1u);
    // It shows as the command says, as the quick access control would on the bar.
    const uint32_t onBar = built.ribbon.GetQuickAccess().GetAt(4).GetHideFlags();
    // Makes sure that the flag is set on the source; otherwise the comparison below would hold
    // without anything having been cleared.
    EXPECT_NE(onBar & kHideCustomize, 0u);
    // Only the user's flag is dropped and the others are kept. If it was the only one set, the
    // clone has no flags and is visible.
    EXPECT_EQ(commands->GetControls().GetAt(0).GetHideFlags(), onBar & ~kHideCustomize);
    EXPECT_FALSE(built.ribbon.IsOnQuickAccess(4));
}
