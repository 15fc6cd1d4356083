// The clipboard, undo and object order commands against fakes of the view and its document: when
// each is enabled (selection kind, mode, clipboard, the gate's prompts), what it asks the view to
// do, which commands it refreshes afterwards, and the modified flag that undo and redo leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/CommandTable.h"
#include "engine/editing/undo/UndoHistory.h"
#include "tests/app/commands/SpyControl.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk::App;

namespace {

// Every test gets its own fixture, so views, gate, prompt and command states start fresh. The
// constructor body joins the fakes after all members exist: the host hands the active view to the
// commands, the view carries the document and the gate, and the gate asks the prompt. Tests then
// set flags on the view, refresh a command and read its state from the store.
class EditCommandsTest : public ::testing::Test
{
protected:
    EditCommandsTest() : store(GetCommandTable())
    {
        view.document = &document;
        view.pageCount = 8;
        document.firstView = &view;
        host.Activate(&view);
        view.gate.SetPrompt(&prompt);
        SetCommandDialogs(&dialogs);
    }
    // The command dialogs are set through a free function and outlive no fixture by themselves, so
    // the pointer is cleared here, before the dialogs member is destroyed.
    ~EditCommandsTest() override { SetCommandDialogs(nullptr); }

    // Refreshes first because IsEnabled reads the state the last update left, not the view's
    // current flags. The id must be in the command table, since the result of Get is used without
    // a null check.
    bool EnabledAfterRefresh(uint32_t id)
    {
        store.Refresh(id);
        return store.Get(id)->IsEnabled();
    }
    // Switches the refusal message of the operation off, as the user's tick in it does.
    void SwitchPromptOff(PermissionOperation operation)
    {
        // The gate learns that a message is off from the answer to a prompt, so one is raised with
        // showAgain false. The flag goes back to true at once, otherwise the next operation
        // prompted would be switched off too.
        prompt.showAgain = false;
        view.gate.Prompt(static_cast<int32_t>(operation));
        prompt.showAgain = true;
    }

    ActionStore store;
    ZelkTest::FakeCommandHost host;
    ZelkTest::FakeDocumentView view;
    ZelkTest::FakePDFDocument document;
    ZelkTest::FakePermissionPrompt prompt;
    ZelkTest::FakeCommandDialogs dialogs;
};

} // namespace

