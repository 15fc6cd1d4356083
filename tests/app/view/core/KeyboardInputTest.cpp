// The keys of the document view over a real laid-out page with the engine caret placed in its
// text: every caret key with and without Ctrl and Shift, the keys the text takes without an
// effect, the read-only text-copy mode, typing over a word into a file peers read back, the
// character no font can show, the scroll steps and the caret's margins, and the Delete key and the
// arrows on each kind of selection with their Undo.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/view/core/GraphicObjectsTransformer.h"
#include "app/view/core/KeyboardInput.h"
#include "app/view/core/MultiSelectionTransformer.h"
#include "app/view/core/TextBlockTransformer.h"
#include "engine/content/text/TextAttributes.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/editing/text/SymbolRef.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/text/Word.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/app/view/core/InputHost.h"
#include "tests/engine/editing/caret/CaretFixtures.h"
#include "tests/engine/editing/headers/HeaderFixtures.h"
#include "tests/engine/editing/text/TextDump.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileChecks.h"
#include "tests/support/PaginationPeek.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/UndoRoundTrip.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// A missing corpus file is no failure: the document does not open and the tests that need it skip
// themselves.
fs::path CorpusPath(const std::string& file)
{
    return fs::path(CorpusFolder()) / file;
}

// A corpus page laid out in the view with the caret placed in front of a text of page 1.
struct TypedPage
{
    // The initialisers rely on the member order: the host works on the edited document and the
    // keys work on the host, so each is built after what it uses and destroyed before it.
    TypedPage(const std::string& file, const std::u16string& at, ClientSize client = {400, 300})
        : edited(CorpusPath(file)), host(edited, client), keys(host)
    {
        // Both early returns leave ready false, which covers a missing file as well as a page
        // without the wanted text. Callers must check ready before using the caret.
        if (!edited.opened)
            return;
        const TextIterator found = FindOnPage(host.Pages(), 0, at);
        if (found.IsAtEnd())
            return;
        // The caret needs its page list before it can be moved to a position on one of the pages.
        host.Caret().SetPageList(&host.Pages());
        host.Caret().MoveTo(found);
        host.UpdateCaret();
        // Caret and anchor together, taken once the caret is placed. Restart returns to this
        // state, and the tests compare against it.
        start = host.Caret().GetState();
        ready = true;
    }
    // Back to the start position, nothing selected, no selection frame, nothing logged.
    void Restart()
    {
        // Extending ends before the state is put back, so that a Shift left over from an earlier
        // round cannot stretch a selection. The frame and the log go last, so nothing the restart
        // itself causes shows up in later checks.
        host.Caret().EndSelecting();
        host.Caret().MarkSelection(false);
        host.Caret().SetState(start);
        host.UpdateCaret();
        host.DeleteTransformer();
        host.log.clear();
    }
    // Reads the text from the page in memory, so an edit is visible without saving.
    std::string PageText() { return BlocksText(edited.GetPage(0)); }

    EditedDocument edited;
    InputHost host;
    KeyboardInput keys;
    CaretState start;
    bool ready = false;
};

// There is no Shift parameter: Shift is sent as a key of its own, down before the other key and up
// after it.
KeyRecord Key(int32_t key, bool ctrl = false)
{
    KeyRecord record;
    record.key = key;
    record.ctrl = ctrl;
    return record;
}

// Types the text through the character handler.
void Type(KeyboardInput& keys, const std::u16string& text)
{
    // The flags after the character are Ctrl and Alt. The text goes in one 16-bit unit at a time,
    // so a character beyond that range has to be passed to OnChar directly.
    for (const char16_t c : text)
        EXPECT_TRUE(keys.OnChar({c, false, false}));
}

} // namespace

