// The document window's own events on a real page: a double click on a word selects it with the
// caret placed and the keys typed then replace it as one record of the view's edits; a double
// click on empty page space starts a text block there, and in the hand mode does nothing; a right
// press inside the selected word offers the text menu, whose chosen item runs its command; a right
// press of the hand mode on a signature field offers the field's menu. The moves after GTK's double
// click keep its word; presses on text never structured find the word pressed; Delete takes away
// the ink drawing the selection shows, also one the pencil has just drawn.
#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/testing.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/commands/core/ActionStore.h"
#include "app/operations/AbsentProperSysFontDlg.h"
#include "app/operations/CreateLinkDialog.h"
#include "app/operations/PDFDocument.h"
#include "app/shell/Application.h"
#include "app/shell/PDFEmptyTemplate.h"
#include "app/view/DocumentView.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "tests/app/view/ExpectedMessage.h"
#include "tests/app/view/ShownPaper.h"
#include "tests/engine/editing/caret/CaretFixtures.h"
#include "tests/support/EventPump.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

// A file of one US Letter page with the page's further entries; its other objects from 4 on.
PdfBuilder OnePage(const std::string& pageEntries)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + pageEntries + " >>");
    return pdf;
}

// Answers the missing-font warning with OK.
class WarningSeen : public wxExpectModalBase<AbsentProperSysFontDlg, WarningSeen>
{
protected:
    int OnInvoked(AbsentProperSysFontDlg*) const override { return wxID_OK; }
};

// Cancels the create-link dialog.
class LinkDialogCancelled : public wxExpectModalBase<CreateLinkDialog, LinkDialogCancelled>
{
protected:
    int OnInvoked(CreateLinkDialog*) const override { return wxID_CANCEL; }
};

} // namespace

TEST(ViewInput, ADoubleClickedWordIsReplacedByTheKeysTypedAsOneUndoableEdit)
{
    ShownPaper paper;
    if (!paper.IsOpen())
        GTEST_SKIP() << "corpus not present";
    DocumentView& view = paper.View();
    paper.DoubleClickFirstWord();
    ASSERT_TRUE(paper.Caret().IsPlaced());
    EXPECT_EQ(paper.Selected().substr(0, 7), u"Working");
    EXPECT_TRUE(view.GetCore().GetCaret().IsVisible());
    EXPECT_EQ(view.GetTransformerType(), static_cast<uint32_t>(Zelk::App::kTextBlockTransformer));
    EXPECT_FALSE(view.GetDocument()->IsModified());

    // Ctrl+A takes the whole block and Ctrl+D collapses the selection; neither types a letter.
    paper.Type('A', 'a', true);
    EXPECT_EQ(paper.Selected().substr(0, 37), u"Working Papers on Information Systems");
    paper.Type('D', 'd', true);
    EXPECT_FALSE(paper.Caret().HasSelection());
    EXPECT_FALSE(view.GetDocument()->IsModified());
    paper.DoubleClickFirstWord();

    for (const wxChar c : std::u16string(u"Zelk"))
        paper.Type(c, c);
    // Shift+Left selects the letter before the caret, Backspace takes it, and it is typed again.
    wxKeyEvent shift(wxEVT_KEY_DOWN);
    shift.m_keyCode = WXK_SHIFT;
    view.GetEventHandler()->ProcessEvent(shift);
    paper.Type(WXK_LEFT, WXK_NONE);
    shift.SetEventType(wxEVT_KEY_UP);
    view.GetEventHandler()->ProcessEvent(shift);
    EXPECT_EQ(paper.Selected(), u"k");
    paper.Type(WXK_BACK, 8);
    paper.Type('K', 'k');
    EXPECT_TRUE(view.GetDocument()->IsModified());
    EXPECT_EQ(paper.PageStart(11), u"Zelk Papers");

    // Each edit is a step of the view's record: undone, the page says "Working" again.
    ASSERT_TRUE(view.CanUndo());
    while (view.CanUndo())
        view.Undo();
    EXPECT_EQ(paper.PageStart(14), u"Working Papers");
}

