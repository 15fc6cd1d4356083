#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/editing/undo/ChangeDictionaryEntryAction.h"
#include "engine/editing/undo/MultipleAction.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {
namespace {

std::string Written(PDFObject& object)
{
    CMemory_Output_Buffer out(0);
    object.Save(out);
    return std::string(out.GetAString().View());
}

// Records what was done and undone, in order, into a shared log; its locations name it.
class LoggingAction : public RollableAction
{
public:
    LoggingAction(std::string name, int32_t page, std::vector<std::string>& log)
        : RollableAction(true, page), m_name(std::move(name)), m_log(log)
    {
    }
    void Do(Document*) override { m_log.push_back("do " + m_name); }
    void Undo(Document*) override
    {
        if (failUndo)
            throw std::runtime_error("undo failed");
        m_log.push_back("undo " + m_name);
    }
    ActionLocation GetLocationAfterRedo() const override { return {pageIndex, {1, 0}}; }

    bool failUndo = false;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

TEST(ChangeDictionaryEntryAction, MultipleChangesRestoreTheDictionaryByteForByte)
{
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    dictionary->Set("Type", std::make_unique<PDFObjectName>("Annot"));
    dictionary->Set("F", std::make_unique<PDFObjectInt>(4));
    const std::string before = Written(*dictionary);

    // Replace /F, add /NM, remove /Type: one edit of three steps, performed through Do.
    auto edit = std::make_unique<MultipleAction>();
    edit->Add(
        std::make_unique<ChangeDictionaryEntryAction>(dictionary, "F", std::make_unique<PDFObjectInt>(6)));
    edit->Add(std::make_unique<ChangeDictionaryEntryAction>(dictionary, "NM",
                                                            std::make_unique<PDFObjectName>("a1")));
    edit->Add(std::make_unique<ChangeDictionaryEntryAction>(dictionary, "Type", nullptr));
    EXPECT_EQ(edit->Count(), 3);

    UndoHistory history;
    edit->Do(nullptr);
    const std::string after = Written(*dictionary);
    EXPECT_EQ(after, "<</F 6/NM/a1>>");
    history.Push(std::move(edit));

    for (int round = 0; round < 3; ++round) {
        history.Undo(nullptr);
        EXPECT_EQ(Written(*dictionary), before) << round;
        history.Redo(nullptr);
        EXPECT_EQ(Written(*dictionary), after) << round;
    }
}

TEST(ChangeDictionaryEntryAction, TwoChangesOfOneKeyUndoInReverse)
{
    // The same key changed twice in one edit: only undoing in reverse order gets back to the
    // first value.
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    dictionary->Set("V", std::make_unique<PDFObjectInt>(1));
    MultipleAction edit;
    edit.Add(
        std::make_unique<ChangeDictionaryEntryAction>(dictionary, "V", std::make_unique<PDFObjectInt>(2)));
    edit.Add(std::make_unique<ChangeDictionaryEntryAction>(dictionary, "V", nullptr));
    edit.Do(nullptr);
    EXPECT_EQ(Written(*dictionary), "<<>>");
    edit.Undo(nullptr);
    EXPECT_EQ(Written(*dictionary), "<</V 1>>");
    edit.Do(nullptr);
    EXPECT_EQ(Written(*dictionary), "<<>>");
}

TEST(UndoHistory, PushUndoRedoAndTheRedoTail)
{
    std::vector<std::string> log;
    UndoHistory history;
    EXPECT_EQ(history.GetCurrent(), -1);
    EXPECT_EQ(history.GetTop(), -1);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.Undo(nullptr).page, -1); // nothing to do: no change
    EXPECT_EQ(history.Redo(nullptr).page, -1);

    EXPECT_EQ(history.Push(std::make_unique<LoggingAction>("a", 0, log)), 0);
    EXPECT_EQ(history.Push(std::make_unique<LoggingAction>("b", 1, log)), 1);
    EXPECT_EQ(history.Push(std::make_unique<LoggingAction>("c", 2, log)), 2);
    EXPECT_TRUE(log.empty()); // recording never performs

    const ActionLocation afterUndo = history.Undo(nullptr);
    EXPECT_EQ(afterUndo.page, 2);
    EXPECT_FALSE(afterUndo.HasPoint());
    history.Undo(nullptr);
    EXPECT_EQ(history.GetCurrent(), 0);
    EXPECT_TRUE(history.CanRedo());
    const ActionLocation afterRedo = history.Redo(nullptr);
    EXPECT_EQ(afterRedo.page, 1);
    EXPECT_TRUE(afterRedo.HasPoint());

    // A new edit drops the undone "c".
    EXPECT_EQ(history.Push(std::make_unique<LoggingAction>("d", 3, log)), 2);
    EXPECT_EQ(history.Count(), 3);
    EXPECT_FALSE(history.CanRedo());
    while (history.CanUndo())
        history.Undo(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"undo c", "undo b", "do b", "undo d", "undo b", "undo a"}));
    EXPECT_EQ(history.GetCurrent(), -1);
    EXPECT_EQ(history.GetTop(), 2);

    history.Clear();
    EXPECT_FALSE(history.HasActions());
    EXPECT_EQ(history.GetCurrent(), -1);
    EXPECT_EQ(history.GetTop(), -1);
}