// The expected position is not written down but computed: the caret operation of the row runs
// first, the caret goes back to the start, and the key must then lead to the same state.
TEST(KeyboardInput, EachCaretKeyMovesAsItsRowSaysAndShiftExtendsTheSelection)
{
    // Inside "models", on a line of a paragraph with lines above and below.
    TypedPage t("mozilla_pdf.js/TAMReview.pdf", u"odels have been");
    if (!t.ready)
        GTEST_SKIP() << "corpus not present";
    CCaret& caret = t.host.Caret();
    using Move = void (CCaret::*)();
    // A pointer to a member function, so that a row can name the caret operation its key has to
    // match.
    struct Row
    {
        int32_t key;
        bool ctrl;
        Move move; // null: the caret stays
    };
    // Up and Down do the same with and without Ctrl. Page Up and Page Down move the caret with
    // Ctrl alone; without it the position must stay.
    const Row rows[] = {
        {kKeyHome, false, &CCaret::MoveLineStart},
        {kKeyHome, true, &CCaret::MoveBlockStart},
        {kKeyEnd, false, &CCaret::MoveLineEnd},
        {kKeyEnd, true, &CCaret::MoveBlockEnd},
        {kKeyLeft, false, &CCaret::MoveLeft},
        {kKeyLeft, true, &CCaret::MoveWordLeft},
        {kKeyRight, false, &CCaret::MoveRight},
        {kKeyRight, true, &CCaret::MoveWordRight},
        {kKeyUp, false, &CCaret::MoveUp},
        {kKeyUp, true, &CCaret::MoveUp},
        {kKeyDown, false, &CCaret::MoveDown},
        {kKeyDown, true, &CCaret::MoveDown},
        {kKeyPageUp, true, &CCaret::MovePageTextStart},
        {kKeyPageDown, true, &CCaret::MovePageTextEnd},
        {kKeyPageUp, false, nullptr},
        {kKeyPageDown, false, nullptr},
    };
    for (const Row& row : rows) {
        // Sixteen rows, each without and with Shift, make 32 rounds.
        for (const bool shift : {false, true}) {
            SCOPED_TRACE(std::to_string(row.key) + (row.ctrl ? " ctrl" : "") + (shift ? " shift" : ""));
            // Where the caret operation of the row takes the caret.
            t.Restart();
            // Selecting has to begin before the move, since the anchor stays where the caret is at
            // that moment. The Shift key below is pressed first for the same reason.
            if (shift)
                caret.BeginSelecting();
            if (row.move)
                (caret.*row.move)();
            const CaretState expected = caret.GetState();
            // Undoes the rehearsal, so the key starts from the same place as the operation did.
            t.Restart();

            if (shift) {
                EXPECT_TRUE(t.keys.OnKeyDown(Key(kKeyShift)));
            }
            EXPECT_TRUE(t.keys.OnKeyDown(Key(row.key, row.ctrl)));
            if (shift)
                t.keys.OnKeyUp(Key(kKeyShift));
            EXPECT_EQ(caret.GetState(), expected);
            EXPECT_FALSE(caret.IsSelecting()) << "Shift up ends the extending";
            // With Shift the anchor stays at the start and the caret runs away from it; without
            // Shift both end at the same place.
            EXPECT_EQ(caret.GetState().anchor, shift ? t.start.anchor : caret.GetState().caret);
            if (row.move) {
                // Keeps the comparison above from passing when neither the operation nor the key
                // moved anything. The start lies inside a word and a line so that there is room on
                // either side.
                EXPECT_NE(caret.GetState().caret, t.start.caret) << "the row moves the caret";
            }
            // The caret's block is the selection, the caret shown, the editing commands refreshed.
            auto* frame = dynamic_cast<TextBlockTransformer*>(t.host.GetTransformer());
            // Holds for the two rows without a move as well: even a key that leaves the caret in
            // place selects its block.
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->GetBlockIndex(), caret.GetBlockIndex());
            EXPECT_TRUE(frame->IsEditable());
            EXPECT_TRUE(t.host.IsCaretShown());
            EXPECT_TRUE(t.host.Logged("group 2234"));
        }
    }
    // Ctrl+A selects the caret's whole block, Ctrl+D collapses the selection onto the caret.
    t.Restart();
    EXPECT_TRUE(t.keys.OnKeyDown(Key('A', true)));
    EXPECT_TRUE(caret.HasSelection());
    // The selection must begin in the block the caret was in, at the first word of its first
    // paragraph, however far into the block the caret stood.
    EXPECT_EQ(caret.GetSelection().first.GetBlockIndex(), t.start.caret.block);
    EXPECT_EQ(caret.GetSelection().first.GetParagraphIndex(), 0);
    EXPECT_EQ(caret.GetSelection().first.GetWordIndex(), 0);
    EXPECT_TRUE(t.keys.OnKeyDown(Key('D', true)));
    // The selection from Ctrl+A is still there when Ctrl+D is sent, so this shows it being dropped
    // and not merely absent.
    EXPECT_FALSE(caret.HasSelection());
}

// These keys are reported as handled and yet must leave the caret, the scroll position, the
// history, the text and the modified flag alone.
TEST(KeyboardInput, KeysTheTableDoesNotListChangeNothingAndScrollNothing)
{
    TypedPage t("mozilla_pdf.js/TAMReview.pdf", u"odels have been");
    if (!t.ready)
        GTEST_SKIP() << "corpus not present";
    const std::string text = t.PageText();
    // The casts give the braced list a single element type, which the loop needs; the key
    // constants and the character literal would otherwise differ.
    for (const int32_t key : {static_cast<int32_t>(kKeyTab), static_cast<int32_t>(kKeyEscape),
                              static_cast<int32_t>(kKeyF5), static_cast<int32_t>('Q')}) {
        SCOPED_TRACE(key);
        t.Restart();
        const ClientPoint scroll = t.host.Scroll();
        EXPECT_TRUE(t.keys.OnKeyDown(Key(key))) << "taken by the text being edited";
        EXPECT_EQ(t.host.Caret().GetState(), t.start);
        EXPECT_EQ(t.host.Scroll().x, scroll.x);
        EXPECT_EQ(t.host.Scroll().y, scroll.y);
        // Restart removed the frame, and a caret key would have created a new one, so an empty
        // slot shows that the caret's path was not taken.
        EXPECT_EQ(t.host.GetTransformer(), nullptr) << "no caret operation ran";
    }
    // Checked once after the loop, so it covers all four keys together.
    EXPECT_EQ(t.edited.History().Count(), 0);
    EXPECT_EQ(t.PageText(), text);
    EXPECT_FALSE(t.edited.app.modified);
}

