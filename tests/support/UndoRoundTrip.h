#pragma once

// Checks an undoable edit the way the editor uses it: undone and done again several times, each
// time back to the exact "before" and "after" states, recorded in a history, and destroyed once
// in its undone and once in its done state. States are compared through snapshots, texts the
// caller takes of what the edit changes (the written bytes of a dictionary, a page's content, an
// annotation's saved dictionary). Under the sanitizers the two destructions also show that what
// the action owns in either state is freed exactly once.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/editing/undo/MultipleAction.h"
#include "engine/editing/undo/RollableAction.h"
#include "engine/editing/undo/UndoHistory.h"

namespace ZelkTest {

struct UndoSnapshot
{
    std::string name;
    std::function<std::string()> take;
};

// The locations the action gave after its last undo and its last redo through the history.
struct UndoRoundTripLocations
{
    Zelk::ActionLocation afterUndo;
    Zelk::ActionLocation afterRedo;
};

// edit performs the edit as a recorder does (changes the document and returns an action that
// reflects the change, or builds the action and calls its Do) and returns the action in its done
// state; it is called twice, the second time on the document as it was before the first. The
// edit must change at least one snapshot. Leaves the document in the done state.
inline UndoRoundTripLocations
ExpectUndoRoundTrips(Zelk::Document* document,
                     const std::function<std::unique_ptr<Zelk::RollableAction>()>& edit,
                     const std::vector<UndoSnapshot>& snapshots, int rounds = 3)
{
    auto take = [&] {
        std::vector<std::string> taken;
        for (const UndoSnapshot& snapshot : snapshots)
            taken.push_back(snapshot.take());
        return taken;
    };
    auto expect = [&](const std::vector<std::string>& expected, const std::string& step) {
        const std::vector<std::string> now = take();
        for (size_t i = 0; i < snapshots.size(); ++i)
            EXPECT_EQ(now[i], expected[i]) << snapshots[i].name << " " << step;
    };

    const std::vector<std::string> before = take();
    std::unique_ptr<Zelk::RollableAction> action = edit();
    const std::vector<std::string> after = take();
    EXPECT_NE(before, after) << "the edit changed none of the snapshots";
    if (!action) {
        ADD_FAILURE() << "the edit gave no action";
        return {};
    }
    for (int round = 1; round <= rounds; ++round) {
        action->Undo(document);
        expect(before, "after undo " + std::to_string(round));
        action->Do(document);
        expect(after, "after do " + std::to_string(round));
    }
    {
        // Destroyed undone, by the history that holds it.
        action->Undo(document);
        Zelk::UndoHistory history;
        history.Push(std::move(action));
        history.Clear();
        expect(before, "after the undone action was destroyed");
    }

    UndoRoundTripLocations locations;
    Zelk::UndoHistory history;
    history.Push(edit());
    expect(after, "after the edit was made again");
    for (int round = 1; round <= rounds; ++round) {
        locations.afterUndo = history.Undo(document);
        expect(before, "after history undo " + std::to_string(round));
        EXPECT_FALSE(history.CanUndo());
        locations.afterRedo = history.Redo(document);
        expect(after, "after history redo " + std::to_string(round));
        EXPECT_FALSE(history.CanRedo());
    }
    // Destroyed done.
    history.Clear();
    expect(after, "after the done action was destroyed");
    return locations;
}

} // namespace ZelkTest
