// The undoable removal of a text run: the run out of its text object and back at its index, owned
// by the action exactly while it is out (ASan checks that it is deleted once in either state).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/editing/undo/PhraseAction.h"
#include "tests/engine/content/text/TextFixtures.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

std::string Texts(const TextObject& text)
{
    std::string out;
    for (const auto& run : text.GetPhrases())
        out += run->GetText().ToUtf8();
    return out;
}

TEST(PhraseAction, RemovesTheRunAndPutsItBackAtItsIndex)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> indices; // recorded in this order, each done at once
        std::vector<std::string> afterEachDo;
    };
    const std::vector<Case> cases{
        {"the last run, put back by appending", {3}, {"abc"}},
        {"the first run", {0}, {"bcd"}},
        {"several, undone in reverse order", {1, 1, 0}, {"acd", "ad", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextPage page("BT /F1 10 Tf (a) Tj (b) Tj (c) Tj (d) Tj ET", "phrase-action");
        TextObject& text = page.Text();
        std::vector<std::unique_ptr<PhraseAction>> actions;
        for (size_t k = 0; k < c.indices.size(); ++k) {
            const CPhrase* run = text.At(c.indices[k]);
            actions.push_back(std::make_unique<PhraseAction>(text, c.indices[k]));
            PhraseAction& action = *actions.back();
            EXPECT_FALSE(action.forward);
            EXPECT_EQ(action.pageIndex, -1);
            EXPECT_EQ(action.GetHeldPhrase(), nullptr);
            action.Do(nullptr);
            EXPECT_EQ(action.GetHeldPhrase(), run);
            EXPECT_EQ(Texts(text), c.afterEachDo[k]);
        }
        for (auto action = actions.rbegin(); action != actions.rend(); ++action) {
            (*action)->Undo(nullptr);
            EXPECT_EQ((*action)->GetHeldPhrase(), nullptr);
        }
        EXPECT_EQ(Texts(text), "abcd");
        for (const auto& run : text.GetPhrases())
            EXPECT_EQ(run->GetTextObject(), &text);
        // Redone, then dropped in the done state: the actions delete their runs (under ASan a
        // second deletion or none would show).
        for (auto& action : actions)
            action->Do(nullptr);
        EXPECT_EQ(Texts(text), c.afterEachDo.back());
        actions.clear();
        EXPECT_EQ(Texts(text), c.afterEachDo.back());
    }
}

TEST(PhraseAction, UndoneActionsLeaveTheRunToTheTextObjectAndBadIndicesLoseNothing)
{
    TextPage page("BT /F1 10 Tf (a) Tj (b) Tj (c) Tj ET", "phrase-action-index");
    TextObject& text = page.Text();
    {
        PhraseAction action(text, 1);
        action.Do(nullptr);
        action.Undo(nullptr);
    }
    // Still the text object's, alive.
    EXPECT_EQ(Texts(text), "abc");
    EXPECT_EQ(text.At(1)->GetText().ToUtf8(), "b");

    // An index outside the list: nothing removed, nothing held.
    PhraseAction outside(text, 3);
    EXPECT_THROW(outside.Do(nullptr), TextObject::Phrases::ZelkListException);
    EXPECT_EQ(outside.GetHeldPhrase(), nullptr);
    EXPECT_EQ(Texts(text), "abc");
    outside.Undo(nullptr);
    EXPECT_EQ(Texts(text), "abc");

    // The list shrank under a held run: putting it back refuses, and the run stays held.
    PhraseAction last(text, 2);
    last.Do(nullptr);
    PhraseAction first(text, 0);
    first.Do(nullptr);
    EXPECT_EQ(Texts(text), "b");
    EXPECT_THROW(last.Undo(nullptr), TextObject::Phrases::ZelkListException);
    ASSERT_NE(last.GetHeldPhrase(), nullptr);
    first.Undo(nullptr);
    last.Undo(nullptr);
    EXPECT_EQ(Texts(text), "abc");
}

} // namespace