TEST(KeyboardInput, TheTextCopyModeMovesTheCaretButChangesNoText)
{
    TypedPage t("mozilla_pdf.js/TAMReview.pdf", u"odels have been");
    if (!t.ready)
        GTEST_SKIP() << "corpus not present";
    // The restarts below do not reset the mode, so it holds to the end of the test.
    t.host.mode = App::kModeTextCopy;
    const std::string text = t.PageText();
    for (const int32_t key : {static_cast<int32_t>(kKeyBack), static_cast<int32_t>(kKeyDelete)}) {
        t.Restart();
        t.keys.OnKeyDown(Key(key));
        // The caret has to stay too: Backspace may not turn into a move to the left.
        EXPECT_EQ(t.host.Caret().GetState(), t.start) << key;
    }
    EXPECT_EQ(t.PageText(), text);
    EXPECT_EQ(t.edited.History().Count(), 0);
    EXPECT_FALSE(t.edited.app.modified);
    // Typing is ignored altogether, and the arrows still move.
    EXPECT_TRUE(t.keys.OnChar({u'x', false, false}));
    EXPECT_EQ(t.PageText(), text);
    t.Restart();
    EXPECT_TRUE(t.keys.OnKeyDown(Key(kKeyRight)));
    // Shows that the mode blocks editing and not the keys as a whole.
    EXPECT_NE(t.host.Caret().GetState().caret, t.start.caret);
}

TEST(KeyboardInput, TypingOverADoubleClickedWordReplacesItInTheSavedFile)
{
    TypedPage t("mozilla_pdf.js/TAMReview.pdf", u"Working Papers");
    if (!t.ready)
        GTEST_SKIP() << "corpus not present";
    // Selects the word the caret stands in front of, "Working", so the first typed letter replaces
    // it.
    t.host.Caret().SelectWord();
    Type(t.keys, u"Zelk");
    EXPECT_TRUE(t.edited.app.modified);
    // One entry for each of the four letters. Removing the selected word adds none of its own, as
    // it belongs to the first letter's edit.
    EXPECT_EQ(t.edited.History().Count(), 4);
    EXPECT_TRUE(t.host.IsCaretShown());
    EXPECT_NE(dynamic_cast<TextBlockTransformer*>(t.host.GetTransformer()), nullptr);
    EXPECT_TRUE(t.host.Logged("command 57603"));

    // Backspace takes the last letter back out; Delete in front of the space takes nothing of the word.
    EXPECT_TRUE(t.keys.OnKeyDown(Key(kKeyBack)));
    // Puts the removed letter back, so the saved file can be checked for the complete word.
    Type(t.keys, u"k");
    // Ctrl and Alt characters are never typed.
    const int32_t entries = t.edited.History().Count();
    EXPECT_FALSE(t.keys.OnChar({u'x', true, false}));
    EXPECT_FALSE(t.keys.OnChar({u'x', false, true}));
    // A control character is turned away even without Ctrl or Alt.
    EXPECT_FALSE(t.keys.OnChar({27, false, false}));
    EXPECT_EQ(t.edited.History().Count(), entries);

    ScratchFolder folder("keys-typed-word");
    const fs::path out = folder / "typed.pdf";
    ASSERT_EQ(t.edited.document.Save(CUString::FromUtf8(out.string()), DocumentInfoDefaults{}),
              Document::kSaved);
    // Searching backwards from position 0 can match at the very beginning alone, so this tests
    // that the page's text starts with the new title. "Papers" following after one space shows
    // that the neighbouring word is intact.
    EXPECT_EQ(PdftotextPage(out, 1).rfind("Zelk Papers on Information Systems", 0), 0u)
        << PdftotextPage(out, 1);
    EXPECT_EQ(QpdfCheckFailure(out), "");
}

