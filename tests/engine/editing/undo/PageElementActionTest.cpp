#include <gtest/gtest.h>

#include <memory>

#include "engine/content/elements/Marked_Content.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/editing/undo/MultipleAction.h"
#include "engine/editing/undo/PageElementAction.h"
#include "tests/engine/editing/undo/CountedPoint.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

TEST(PageElementAction, RemovalAndInsertionAlternateAndDeleteTheElementOnce)
{
    int deleted = 0;
    {
        PageElementSequence sequence;
        for (const char* tag : {"a", "b", "c"})
            sequence.Add(std::make_unique<CountedPoint>(tag, deleted));

        PageElementAction removal(sequence, 1);
        removal.Do(nullptr);
        EXPECT_EQ(Tags(sequence), "ac");
        ASSERT_NE(removal.GetHeldElement(), nullptr);
        removal.Undo(nullptr);
        EXPECT_EQ(Tags(sequence), "abc");
        EXPECT_EQ(removal.GetHeldElement(), nullptr);
        EXPECT_EQ(removal.GetLocationAfterUndo().page, -1);
        EXPECT_FALSE(removal.GetLocationAfterRedo().HasPoint());

        // Removed when the action ends: the action deletes it.
        {
            PageElementAction again(sequence, 0);
            again.Do(nullptr);
        }
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(Tags(sequence), "bc");

        // Inserted when the action ends: the sequence deletes it with itself.
        {
            PageElementAction insertion(sequence, std::make_unique<CountedPoint>("x", deleted));
            insertion.Do(nullptr);
            EXPECT_EQ(Tags(sequence), "xbc");
            insertion.Undo(nullptr);
            EXPECT_EQ(Tags(sequence), "bc");
            insertion.Do(nullptr);
        }
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(Tags(sequence), "xbc");

        // A removal outside the list raises and changes nothing.
        PageElementAction outside(sequence, 7);
        EXPECT_THROW(outside.Do(nullptr), PageElementSequence::ZelkListException);
        EXPECT_EQ(Tags(sequence), "xbc");
    }
    EXPECT_EQ(deleted, 4);
}

TEST(PageElementAction, ABackgroundEditCountsItsRemovalsAndUndoesInOrder)
{
    // Removals of the elements at 1 and 3, each index less the removals before it, then a new
    // element at 0; undone last to first the page is as before.
    int deleted = 0;
    PageElementSequence sequence;
    for (const char* tag : {"a", "B", "c", "D", "e"})
        sequence.Add(std::make_unique<CountedPoint>(tag, deleted));
    MultipleAction edit;
    edit.Add(std::make_unique<PageElementAction>(sequence, 1));
    edit.Add(std::make_unique<PageElementAction>(sequence, 3 - 1));
    edit.Add(std::make_unique<PageElementAction>(sequence, std::make_unique<CountedPoint>("N", deleted)));
    edit.Do(nullptr);
    EXPECT_EQ(Tags(sequence), "Nace");
    edit.Undo(nullptr);
    EXPECT_EQ(Tags(sequence), "aBcDe");
    edit.Do(nullptr);
    EXPECT_EQ(Tags(sequence), "Nace");
    EXPECT_EQ(deleted, 0);
}

} // namespace