TEST(ViewInput, TheMovesAndReleaseAfterADoubleClickLeaveTheWordItSelected)
{
    ShownPaper paper;
    if (!paper.IsOpen())
        GTEST_SKIP() << "corpus not present";
    const ClientPoint working = paper.PointIn(u"Working Papers");
    const ClientPoint moved{working.x + 4, working.y};
    // The window's events in GTK's order: press, release, press, double click, a move with the
    // button held, release.
    paper.Mouse(wxEVT_LEFT_DOWN, working, true);
    paper.Mouse(wxEVT_LEFT_UP, working);
    paper.Mouse(wxEVT_LEFT_DOWN, working, true);
    paper.Mouse(wxEVT_LEFT_DCLICK, working, true);
    paper.Mouse(wxEVT_MOTION, moved, true);
    paper.Mouse(wxEVT_LEFT_UP, moved);
    ASSERT_TRUE(paper.Caret().IsPlaced());
    EXPECT_FALSE(paper.Caret().IsSelecting());
    EXPECT_EQ(paper.Selected().substr(0, 7), u"Working");
}

TEST(ViewInput, ADoubleClickOnEmptySpaceStartsATextBlockExceptInTheHandMode)
{
    ShownPaper paper;
    if (!paper.IsOpen())
        GTEST_SKIP() << "corpus not present";
    DocumentView& view = paper.View();
    const ClientPoint empty = paper.ClientOf(paper.NearTopLeft(12));

    view.SetTool(true, Zelk::App::kModeHand);
    paper.Mouse(wxEVT_LEFT_DCLICK, empty);
    paper.Mouse(wxEVT_LEFT_DCLICK, paper.PointIn(u"Working Papers"));
    EXPECT_FALSE(paper.Caret().IsPlaced());
    EXPECT_FALSE(view.GetDocument()->IsModified());
    EXPECT_FALSE(view.CanUndo());

    view.SetMode(Zelk::App::kModeSelect);
    const int32_t blocks = Zelk::GetTextBlocks(paper.FirstPage()).Count();
    paper.Mouse(wxEVT_LEFT_DCLICK, empty);
    EXPECT_EQ(Zelk::GetTextBlocks(paper.FirstPage()).Count(), blocks + 1);
    EXPECT_TRUE(paper.Caret().IsPlaced());
    EXPECT_TRUE(view.GetDocument()->IsModified());
    EXPECT_TRUE(view.CanUndo());
}

TEST(ViewInput, ARightPressInTheSelectedWordOffersTheTextMenuAndRunsTheChosenItem)
{
    ShownPaper paper;
    if (!paper.IsOpen())
        GTEST_SKIP() << "corpus not present";
    DocumentView& view = paper.View();
    const ClientPoint working = paper.DoubleClickFirstWord();
    ASSERT_EQ(paper.Selected().substr(0, 7), u"Working");

    std::vector<uint32_t> offered;
    std::vector<bool> groups;
    DocumentView::SetMenuChooser([&](const ContextMenu& menu) -> uint32_t {
        for (const MenuItem& item : menu.items) {
            offered.push_back(item.controlId);
            groups.push_back(item.beginsGroup);
        }
        return 2585; // Split
    });
    const int32_t blocks = Zelk::GetTextBlocks(paper.FirstPage()).Count();
    paper.Mouse(wxEVT_RIGHT_DOWN, working);
    DocumentView::SetMenuChooser({});
    EXPECT_EQ(view.GetContextPoint().x, working.x);
    EXPECT_EQ(offered, (std::vector<uint32_t>{57635, 57634, 2412, 57637, 2584, 2585, 2415, 2574}));
    EXPECT_EQ(groups, (std::vector<bool>{false, false, false, false, true, false, true, true}));
    // The selection stays, and Split made the word a block of its own.
    EXPECT_EQ(paper.Selected().substr(0, 7), u"Working");
    EXPECT_EQ(Zelk::GetTextBlocks(paper.FirstPage()).Count(), blocks + 1);
    EXPECT_TRUE(view.GetDocument()->IsModified());

    // On empty page space the selection goes and Paste alone is offered.
    EXPECT_EQ(paper.CommandsOfferedAt(paper.ClientOf(paper.NearTopLeft(12))), std::vector<uint32_t>{2450});
    EXPECT_FALSE(paper.Caret().IsPlaced());
    EXPECT_EQ(view.GetTransformerType(), 0u);
}

