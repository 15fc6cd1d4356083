// Typing and deleting at the caret over pages of Courier text: each case places the caret (or a
// selection), types its keys, and checks the text, the caret and the pages' runs; then every entry
// is undone (back to the dump from before, the selection marked again) and redone (the dump from
// after).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/document/document/RenderThread.h"

#include "engine/content/text/Phrase.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/text/TextBlock.h"
#include "engine/editing/text/Word.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/objects/base/UString.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/editing/caret/CaretEditFixture.h"
#include "tests/engine/editing/caret/CaretFixtures.h"
#include "tests/engine/editing/text/BlockBuildingFixtures.h"
#include "tests/engine/editing/text/TextDump.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Page 1: block 0, "one two" and "three" (one paragraph of two lines); block 1, "four five".
// Page 2: "six seven". Page 3: "x".
const std::vector<std::vector<CourierLine>> kTypingPages{
    {{20.0f, 700.0f, "one two"}, {20.0f, 688.0f, "three"}, {20.0f, 400.0f, "four five"}},
    {{20.0f, 700.0f, "six seven"}},
    {{20.0f, 700.0f, "x"}},
};

// Keys of a case: characters are typed with OnChar; these two stand for the Delete and Backspace
// keys. A pasted text goes through InsertText as a whole.
constexpr char kDelete = '\x7f';
constexpr char kBackspace = '\b';

// The pages above opened, with the document's history and caret.
class TypingPages : public EditedPages
{
public:
    TypingPages() : EditedPages("caret-typing", kTypingPages) {}
    void Press(const std::string& keys)
    {
        for (const char key : keys) {
            if (key == kDelete)
                caret.DeleteForward();
            else if (key == kBackspace)
                caret.DeleteBackward();
            else
                caret.OnChar(static_cast<char16_t>(key));
        }
    }
};

struct TypingCase
{
    const char* name;
    TextIndices anchor;
    TextIndices caret; // the selection's other end; equal to the anchor for none
    std::string keys;
    bool paste; // the keys go through InsertText as one text
    const char* text;
    TextIndices after;
    int entries; // undo entries recorded
};