// Three refusals are compared with one success: a character without a glyph, one beyond 16 bits
// and a busy caret must each leave the history at the one entry of the first letter.
TEST(KeyboardInput, ACharacterNoFontCanShowWarnsAndLeavesTheModifiedFlag)
{
    // The title's Type 1 subset has an e; no font, its own or an installed one, has a glyph in
    // the private use area.
    TypedPage t("mozilla_pdf.js/tracemonkey_with_annotations.pdf", u"Trace-based");
    if (!t.ready)
        GTEST_SKIP() << "corpus not present";
    // A letter the font does have proves that typing works at this place, so the refusals below
    // come from the characters themselves.
    Type(t.keys, u"e");
    ASSERT_EQ(t.edited.History().Count(), 1);
    ASSERT_TRUE(t.edited.app.modified);
    // Both starting values are needed: a refusal that set the flag would show up with false, one
    // that cleared it with true.
    for (const bool modified : {false, true}) {
        SCOPED_TRACE(modified);
        t.edited.app.modified = modified;
        const std::string text = t.PageText();
        const CaretState state = t.host.Caret().GetState();
        t.host.log.clear();
        // Answers true although nothing was typed: the character counts as dealt with once the
        // warning is given.
        EXPECT_TRUE(t.keys.OnChar({u'\uE000', false, false}));
        EXPECT_TRUE(t.host.Logged("warn"));
        EXPECT_EQ(t.edited.app.modified, modified);
        EXPECT_EQ(t.PageText(), text);
        EXPECT_EQ(t.host.Caret().GetState(), state);
        EXPECT_EQ(t.edited.History().Count(), 1);
        EXPECT_TRUE(t.host.IsCaretShown()) << "the view goes on as after any character";
    }
    // A character outside the fonts' 16-bit range is refused the same way.
    t.edited.app.modified = false;
    t.host.log.clear();
    // Passed as a single code point, 0x1F600, which is above 0xFFFF and so does not fit in one
    // 16-bit unit.
    EXPECT_TRUE(t.keys.OnChar({U'\U0001F600', false, false}));
    EXPECT_TRUE(t.host.Logged("warn"));
    EXPECT_FALSE(t.edited.app.modified);
    // A caret busy with a search types nothing, and the flag stays as it was too.
    t.host.Caret().SetBusy(true);
    // The same letter was accepted at the start of the test, so the busy caret is the one thing
    // that can stop it here.
    EXPECT_TRUE(t.keys.OnChar({u'e', false, false}));
    t.host.Caret().SetBusy(false);
    EXPECT_FALSE(t.edited.app.modified);
    EXPECT_EQ(t.edited.History().Count(), 1);
}

// Deleting the last content of a block takes the block away, and with it the caret's place, the
// selection frame and the shown caret.
TEST(KeyboardInput, DeleteThatEmptiesABlockDropsTheSelectionAndHidesTheCaret)
{
    // A page whose only text is a new block of one letter.
    ScratchFolder folder("keys-delete-last");
    EditedDocument edited(BlankLetterPage(folder.Path()));
    ASSERT_TRUE(edited.opened);
    InputHost host(edited, {400, 300});
    KeyboardInput keys(host);
    CCaret& caret = host.Caret();
    ASSERT_TRUE(caret.CreateTextBlock(host.Pages(), 0, {300.0f, 600.0f}, TextAttributes{}));
    host.UpdateCaret();
    // The caret stands behind the letter after typing. Home brings it in front, because Delete
    // removes what follows the caret.
    Type(keys, u"x");
    EXPECT_TRUE(keys.OnKeyDown(Key(kKeyHome)));
    ASSERT_NE(host.GetTransformer(), nullptr);
    ASSERT_TRUE(host.IsCaretShown());
    // The letter goes first, its word's space last; each Delete before that keeps the caret's block.
    int32_t presses = 0;
    // The limit of four presses ends the loop with a failed check should the block never go away.
    while (caret.IsPlaced() && presses < 4) {
        // As long as the caret has a place, its block must still be framed before the next press.
        EXPECT_NE(host.GetTransformer(), nullptr) << presses;
        EXPECT_TRUE(keys.OnKeyDown(Key(kKeyDelete)));
        ++presses;
    }
    EXPECT_FALSE(caret.IsPlaced());
    // At least one press for the letter and one for the space, so the block may not vanish
    // together with the letter.
    EXPECT_GE(presses, 2);
    EXPECT_EQ(host.GetTransformer(), nullptr);
    EXPECT_FALSE(host.IsCaretShown());
    EXPECT_TRUE(edited.app.modified);
    EXPECT_EQ(BlocksText(edited.GetPage()), "");
}

// A refusal by permission and switched-off input look different to the caller: without permission
// Delete and Backspace are still taken, while with input off OnKeyDown answers false.
TEST(KeyboardInput, ARefusedPermissionIgnoresDeleteAndBackspaceAndTyping)
{
    TypedPage t("mozilla_pdf.js/TAMReview.pdf", u"odels have been");
    if (!t.ready)
        GTEST_SKIP() << "corpus not present";
    t.host.allowed = false;
    const std::string text = t.PageText();
    for (const int32_t key : {static_cast<int32_t>(kKeyBack), static_cast<int32_t>(kKeyDelete)})
        EXPECT_TRUE(t.keys.OnKeyDown(Key(key)));
    // Unlike the two keys above, a refused character is reported as not handled.
    EXPECT_FALSE(t.keys.OnChar({u'x', false, false})) << "passed on untyped";
    EXPECT_EQ(t.PageText(), text);
    EXPECT_EQ(t.host.Caret().GetState(), t.start);
    EXPECT_TRUE(t.host.Logged("permission"));
    // Input off: the keys do nothing at all.
    t.host.allowed = true;
    // Permission is granted again just before, so the input switch alone accounts for the ignored
    // key.
    t.host.view->SetInputEnabled(false);
    EXPECT_FALSE(t.keys.OnKeyDown(Key(kKeyRight)));
    EXPECT_EQ(t.host.Caret().GetState(), t.start);
}