// A private-use character that neither the title's font nor any installed font has: typed, the
// warning shows and neither the text nor the modified flag changes.
TEST(ViewInput, ACharacterNoFontCanShowWarnsAndLeavesTheModifiedFlag)
{
    ShownPaper paper("mozilla_pdf.js/tracemonkey_with_annotations.pdf");
    if (!paper.IsOpen())
        GTEST_SKIP() << "corpus not present";
    DocumentView& view = paper.View();
    paper.Mouse(wxEVT_LEFT_DCLICK, paper.PointIn(u"Trace-based"));
    ASSERT_TRUE(paper.Caret().IsPlaced());
    paper.Type('E', 'e');
    ASSERT_TRUE(view.GetDocument()->IsModified());
    const std::u16string typed = paper.PageStart(12);
    for (const bool modified : {false, true}) {
        view.GetDocument()->SetModifiedFlag(modified);
        wxTEST_DIALOG(paper.Type(WXK_NONE, wxChar(0xE000)), WarningSeen());
        EXPECT_EQ(view.GetDocument()->IsModified(), modified);
        EXPECT_EQ(paper.PageStart(12), typed);
    }
}

// A note made in the view: a right press on it selects it and offers the note's menu, and Delete
// then takes it away; a double click on it makes no text under it.
TEST(ViewInput, ANoteTakesTheRightPressAndTheDoubleClickFromThePageUnderIt)
{
    ShownPaper paper;
    if (!paper.IsOpen())
        GTEST_SKIP() << "corpus not present";
    DocumentView& view = paper.View();
    ASSERT_NE(view.CreateNote(0, paper.NearTopLeft(12)), nullptr);
    const ClientPoint onNote = paper.ClientOf(paper.NearTopLeft(20));

    EXPECT_EQ(paper.CommandsOfferedAt(onNote), (std::vector<uint32_t>{2582, 2583}));
    EXPECT_EQ(view.GetTransformerType(), static_cast<uint32_t>(Zelk::App::kTextAnnotationTransformer));
    EXPECT_TRUE(view.IsTransformerEditable());

    // Hidden comments give the press to the page: the empty space offers Paste alone.
    view.SetCommentsHidden(true);
    EXPECT_EQ(paper.CommandsOfferedAt(onNote), std::vector<uint32_t>{2450});
    view.SetCommentsHidden(false);

    const int32_t blocks = Zelk::GetTextBlocks(paper.FirstPage()).Count();
    EXPECT_EQ(view.DoubleClickAt(onNote), DoubleClickInput::Result::PopupOpened);
    EXPECT_EQ(Zelk::GetTextBlocks(paper.FirstPage()).Count(), blocks);
    EXPECT_FALSE(paper.Caret().IsPlaced());

    // Selected by the right press, the Delete key takes the note away as a step of the record.
    ASSERT_EQ(paper.CommandsOfferedAt(onNote), (std::vector<uint32_t>{2582, 2583}));
    view.GetDocument()->SetModifiedFlag(false);
    paper.Type(WXK_DELETE, WXK_NONE);
    EXPECT_EQ(view.GetTransformerType(), 0u);
    EXPECT_TRUE(view.GetDocument()->IsModified());
    EXPECT_TRUE(view.CanUndo());
    EXPECT_EQ(paper.CommandsOfferedAt(onNote), std::vector<uint32_t>{2450});
}