TEST(UndoHistory, AFailingUndoKeepsThePosition)
{
    std::vector<std::string> log;
    UndoHistory history;
    auto action = std::make_unique<LoggingAction>("a", 0, log);
    LoggingAction* failing = action.get();
    history.Push(std::move(action));
    failing->failUndo = true;
    EXPECT_THROW(history.Undo(nullptr), std::runtime_error);
    EXPECT_EQ(history.GetCurrent(), 0);
    failing->failUndo = false;
    history.Undo(nullptr);
    EXPECT_EQ(history.GetCurrent(), -1);
}

TEST(UndoHistory, TheSavedMarkTellsWhetherTheRecordIsBackWhereTheSaveLeftIt)
{
    // Steps: 'p' records an action, 'u' undoes, 'r' redoes, 's' marks the save, 'c' clears.
    struct Case
    {
        const char* steps;
        bool atSaved;
    };
    const Case cases[] = {
        {"", true},           // loaded, nothing done
        {"p", false},         // one change
        {"pu", true},         // the change undone: the file as loaded
        {"pur", false},       // and done again
        {"pps", true},        // saved after two changes
        {"ppsu", false},      // undoing past a save leaves a change to save
        {"ppsur", true},      // redone: as saved
        {"ppsuu", false},     // two back from the save
        {"ppsuup", false},    // a new change over the undone ones: the saved state is gone
        {"ppsuupuu", false},  // even back at the start
        {"ppsuupuupc", true}, // a save clears the record: the empty record is the saved state
        {"pusp", false},      // saved with the change undone, then a new change
        {"puspu", true},      // that change undone again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        std::vector<std::string> log;
        UndoHistory history;
        for (const char* step = c.steps; *step; ++step) {
            switch (*step) {
            case 'p':
                history.Push(std::make_unique<LoggingAction>("a", 0, log));
                break;
            case 'u':
                history.Undo(nullptr);
                break;
            case 'r':
                history.Redo(nullptr);
                break;
            case 's':
                history.MarkSaved();
                break;
            case 'c':
                history.Clear();
                break;
            }
        }
        EXPECT_EQ(history.IsAtSaved(), c.atSaved);
    }
}

TEST(MultipleAction, OrdersOfChildrenAndLocations)
{
    // Children "a" (page 4) and "b" (page 7) of each composite kind, and composites without
    // children; the log of one Do and then one Undo, and the pages given after each.
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<MultipleAction>()> make;
        int children;
        std::vector<std::string> log;
        int32_t pageAfterUndo, pageAfterRedo;
    } cases[] = {
        {"last in, first out",
         [] { return std::make_unique<MultipleAction>(); },
         2,
         {"do a", "do b", "undo b", "undo a"},
         4,
         7},
        {"first in, first out",
         [] { return std::make_unique<CFIFO_Multiple_Action>(); },
         2,
         {"do a", "do b", "undo a", "undo b"},
         7,
         7},
        {"one child", [] { return std::make_unique<MultipleAction>(); }, 1, {"do a", "undo a"}, 4, 4},
        {"one child, first in, first out",
         [] { return std::make_unique<CFIFO_Multiple_Action>(); },
         1,
         {"do a", "undo a"},
         4,
         4},
        {"empty", [] { return std::make_unique<MultipleAction>(); }, 0, {}, -1, -1},
        {"empty, first in, first out",
         [] { return std::make_unique<CFIFO_Multiple_Action>(); },
         0,
         {},
         -1,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        std::unique_ptr<MultipleAction> composite = c.make();
        EXPECT_TRUE(composite->forward);
        EXPECT_EQ(composite->pageIndex, -1);
        if (c.children > 0)
            composite->Add(std::make_unique<LoggingAction>("a", 4, log));
        if (c.children > 1)
            composite->Add(std::make_unique<LoggingAction>("b", 7, log));
        composite->Add(nullptr); // nothing to hold
        EXPECT_EQ(composite->Count(), c.children);
        composite->Do(nullptr);
        composite->Undo(nullptr);
        EXPECT_EQ(log, c.log);
        const ActionLocation afterUndo = composite->GetLocationAfterUndo();
        const ActionLocation afterRedo = composite->GetLocationAfterRedo();
        EXPECT_EQ(afterUndo.page, c.pageAfterUndo);
        EXPECT_EQ(afterRedo.page, c.pageAfterRedo);
        // The children's own points come through: LoggingAction gives one only after redo.
        EXPECT_FALSE(afterUndo.HasPoint());
        EXPECT_EQ(afterRedo.HasPoint(), c.children > 0);
    }
}

// The history against a plain model: a vector of action numbers and the current index. Random
// steps (fixed seed) push, undo, redo and clear, and now and then make an action's next undo or
// redo raise. Every step compares the indices and states, which action ran in which direction,
// the location returned and which actions were destroyed, newest first.
class ModelAction : public RollableAction
{
public:
    struct Journal
    {
        std::vector<std::string> runs;
        std::vector<int> destroyed;
    };

