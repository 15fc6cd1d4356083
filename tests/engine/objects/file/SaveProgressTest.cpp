/*
 * Checks the process-wide records that a save works with: its progress and stop flag, and the
 * image and metadata optimize settings. Beginning a counted stage turns a count into a step and
 * restarts the percentage, and AddStep then moves the percentage by the step of the current stage.
 * The settings are singletons too, under one static switch that they share. As this state outlives
 * a test, each test that changes it has to put it back, or the test of the defaults would depend
 * on the order of the run.
 */
#include "engine/objects/file/SaveProgress.h"

#include <gtest/gtest.h>

#include "engine/objects/file/OptimizeSettings.h"

using namespace Zelk;

namespace {

// The process-wide records are left as a test found them.
class SaveProgressTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SaveProgress& progress = SaveProgress::Instance();
        // The record keeps a pointer to the caller's flag, so it must not outlast a flag that is
        // local to a test.
        progress.SetStopFlag(nullptr);
        progress.SetStage(SaveProgress::kStagePrepare);
        progress.SetPercentage(0.0f);
        progress.SetStep(0.0f);
        progress.SetPageStep(0.0f);
        progress.SetAttachmentStep(0.0f);
    }
};

} // namespace

// Each counted stage advances by its own step, so that a page step set for the pages does not
// leak into the objects of the writer and the other way round.
TEST_F(SaveProgressTest, CountedStagesAdvanceByTheirOwnStep)
{
    SaveProgress& progress = SaveProgress::Instance();
    // Four pages give a step of 100 / 4 = 25.
    progress.BeginCountedStage(SaveProgress::kStagePages, 4);
    progress.AddStep();
    EXPECT_FLOAT_EQ(progress.GetPercentage(), 25.0f);
    progress.BeginCountedStage(SaveProgress::kStageAttachments, 0); // no attachments: one step of 100
    // Beginning a stage drops the 25 reached by the pages back to 0.
    EXPECT_FLOAT_EQ(progress.GetPercentage(), 0.0f);
    progress.AddStep();
    EXPECT_FLOAT_EQ(progress.GetPercentage(), 100.0f);
    // Eight objects give a step of 12.5, so the two calls below reach 25.
    progress.BeginCountedStage(SaveProgress::kStageObjects, 8);
    progress.AddStep();
    progress.AddStep();
    EXPECT_EQ(progress.GetStage(), SaveProgress::kStageObjects);
    EXPECT_FLOAT_EQ(progress.GetPercentage(), 25.0f);
    // The steps of the earlier stages are still held after the stage has changed.
    EXPECT_FLOAT_EQ(progress.GetPageStep(), 25.0f);
    EXPECT_FLOAT_EQ(progress.GetAttachmentStep(), 100.0f);
    EXPECT_FLOAT_EQ(progress.GetStep(), 12.5f);
    // More steps than counted stop at 100; a finished save thread leaves 101.
    for (int n = 0; n < 20; ++n)
        progress.AddStep();
    // Unbounded, the twenty further steps would give 25 + 20 * 12.5 = 275.
    EXPECT_FLOAT_EQ(progress.GetPercentage(), SaveProgress::kPercentageComplete);
    progress.SetStage(SaveProgress::kStageDone);
    // The bound of 100 belongs to AddStep; a percentage set directly may pass it.
    progress.SetPercentage(SaveProgress::kPercentageFinished);
    EXPECT_FLOAT_EQ(progress.GetPercentage(), 101.0f);
}

TEST_F(SaveProgressTest, AStopIsRequestedOnlyThroughASetFlag)
{
    SaveProgress& progress = SaveProgress::Instance();
    // With no flag set, the answer is no stop.
    EXPECT_FALSE(progress.IsStopRequested());
    std::atomic<bool> stop{false};
    progress.SetStopFlag(&stop);
    EXPECT_FALSE(progress.IsStopRequested());
    // The change comes after the flag was handed over, so it is seen only because the record reads
    // the flag itself and not a copied value.
    stop = true;
    EXPECT_TRUE(progress.IsStopRequested());
    progress.SetStopFlag(nullptr);
    EXPECT_FALSE(progress.IsStopRequested());
}

TEST(OptimizeSettings, ImageSettingsStartWithTheirDefaults)
{
    const ImageOptimizeSettings& settings = ImageOptimizeSettings::Instance();
    EXPECT_FALSE(settings.IsEnabled());
    EXPECT_EQ(settings.GetGroup(ImageOptimizeSettings::kColour),
              (ImageOptimizeGroup{0, 150, 225, 0, 2, 256}));
    EXPECT_EQ(settings.GetGroup(ImageOptimizeSettings::kGrey), (ImageOptimizeGroup{0, 150, 225, 0, 2, 256}));
    EXPECT_EQ(settings.GetGroup(ImageOptimizeSettings::kBilevel), (ImageOptimizeGroup{0, 300, 450, 0, 0, 0}));
}

TEST(OptimizeSettings, GroupsAreSetByKind)
{
    ImageOptimizeSettings& settings = ImageOptimizeSettings::Instance();
    // Copies, not references, so they still hold the old values after the calls to SetGroup.
    const ImageOptimizeGroup grey = settings.GetGroup(ImageOptimizeSettings::kGrey);
    const ImageOptimizeGroup colour = settings.GetGroup(ImageOptimizeSettings::kColour);
    settings.SetGroup(ImageOptimizeSettings::kGrey, ImageOptimizeGroup{3, 100, 200, 2, 4, 512});
    // 7 is not a known kind: setting it changes nothing, and reading it gives the colour group.
    settings.SetGroup(7, ImageOptimizeGroup{1, 1, 1, 1, 1, 1});
    EXPECT_EQ(settings.GetGroup(ImageOptimizeSettings::kGrey), (ImageOptimizeGroup{3, 100, 200, 2, 4, 512}));
    EXPECT_EQ(settings.GetGroup(ImageOptimizeSettings::kColour), colour);
    EXPECT_EQ(settings.GetGroup(7), colour);
    // Only grey was changed, so only grey is put back.
    settings.SetGroup(ImageOptimizeSettings::kGrey, grey);
}

// A setting counts only while the switch and its own enabled flag are both on, whatever the
// other settings' flag.
TEST(OptimizeSettings, ActiveOnlyWithTheSwitchAndTheEnabledFlag)
{
    MetadataOptimizeSettings& metadata = MetadataOptimizeSettings::Instance();
    ImageOptimizeSettings& images = ImageOptimizeSettings::Instance();
    struct Row
    {
        // The first three columns are set, the last two are expected.
        bool optimize, metadataEnabled, imagesEnabled, metadataActive, imagesActive;
    };
    const Row rows[] = {
        {false, false, false, false, false}, {false, true, true, false, false},
        {true, false, false, false, false},  {true, true, false, true, false},
        {true, false, true, false, true},    {true, true, true, true, true},
    };
    for (const Row& row : rows) {
        OptimizeSettingsBase::SetOptimizeEnabled(row.optimize);
        metadata.SetEnabled(row.metadataEnabled);
        images.SetEnabled(row.imagesEnabled);
        EXPECT_EQ(OptimizeSettingsBase::IsOptimizeEnabled(), row.optimize);
        EXPECT_EQ(OptimizeSettingsBase::IsActive(metadata), row.metadataActive);
        EXPECT_EQ(OptimizeSettingsBase::IsActive(images), row.imagesActive);
    }
    // The image defaults test expects the enabled flag to be off.
    OptimizeSettingsBase::SetOptimizeEnabled(false);
    metadata.SetEnabled(false);
    images.SetEnabled(false);
}