TEST(CaretTyping, KeysEditTheTextAndUndoAndRedoExactly)
{
    const std::string original = "one two three |four five #six seven #x ";
    const TextIndices end = Ix(3, 0, 0, 0, 0, 0);
    const TypingCase cases[] = {
        {"a letter at the start of the second word", Ix(0, 0, 0, 1, 0, 0), Ix(0, 0, 0, 1, 0, 0), "Z", false,
         "one Ztwo three |four five #six seven #x ", Ix(0, 0, 0, 1, 1, 0), 1},
        {"a letter at the end of a word", Ix(0, 0, 0, 0, 1, 0), Ix(0, 0, 0, 0, 1, 0), "s", false,
         "ones two three |four five #six seven #x ", Ix(0, 0, 0, 0, 1, 0), 1},
        {"a letter inside a word", Ix(0, 0, 0, 2, 0, 2), Ix(0, 0, 0, 2, 0, 2), "Q", false,
         "one two thQree |four five #six seven #x ", Ix(0, 0, 0, 2, 0, 3), 1},
        {"a space inside a word", Ix(0, 0, 0, 2, 0, 2), Ix(0, 0, 0, 2, 0, 2), " ", false,
         "one two th ree |four five #six seven #x ", Ix(0, 0, 0, 3, 0, 0), 1},
        {"a space at the end of a word", Ix(0, 0, 0, 0, 1, 0), Ix(0, 0, 0, 0, 1, 0), " ", false,
         "one  two three |four five #six seven #x ", Ix(0, 0, 0, 1, 0, 0), 1},
        {"Enter before a word", Ix(0, 0, 0, 1, 0, 0), Ix(0, 0, 0, 1, 0, 0), "\r", false,
         "one  /two three |four five #six seven #x ", Ix(0, 0, 1, 0, 0, 0), 1},
        {"Enter inside a word", Ix(0, 0, 0, 1, 0, 1), Ix(0, 0, 0, 1, 0, 1), "\r", false,
         "one t /wo three |four five #six seven #x ", Ix(0, 0, 1, 0, 0, 0), 1},
        {"Enter, then Backspace joins the paragraphs again", Ix(0, 0, 0, 1, 0, 1), Ix(0, 0, 0, 1, 0, 1),
         "\r\b", false, original.c_str(), Ix(0, 0, 0, 1, 1, 0), 2},
        {"Delete on a space joins the words", Ix(0, 0, 0, 0, 1, 0), Ix(0, 0, 0, 0, 1, 0),
         std::string(1, kDelete), false, "onetwo three |four five #six seven #x ", Ix(0, 0, 0, 0, 1, 0), 1},
        {"Backspace at a word's start joins it to the word before", Ix(0, 0, 0, 2, 0, 0),
         Ix(0, 0, 0, 2, 0, 0), std::string(1, kBackspace), false, "one twothree |four five #six seven #x ",
         Ix(0, 0, 0, 1, 1, 0), 1},
        {"Delete on a block's last space pulls the next block in", Ix(0, 0, 0, 2, 1, 0), Ix(0, 0, 0, 2, 1, 0),
         std::string(1, kDelete), false, "one two threefour five #six seven #x ", Ix(0, 0, 0, 2, 1, 0), 1},
        {"Delete on a page's last space does nothing", Ix(0, 1, 0, 1, 1, 0), Ix(0, 1, 0, 1, 1, 0),
         std::string(1, kDelete), false, original.c_str(), Ix(0, 1, 0, 1, 1, 0), 0},
        {"Backspace at a page's start does nothing", Ix(1, 0, 0, 0, 0, 0), Ix(1, 0, 0, 0, 0, 0),
         std::string(1, kBackspace), false, original.c_str(), Ix(1, 0, 0, 0, 0, 0), 0},
        {"Delete on the last letter of a part", Ix(0, 0, 0, 0, 0, 2), Ix(0, 0, 0, 0, 0, 2),
         std::string(1, kDelete), false, "on two three |four five #six seven #x ", Ix(0, 0, 0, 0, 1, 0), 1},
        {"Delete of a one-letter part removes the part", Ix(2, 0, 0, 0, 0, 0), Ix(2, 0, 0, 0, 0, 0),
         std::string(1, kDelete), false, "one two three |four five #six seven # ", Ix(2, 0, 0, 0, 0, 0), 1},
        {"Delete in a block of one empty word removes the block", Ix(2, 0, 0, 0, 0, 0), Ix(2, 0, 0, 0, 0, 0),
         std::string(2, kDelete), false, "one two three |four five #six seven #", end, 2},
        {"a pasted CR LF makes one paragraph break", Ix(0, 0, 0, 0, 0, 0), Ix(0, 0, 0, 0, 0, 0), "a\r\nb",
         true, "a /bone two three |four five #six seven #x ", Ix(0, 0, 1, 0, 0, 1), 1},
        {"typing replaces the selection", Ix(0, 0, 0, 1, 0, 0), Ix(0, 0, 0, 1, 1, 0), "XY", false,
         "one XY three |four five #six seven #x ", Ix(0, 0, 0, 1, 1, 0), 2},
        {"pasting replaces the selection", Ix(0, 0, 0, 0, 0, 1), Ix(0, 0, 0, 2, 0, 2), "n-t", true,
         "on-tree |four five #six seven #x ", Ix(0, 0, 0, 0, 1, 0), 1},
        {"a selection over two pages keeps the first page's last space", Ix(0, 1, 0, 1, 0, 2),
         Ix(1, 0, 0, 0, 0, 2), std::string(1, kDelete), false, "one two three |four fi #x seven #x ",
         Ix(1, 0, 0, 0, 0, 0), 1},
        {"Backspace removes a selection over two blocks", Ix(0, 0, 0, 2, 0, 3), Ix(0, 1, 0, 0, 0, 2),
         std::string(1, kBackspace), false, "one two thrur five #six seven #x ", Ix(0, 0, 0, 2, 1, 0), 1},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the file as written.
        TypingPages t;
        CCaret& caret = t.caret;
        UndoHistory& history = t.history;
        CountingDocument& document = t.document;
        PageList* list = t.list;
        auto Text = [&] { return t.Text(); };
        auto DumpAll = [&] { return t.DumpAll(); };
        ASSERT_EQ(Text(), original);
        const std::string before = DumpAll();
        t.Select(c.anchor, c.caret);
        const int32_t top = history.GetTop();
        try {
            if (c.paste)
                caret.InsertText(CUString::FromUtf8(c.keys));
            else
                t.Press(c.keys);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "raised " << error.what();
            continue;
        }
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(caret.GetState().caret, c.after);
        EXPECT_EQ(caret.GetState().anchor, c.after);
        EXPECT_EQ(history.GetTop() - top, c.entries);
        EXPECT_TRUE(MarksMatchSelection(caret, *list));
        const std::string after = DumpAll();

        for (int entry = 0; entry < c.entries; ++entry)
            history.Undo(&document);
        EXPECT_EQ(Text(), original);
        EXPECT_EQ(DumpAll(), before);
        // The selection is back, and marked.
        EXPECT_EQ(caret.GetState().anchor, c.anchor);
        EXPECT_EQ(caret.GetState().caret, c.caret);
        EXPECT_TRUE(MarksMatchSelection(caret, *list));

        for (int entry = 0; entry < c.entries; ++entry)
            history.Redo(&document);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(DumpAll(), after);
        EXPECT_EQ(caret.GetState().caret, c.after);
        EXPECT_TRUE(MarksMatchSelection(caret, *list));
    }
}

