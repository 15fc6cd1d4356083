// The double click of the document view over a real laid-out page, in every mode: on a word the
// word is selected with the caret placed, on empty page space a new text block starts there as one
// undoable step, annotations under the pointer open their popups first, the link tool edits links,
// and the hand, pencil, clipping, crop and text-copy modes make no text.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/view/core/DoubleClick.h"
#include "app/view/core/TextBlockTransformer.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/app/view/core/InputHost.h"
#include "tests/engine/editing/caret/CaretFixtures.h"
#include "tests/engine/editing/headers/HeaderFixtures.h"
#include "tests/engine/editing/text/TextDump.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileChecks.h"
#include "tests/support/PaginationPeek.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;
using Result = DoubleClickInput::Result;

namespace {

// The first page of a corpus file laid out in the view, with the client points of a word's middle
// and of an empty spot near the page's top-left corner.
struct ClickedPage
{
    // Opens the file, lays it out in the host, then works out both click points while the caret is
    // free to be borrowed. Every early return leaves ready false, and the tests read that flag
    // before using the points.
    explicit ClickedPage(const std::string& file, const std::u16string& word)
        : edited(fs::path(CorpusFolder()) / file), host(edited, {900, 700}, 75.0f), clicks(host)
    {
        if (!edited.opened)
            return;
        CCaret& caret = host.Caret();
        const TextIterator found = FindOnPage(host.Pages(), 0, word);
        if (found.IsAtEnd())
            return;
        // The caret serves here only as a measuring tool. It needs the page list before it can be
        // moved to the found position, and the two steps to the right bring it inside the word, so
        // the click does not fall on the word's edge.
        caret.SetPageList(&host.Pages());
        caret.MoveTo(found);
        caret.MoveRight();
        caret.MoveRight();
        const auto line = caret.GetCaretRect();
        // The caret rectangle gives the two ends of the caret line; averaging their y values puts
        // the click at half the height of the text.
        wordPoint = host.PagePointToClient(0, {line[0].x, (line[0].y + line[1].y) / 2});
        // The tests check whether the double click placed the caret, so the measuring above must
        // not leave it placed.
        caret.Reset();
        Rectangle box = edited.GetPage(0).GetPageBox();
        box.Normalize();
        // Page y grows upwards, so the top-left corner is x1, y2 once the box is normalized. For a
        // box from 0, 0 to 612, 792 the spot is 12, 780.
        emptyPagePoint = {box.x1 + 12, box.y2 - 12};
        emptyPoint = host.PagePointToClient(0, emptyPagePoint);
        PageElement* hit = nullptr;
        int32_t stamp = 0;
        // The spot counts as empty only if the hit test finds no element there; otherwise ready
        // stays false and the tests skip.
        ready = !edited.GetPage(0).HitTest(emptyPagePoint, hit, stamp);
    }
    std::string PageText() { return BlocksText(edited.GetPage(0)); }

    // The order of these three members matters: the host is built on the document and the click
    // handler on the host, and members are constructed in the order they are declared.
    EditedDocument edited;
    InputHost host;
    DoubleClickInput clicks;
    ClientPoint wordPoint;
    ClientPoint emptyPoint;
    Point emptyPagePoint;
    bool ready = false;
};

} // namespace

TEST(DoubleClick, OnAWordSelectsItWithTheCaretPlacedAndChangesNothing)
{
    ClickedPage p("mozilla_pdf.js/TAMReview.pdf", u"Working Papers");
    if (!p.ready)
        GTEST_SKIP() << "corpus not present";
    const std::string before = p.PageText();
    EXPECT_EQ(p.clicks.OnDoubleClick(p.wordPoint), Result::WordSelected);
    const CCaret& caret = p.host.Caret();
    ASSERT_TRUE(caret.IsPlaced());
    ASSERT_TRUE(caret.HasSelection());
    const auto [from, to] = caret.GetSelection();
    // Only the first seven characters are compared, so a selection that also takes in something
    // after the word, such as a space, still passes.
    EXPECT_EQ(TextBetween(from, to).substr(0, 7), u"Working");
    EXPECT_TRUE(p.host.IsCaretShown());
    // The cast gives null both when there is no transformer and when it is of another type, so the
    // assertion below covers the two cases.
    auto* frame = dynamic_cast<TextBlockTransformer*>(p.host.GetTransformer());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsEditable());
    EXPECT_TRUE(p.host.Logged("group 2234"));
    EXPECT_FALSE(p.edited.app.modified);
    EXPECT_EQ(p.edited.History().Count(), 0);
    EXPECT_EQ(p.PageText(), before);
}

