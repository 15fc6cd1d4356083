// The New Form Assistant's steps without its windows: which steps count, where Next, Back and a
// click lead, when Next reads Finish, and the pages asked when the person finishes.
#include <gtest/gtest.h>

#include <vector>

#include "app/operations/core/WizardSteps.h"

using Zelk::App::WizardSteps;
using NextResult = WizardSteps::NextResult;

namespace {

// Walks from the first step with Advance, which must return a negative index after the last one or
// the loop would not end. The start index does not come from Advance, so Counts is asked as well.
std::vector<int32_t> CountingIds(const WizardSteps& steps)
{
    std::vector<int32_t> ids;
    for (int32_t index = 0; index >= 0; index = steps.Advance(index))
        if (steps.Counts(index))
            ids.push_back(steps.GetItems()[index].id);
    return ids;
}

// A negative current index is returned as it is, so a failing check prints it instead of indexing
// the items with it.
int32_t CurrentId(const WizardSteps& steps)
{
    return steps.GetCurrent() >= 0 ? steps.GetItems()[steps.GetCurrent()].id : steps.GetCurrent();
}

const auto kAgree = [](int32_t) { return true; };

} // namespace

TEST(WizardSteps, StartsWithThreeStepsOnGettingStarted)
{
    WizardSteps steps;
    EXPECT_EQ(CountingIds(steps), (std::vector<int32_t>{8003, 8004, 8009}));
    EXPECT_EQ(CurrentId(steps), 8003);
    EXPECT_FALSE(steps.IsBackEnabled());
    EXPECT_FALSE(steps.IsFinishShown());
    EXPECT_TRUE(steps.IsBasedOnTemplate());
    // The sub-steps' captions are indented.
    EXPECT_EQ(steps.GetItems()[steps.IndexOf(8005)].caption, 8064u);
    // Nothing comes before the first step: the result is a marker, not an index to go to.
    EXPECT_EQ(steps.Retreat(0), WizardSteps::kBeforeFirst);
}

TEST(WizardSteps, ABlankFormFinishesAtOnce)
{
    WizardSteps steps;
    steps.ChooseBlank(true);
    EXPECT_TRUE(steps.IsFinishShown());
    EXPECT_FALSE(steps.IsBasedOnTemplate());
    EXPECT_EQ(CountingIds(steps), (std::vector<int32_t>{8003}));
    std::vector<int32_t> asked;
    EXPECT_EQ(steps.Next([&](int32_t id) {
        asked.push_back(id);
        return true;
    }),
              NextResult::Finished);
    EXPECT_EQ(asked, (std::vector<int32_t>{8003}));
    // Changing one's mind brings the steps back.
    WizardSteps again;
    again.ChooseBlank(true);
    again.ChooseBlank(false);
    EXPECT_FALSE(again.IsFinishShown());
    EXPECT_EQ(CountingIds(again), (std::vector<int32_t>{8003, 8004, 8009}));
}

// A chosen template makes 8005 to 8008 count; at the start they are passed over between 8004 and
// 8009.
TEST(WizardSteps, ATemplateLeadsThroughTheCompanyStepsToTheReturnSetup)
{
    WizardSteps steps;
    ASSERT_EQ(steps.Next(kAgree), NextResult::Moved);
    EXPECT_EQ(CurrentId(steps), 8004);
    EXPECT_TRUE(steps.IsBackEnabled());
    steps.DocumentSetupShown();
    steps.TemplateChosen(3);
    std::vector<int32_t> visited;
    while (!steps.IsFinishShown()) {
        // ASSERT ends the test if Next does not move; with EXPECT the loop could run for ever.
        ASSERT_EQ(steps.Next(kAgree), NextResult::Moved);
        visited.push_back(CurrentId(steps));
    }
    EXPECT_EQ(visited, (std::vector<int32_t>{8005, 8006, 8007, 8008, 8009}));
    // Back returns one step and Next reads Next again; at the first step Back is disabled.
    steps.Back();
    EXPECT_EQ(CurrentId(steps), 8008);
    EXPECT_FALSE(steps.IsFinishShown());
    while (steps.GetCurrent() > 0)
        steps.Back();
    EXPECT_FALSE(steps.IsBackEnabled());
}

// The jump passes 8005 to 8008 without asking them, so the last Next has to ask from the first
// step on. Only 8009 refuses, which is why all seven ids are logged before the refusal.
TEST(WizardSteps, FinishingAsksEveryStepAndStopsAtARefusal)
{
    WizardSteps steps;
    steps.Next(kAgree);
    steps.DocumentSetupShown();
    steps.Jump(steps.IndexOf(8009));
    std::vector<int32_t> asked;
    bool emailAddressGiven = false;
    // The captures are references, so setting emailAddressGiven later changes the answer of this
    // same validator.
    const auto validate = [&](int32_t id) {
        asked.push_back(id);
        return id != 8009 || emailAddressGiven;
    };
    EXPECT_EQ(steps.Next(validate), NextResult::Refused);
    EXPECT_EQ(CurrentId(steps), 8009);
    EXPECT_EQ(asked, (std::vector<int32_t>{8003, 8004, 8005, 8006, 8007, 8008, 8009}));
    emailAddressGiven = true;
    EXPECT_EQ(steps.Next(validate), NextResult::Finished);
}

TEST(WizardSteps, AClickJumpsWithoutAskingAnyPage)
{
    WizardSteps steps;
    steps.Next(kAgree);
    steps.DocumentSetupShown();
    steps.Jump(steps.IndexOf(8009));
    EXPECT_EQ(CurrentId(steps), 8009);
    EXPECT_TRUE(steps.IsFinishShown());
    // The previous step is the one the jump left, 8004, not 8008, which comes just before 8009 in
    // the list.
    EXPECT_EQ(steps.GetPrevious(), steps.IndexOf(8004));
    steps.Jump(0);
    EXPECT_EQ(CurrentId(steps), 8003);
    EXPECT_FALSE(steps.IsBackEnabled());
    EXPECT_FALSE(steps.IsFinishShown());
}