// No caret is placed in these documents, so the arrows reach the scrolling and not the text.
TEST(KeyboardInput, TheArrowsScrollByTheZoomsLineStepsWhileNoTextIsEdited)
{
    struct Case
    {
        float zoom;
        ClientSize client;
        int32_t key;
        // Expected change of the scroll position in pixels.
        ClientPoint moved;
    };
    // At 100 percent a step is 10 pixels sideways and 50 up or down. At 1 percent the downward
    // step is down to a single pixel and not to zero, so the key still has an effect.
    const Case cases[] = {
        {100.0f, {400, 300}, kKeyRight, {10, 0}}, {100.0f, {400, 300}, kKeyLeft, {-10, 0}},
        {100.0f, {400, 300}, kKeyDown, {0, 50}},  {100.0f, {400, 300}, kKeyUp, {0, -50}},
        {1.0f, {200, 20}, kKeyDown, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.zoom) + " " + std::to_string(c.key));
        // Each case opens the document anew, so no scroll position or zoom carries over.
        EditedDocument edited(CorpusPath("mozilla_pdf.js/TAMReview.pdf"));
        if (!edited.opened)
            GTEST_SKIP() << "corpus not present";
        InputHost host(edited, c.client, c.zoom);
        KeyboardInput keys(host);
        // Away from the top-left corner, where there is room.
        if (c.zoom >= 100.0f)
            host.ScrollBy({100, 100});
        // The layout has to be current before the starting position is read, otherwise a pending
        // change could be counted as part of the key's step.
        host.view->Update();
        const ClientPoint before = host.Scroll();
        EXPECT_TRUE(keys.OnKeyDown(Key(c.key)));
        EXPECT_EQ(host.Scroll().x - before.x, c.moved.x);
        EXPECT_EQ(host.Scroll().y - before.y, c.moved.y);
        // Up is the bar's own line; the others tell the managers and the navigation commands.
        EXPECT_EQ(host.Logged("group 2226"), c.key != kKeyUp);
        // Sideways steps also notify the widgets; up and down do not.
        EXPECT_EQ(host.Logged("widgets"), c.key == kKeyLeft || c.key == kKeyRight);
    }
}

// Each case scrolls the caret to an exact distance from one edge of a 400 by 300 client and then
// checks how far the view moves to restore the margin.
TEST(KeyboardInput, TheCaretKeepsItsMarginsToTheClientEdges)
{
    struct Case
    {
        const char16_t* at;
        bool lineEnd;
        ClientPoint first; // where the caret's upper corner is brought before the check
        // The scroll change expected from the check; {0, 0} means the caret already had enough
        // room.
        ClientPoint scrolled;
    };
    // The numbers give 15 pixels at the sides and 10 at the top: x 12 is scrolled by -3 and lands
    // at 15, y 5 by -5 and lands at 10, and x 395 by 10 and lands at 385, which is 15 from the
    // right edge at 400.
    const Case cases[] = {
        {u"Although many", false, {12, 150}, {-3, 0}},
        {u"Although many", false, {100, 5}, {0, -5}},
        {u"Although many", false, {100, 150}, {0, 0}},
        {u"now. Although", true, {395, 150}, {10, 0}},
    };
    for (const Case& c : cases) {
        TypedPage t("mozilla_pdf.js/TAMReview.pdf", c.at);
        if (!t.ready)
            GTEST_SKIP() << "corpus not present";
        if (c.lineEnd)
            t.host.Caret().MoveLineEnd();
        const int32_t page = t.keys.GetCaretPage();
        ASSERT_EQ(page, 0);
        // Element 0 is the caret's upper corner and element 1 its lower one, both in page
        // coordinates.
        const auto line = t.host.Caret().GetCaretRect();
        ClientPoint now = t.host.PagePointToClient(page, line[0]);
        // Scrolling by the present position minus the wanted one brings the corner there: a corner
        // at x 200 that should be at 12 needs a scroll of 188.
        t.host.ScrollBy({now.x - c.first.x, now.y - c.first.y});
        t.host.view->Update();
        now = t.host.PagePointToClient(page, line[0]);
        // The expected steps are exact pixel counts, so a corner even one pixel off would make the
        // rest of the case meaningless; hence assertions that stop the test.
        ASSERT_EQ(now.x, c.first.x);
        ASSERT_EQ(now.y, c.first.y);
        const ClientPoint before = t.host.Scroll();
        // The answer tells whether anything was scrolled, so it must be false for the caret with
        // room on every side.
        EXPECT_EQ(t.keys.ScrollCaretIntoView(), c.scrolled.x != 0 || c.scrolled.y != 0);
        EXPECT_EQ(t.host.Scroll().x - before.x, c.scrolled.x);
        EXPECT_EQ(t.host.Scroll().y - before.y, c.scrolled.y);
    }
    // The bottom: the line's lower corner 5 pixels above the edge scrolls 5 down, leaving 10.
    TypedPage t("mozilla_pdf.js/TAMReview.pdf", u"Although many");
    if (!t.ready)
        GTEST_SKIP() << "corpus not present";
    const auto line = t.host.Caret().GetCaretRect();
    const ClientPoint lower = t.host.PagePointToClient(0, line[1]);
    // The client is 300 high, so the corner is brought to y 295. The check scrolls by 5 and leaves
    // it at 290.
    t.host.ScrollBy({0, lower.y - (300 - 5)});
    t.host.view->Update();
    ASSERT_EQ(t.host.PagePointToClient(0, line[1]).y, 295);
    const ClientPoint before = t.host.Scroll();
    EXPECT_TRUE(t.keys.ScrollCaretIntoView());
    EXPECT_EQ(t.host.Scroll().y - before.y, 5);
    EXPECT_EQ(t.host.PagePointToClient(0, line[1]).y, 290);
    // A caret page that is not laid out is brought into view instead.
    t.host.view->GoToPage(20);
    // Going to page 20 may log entries of its own; they are cleared so that the scroll entry found
    // below comes from the caret check.
    t.host.log.clear();
    EXPECT_TRUE(t.keys.ScrollCaretIntoView());
    EXPECT_TRUE(t.host.Logged("scroll to page 0"));
    EXPECT_TRUE(t.host.IsPageLaidOut(0));
}