    ModelAction(int number, Journal& journal)
        : RollableAction(true, number % 5 - 1), m_number(number), m_journal(journal)
    {
    }
    ~ModelAction() override { m_journal.destroyed.push_back(m_number); }

    void Do(Document*) override { Run(failRedo, "do "); }
    void Undo(Document*) override { Run(failUndo, "undo "); }
    // Numbers make the locations tell the actions and the two directions apart.
    ActionLocation GetLocationAfterUndo() const override
    {
        return m_number % 3 == 0 ? RollableAction::GetLocationAfterUndo()
                                 : ActionLocation{m_number, {float(m_number), -1.0f}};
    }
    ActionLocation GetLocationAfterRedo() const override
    {
        return {m_number + 100000, {0.0f, float(m_number)}};
    }

    bool failUndo = false;
    bool failRedo = false;

private:
    void Run(bool& fail, const char* direction)
    {
        if (fail) {
            fail = false;
            throw std::runtime_error("failed");
        }
        m_journal.runs.push_back(direction + std::to_string(m_number));
    }

    int m_number;
    Journal& m_journal;
};

TEST(UndoHistory, BehavesAsAVectorModelOverRandomSteps)
{
    ModelAction::Journal journal;
    std::vector<std::string> runs; // what the model expects in the journal
    std::vector<int> destroyed;    // likewise
    std::vector<int> model;        // the recorded action numbers, oldest first
    int32_t current = -1;
    std::map<int, ModelAction*> alive; // by number, while the history holds them
    int next = 0, undoFailures = 0, redoFailures = 0;

    std::mt19937 random(20261215);
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    auto expectLocation = [](const ActionLocation& got, const ActionLocation& wanted) {
        EXPECT_EQ(got.page, wanted.page);
        EXPECT_EQ(got.point, wanted.point);
    };
    auto dropAbove = [&](int32_t index) {
        for (int32_t i = static_cast<int32_t>(model.size()) - 1; i > index; --i) {
            destroyed.push_back(model[static_cast<size_t>(i)]);
            alive.erase(model[static_cast<size_t>(i)]);
        }
        model.resize(static_cast<size_t>(index + 1));
    };
    {
        UndoHistory history;
        for (int step = 0; step < 4000; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const int kind = static_cast<int>(random() % 100);
            if (kind < 35) {
                auto action = std::make_unique<ModelAction>(next, journal);
                alive[next] = action.get();
                dropAbove(current);
                model.push_back(next++);
                current = static_cast<int32_t>(model.size()) - 1;
                EXPECT_EQ(history.Push(std::move(action)), current);
            } else if (kind < 67) {
                if (current == -1) {
                    expectLocation(history.Undo(nullptr), {});
                } else {
                    ModelAction* action = alive.at(model[static_cast<size_t>(current)]);
                    if (action->failUndo) {
                        EXPECT_THROW(history.Undo(nullptr), std::runtime_error);
                        ++undoFailures;
                    } else {
                        const ActionLocation wanted = action->GetLocationAfterUndo();
                        runs.push_back("undo " + std::to_string(model[static_cast<size_t>(current)]));
                        --current;
                        expectLocation(history.Undo(nullptr), wanted);
                    }
                }
            } else if (kind < 94) {
                if (current == static_cast<int32_t>(model.size()) - 1) {
                    expectLocation(history.Redo(nullptr), {});
                } else {
                    ++current; // before the action runs, so also when it raises
                    ModelAction* action = alive.at(model[static_cast<size_t>(current)]);
                    if (action->failRedo) {
                        EXPECT_THROW(history.Redo(nullptr), std::runtime_error);
                        ++redoFailures;
                    } else {
                        runs.push_back("do " + std::to_string(model[static_cast<size_t>(current)]));
                        expectLocation(history.Redo(nullptr), action->GetLocationAfterRedo());
                    }
                }
            } else if (kind < 96) {
                dropAbove(-1);
                current = -1;
                history.Clear();
            } else if (!alive.empty()) {
                // The next undo or redo of an action the history holds will raise.
                auto at = alive.begin();
                std::advance(at, static_cast<long>(random() % alive.size()));
                (chance(50) ? at->second->failUndo : at->second->failRedo) = true;
            }
            const int32_t top = static_cast<int32_t>(model.size()) - 1;
            ASSERT_EQ(history.GetCurrent(), current);
            ASSERT_EQ(history.GetTop(), top);
            ASSERT_EQ(history.Count(), static_cast<int32_t>(model.size()));
            ASSERT_EQ(history.HasActions(), !model.empty());
            ASSERT_EQ(history.CanUndo(), current != -1);
            ASSERT_EQ(history.CanRedo(), current != top);
            ASSERT_EQ(journal.runs, runs);
            ASSERT_EQ(journal.destroyed, destroyed);
        }
        dropAbove(-1);
    }
    EXPECT_EQ(journal.destroyed, destroyed); // the history's own end, newest first too
    // The walk reached what it is for.
    EXPECT_GT(undoFailures, 5);
    EXPECT_GT(redoFailures, 5);
    EXPECT_GT(journal.runs.size(), 1000u);
}

} // namespace
} // namespace Zelk
