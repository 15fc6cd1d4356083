// The custom tab dialog's lists without their window: what is offered, the edits with their
// selection and enabling, and what OK stores in the user's settings and reads back.
#include <gtest/gtest.h>

#include "app/commands/core/services/CustomTabCommands.h"
#include "app/operations/core/CustomTabModel.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"
#include "tests/app/shell/ShellTestSupport.h"

using namespace Zelk::App;

namespace {

constexpr uint32_t kOpen = 57601;   // "Open"
constexpr uint32_t kPrint = 57607;  // "Print"
constexpr uint32_t kRotate = 2401;  // "Rotate"
constexpr uint32_t kHand = 2306;    // "Hand"
constexpr uint32_t kColors = 2334;  // "Other…", never offered
constexpr uint32_t kNoText = 65000; // no UI text: skipped
// The ids stand in neither numeric nor caption order, so a sorted result cannot come from the
// input order. Only Hand, Open, Print and Rotate are offered; 2337 and 2422 are left out like
// kColors and kNoText.
const std::vector<uint32_t> kCommands = {kHand, kColors, 2337, 2422, kRotate, kOpen, kNoText, kPrint};

std::vector<uint32_t> Ids(const std::vector<CustomTabItem>& items)
{
    std::vector<uint32_t> ids;
    for (const auto& item : items)
        ids.push_back(item.id);
    return ids;
}

// The index of the command in the available list.
int32_t At(const CustomTabModel& model, uint32_t id)
{
    const auto& available = model.GetAvailable();
    for (size_t i = 0; i < available.size(); ++i)
        if (available[i].id == id)
            return static_cast<int32_t>(i);
    // This records the failure without leaving the function, which an ASSERT could not do here
    // because the function returns a value.
    ADD_FAILURE() << id << " not offered";
    return -1;
}

} // namespace

TEST(CustomTabModel, OffersCaptionedCommandsSortedByCaption)
{
    CustomTabModel model(kCommands, {});
    EXPECT_EQ(Ids(model.GetAvailable()), (std::vector<uint32_t>{kHand, kOpen, kPrint, kRotate}));
    EXPECT_EQ(model.GetAvailable()[3].caption, u"Rotate");
    EXPECT_TRUE(model.GetTab().empty());
    // An empty tab has no selected entry, and without one neither removing nor moving is enabled.
    EXPECT_EQ(model.GetTabSelection(), CustomTabModel::kNoSelection);
    EXPECT_FALSE(model.CanRemove());
    EXPECT_FALSE(model.CanMove());
}

TEST(CustomTabModel, EditsKeepOrderAndSelection)
{
    CustomTabModel model(kCommands, std::vector<uint32_t>{kOpen});
    EXPECT_EQ(model.GetTabSelection(), 0);
    // Chosen out of order: appended in the list's order, repeats allowed, the last selected.
    const int32_t chosen[] = {At(model, kRotate), At(model, kHand), At(model, kOpen)};
    // The available list is Hand, Open, Print, Rotate, so the chosen indexes are 3, 0 and 1. They
    // are appended as 0, 1, 3 behind the Open already there, which puts the selection on index 3.
    model.Add(chosen);
    EXPECT_EQ(model.GetTabIds(), (std::vector<uint32_t>{kOpen, kHand, kOpen, kRotate}));
    EXPECT_EQ(model.GetTabSelection(), 3);
    EXPECT_TRUE(model.CanRemove());
    EXPECT_TRUE(model.CanMove());

    // All steps run on one model, so each row starts from the tab the row before it left, and
    // inserting or reordering rows changes the later expectations. The selection follows a moved
    // entry. After a removal it stays at the same index, or steps back to the new last entry when
    // the last was removed.
    const struct
    {
        const char* what;
        int32_t select;
        void (CustomTabModel::*edit)();
        std::vector<uint32_t> tab;
        int32_t selected;
    } steps[] = {
        {"down on the last", 3, &CustomTabModel::MoveDown, {kOpen, kHand, kOpen, kRotate}, 3},
        {"up on the first", 0, &CustomTabModel::MoveUp, {kOpen, kHand, kOpen, kRotate}, 0},
        {"up", 3, &CustomTabModel::MoveUp, {kOpen, kHand, kRotate, kOpen}, 2},
        {"down", 1, &CustomTabModel::MoveDown, {kOpen, kRotate, kHand, kOpen}, 2},
        {"remove in the middle", 1, &CustomTabModel::Remove, {kOpen, kHand, kOpen}, 1},
        {"remove the last", 2, &CustomTabModel::Remove, {kOpen, kHand}, 1},
        {"remove the only", 0, &CustomTabModel::Remove, {kHand}, 0},
        {"remove all", 0, &CustomTabModel::RemoveAll, {}, CustomTabModel::kNoSelection},
    };
    for (const auto& step : steps) {
        model.SelectTab(step.select);
        (model.*step.edit)();
        EXPECT_EQ(model.GetTabIds(), step.tab) << step.what;
        EXPECT_EQ(model.GetTabSelection(), step.selected) << step.what;
    }
    EXPECT_FALSE(model.CanRemove());
}

TEST(CustomTabModel, OkStoresTheIdsAndReopeningListsThem)
{
    ZelkTest::ShellFolders folders;
    CustomTabModel model(kCommands, ReadCustomTabCommands());
    const int32_t chosen[] = {At(model, kPrint), At(model, kHand), At(model, kRotate)};
    model.Add(chosen);
    std::vector<uint32_t> live;
    // The callback gets a span, which is only a view, so the ids are copied to be compared after
    // the call.
    EXPECT_TRUE(model.Commit([&](std::span<const uint32_t> ids) { live.assign(ids.begin(), ids.end()); }));
    EXPECT_EQ(live, (std::vector<uint32_t>{kHand, kPrint, kRotate}));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadRegistryBinary(HKEY_CURRENT_USER, kSettingsKey, kCustomTabValue, bytes));
    // Each id takes four bytes, lowest first: Hand is 2306 or 0x0902, stored as 02 09 00 00. Print
    // is 0xE107 and Rotate 0x0961.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x02, 0x09, 0, 0, 0x07, 0xE1, 0, 0, 0x61, 0x09, 0, 0}));

    CustomTabModel reopened(kCommands, ReadCustomTabCommands());
    EXPECT_EQ(reopened.GetTabIds(), live);
    EXPECT_EQ(reopened.GetTab()[0].caption, u"Hand");
    // Reopening selects the first entry, not the one selected when the tab was stored.
    EXPECT_EQ(reopened.GetTabSelection(), 0);

    reopened.RemoveAll();
    // Without a callback the ids are still stored.
    EXPECT_TRUE(reopened.Commit({}));
    // The value is queried directly because an empty list of ids must be stored as an empty value,
    // which differs from having no value at all.
    const auto stored = Zelk::Platform::QueryRegistryValue(HKEY_CURRENT_USER, kSettingsKey, kCustomTabValue);
    ASSERT_TRUE(stored); // present, of length 0
    EXPECT_TRUE(stored->data.empty());

    // A value that holds no whole ids opens as an empty tab.
    ASSERT_TRUE(WriteRegistryBinary(HKEY_CURRENT_USER, kSettingsKey, kCustomTabValue,
                                    std::vector<uint8_t>{0x61, 0x09, 0, 0, 0x02, 0x09}));
    // The six bytes hold Rotate's id and half of another. The whole value is dropped, so the tab
    // does not open with Rotate alone.
    EXPECT_TRUE(CustomTabModel(kCommands, ReadCustomTabCommands()).GetTab().empty());
}