TEST(DoubleClick, OnAWordOfAPageNotStructuredYetSelectsThatWord)
{
    ScratchFolder folder("double-click-unbuilt");
    // The text matrix puts the baseline at y 150 and the line's start at x 20. The click at 100,
    // 154 is therefore 4 units above the baseline, within the height of 12-unit letters.
    EditedDocument edited(HeaderPagesPdf(folder.Path() / "line.pdf",
                                         {"BT /F1 12 Tf 1 0 0 1 20 150 Tm (Alpha Beta Gamma) Tj ET\n"}));
    ASSERT_TRUE(edited.opened);
    InputHost host(edited, {600, 600});
    DoubleClickInput clicks(host);
    // This must hold before the click, or the "build 0" entry expected afterwards would not show
    // that the double click itself had the text blocks built.
    ASSERT_FALSE(edited.GetPage(0).AreTextBlocksBuilt());
    // "Gamma" runs from 82 to 125 on the line.
    EXPECT_EQ(clicks.OnDoubleClick(host.PagePointToClient(0, {100, 154})), Result::WordSelected);
    EXPECT_TRUE(host.Logged("build 0"));
    const auto [from, to] = host.Caret().GetSelection();
    EXPECT_EQ(TextBetween(from, to), u"Gamma");
}

TEST(DoubleClick, OnEmptySpaceStartsOneUndoableTextBlockThereThatTypingFills)
{
    ClickedPage p("mozilla_pdf.js/TAMReview.pdf", u"Working Papers");
    if (!p.ready)
        GTEST_SKIP() << "corpus not present";
    p.host.newText.fontName = CAString("Helvetica");
    p.host.newText.size = 10;
    const int32_t blocksBefore = GetTextBlocks(p.edited.GetPage(0)).Count();
    EXPECT_EQ(p.clicks.OnDoubleClick(p.emptyPoint), Result::TextBlockCreated);
    EXPECT_TRUE(p.host.Logged("build 0"));
    EXPECT_TRUE(p.edited.app.modified);
    EXPECT_EQ(p.edited.History().Count(), 1);
    EXPECT_EQ(GetTextBlocks(p.edited.GetPage(0)).Count(), blocksBefore + 1);
    EXPECT_TRUE(p.host.Caret().IsPlaced());
    EXPECT_TRUE(p.host.IsCaretShown());
    EXPECT_TRUE(p.host.Logged("command 57603"));
    auto* frame = dynamic_cast<TextBlockTransformer*>(p.host.GetTransformer());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsEditable());
    // The caret stands where the click was, on the new block's line.
    const auto line = p.host.Caret().GetCaretRect();
    // The empty spot lies 12 units from the page's left edge, so the caret may stand from 9 to 15
    // units in. Only x is compared.
    EXPECT_NEAR(line[0].x, p.emptyPagePoint.x, 3.0f);
    // Taken before the undo, so that the redo can be compared with the text as the double click
    // left it.
    const std::string created = p.PageText();

    // Undone the page's text is as it was; redone the block is back.
    p.edited.History().Undo(&p.edited.document);
    EXPECT_EQ(GetTextBlocks(p.edited.GetPage(0)).Count(), blocksBefore);
    p.edited.History().Redo(&p.edited.document);
    EXPECT_EQ(p.PageText(), created);

    // A second double click there lands in the block's empty word; undone again, it starts a new
    // block, which typing fills and the saved file holds.
    p.host.Caret().Reset();
    EXPECT_EQ(p.clicks.OnDoubleClick(p.emptyPoint), Result::WordSelected);
    p.host.Caret().Reset();
    // Selecting a word adds no undo step, so this single undo reaches the creation of the block.
    p.edited.History().Undo(&p.edited.document);
    ASSERT_EQ(p.clicks.OnDoubleClick(p.emptyPoint), Result::TextBlockCreated);
    // The keyboard input shares the host with the click handler, so the characters go in at the
    // caret that the double click has just placed.
    KeyboardInput keys(p.host);
    for (const char16_t c : std::u16string(u"Zelkword"))
        EXPECT_TRUE(keys.OnChar({c, false, false}));
    ScratchFolder folder("double-click-block");
    const fs::path out = folder / "typed.pdf";
    ASSERT_EQ(p.edited.document.Save(CUString::FromUtf8(out.string()), DocumentInfoDefaults{}), Document::kSaved);
    // Pages are counted from 1 here, so this is the page that the view calls 0.
    EXPECT_NE(PdftotextPage(out, 1).find("Zelkword"), std::string::npos) << PdftotextPage(out, 1);
    EXPECT_EQ(QpdfCheckFailure(out), "");
}