// A drawing just made with the pencil takes the right press at once: the drawing's menu, then
// Delete takes it away as a step of the record.
TEST(ViewInput, APencilDrawingJustMadeTakesTheRightPressAndDelete)
{
    ShownPaper paper;
    if (!paper.IsOpen())
        GTEST_SKIP() << "corpus not present";
    DocumentView& view = paper.View();
    view.SetTool(true, Zelk::App::kModePencil);
    const ClientPoint from = paper.ClientOf(paper.NearTopLeft(20));
    const ClientPoint to = paper.ClientOf(paper.NearTopLeft(60));
    paper.Mouse(wxEVT_LEFT_DOWN, from, true);
    for (int step = 1; step <= 5; ++step)
        paper.Mouse(wxEVT_MOTION, {from.x + (to.x - from.x) * step / 5, from.y + (to.y - from.y) * step / 5},
                    true);
    paper.Mouse(wxEVT_LEFT_UP, to);
    // The strokes handed over, as two idle seconds would.
    view.GetPencil().Clear();
    std::vector<Zelk::MarkupAnnotation*> drawings;
    for (const auto& markup : paper.FirstPage().GetAnnotationsManager().GetMarkupAnnotations())
        if (markup->GetType() == Zelk::Annotation::kInk)
            drawings.push_back(markup.get());
    ASSERT_EQ(drawings.size(), 1u);

    const ClientPoint onDrawing = paper.ClientOf(paper.NearTopLeft(40));
    EXPECT_EQ(paper.CommandsOfferedAt(onDrawing), (std::vector<uint32_t>{2580, 2581}));
    EXPECT_EQ(view.GetTransformerType(), static_cast<uint32_t>(Zelk::App::kInkTransformer));
    view.GetDocument()->SetModifiedFlag(false);
    paper.Type(WXK_DELETE, WXK_NONE);
    EXPECT_TRUE(drawings[0]->IsDeleted());
    EXPECT_TRUE(view.GetDocument()->IsModified());
    EXPECT_TRUE(view.CanUndo());
    EXPECT_TRUE(paper.CommandsOfferedAt(onDrawing).empty());
}

// A right press on a word of a page whose text was never structured puts the caret in that word,
// not in the first word of the run the page's text was drawn with.
TEST(ViewInput, ARightPressOnTextNotStructuredYetPlacesTheCaretInTheWordPressed)
{
    ScratchFolder made("view-input-line");
    PdfBuilder pdf = OnePage("/Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >>");
    pdf.SetStream(4, "", "BT /F1 12 Tf 1 0 0 1 20 700 Tm (Alpha Beta Gamma) Tj ET\n");
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    WriteFile(made / "line.pdf", pdf.Build("/Root 1 0 R"));
    ShownPaper paper(made / "line.pdf");
    ASSERT_TRUE(paper.IsOpen());
    ASSERT_FALSE(paper.FirstPage().AreTextBlocksBuilt());
    // "Gamma" runs from 82 to 125 on its line.
    paper.CommandsOfferedAt(paper.ClientOf({100, 704}));
    ASSERT_TRUE(paper.Caret().IsPlaced());
    EXPECT_GT(paper.Caret().GetCaretRect()[0].x, 82.0f);
    EXPECT_LT(paper.Caret().GetCaretRect()[0].x, 125.0f);
}