TEST(CaretTyping, RemovingASelectionMarksOnlyItsPagesModified)
{
    // The selection runs from the second page into the third: the first page is left alone, so
    // that a save does not write it anew.
    TypingPages t;
    t.Select(Ix(1, 0, 0, 1, 0, 1), Ix(2, 0, 0, 0, 1, 0));
    for (int32_t page = 0; page < t.list->Count(); ++page)
        t.list->GetPage(page)->SetModified(false);
    t.caret.DeleteForward();
    EXPECT_EQ(t.Text(), "one two three |four five #six s # ");
    EXPECT_FALSE(t.list->GetPage(0)->IsModified());
    EXPECT_TRUE(t.list->GetPage(1)->IsModified());
    EXPECT_TRUE(t.list->GetPage(2)->IsModified());

    // A selection that ends at the very start of a page's text does not reach that page.
    TypingPages u;
    u.Select(Ix(0, 1, 0, 0, 0, 1), Ix(1, 0, 0, 0, 0, 0));
    const auto pages = u.caret.MakeUpdatePagesAction();
    for (int32_t page = 0; page < u.list->Count(); ++page)
        u.list->GetPage(page)->SetModified(false);
    pages->Undo(&u.document);
    EXPECT_TRUE(u.list->GetPage(0)->IsModified());
    EXPECT_FALSE(u.list->GetPage(1)->IsModified());
    EXPECT_FALSE(u.list->GetPage(2)->IsModified());
}

TEST(CaretTyping, NothingChangesWhileBusy)
{
    TypingPages t;
    t.Select(Ix(0, 0, 0, 1, 0, 0), Ix(0, 0, 0, 1, 0, 2));
    const std::string before = t.DumpAll();
    t.caret.SetBusy(true);
    t.Press(std::string("a \r") + kDelete + kBackspace);
    t.caret.InsertText(CUString::FromUtf8("pasted"));
    EXPECT_EQ(t.DumpAll(), before);
    EXPECT_FALSE(t.history.HasActions());
    EXPECT_EQ(t.caret.GetState().caret, Ix(0, 0, 0, 1, 0, 2));
    t.caret.SetBusy(false);
}