// The menu opens when the key is released, and its place is the lower corner of the caret.
TEST(KeyboardInput, TheMenuKeyOpensTheMenuAtTheCaretOnlyWhileItIsPlaced)
{
    TypedPage t("mozilla_pdf.js/TAMReview.pdf", u"Although many");
    if (!t.ready)
        GTEST_SKIP() << "corpus not present";
    // Computed before the key is sent and then compared as text with the point the host was given.
    const ClientPoint corner = t.host.PagePointToClient(0, t.host.Caret().GetCaretRect()[1]);
    t.keys.OnKeyUp(Key(kKeyMenu));
    EXPECT_TRUE(t.host.Logged("menu at " + std::to_string(corner.x) + "," + std::to_string(corner.y)));
    t.host.log.clear();
    t.host.Caret().Reset();
    t.keys.OnKeyUp(Key(kKeyMenu));
    // Without a placed caret the key must not reach the host at all, so there is no menu at some
    // fallback position either.
    EXPECT_TRUE(t.host.log.empty());
}

namespace {

// Two pictures and four lines of text on a page of its own, laid out in the view.
const char* const kPictures = "q 30 0 0 30 20 20 cm /Im1 Do Q q 30 0 0 30 60 20 cm /Im2 Do Q\n"
                              "BT /F1 10 Tf 1 0 0 1 20 170 Tm (Alpha) Tj ET\n"
                              "BT /F1 10 Tf 1 0 0 1 20 140 Tm (Beta) Tj ET\n";

// A small document with the view and the keys over it. The members are declared in the order they
// depend on each other, as in TypedPage.
struct PicturePage
{
    explicit PicturePage(const ScratchFolder& folder)
        : edited(HeaderPagesPdf(folder / "pictures.pdf", {kPictures})), host(edited, {400, 600}), keys(host)
    {
        pictures = ElementsOf<RasterImage>(edited.GetPage(), kElementRasterImage);
        GetTextBlocks(edited.GetPage());
    }
    // The pictures' count and placements and the page's text.
    std::string Page()
    {
        std::string text;
        // Collects the pictures from the page anew and does not use the stored list, because a
        // deleted picture must be missing from the result. Together with the text it forms a
        // string that two states of the page can be compared by.
        for (const RasterImage* picture : ElementsOf<RasterImage>(edited.GetPage(), kElementRasterImage)) {
            float v[6];
            picture->GetCtm().GetValues(v[0], v[1], v[2], v[3], v[4], v[5]);
            text += "[" + std::to_string(v[4]) + " " + std::to_string(v[5]) + "] ";
        }
        return text + BlocksText(edited.GetPage());
    }
    void Select(std::unique_ptr<Transformer> transformer, bool editable = true)
    {
        // Has to come before the transformer is handed over, as the pointer is empty after the
        // move.
        transformer->SetEditable(editable);
        host.view->SetTransformer(std::move(transformer));
        host.view->SyncTransformer();
    }
    std::unique_ptr<Transformer> Frame(int32_t picture)
    {
        // Makes a new frame on each call, since the view takes ownership of the one it is given.
        // An index without a picture throws instead of reading past the list.
        return std::make_unique<GraphicObjectsTransformer>(&edited.app, 0, *pictures.at(picture));
    }