// Two ink drawings pressed one after the other: the Delete key takes the second, the one the
// selection shows, away as a step of the record, and leaves the first.
TEST(ViewInput, DeleteTakesAwayTheInkDrawingTheSelectionShows)
{
    ScratchFolder made("view-input-ink");
    PdfBuilder pdf = OnePage("/Resources << >> /Annots [4 0 R 5 0 R]");
    pdf.SetObject(4, "<< /Type /Annot /Subtype /Ink /Rect [100 600 200 700] /C [1 0 0] /Border [0 0 2] "
                     "/InkList [[100 600 200 700]] >>");
    pdf.SetObject(5, "<< /Type /Annot /Subtype /Ink /Rect [300 600 400 700] /C [0 0 1] /Border [0 0 2] "
                     "/InkList [[300 600 400 700]] >>");
    WriteFile(made / "ink.pdf", pdf.Build("/Root 1 0 R"));
    ShownPaper paper(made / "ink.pdf");
    ASSERT_TRUE(paper.IsOpen());
    DocumentView& view = paper.View();
    for (const Zelk::Point at : {Zelk::Point{150, 650}, Zelk::Point{350, 650}}) {
        paper.Mouse(wxEVT_LEFT_DOWN, paper.ClientOf(at), true);
        paper.Mouse(wxEVT_LEFT_UP, paper.ClientOf(at));
    }
    ASSERT_EQ(view.GetTransformerType(), static_cast<uint32_t>(Zelk::App::kInkTransformer));
    view.GetDocument()->SetModifiedFlag(false);
    paper.Type(WXK_DELETE, WXK_NONE);

    // Whether the drawing whose rectangle starts at x is gone from the page.
    const auto gone = [&](float x) {
        for (const auto& markup : paper.FirstPage().GetAnnotationsManager().GetMarkupAnnotations())
            if (markup->GetRect().x1 == x)
                return markup->IsDeleted() || !markup->IsVisible();
        return true;
    };
    EXPECT_TRUE(gone(300));
    EXPECT_FALSE(gone(100));
    EXPECT_EQ(view.GetTransformerType(), 0u);
    EXPECT_TRUE(view.GetDocument()->IsModified());
    ASSERT_TRUE(view.CanUndo());
    view.Undo();
    EXPECT_FALSE(gone(300));
}

// A click on empty page space ends the text editing: Backspace and typing then change nothing.
TEST(ViewInput, AfterAClickBesideTheTextTheKeysEditNothing)
{
    ShownPaper paper;
    if (!paper.IsOpen())
        GTEST_SKIP() << "corpus not present";
    paper.DoubleClickFirstWord();
    ASSERT_TRUE(paper.Caret().IsPlaced());
    const ClientPoint empty = paper.ClientOf(paper.NearTopLeft(12));
    paper.Mouse(wxEVT_LEFT_DOWN, empty);
    paper.Mouse(wxEVT_LEFT_UP, empty);
    paper.Type(WXK_BACK, 8);
    paper.Type(WXK_DELETE, WXK_NONE);
    paper.Type('X', 'x');
    EXPECT_EQ(paper.PageStart(14), u"Working Papers");
    EXPECT_FALSE(paper.View().GetDocument()->IsModified());
}

// In the link tool a double click on the paper's licence link opens the link dialog on it;
// cancelled, nothing changes. Beside the link it does nothing, not even make text.
TEST(ViewInput, TheLinkToolsDoubleClickEditsTheLinkUnderThePointerOnly)
{
    ShownPaper paper;
    if (!paper.IsOpen())
        GTEST_SKIP() << "corpus not present";
    DocumentView& view = paper.View();
    view.SetTool(true, Zelk::App::kModeLink);
    DoubleClickInput::Result result = DoubleClickInput::Result::Nothing;
    // The licence line's link: /Rect [134 331 449.2 343], brought into the window.
    view.GetCore().ScrollToPagePoint(0, {290, 337}, true);
    wxTEST_DIALOG(result = view.DoubleClickAt(paper.ClientOf({290, 337})), LinkDialogCancelled());
    EXPECT_EQ(result, DoubleClickInput::Result::LinkEdited);
    EXPECT_EQ(view.DoubleClickAt(paper.ClientOf({100, 337})), DoubleClickInput::Result::Nothing);
    EXPECT_FALSE(view.GetDocument()->IsModified());
    EXPECT_FALSE(paper.Caret().IsPlaced());
    view.SetMode(Zelk::App::kModeSelect);
}

