// The Save Optimizer's edits fall back to their last good value, the threshold follows the
// target, and the two three-state boxes sum up the metadata kinds under them.
#include <gtest/gtest.h>

#include <string>

#include "app/operations/core/OptimizeSettingsModel.h"

using namespace Zelk::App;
using Zelk::ImageOptimizeGroup;
using Zelk::MetadataOptimizeSettings;

TEST(OptimizeSettingsModel, EditsKeepTheirRanges)
{
    // The second, third and last numbers are the target 150, the threshold 225 and the tile size
    // 256, so a refused edit must show these again.
    const ImageOptimizeGroup colour{0, 150, 225, 0, 2, 256};
    enum Edit
    {
        Target,
        Threshold,
        Tile
    };
    const struct
    {
        Edit edit;
        int32_t typed;
        int32_t thresholdTyped; // what the threshold edit shows when the target is left
        // A threshold is kept from the target itself up to ten times the target; outside that
        // range it becomes ten times the target. With target 300 the old 225 is too low and
        // becomes 3000, with target 9 it is too high and becomes 90. A refused target such as 8 or
        // 2401 leaves the threshold alone.
        int32_t target, threshold, tile;
    } cases[] = {
        {Target, 5, 225, 150, 225, 256},      {Target, 8, 225, 150, 225, 256},
        {Target, 9, 225, 9, 90, 256},         {Target, 2400, 3000, 2400, 3000, 256},
        {Target, 2401, 225, 150, 225, 256},   {Target, 300, 225, 300, 3000, 256},
        {Threshold, 100, 0, 150, 1500, 256},  {Threshold, 1600, 0, 150, 1500, 256},
        {Threshold, 1500, 0, 150, 1500, 256}, {Threshold, 150, 0, 150, 150, 256},
        {Tile, 100, 0, 150, 225, 256},        {Tile, 4096, 0, 150, 225, 256},
        {Tile, 128, 0, 150, 225, 128},        {Tile, 2048, 0, 150, 225, 2048},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.edit << " " << c.typed);
        // Each row needs fresh edits, since a value accepted in one row would become the fallback
        // of the next.
        ImageGroupEdits edits(colour);
        if (c.edit == Target)
            edits.LeaveTarget(c.typed, c.thresholdTyped);
        else if (c.edit == Threshold)
            edits.LeaveThreshold(c.typed);
        else
            edits.LeaveTile(c.typed);
        EXPECT_EQ(edits.GetTarget(), c.target);
        EXPECT_EQ(edits.GetThreshold(), c.threshold);
        EXPECT_EQ(edits.GetTile(), c.tile);
    }
}

TEST(OptimizeSettingsModel, EditTextReadsAsNumber)
{
    // Text without a number and a number too large for 32 bits both read as 0. A minus sign is
    // kept, so range checks are left to the caller.
    const std::pair<const char*, int32_t> cases[] = {{"150", 150}, {" 72", 72}, {"abc", 0},
                                                     {"", 0},      {"-5", -5},  {"99999999999", 0}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ReadEditNumber(text), value) << text;
}

TEST(OptimizeSettingsModel, EnablingFollowsTheLists)
{
    const struct
    {
        int32_t downsampling, compression;
        bool bilevel;
        // Resolutions follow downsampling alone and are off at 0. Quality is on for compression 1
        // and 2, the tile size for 1, and a bilevel group has neither, as {1, 1, true} shows
        // against {1, 1, false}.
        bool resolutions, quality, tile;
    } cases[] = {
        {0, 0, false, false, false, false}, {1, 1, false, true, true, true},
        {3, 2, false, true, true, false},   {2, 3, false, true, false, false},
        {1, 1, true, true, false, false},   {0, 2, true, false, false, false},
    };
    for (const auto& c : cases) {
        const ImageGroupEnabling enabling = GetImageGroupEnabling(c.downsampling, c.compression, c.bilevel);
        EXPECT_EQ(enabling.resolutions, c.resolutions);
        EXPECT_EQ(enabling.quality, c.quality);
        EXPECT_EQ(enabling.tileSize, c.tile);
    }
}

namespace {

// The boxes as "RE dpfisc": Remove Metadata and External Objects (0, 1, 2), then the six leaves.
std::string Show(const MetadataChoices& choices)
{
    std::string shown = std::to_string(static_cast<int>(choices.GetRemoveMetadata())) +
                        std::to_string(static_cast<int>(choices.GetExternalObjects())) + " ";
    // The digits follow the numeric order of the Leaf values, so reordering them changes the
    // expected strings below.
    for (int leaf = 0; leaf < MetadataChoices::kLeafCount; ++leaf)
        shown += choices.IsChecked(static_cast<MetadataChoices::Leaf>(leaf)) ? '1' : '0';
    return shown;
}

} // namespace

TEST(OptimizeSettingsModel, MetadataBoxesSumUp)
{
    MetadataOptimizeSettings& settings = MetadataOptimizeSettings::Instance();
    // The first expected string has a single leaf set, so the other kinds must be off in these
    // settings when the test starts.
    settings.SetForms(true);
    MetadataChoices choices(settings);
    EXPECT_EQ(Show(choices), "22 001000");

    // Each step: a click, then what the boxes show.
    enum Click
    {
        Remove,
        External,
        Images,
        Document,
    };
    // The third and fourth leaves make up External Objects. A parent box shows 0 with no leaf set,
    // 1 with all of them and 2 with some. Clicking it at 1 clears its leaves and at 0 sets them;
    // Remove Metadata at 2 sets them as well, so 22 111011 turns into 11 111111 and not into
    // zeros.
    const std::pair<Click, const char*> steps[] = {
        {Images, "21 001100"}, {External, "00 000000"}, {External, "21 001100"},
        {Remove, "11 111111"}, {Remove, "00 000000"},   {Document, "20 100000"},
        {Remove, "11 111111"}, {Images, "22 111011"},   {Remove, "11 111111"},
    };
    for (const auto& [click, shown] : steps) {
        if (click == Remove)
            choices.ClickRemoveMetadata();
        else if (click == External)
            choices.ClickExternalObjects();
        else
            choices.ClickLeaf(click == Images ? MetadataChoices::kImages : MetadataChoices::kDocument);
        EXPECT_EQ(Show(choices), shown) << click;
    }

    choices.ClickLeaf(MetadataChoices::kFonts);
    choices.Store(settings);
    EXPECT_TRUE(settings.IsEnabled()); // indeterminate still removes
    EXPECT_TRUE(settings.GetDocument());
    EXPECT_FALSE(settings.GetFonts());
    // It takes two clicks to clear everything: the first brings the box from 2 to 1, the second
    // from 1 to 0.
    choices.ClickRemoveMetadata();
    choices.ClickRemoveMetadata();
    choices.Store(settings);
    EXPECT_FALSE(settings.IsEnabled());
    EXPECT_FALSE(settings.GetForms());
}
