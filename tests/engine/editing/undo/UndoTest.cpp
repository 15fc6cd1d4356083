#include <gtest/gtest.h>

#include <memory>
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

TEST(MultipleAction, OrderOfChildrenAndLocations)
{
    std::vector<std::string> log;
    MultipleAction empty;
    EXPECT_EQ(empty.pageIndex, -1);
    EXPECT_EQ(empty.GetLocationAfterUndo().page, -1);

    MultipleAction lifo;
    CFIFO_Multiple_Action fifo;
    for (MultipleAction* composite : {&lifo, static_cast<MultipleAction*>(&fifo)}) {
        composite->Add(std::make_unique<LoggingAction>("first", 4, log));
        composite->Add(std::make_unique<LoggingAction>("second", 7, log));
        composite->Do(nullptr);
        composite->Undo(nullptr);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"do first", "do second", "undo second", "undo first", "do first",
                                             "do second", "undo first", "undo second"}));
    EXPECT_EQ(lifo.GetLocationAfterUndo().page, 4);
    EXPECT_EQ(lifo.GetLocationAfterRedo().page, 7);
    EXPECT_EQ(fifo.GetLocationAfterUndo().page, 7);
    EXPECT_EQ(fifo.GetLocationAfterRedo().page, 7);
}

} // namespace
} // namespace Zelk
