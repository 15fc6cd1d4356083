// Scripts that run too long or take too much memory are stopped; the program goes on. The time
// bound is 300 ms here; each test checks the outcome, with a hang guard only (the process's
// timeout).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/interactive/scripting/core/ScriptUi.h"

#include "tests/app/interactive/scripting/FormFill.h"
#include "tests/app/interactive/scripting/RecordingScriptUi.h"
#include "tests/app/interactive/scripting/ScriptEval.h"

using namespace ZelkTest;

namespace {

const char* const kTimeStop = "Scripts: a script ran longer than 0.3 s and was stopped";

} // namespace

TEST(ScriptBounds, ALoopWithoutEndIsStoppedAndTheNextScriptRuns)
{
    const ShortBudget budget;
    const LogMark mark;
    // The open runs "a" (stopped), then "b".
    ScriptedDocument document(ScriptHostForTests(), FormPath("runaway"));
    EXPECT_EQ(ScriptHostForTests().GetStoppedCount(document.Core()), 1);
    EXPECT_EQ(mark.Count(kTimeStop), 1u);
    EXPECT_EQ(Eval(document, "b"), "1");
    // A stop cannot be caught.
    EXPECT_EQ(
        Eval(document, "var caught = false; try { for (;;) {} } catch (e) { caught = true } 'finished'"),
        "<nothing>");
    EXPECT_EQ(Eval(document, "caught"), "false");
    EXPECT_EQ(ScriptHostForTests().GetStoppedCount(document.Core()), 2);
    EXPECT_EQ(mark.Count(kTimeStop), 2u);
}

TEST(ScriptBounds, AnAllocationWithoutEndIsStopped)
{
    const LogMark mark;
    // The generous time bound: the heap's comes first.
    ScriptedDocument document(ScriptHostForTests(), FormPath("hog"));
    EXPECT_EQ(mark.Count("Scripts: a script used more than 256 MiB and was stopped"), 1u);
    EXPECT_EQ(ScriptHostForTests().GetStoppedCount(document.Core()), 1);
    EXPECT_EQ(Eval(document, "new Array(1000).fill(2).length"), "1000");
}

TEST(ScriptBounds, ACalculationPassSharesOneBound)
{
    const ShortBudget budget;
    const LogMark mark;
    ScriptedDocument document(ScriptHostForTests(), FormPath("storm"));
    document.Core().RunCalculations();
    int computed = 0;
    for (int i = 0; i < 1000; ++i)
        computed += document.Value("f" + std::to_string(i)) == "done";
    EXPECT_GT(computed, 0);
    EXPECT_LT(computed, 1000);
    // The fields after the stop were not touched: the last one is still empty.
    EXPECT_EQ(document.Value("f999"), "");
    EXPECT_EQ(mark.Count(kTimeStop), 1u);
    EXPECT_EQ(ScriptHostForTests().GetStoppedCount(document.Core()), 1);
}

TEST(ScriptBounds, ADocumentStoppedThreeTimesRunsNoMoreScripts)
{
    const ShortBudget budget;
    const LogMark mark;
    ScriptedDocument hostile(ScriptHostForTests(), FormPath("runaway"));
    Eval(hostile, "for (;;) {}");
    Eval(hostile, "while (true) {}");
    EXPECT_EQ(ScriptHostForTests().GetStoppedCount(hostile.Core()), 3);
    EXPECT_EQ(mark.Count("its scripts no longer run"), 1u);
    EXPECT_EQ(Eval(hostile, "1 + 1"), "<nothing>");
    // Its calculation pass computes nothing, and its event reports the stop.
    ScriptHostForTests().BeginEvent(hostile.Core(), MakeEvent(u"Calculate", nullptr));
    const Zelk::App::ScriptEventResult result = ScriptHostForTests().EndEvent(hostile.Core());
    EXPECT_FALSE(result.rc);
    EXPECT_TRUE(result.stopped);
    // Another document's scripts still run.
    ScriptedDocument other(ScriptHostForTests(), FormPath("calc"));
    EXPECT_EQ(Eval(other, "1 + 1"), "2");
}

namespace {

// A person who takes longer than the bound to choose a file.
class SlowPerson final : public RecordingScriptUi
{
public:
    std::optional<std::string> ChooseFileToSubmit() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * kTestBudgetMs / 2));
        return "/chosen/file";
    }
};

} // namespace

TEST(ScriptBounds, TimeInADialogDoesNotCount)
{
    const ShortBudget budget;
    SlowPerson person;
    ScriptHostForTests().SetScriptUi(&person);
    ScriptedDocument document(ScriptHostForTests(), FormPath("fields"));
    ScriptHostForTests().BeginEvent(document.Core(), MakeEvent(u"Focus", &document.Field("p.a")));
    EXPECT_EQ(Eval(document, "event.target.browseForFileToSubmit(); 'after ' + event.target.value"),
              "after /chosen/file");
    const Zelk::App::ScriptEventResult result = ScriptHostForTests().EndEvent(document.Core());
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(ScriptHostForTests().GetStoppedCount(document.Core()), 0);
    ScriptHostForTests().SetScriptUi(nullptr);
}

TEST(ScriptBounds, AStormOfSumsWithTheRealHelpersEndsAndTheDocumentAnswersAfter)
{
    // 1,000 fields, each the sum of all the others: a million field look-ups in one pass.
    const ShortBudget budget;
    const LogMark mark;
    ScriptedDocument document(ScriptHostForTests(), FormPath("storm-sum"));
    FormFill fill(document);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(fill.Type("f1", "1"));
    const auto took = std::chrono::steady_clock::now() - start;
    // The pass either finished (the last field computed) or was stopped once, as the log says.
    const bool stopped = mark.Count(kTimeStop) == 1;
    EXPECT_TRUE(stopped || !document.Value("f999").empty()) << "neither finished nor stopped";
    if (stopped) {
        EXPECT_EQ(document.Value("f999"), "");
        EXPECT_LT(took, std::chrono::seconds(10));
    }
    EXPECT_EQ(Eval(document, "1 + 1"), "2");
}