TEST_F(EditCommandsTest, ClipboardCommandsFollowSelectionModeClipboardAndPrompts)
{
    // The fake view answers CanCut as the view does: CanCopy outside the text-copy mode.
    struct Case
    {
        const char* name;
        uint32_t transformer;
        bool images;
        int32_t mode;
        int32_t clipboard;
        bool canCopy;
        bool canPaste;
        int32_t promptOff; // the operation whose refusal message is off; -1 for none
        bool copy, cut, paste;
    };
    // Rows differ from a neighbour in few inputs, so that a failure points at one rule. For a
    // multi-selection the view's canCopy does not count: with no images and canCopy false, copy
    // and cut are still expected on. Its canPaste does count: with a bitmap on the clipboard,
    // paste is on when canPaste is true and off when it is false. The crop frame loses cut alone,
    // although canCut is true for that row.
    const Case cases[] = {
        {"text selected", kNoTransformer, false, kModeSelect, kClipboardUnicodeText, true, true, -1, true,
         true, true},
        {"nothing selected", kNoTransformer, false, kModeSelect, kClipboardEmpty, false, false, -1, false,
         false, false},
        {"multi-selection with an image, text on the clipboard", kMultiSelectionTransformer, true,
         kModeSelect, kClipboardUnicodeText, true, true, -1, false, false, false},
        {"multi-selection without images, a bitmap on the clipboard", kMultiSelectionTransformer, false,
         kModeSelect, kClipboardBitmap, false, true, -1, true, true, true},
        {"multi-selection without images, nothing to paste", kMultiSelectionTransformer, false, kModeSelect,
         kClipboardEmpty, true, false, -1, true, true, false},
        {"multi-selection, a bitmap the view cannot paste", kMultiSelectionTransformer, false, kModeSelect,
         kClipboardBitmap, true, false, -1, true, true, false},
        {"crop frame", kCropTransformer, false, kModeSelect, kClipboardUnicodeText, true, true, -1, true,
         false, true},
        {"text-copy mode", kNoTransformer, false, kModeTextCopy, kClipboardUnicodeText, true, false, -1, true,
         false, false},
        {"copy switched off", kNoTransformer, false, kModeSelect, kClipboardUnicodeText, true, true, 6, false,
         true, true},
        {"cut switched off", kNoTransformer, false, kModeSelect, kClipboardUnicodeText, true, true, 7, true,
         false, true},
        {"paste switched off", kMultiSelectionTransformer, false, kModeSelect, kClipboardBitmap, true, true,
         9, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before SwitchPromptOff: it brings back messages an earlier row switched off.
        // Without it the row for operation 7 would still find copy disabled by the row for
        // operation 6. The value -1 has every permission bit set.
        view.gate.Init(-1, true);
        if (c.promptOff >= 0)
            SwitchPromptOff(static_cast<PermissionOperation>(c.promptOff));
        view.transformerType = c.transformer;
        view.multiSelectionHasNoImages = !c.images;
        view.mode = c.mode;
        // Host and view each hold a clipboard kind; both get the row's value so that they cannot
        // disagree.
        host.clipboardKind = c.clipboard;
        view.clipboardKind = c.clipboard;
        view.canCopy = c.canCopy;
        view.canCut = c.canCopy && c.mode != kModeTextCopy;
        view.canPaste = c.canPaste;
        EXPECT_EQ(EnabledAfterRefresh(57634), c.copy);
        EXPECT_EQ(EnabledAfterRefresh(2412), c.copy) << "copy as table takes copy's rule";
        EXPECT_EQ(EnabledAfterRefresh(57635), c.cut);
        EXPECT_EQ(EnabledAfterRefresh(57637), c.paste);
        EXPECT_EQ(EnabledAfterRefresh(2450), c.paste);
    }

    // Without an active view every one is off.
    host.Activate(nullptr);
    for (const uint32_t id : {57634u, 2412u, 57635u, 57637u, 2450u, 57643u, 57644u, 2405u, 2406u})
        EXPECT_FALSE(EnabledAfterRefresh(id)) << id;
}

TEST_F(EditCommandsTest, EachCommandCallsTheViewThenRefreshesItsChildren)
{
    struct Case
    {
        uint32_t id;
        std::vector<std::string> calls;
        std::vector<uint32_t> children;
    };
    // The calls are compared as a whole vector, so their order counts: Cut has to come before
    // UpdateCaret. The children are those that must be refreshed; an extra refresh of another
    // command would not fail the test.
    const Case cases[] = {
        {57634, {"Copy"}, {57637, 2450}},
        {2412, {"CopyTextAsTable"}, {57637, 2450}},
        {57635, {"Cut", "UpdateCaret"}, {57603, 57643, 57644, 57637, 2450, 57634}},
        {57637, {"Paste(false)"}, {57603, 57643, 57644}},
        {2450, {"Paste(true)"}, {57603, 57643, 57644}},
        {57643, {"Undo"}, {57603, 57644, 57637, 57634, 57635}},
        {57644, {"Redo"}, {57603, 57643, 57637, 57634, 57635}},
        {2405, {"MoveObjectToFront"}, {57603, 57643, 57644}},
        {2406, {"MoveObjectToBack"}, {57603, 57643, 57644}},
    };
    view.gate.Init(-1, true);
    view.canCopy = view.canCut = view.canPaste = view.canUndo = view.canRedo = true;
    host.clipboardKind = kClipboardBitmap;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZelkTest::Journal journal;
        // The spies write to the journal, so it is declared first and destroyed last. Both live
        // for one row only, which keeps one command's updates out of the next row.
        ZelkTest::CommandSpies spies(store, journal, c.children);
        ASSERT_TRUE(EnabledAfterRefresh(c.id));
        // Cleared after the refresh above, so that only what Execute causes is counted.
        journal.clear();
        view.calls.clear();
        store.Execute(c.id);
        EXPECT_EQ(view.calls, c.calls);
        for (const uint32_t child : c.children)
            EXPECT_TRUE(std::ranges::count(journal, std::to_string(child) + ":Update") > 0)
                << "child " << child;
    }

    // A disabled command asks the view for nothing.
    view.canPaste = false;
    for (const uint32_t id : {57637u, 2450u}) {
        ASSERT_FALSE(EnabledAfterRefresh(id));
        view.calls.clear();
        store.Execute(id);
        EXPECT_TRUE(view.calls.empty()) << id;
    }
}