// A right press of the hand mode on the form's signature field (not signed) offers the field's
// menu with every entry enabled, and nothing beside the field; Validate tells that the field holds
// no signature; Delete takes the field away as a step of the record, and Undo brings it back.
TEST(ViewInput, ASignatureFieldTakesTheHandModesRightPress)
{
    ShownPaper paper("Hopding_pdf-lib/sample_form.pdf");
    if (!paper.IsOpen())
        GTEST_SKIP() << "corpus not present";
    DocumentView& view = paper.View();
    view.SetTool(true, Zelk::App::kModeHand);
    // The field lies at the foot of the page: brought into the window first.
    view.GetCore().ScrollToPagePoint(0, {450, 93}, true);
    const ClientPoint onField = paper.ClientOf({450, 93});
    const wxSize client = view.GetClientSize();
    ASSERT_TRUE(onField.x > 0 && onField.y > 0 && onField.x < client.x && onField.y < client.y);
    const std::vector<uint32_t> entries{2552, 2553, 2554, 2557, 2555};
    Zelk::App::ActionStore& commands = Zelk::App::ActionStore::Instance();

    ASSERT_EQ(paper.CommandsOfferedAt(onField), entries);
    for (const uint32_t id : entries)
        EXPECT_TRUE(commands.Get(id)->IsEnabled()) << id;
    EXPECT_TRUE(paper.CommandsOfferedAt(paper.ClientOf(paper.NearTopLeft(12))).empty());

    ASSERT_EQ(paper.CommandsOfferedAt(onField), entries);
    wxTEST_DIALOG(commands.Execute(2552), ExpectedMessage("This signature field has not been signed."));

    view.GetDocument()->SetModifiedFlag(false);
    commands.Execute(2557);
    EXPECT_TRUE(view.GetDocument()->IsModified());
    EXPECT_TRUE(view.CanUndo());
    EXPECT_FALSE(commands.Get(2552)->IsEnabled());
    EXPECT_TRUE(paper.CommandsOfferedAt(onField).empty());
    // Undo shows where the field came back: the pages may have moved.
    view.Undo();
    EXPECT_EQ(paper.CommandsOfferedAt(paper.ClientOf({450, 93})), entries);
}

// The link tool's right press on a link offers Edit link and Delete link, and each acts: Edit opens
// the link dialog on that link, Delete takes the link off the page as a step of the record.
TEST(ViewInput, TheLinkToolsMenuEditsAndDeletesTheLinkPressed)
{
    ShownPaper paper;
    if (!paper.IsOpen())
        GTEST_SKIP() << "corpus not present";
    DocumentView& view = paper.View();
    view.SetTool(true, Zelk::App::kModeLink);
    // The licence line's link: /Rect [134 331 449.2 343], brought into the window.
    view.GetCore().ScrollToPagePoint(0, {290, 337}, true);
    const ClientPoint onLink = paper.ClientOf({290, 337});
    EXPECT_EQ(paper.CommandsOfferedAt(onLink), (std::vector<uint32_t>{2379, 2549}));

    // The dialog must show (the check fails otherwise); cancelled, nothing changes.
    DocumentView::SetMenuChooser([](const ContextMenu&) -> uint32_t { return 2379; });
    wxTEST_DIALOG(paper.Mouse(wxEVT_RIGHT_DOWN, onLink), LinkDialogCancelled());
    EXPECT_FALSE(view.GetDocument()->IsModified());

    Zelk::LinkAnnotation* link = nullptr;
    for (const auto& each : paper.FirstPage().GetAnnotationsManager().GetLinkAnnotations())
        if (each->GetRect().ContainsPoint({290, 337}))
            link = each.get();
    ASSERT_NE(link, nullptr);
    DocumentView::SetMenuChooser([](const ContextMenu&) -> uint32_t { return 2549; });
    paper.Mouse(wxEVT_RIGHT_DOWN, onLink);
    DocumentView::SetMenuChooser({});
    EXPECT_TRUE(link->IsDeleted());
    EXPECT_TRUE(view.GetDocument()->IsModified());
    EXPECT_TRUE(view.CanUndo());
    view.SetMode(Zelk::App::kModeSelect);
}