    EditedDocument edited;
    InputHost host;
    KeyboardInput keys;
    std::vector<RasterImage*> pictures;
};

// The translation of a matrix.
Point Offset(const Matrix& matrix)
{
    // The last two of the six matrix values are the translation; the first four hold scale and
    // rotation.
    float v[6];
    matrix.GetValues(v[0], v[1], v[2], v[3], v[4], v[5]);
    return {v[4], v[5]};
}

// A selection of an annotation or widget kind, owning nothing.
class KindTransformer final : public Transformer
{
public:
    // Stands in for annotation and widget selections: the kind is all that the Delete key has to
    // go by here.
    explicit KindTransformer(uint32_t kind) : Transformer(0), m_kind(kind) {}
    uint32_t GetKind() const override { return m_kind; }
    int32_t HitTest(const Point&) override { return kCursorNone; }
    void Draw(Canvas&) override {}
    Point GetCenter() const override { return {100, 100}; }
    Rectangle GetBounds() const override { return {}; }

private:
    uint32_t m_kind;
};

} // namespace

// Both cases run on the same page, so each has to put it back before the next one starts.
TEST(KeyboardInput, DeleteRemovesAPictureOrAMultiSelectionAsOneUndoableEdit)
{
    ScratchFolder folder("keys-delete-pictures");
    PicturePage p(folder);
    ASSERT_TRUE(p.edited.opened);
    ASSERT_EQ(p.pictures.size(), 2u);
    // The lambda is called again for every comparison and so describes the page as it is at that
    // moment.
    const std::vector<UndoSnapshot> snapshots{{"page", [&] { return p.Page(); }}};

    struct Case
    {
        const char* name;
        // A function and not a finished transformer, because the selection may be built only once
        // the case before has been undone.
        std::function<std::unique_ptr<Transformer>()> select;
    };
    const Case cases[] = {
        {"picture", [&] { return p.Frame(1); }},
        {"multi-selection",
         [&]() -> std::unique_ptr<Transformer> {
             auto multi = std::make_unique<MultiSelectionTransformer>(&p.edited.app,
                                                                      p.edited.document.GetPageList(), 0);
             // Selects a picture and a text block together, so a single Delete has to remove two
             // kinds of content and one Undo has to bring both back.
             multi->ToggleObject(*p.pictures.at(0));
             multi->ToggleBlock(0);
             return multi;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectUndoRoundTrips(
            &p.edited.document,
            [&]() -> std::unique_ptr<RollableAction> {
                // Started before the selection and the key, so the recorded edit consists of this
                // deletion alone.
                auto history = FreshHistory(p.edited);
                p.Select(c.select());
                // Selecting may log entries as well; clearing them ties the "layout" entry below
                // to the deletion.
                p.host.log.clear();
                EXPECT_TRUE(p.keys.OnKeyDown(Key(kKeyDelete)));
                EXPECT_EQ(p.host.GetTransformer(), nullptr);
                EXPECT_TRUE(p.edited.app.modified);
                EXPECT_TRUE(p.host.Logged("layout"));
                return std::make_unique<RecordedEdit>(std::move(history));
            },
            snapshots);
        // Restores the page, empties the history and invalidates the view, so the next case finds
        // both pictures and no leftover entries.
        p.edited.History().Undo(&p.edited.document);
        p.edited.History().Clear();
        p.host.Invalidate();
    }
}

// The table covers the annotation kinds and the frames that Delete must leave alone; after it come
// the crop and frozen pictures, then the order among several selections.
TEST(KeyboardInput, DeleteGoesToTheSelectedKindAndNeverToACropOrAFrozenSelection)
{
    ScratchFolder folder("keys-delete-kinds");
    PicturePage p(folder);
    ASSERT_TRUE(p.edited.opened);
    const std::string page = p.Page();

    struct Case
    {
        const char* name;
        uint32_t kind;
        bool editable;
        std::string logged; // "" when nothing may be deleted
        bool held = true;   // the manager holds the frame's annotation
    };
    // The fifth row separates asking from deleting: the host is asked to delete the ink, but as it
    // does not hold the annotation, the frame stays and the document remains unmodified.
    const Case cases[] = {
        {"note", App::kTextAnnotationTransformer, true, "delete annotation 32"},
        {"link", App::kLinkTransformer, true, "delete annotation 64"},
        {"stamp", App::kStampTransformer, true, "delete annotation 128"},
        {"ink", App::kInkTransformer, true, "delete annotation 256"},
        {"ink its manager does not hold", App::kInkTransformer, true, "delete annotation 256", false},
        {"widget frame", App::kWidgetTransformer, true, ""},
        {"not editable", App::kStampTransformer, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.edited.app.modified = false;
        p.host.annotationSelected = c.held;
        p.Select(std::make_unique<KindTransformer>(c.kind), c.editable);
        p.host.log.clear();
        p.keys.OnKeyDown(Key(kKeyDelete));
        // Two separate outcomes: a request is expected when the row names a log entry, a deletion
        // when the annotation is also held.
        const bool asked = !c.logged.empty();
        const bool deletes = asked && c.held;
        EXPECT_EQ(p.host.Logged(c.logged), asked);
        EXPECT_EQ(p.host.GetTransformer() == nullptr, deletes);
        EXPECT_EQ(p.edited.app.modified, deletes) << "the document is modified only by a deletion";
    }
    // Back to the usual state after the rows, one of which had switched it off.
    p.host.annotationSelected = true;
    // A crop frame and a picture that is not editable stay, and so does the page.
    p.Select(std::make_unique<CropTransformer>(&p.edited.app, 0, *p.pictures.at(0)));
    p.keys.OnKeyDown(Key(kKeyDelete));
    EXPECT_NE(p.host.GetTransformer(), nullptr);
    p.Select(p.Frame(0), false);
    p.keys.OnKeyDown(Key(kKeyDelete));
    EXPECT_NE(p.host.GetTransformer(), nullptr);
    // One comparison for both the crop frame and the frozen picture: neither key press may have
    // touched the page.
    EXPECT_EQ(p.Page(), page);

    // The clip of the clipping mode, a selected highlight and a selected widget go first, in that order.
    p.Select(p.Frame(0));
    p.host.mode = App::kModeClipping;
    // All three are selected at once on top of a selected picture, so the order of the log entries
    // shows which one takes precedence.
    p.host.clipSelected = p.host.highlightSelected = p.host.widgetSelected = true;
    // The test resets nothing but the log between presses, so each deleted item has to be gone
    // from the host for the next one to get its turn.
    for (const char* first : {"delete clip", "delete highlight", "delete widget"}) {
        p.host.log.clear();
        EXPECT_TRUE(p.keys.OnKeyDown(Key(kKeyDelete)));
        // Guards the two index accesses that follow.
        ASSERT_GE(p.host.log.size(), 2u);
        // Permission is asked before anything is deleted, whichever selection the key goes to.
        EXPECT_EQ(p.host.log[0], "permission");
        EXPECT_EQ(p.host.log[1], first);
    }
    EXPECT_EQ(p.Page(), page) << "the picture was not deleted behind them";
}

// Four nudges on a selected picture, then the same key with a placed caret, which takes precedence
// over the picture.
TEST(KeyboardInput, AnArrowNudgesThePictureOneUnitThatWayOnScreen)
{
    ScratchFolder folder("keys-nudge");
    PicturePage p(folder);
    ASSERT_TRUE(p.edited.opened);
    struct Case
    {
        int32_t key;
        float dx;
        float dy;
    };
    // Page coordinates grow upwards, so Down on screen is -1 in y. The four steps cancel out and
    // leave the picture where it began.
    for (const Case& c :
         {Case{kKeyRight, 1, 0}, Case{kKeyDown, 0, -1}, Case{kKeyLeft, -1, 0}, Case{kKeyUp, 0, 1}}) {
        SCOPED_TRACE(c.key);
        // A new frame for every key, so no round depends on what the previous nudge left selected.
        p.Select(p.Frame(0));
        const Point before = Offset(p.pictures[0]->GetCtm());
        EXPECT_TRUE(p.keys.OnKeyDown(Key(c.key)));
        const Point after = Offset(p.pictures[0]->GetCtm());
        // The tolerance allows for rounding in the floating-point matrix.
        EXPECT_NEAR(after.x - before.x, c.dx, 0.01f);
        EXPECT_NEAR(after.y - before.y, c.dy, 0.01f);
    }
    // One entry per nudge: successive steps are not merged, so each can be undone separately.
    EXPECT_EQ(p.edited.History().Count(), 4);
    // While text is edited the arrows move the caret instead.
    p.host.Caret().SetPageList(&p.edited.document.GetPageList());
    p.host.Caret().MoveTo(TextIterator::AtPageStart(p.edited.document.GetPageList(), 0));
    // The picture is selected after the caret is placed, and still the arrow must go to the caret.
    p.Select(p.Frame(0));
    const Point before = Offset(p.pictures[0]->GetCtm());
    EXPECT_TRUE(p.keys.OnKeyDown(Key(kKeyRight)));
    EXPECT_EQ(Offset(p.pictures[0]->GetCtm()).x, before.x);
    // The caret's move replaces the picture's frame with that of its text block.
    EXPECT_NE(dynamic_cast<TextBlockTransformer*>(p.host.GetTransformer()), nullptr);
}