TEST(DoubleClick, EachModeAndStateDoesWhatItsRowSays)
{
    using Kind = PopupAnnotationKind;
    // One row: the state set on the host, then the expected result. The rows are filled by
    // position, so a new field must be added at the same place in each of them.
    struct Case
    {
        const char* name;
        int32_t mode;
        bool onWord;
        // A set sorts its kinds by enum value, so the order in which a row lists them carries no
        // meaning.
        std::set<Kind> popups;
        bool commentsHidden;
        std::set<App::PermissionOperation> refused;
        // A flag rather than a pointer, because the link belongs to a document that is opened only
        // when the row runs.
        bool linkHit;
        Result result;
        const char* logged; // an entry the log must hold; "" for none
    };
    // The rows also pin down which check wins. Text copy yields nothing even over a note, while
    // the hand mode still opens an ink popup, and the link tool edits the link although a note is
    // hit too. A refused note still reports PopupOpened, so the click goes no further and selects
    // no word.
    const Case cases[] = {
        {"hand mode, word", App::kModeHand, true, {}, false, {}, false, Result::Nothing, ""},
        {"hand mode, empty", App::kModeHand, false, {}, false, {}, false, Result::Nothing, ""},
        {"pencil", App::kModePencil, false, {}, false, {}, false, Result::Nothing, ""},
        {"clipping", App::kModeClipping, true, {}, false, {}, false, Result::Nothing, ""},
        {"crop", App::kModeCropping, false, {}, false, {}, false, Result::Nothing, ""},
        {"text copy", App::kModeTextCopy, true, {Kind::Note}, false, {}, false, Result::Nothing, ""},
        {"highlight tool, word", App::kModeHighlight, true, {}, false, {}, false, Result::WordSelected, ""},
        {"note tool, empty", App::kModeStickyNote, false, {}, false, {}, false, Result::TextBlockCreated, ""},
        {"field tool, word", App::kModeTextField, true, {}, false, {}, false, Result::WordSelected, ""},
        {"contents refused", App::kModeSelect, false, {}, false, {App::PermissionOperation::ModifyContents},
         false, Result::Nothing, ""},
        {"note popup", App::kModeSelect, true, {Kind::Note, Kind::Ink}, false, {}, false, Result::PopupOpened,
         "popup 0"},
        {"note popup refused", App::kModeSelect, true, {Kind::Note},
         false, {App::PermissionOperation::ModifyAnnotations}, false, Result::PopupOpened, ""},
        {"highlight before stamp", App::kModeSelect, true, {Kind::Highlight, Kind::Stamp}, false, {}, false,
         Result::PopupOpened, "popup 1"},
        {"ink popup in the hand mode", App::kModeHand, false, {Kind::Ink}, false, {}, false,
         Result::PopupOpened, "popup 3"},
        {"comments hidden", App::kModeSelect, true, {Kind::Note}, true, {}, false, Result::WordSelected, ""},
        {"link edited", App::kModeLink, true, {Kind::Note}, false, {}, true, Result::LinkEdited, "cursor 6"},
        {"link tool, no link", App::kModeLink, false, {}, false, {}, false, Result::Nothing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened afresh for each row, since a row that creates a block changes the page, the
        // modified flag and the undo history, which the next row expects untouched.
        ClickedPage p("mozilla_pdf.js/TAMReview.pdf", u"Working Papers");
        if (!p.ready)
            GTEST_SKIP() << "corpus not present";
        // Built on the document's root object instead of a link from the page; the row only needs
        // something for the host to report as hit.
        LinkAnnotation link(p.edited.document, *p.edited.document.GetPDFDocument()->GetRoot());
        p.host.mode = c.mode;
        p.host.popupsHit = c.popups;
        p.host.commentsHidden = c.commentsHidden;
        p.host.refused = c.refused;
        p.host.linkHit = c.linkHit ? &link : nullptr;
        // The link row looks for this value again in the log, as "cursor 6".
        p.host.editAnswer = 6;
        const std::string before = p.PageText();
        EXPECT_EQ(p.clicks.OnDoubleClick(c.onWord ? p.wordPoint : p.emptyPoint), c.result);
        if (*c.logged) {
            EXPECT_TRUE(p.host.Logged(c.logged));
        }
        const bool made = c.result == Result::TextBlockCreated;
        EXPECT_EQ(p.edited.app.modified, made);
        EXPECT_EQ(p.edited.History().Count(), made ? 1 : 0);
        if (!made) {
            EXPECT_EQ(p.PageText(), before);
        }
        // Two results place the caret, a new block and a selected word. After any other it must
        // still be unplaced, as the fixture left it.
        EXPECT_EQ(p.host.Caret().IsPlaced(), made || c.result == Result::WordSelected);
        // Only the first kind hit opens; a refused note opens nothing.
        int32_t popups = 0;
        // Searching backwards from position 0 can match only at the very start, so this counts
        // entries that begin with "popup", such as "popup 3".
        for (const std::string& entry : p.host.log)
            popups += entry.rfind("popup", 0) == 0 ? 1 : 0;
        // The refused note row has the result PopupOpened but a non-empty refused set, so it
        // expects 0 entries; the other popup rows expect 1.
        EXPECT_EQ(popups, c.result == Result::PopupOpened && c.refused.empty() ? 1 : 0);
    }
}

TEST(DoubleClick, NothingHappensOffThePagesWithInputOffOrWithoutADocument)
{
    ClickedPage p("mozilla_pdf.js/TAMReview.pdf", u"Working Papers");
    if (!p.ready)
        GTEST_SKIP() << "corpus not present";
    // Far to the right of the page, in the grey.
    EXPECT_EQ(p.clicks.OnDoubleClick({895, p.emptyPoint.y}), Result::Nothing);
    // Each obstacle is tried alone: input is switched back on before the document is marked as not
    // loaded, so the last click can be stopped only by the latter.
    p.host.view->SetInputEnabled(false);
    EXPECT_EQ(p.clicks.OnDoubleClick(p.wordPoint), Result::Nothing);
    p.host.view->SetInputEnabled(true);
    p.edited.app.loaded = false;
    EXPECT_EQ(p.clicks.OnDoubleClick(p.wordPoint), Result::Nothing);
    // Nothing resets the caret between the three clicks, so these two checks hold for all of them
    // together.
    EXPECT_FALSE(p.host.Caret().IsPlaced());
    EXPECT_FALSE(p.edited.app.modified);
}