// The render thread draws the page over and over while 200 characters are typed and deleted
// again: the thread sanitizer (scripts/tsan) sees no unguarded access to the runs.
TEST(TypingThreads, ThePageIsDrawnWhileCharactersAreTypedAndDeleted)
{
    TypingPages t;
    CountingTarget target;
    const WindowRect visible{0, 0, 300, 800};
    Page& page = *t.list->GetPage(0);
    auto show = [&] {
        int32_t index = 0;
        float zoom = 100.0f, rotation = 0.0f;
        return t.document.DrawOnScreen(index, &target, zoom, rotation, visible);
    };
    ASSERT_FALSE(show());
    ASSERT_TRUE(target.WaitFor(1));
    t.Select(Ix(0, 0, 0, 1, 0, 1), Ix(0, 0, 0, 1, 0, 1));
    const std::string before = t.Text();
    int handed = 0;
    for (int k = 0; k < 200; ++k) {
        page.Invalidate();
        if (!show())
            ++handed;
        t.caret.OnChar(k % 10 == 9 ? u' ' : static_cast<char16_t>(u'a' + k % 26));
    }
    for (int k = 0; k < 200; ++k) {
        page.Invalidate();
        if (!show())
            ++handed;
        t.caret.DeleteBackward();
    }
    EXPECT_GT(handed, 0);
    EXPECT_EQ(t.Text(), before);
    page.Invalidate();
    const int drawn = target.Invalidations();
    EXPECT_FALSE(show());
    ASSERT_TRUE(target.WaitFor(drawn + 1));
    EXPECT_EQ(t.document.GetRenderThread().GetExitCode(), RenderThread::kCompleted);
    t.document.GetRenderThread().Stop();
}

// Keys typed, deleted, undone and redone on one page while another thread draws a second page in
// the same Type 3 font over and over, half the time as an export that gives that page up: loading
// the font takes the document's lock under the font's state lock, so the edits must not measure
// their runs holding the document's lock before the font's (the thread sanitizer, scripts/tsan,
// sees the order inverted otherwise). Every drawing is the page drawn alone.
TEST(TypingThreads, KeysInAType3FontWhileAnotherPageInItIsDrawnAndGivenUp)
{
    const std::string line = Shown(20, 700, "aaaa bbbb cc");
    ScratchFolder folder("typing-type3-drawn");
    WriteFile(folder.Path() / "pages.pdf", BlockPagesPdf({line, line}));
    constexpr float kDpi = 30.0f;
    std::string alone;
    {
        CountingDocument first;
        ASSERT_TRUE(first.Open(folder.Path() / "pages.pdf"));
        alone = DrawPageBytes(first, 1, kDpi, true);
    }
    ASSERT_FALSE(alone.empty());
    CountingDocument document;
    ASSERT_TRUE(document.Open(folder.Path() / "pages.pdf"));
    DocumentEditing editing{document};
    CCaret& caret = editing.GetCaret();
    UndoHistory& history = editing.GetUndoHistory();
    PageList& list = document.GetPageList();
    Page& page = *list.GetPage(0);
    const std::string original = BlocksText(page);
    ASSERT_EQ(original, "aaaa bbbb cc ");
    caret.SetPageList(&list);
    caret.MoveTo(TextIterator::AtPageStart(list, 0));

    std::atomic<bool> typing{true};
    std::vector<std::string> drawn;
    std::thread drawer([&] {
        for (int round = 0; typing.load() || round < 2; ++round)
            drawn.push_back(DrawPageBytes(document, 1, kDpi, round % 2 == 0));
    });
    for (int k = 0; k < 8; ++k) {
        for (const char16_t key : std::u16string(u"hg fe"))
            caret.OnChar(key);
        for (int back = 0; back < 5; ++back)
            caret.DeleteBackward();
    }
    for (const char16_t key : std::u16string(u"hg fe"))
        caret.OnChar(key);
    const std::string typed = BlocksText(page);
    for (int entry = 0; entry < 5; ++entry)
        history.Undo(&document);
    const std::string undone = BlocksText(page);
    for (int entry = 0; entry < 5; ++entry)
        history.Redo(&document);
    typing = false;
    drawer.join();

    EXPECT_EQ(typed, "hg feaaaa bbbb cc ");
    EXPECT_EQ(undone, original);
    EXPECT_EQ(BlocksText(page), typed);
    for (size_t n = 0; n < drawn.size(); ++n)
        EXPECT_TRUE(drawn[n] == alone) << "drawing " << n;
    document.GetRenderThread().Stop();
}

} // namespace