TEST_F(EditCommandsTest, ARefusalShowsTheDenialOnceAndSwitchedOffDisablesTheCommand)
{
    struct Case
    {
        uint32_t id;
        int32_t operation;
    };
    const Case cases[] = {
        {57634, 6}, {2412, 6}, {57635, 7}, {57637, 9}, {2450, 9}, {2405, 14},
        {2406, 15}, {2375, 2}, {2376, 5},  {2377, 4},  {2401, 3}, {2576, 8},
    };
    // The view allows everything here, which leaves the gate as the one reason for a refusal.
    view.canCopy = view.canCut = view.canPaste = true;
    dialogs.deletePages = std::vector<PageRange>{{0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A document that permits nothing, opened without the owner password.
        view.gate.Init(0, false);
        prompt.shown.clear();
        view.calls.clear();
        dialogs.calls.clear();
        // A missing permission alone does not disable a command: it stays enabled so that
        // executing it can show the denial.
        ASSERT_TRUE(EnabledAfterRefresh(c.id));
        store.Execute(c.id);
        EXPECT_EQ(prompt.shown, std::vector<int32_t>{c.operation});
        // The streamed message is evaluated only when the check fails, so front() is never called
        // on an empty vector.
        EXPECT_TRUE(view.calls.empty()) << view.calls.front();
        EXPECT_TRUE(dialogs.calls.empty());
        EXPECT_TRUE(store.Get(c.id)->IsEnabled());

        // The second run shows the message once more, now answered with showAgain false. The
        // command must go off within Execute itself, so its state is read before any refresh. The
        // count of 2 also shows that the refresh raises no prompt.
        prompt.showAgain = false;
        store.Execute(c.id);
        prompt.showAgain = true;
        EXPECT_FALSE(store.Get(c.id)->IsEnabled()) << "disabled at once";
        EXPECT_FALSE(EnabledAfterRefresh(c.id));
        EXPECT_EQ(prompt.shown.size(), 2u);
        EXPECT_TRUE(view.calls.empty());
    }
}

TEST_F(EditCommandsTest, ObjectOrderStopsAtTheEndOfAHeaderOrFooterBlock)
{
    view.gate.Init(-1, true);
    // One flag varies while the other stays true, to show that each command follows its own. With
    // front true and can false, 2405 is expected off and 2406 on.
    for (const bool front : {true, false}) {
        for (const bool can : {true, false}) {
            view.canMoveToFront = front ? can : true;
            view.canMoveToBack = front ? true : can;
            EXPECT_EQ(EnabledAfterRefresh(2405), !front || can);
            EXPECT_EQ(EnabledAfterRefresh(2406), front || can);
        }
    }
}

namespace {

// A view whose undo and redo go through a real edit record; the record's actions change nothing.
class RecordingView : public ZelkTest::FakeDocumentView
{
public:
    struct Edit : Zelk::RollableAction
    {
        Edit() : RollableAction(true, 0) {}
        // Neither Do nor Undo touches its argument, which is why the view below can pass nullptr
        // as the document.
        void Do(Zelk::Document*) override {}
        void Undo(Zelk::Document*) override {}
    };

    bool CanUndo() const override { return history.CanUndo(); }
    bool CanRedo() const override { return history.CanRedo(); }
    void Undo() override { history.Undo(nullptr); }
    void Redo() override { history.Redo(nullptr); }
    // Derived from the position in the history, not from a count of edits, so undoing or redoing
    // back to the saved point gives false again.
    bool HasEditsSinceSave() const override { return !history.IsAtSaved(); }

    Zelk::UndoHistory history;
};

} // namespace

TEST_F(EditCommandsTest, UndoAndRedoLeaveTheDocumentModifiedUnlessBackWhereItWasSaved)
{
    RecordingView recording;
    recording.document = &document;
    host.Activate(&recording);
    const auto edit = [&] {
        recording.history.Push(std::make_unique<RecordingView::Edit>());
        document.modified = true;
    };
    const auto save = [&] {
        recording.history.MarkSaved();
        document.modified = false;
    };
    // An ASSERT inside a lambda leaves only the lambda: on failure the command is not executed,
    // but the test goes on.
    const auto run = [&](uint32_t id) {
        ASSERT_TRUE(EnabledAfterRefresh(id)) << id;
        store.Execute(id);
    };
    // Just loaded: nothing to undo.
    EXPECT_FALSE(EnabledAfterRefresh(57643));
    EXPECT_FALSE(EnabledAfterRefresh(57644));

    // One edit undone: back as loaded, redo offered.
    edit();
    // The history goes from 0 edits to 1 and back to 0, which counts as saved without any
    // MarkSaved call.
    run(57643);
    EXPECT_FALSE(document.modified);
    EXPECT_FALSE(store.Get(57643)->IsEnabled());
    EXPECT_TRUE(store.Get(57644)->IsEnabled());
    EXPECT_FALSE(store.Get(57603)->IsEnabled()) << "nothing to save";
    run(57644);
    EXPECT_TRUE(document.modified);

    // Saved after two edits, then one undone: the saved file no longer shows the document.
    edit();
    save();
    // The save lambda sets only the history mark and the flag, so this command needs a refresh by
    // hand. After undo and redo it is read directly, because they refresh it themselves.
    store.Refresh(57603);
    EXPECT_FALSE(store.Get(57603)->IsEnabled());
    // The save was made at 2 edits. Undo leaves 1, so the document is modified; the redo below
    // returns to 2 and clears the flag.
    run(57643);
    EXPECT_TRUE(document.modified);
    EXPECT_TRUE(store.Get(57603)->IsEnabled()) << "Save is offered again";
    EXPECT_TRUE(store.Get(57643)->IsEnabled()) << "one edit is left to undo";
    run(57644);
    EXPECT_FALSE(document.modified) << "redone: as saved";
    EXPECT_FALSE(store.Get(57603)->IsEnabled());
}
