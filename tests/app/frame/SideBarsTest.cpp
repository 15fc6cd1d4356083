// The main frame's side bars on a virtual screen, in the program's own process: the bookmarks and
// attachments bars follow the active tab, the last window's close empties and hides them, the
// panes obey their ids, the form panes attach on their first showing, and a language switch
// gives the bars their fonts.
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <cstdlib>

#include "app/commands/bars/RibbonBarCreator.h"
#include "app/commands/core/ActionStore.h"
#include "app/operations/ActionEditors.h"
#include "app/operations/PDFDocument.h"
#include "app/panes/AttachmentFilesDialog.h"
#include "app/panes/AutoHideStrip.h"
#include "app/panes/BookmarkDialog.h"
#include "app/panes/SearchDialog.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/core/texts/Languages.h"
#include "app/view/DocumentView.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// These three ids are the ones ShowPane, TogglePane and IsPaneShown act on in the tests below; the
// hide-mode test also finds the panes by the name "bar" plus the id.
constexpr uint32_t kBookmarks = MainFrameWindow::kBookmarksBar;
constexpr uint32_t kAttachments = MainFrameWindow::kAttachmentsBar;
constexpr uint32_t kFind = MainFrameWindow::kFindPanel;

// The top-level titles of the file's outline as mutool lists them (one line per item, nested items
// indented by a tab).
std::vector<std::string> PeerTopLevelTitles(const fs::path& file)
{
    // The exit code is not looked at: if mutool fails and prints no quoted title, the list comes
    // back empty, and the caller's check for a non-empty list stops the test there.
    const ProcessResult listed = RunProcess({"mutool", "show", file.string(), "outline"}, 60);
    std::vector<std::string> titles;
    std::istringstream in(listed.output);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '\t')
            continue;
        // "|\t"Title"\t#page..." or "+\t"Title"\t...": the quoted title after the state mark.
        const size_t open = line.find('"');
        // For |, a tab and "Intro" the quotes stand at 2 and 8, so substr(3, 5) gives Intro.
        // Without any quote, open is npos, open + 1 wraps to 0 and close is npos too, so the line
        // is dropped.
        const size_t close = line.find('"', open + 1);
        if (open != std::string::npos && close != std::string::npos)
            titles.push_back(line.substr(open + 1, close - open - 1));
    }
    return titles;
}

void SelectTab(size_t index)
{
    // Tabs count from 0 in the order the test opened its files. The short pump lets events that
    // follow the change of tab be handled before the caller checks the bars.
    Frame().GetClientWindow()->SetSelection(index);
    Pump(std::chrono::milliseconds(20));
}

class SideBars : public FrameTest
{
};

} // namespace

// Opens a file with an outline, one with neither outline nor attachments, and one with an
// attachment. Each opened file becomes the active tab, so the bars are checked after each opening
// and again after going back through the tabs.
TEST_F(SideBars, TheBookmarksAndAttachmentsBarsFollowTheActiveTab)
{
    MainFrameWindow& frame = Frame();
    // Both bars must start hidden, or the later checks could pass on what an earlier test left
    // behind.
    EXPECT_FALSE(frame.IsPaneShown(kBookmarks));
    EXPECT_FALSE(frame.IsPaneShown(kAttachments));

    ASSERT_NE(OpenFile(kOutlineFile), nullptr);
    EXPECT_TRUE(frame.IsPaneShown(kBookmarks));
    EXPECT_FALSE(frame.IsPaneShown(kAttachments));
    const std::vector<std::string> peer = PeerTopLevelTitles(kOutlineFile);
    ASSERT_FALSE(peer.empty());
    // The vectors are compared whole, so a missing, doubled or reordered title fails as well as a
    // wrong one.
    EXPECT_EQ(frame.GetBookmarkDialog().GetTitles(), peer);

    ASSERT_NE(OpenFile(kFourPages), nullptr);
    // The outline file is still open in its tab, so the bar must go by the active document and not
    // by whether some open document has bookmarks.
    EXPECT_FALSE(frame.IsPaneShown(kBookmarks));
    EXPECT_FALSE(frame.IsPaneShown(kAttachments));

    PDFDocument* attached = OpenFile(kAttachmentFile);
    ASSERT_NE(attached, nullptr);
    EXPECT_FALSE(frame.IsPaneShown(kBookmarks));
    EXPECT_TRUE(frame.IsPaneShown(kAttachments));
    EXPECT_EQ(frame.GetAttachmentFilesDialog().GetFileNames(), std::vector<std::string>{"potato.png"});
    // The addresses are compared: the bar has to hold the very gate of this document's view, not
    // an equal one or another document's.
    EXPECT_EQ(frame.GetAttachmentFilesDialog().GetPermissionGate(),
              &attached->GetFirstDocumentView()->GetPermissionGate());

    // Back to the first tab: the bookmarks come back, the attachments go; then the second.
    SelectTab(0);
    EXPECT_TRUE(frame.IsPaneShown(kBookmarks));
    EXPECT_FALSE(frame.IsPaneShown(kAttachments));
    // Returning to the tab must fill the tree afresh with the same titles, neither left empty nor
    // added to twice.
    EXPECT_EQ(frame.GetBookmarkDialog().GetTitles(), peer);
    SelectTab(1);
    EXPECT_FALSE(frame.IsPaneShown(kBookmarks));
    SelectTab(2);
    EXPECT_TRUE(frame.IsPaneShown(kAttachments));
}

TEST_F(SideBars, ThePictureShowsTheBookmarksBarBesidePageOne)
{
    MainFrameWindow& frame = Frame();
    PDFDocument* document = OpenFile(kOutlineFile);
    ASSERT_NE(document, nullptr);
    DocumentView& view = *document->GetFirstDocumentView();
    // Each round marks the view dirty and has it painted at once, until it reports its picture as
    // current; a shot taken earlier could catch a page not yet drawn. The qualified call runs
    // wxWindow's own Update, past any override.
    ASSERT_TRUE(PumpUntil([&] {
        view.Refresh(false);
        view.wxWindow::Update();
        return view.IsPaintCurrent();
    }));
    Pump(std::chrono::milliseconds(200));

    ScratchFolder folder("frame-bars");
    const fs::path file = folder / "frame-bookmarks.png";
    // The shot covers exactly the frame's rectangle on the screen, so a screen point becomes a
    // picture pixel by subtracting this rectangle's position.
    const wxRect outer = frame.GetScreenRect();
    const ProcessResult shot =
        RunProcess({ZELK_SCREENSHOT_PATH, file.string(), std::to_string(outer.x), std::to_string(outer.y),
                    std::to_string(outer.width), std::to_string(outer.height)},
                   60);
    ASSERT_EQ(shot.exitCode, 0) << shot.errorOutput;
    // The copy is made before the picture is loaded and measured, so a run that fails those checks
    // still leaves it in the chosen folder.
    if (const char* keep = std::getenv("ZELK_SCREENSHOT_FOLDER"))
        fs::copy_file(file, fs::path(keep) / file.filename(), fs::copy_options::overwrite_existing);
    // wxImage reads PNG only with a handler registered, and the handler list is shared by the
    // whole process, so one is added only if none is there. The list takes ownership of it.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    ASSERT_TRUE(image.LoadFile(file.string(), wxBITMAP_TYPE_PNG));

    // The tree sits left of the view, and the view's first page right of the tree.
    TreeView* tree = frame.GetBookmarkDialog().GetTreeView();
    // With the frame at (100, 50) and the tree at (104, 200) on the screen, the tree's rectangle
    // starts at (4, 150) in the picture.
    const wxRect treeRect(tree->GetScreenPosition() - outer.GetPosition(), tree->GetSize());
    const wxRect viewRect(view.GetScreenPosition() - outer.GetPosition(), view.GetSize());
    // GetRight() is the last column inside the rectangle, so a strict "less than" means the two
    // windows share no column.
    EXPECT_LT(treeRect.GetRight(), viewRect.GetLeft());
    const PagePlacement first = view.GetPlacements().front();
    // The page rectangle below is built from this placement; if the view were scrolled to another
    // page, the pixel checks would measure the wrong one.
    ASSERT_EQ(first.pageIndex, 0);

    // Counts the pixels whose plain average of red, green and blue is under 90: (60, 90, 110)
    // averages 86 and counts, (90, 90, 90) does not. The loops are cut to the picture's edges
    // because wxImage must not be asked for pixels outside it.
    auto darkIn = [&](const wxRect& rect) {
        int dark = 0;
        for (int y = std::max(rect.GetTop(), 0); y <= std::min(rect.GetBottom(), image.GetHeight() - 1);
             ++y) {
            for (int x = std::max(rect.GetLeft(), 0); x <= std::min(rect.GetRight(), image.GetWidth() - 1);
                 ++x) {
                const int luminance = (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y)) / 3;
                dark += luminance < 90 ? 1 : 0;
            }
        }
        return dark;
    };
    // The titles are written in the tree; the page shows its text; the grey between is no text.
    EXPECT_GT(darkIn(treeRect), 100);
    // The placement is measured from the view's corner, so the view's position in the picture is
    // added. Only the visible part of the page is taken, as the rest is not on the screen.
    const wxRect pageRect(viewRect.x + first.visibleRect.left, viewRect.y + first.visibleRect.top,
                          first.visibleRect.right - first.visibleRect.left,
                          first.visibleRect.bottom - first.visibleRect.top);
    EXPECT_GT(darkIn(pageRect), 100);
    // Despite the name this is a quarter of the way down: a visible part starting at 100 and 800
    // high gives 300. Five pixels in from the left edge the sample should hit bare margin, which
    // must be pure white.
    const int pageMiddle = pageRect.y + pageRect.height / 4;
    const wxColour paper(image.GetRed(pageRect.x + 5, pageMiddle), image.GetGreen(pageRect.x + 5, pageMiddle),
                         image.GetBlue(pageRect.x + 5, pageMiddle));
    EXPECT_EQ(paper, *wxWHITE);
}

// Closes two documents one after the other: the bars must outlast the first close and be hidden
// and emptied by the second.
TEST_F(SideBars, ClosingTheLastDocumentHidesAndEmptiesAllThree)
{
    MainFrameWindow& frame = Frame();
    ASSERT_NE(OpenFile(kOutlineFile), nullptr);
    ASSERT_NE(OpenFile(kAttachmentFile), nullptr);
    // The find panel is opened by hand, since no document's content brings it up; only the last
    // close should take it away.
    frame.ShowPane(kFind, true);
    EXPECT_TRUE(frame.IsPaneShown(kFind));
    EXPECT_TRUE(frame.IsPaneShown(kAttachments));
    // Checked while a document is open, so that the null after the last close shows a real change.
    EXPECT_NE(frame.GetFormPanes().GetHierarchyForm(), nullptr);

    // Closing one of two leaves the bars to the other.
    Frame().GetClientWindow()->SetSelection(1);
    Pump(std::chrono::milliseconds(20));
    TheApp().GetFirstDocument()->OnCloseDocument();
    Pump(std::chrono::milliseconds(50));
    EXPECT_TRUE(frame.IsPaneShown(kFind));
    EXPECT_TRUE(frame.IsPaneShown(kAttachments));

    TheApp().GetFirstDocument()->OnCloseDocument();
    Pump(std::chrono::milliseconds(50));
    EXPECT_EQ(TheApp().GetFirstDocument(), nullptr);
    EXPECT_FALSE(frame.IsPaneShown(kFind));
    EXPECT_FALSE(frame.IsPaneShown(kBookmarks));
    EXPECT_FALSE(frame.IsPaneShown(kAttachments));
    // The view and its permission gate belong to the closed document, so a bar still holding
    // either pointer would point to something no longer valid.
    EXPECT_EQ(frame.GetBookmarkDialog().GetView(), nullptr);
    EXPECT_TRUE(frame.GetBookmarkDialog().GetTitles().empty());
    EXPECT_TRUE(frame.GetAttachmentFilesDialog().GetFileNames().empty());
    EXPECT_EQ(frame.GetAttachmentFilesDialog().GetPermissionGate(), nullptr);
    EXPECT_EQ(frame.GetFormPanes().GetHierarchyForm(), nullptr);
    EXPECT_EQ(frame.GetTitle(), "Zelk PDF");
}

TEST_F(SideBars, TogglePaneAndShowPaneActOnTheirThreeIdsOnly)
{
    MainFrameWindow& frame = Frame();
    for (uint32_t id : {kBookmarks, kAttachments, kFind}) {
        SCOPED_TRACE(id);
        // TogglePane turns the present state round, so the steps below only mean something from a
        // hidden pane.
        ASSERT_FALSE(frame.IsPaneShown(id));
        frame.TogglePane(id);
        EXPECT_TRUE(frame.IsPaneShown(id));
        // Showing a pane that is already shown must leave it shown; this is where ShowPane differs
        // from TogglePane.
        frame.ShowPane(id, true);
        EXPECT_TRUE(frame.IsPaneShown(id));
        frame.TogglePane(id);
        EXPECT_FALSE(frame.IsPaneShown(id));
        frame.ShowPane(id, true);
        EXPECT_TRUE(frame.IsPaneShown(id));
        frame.ShowPane(id, false);
        EXPECT_FALSE(frame.IsPaneShown(id));
    }
    // Showing the find panel gives its text field the keyboard focus.
    frame.Raise();
    // Focus can arrive only once the window system has made the frame active, so the frame is
    // raised first and the focus is polled for rather than read once.
    frame.ShowPane(kFind, true);
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == frame.GetSearchPanel().GetTextField(); },
                          std::chrono::seconds(10)));
    frame.ShowPane(kFind, false);

    // Other ids, the form panes' among them, change nothing.
    const auto shownPanes = [&] {
        // Counts the shown panes straight from the AUI manager. IsPaneShown answers false for the
        // foreign ids, so it could not tell whether some other pane had appeared.
        int shown = 0;
        wxAuiPaneInfoArray& panes = frame.GetAuiManager().GetAllPanes();
        for (size_t i = 0; i < panes.GetCount(); ++i)
            shown += panes[i].IsShown() ? 1 : 0;
        return shown;
    };
    const int before = shownPanes();
    // 6600 and 6601 are the numbers in the form panes' own names, "pane6600" and "pane6601"; those
    // panes are run by PanesManager, not by these calls.
    for (uint32_t id : {0u, 4602u, 6600u, 6601u, 60406u, 60409u}) {
        frame.TogglePane(id);
        frame.ShowPane(id, true);
        EXPECT_FALSE(frame.IsPaneShown(id)) << id;
    }
    EXPECT_EQ(shownPanes(), before);
}

TEST_F(SideBars, TheFormPropertiesPaneStartsAsAStripTabWithItsViewUnattached)
{
    PanesManager& panes = Frame().GetFormPanes();
    ASSERT_TRUE(panes.IsCreated());
    // AutoHidden and Closed look alike to the AUI manager, which shows neither pane; only
    // PanesManager's state tells them apart, and the strip itself is a shown pane.
    EXPECT_EQ(panes.GetState(PanesManager::kFormPropertiesPane), PanesManager::PaneState::AutoHidden);
    EXPECT_EQ(panes.GetState(PanesManager::kFormHierarchyPane), PanesManager::PaneState::Closed);
    wxAuiManager& manager = Frame().GetAuiManager();
    EXPECT_FALSE(manager.GetPane("pane6600").IsShown());
    EXPECT_FALSE(manager.GetPane("pane6601").IsShown());
    EXPECT_EQ(manager.GetPane("pane6600").caption, "Form Properties");
    EXPECT_EQ(manager.GetPane("pane6601").caption, "Form Hierarchy");
    ASSERT_NE(panes.GetStrip(), nullptr);
    EXPECT_TRUE(manager.GetPane(panes.GetStrip()).IsShown());
}

TEST_F(SideBars, ALanguageSwitchRunsTheHandlerOnceAndGivesTheBarsTheLanguagesFace)
{
    MainFrameWindow& frame = Frame();
    // The counts below rest on starting in language 0, as setting the language already in use does
    // not run the handler.
    ASSERT_EQ(Zelk::App::GetLanguage(), 0);
    const int before = frame.GetLanguageChangeCount();
    EXPECT_EQ(frame.GetBookmarkDialog().GetTreeView()->GetFont().GetFaceName(), "Tahoma");

    Zelk::App::SetLanguage(5);
    EXPECT_EQ(frame.GetLanguageChangeCount(), before + 1);
    EXPECT_EQ(frame.GetBookmarkDialog().GetTreeView()->GetFont().GetFaceName(), "MS Mincho");
    EXPECT_EQ(frame.GetAttachmentFilesDialog().GetList()->GetFont().GetFaceName(), "MS Mincho");
    // The bars take the Japanese captions.
    EXPECT_EQ(frame.GetAuiManager().GetPane(&frame.GetBookmarkDialog()).caption,
              wxString::FromUTF8("しおり"));
    EXPECT_EQ(frame.GetAuiManager().GetPane(&frame.GetAttachmentFilesDialog()).caption,
              wxString::FromUTF8("添付ファイル"));
    EXPECT_EQ(frame.GetAuiManager().GetPane(&frame.GetSearchPanel()).caption, wxString::FromUTF8("検索"));

    // The same language again runs nothing; back to English gives the English face.
    Zelk::App::SetLanguage(5);
    EXPECT_EQ(frame.GetLanguageChangeCount(), before + 1);
    // Going back is a real change and so counts as the second. It also returns the process-wide
    // language to the one this test started from.
    Zelk::App::SetLanguage(0);
    EXPECT_EQ(frame.GetLanguageChangeCount(), before + 2);
    EXPECT_EQ(frame.GetBookmarkDialog().GetTreeView()->GetFont().GetFaceName(), "Tahoma");
}

TEST_F(SideBars, AHideModeFrameHasTheThreeBarsHiddenNoTabsAndNoFormPanes)
{
    // Destroyed at the end with Destroy(), never delete, as wxWidgets requires for top-level
    // windows.
    auto* hidden = new MainFrameWindow(nullptr);
    ASSERT_TRUE(hidden->OnCreate(true));
    for (uint32_t id : {kBookmarks, kAttachments, kFind}) {
        // IsOk() tells a pane that exists but is hidden from one that was never added; IsPaneShown
        // alone would be false for both.
        EXPECT_TRUE(hidden->GetAuiManager().GetPane(wxString::Format("bar%u", id)).IsOk()) << id;
        EXPECT_FALSE(hidden->IsPaneShown(id)) << id;
    }
    EXPECT_FALSE(hidden->GetFormPanes().IsCreated());
    EXPECT_FALSE(hidden->GetAuiManager().GetPane("pane6600").IsOk());
    // The form panes' operations find nothing to act on.
    PanesManager& panes = hidden->GetFormPanes();
    // The pointer is merely a non-null address, not a widget, so the call must return without
    // reading through it. That holds only while the panes are not created.
    panes.ShowSelectedWidget(reinterpret_cast<Zelk::Gui::GUIWidgetAnnotation*>(&panes));
    panes.ShowFormPropertiesPane(true);
    panes.UpdateCaptions();
    EXPECT_EQ(panes.GetSelectedWidget(), nullptr);
    EXPECT_EQ(panes.GetState(PanesManager::kFormPropertiesPane), PanesManager::PaneState::Closed);
    EXPECT_EQ(panes.GetStrip(), nullptr);
    EXPECT_FALSE(hidden->GetAuiManager().GetPane("autohide").IsOk());
    EXPECT_EQ(hidden->GetClientWindow()->GetTabCtrlHeight(), 0);
    EXPECT_EQ(hidden->GetMenuBar(), nullptr);
    EXPECT_FALSE(hidden->IsShown());
    // The two classic toolbars and no ribbon.
    EXPECT_TRUE(hidden->GetAuiManager().GetPane("View").IsOk());
    EXPECT_TRUE(hidden->GetAuiManager().GetPane("Tools").IsOk());
    EXPECT_FALSE(hidden->GetAuiManager().GetPane("ribbon").IsOk());
    EXPECT_EQ(Zelk::Gui::RibbonBarCreator::Instance().GetRibbon(), nullptr);
    // The main frame's ribbon stays.
    EXPECT_TRUE(Frame().GetAuiManager().GetPane("ribbon").IsOk());
    // No status bar, and nothing for the language or a resize to reach.
    EXPECT_EQ(hidden->GetStatusBarCreator().GetStatusBar(), nullptr);
    EXPECT_EQ(hidden->GetStatusBar(), nullptr);
    // Both calls must do nothing without a bar; the check after them makes sure that neither
    // creates one on demand.
    hidden->GetStatusBarCreator().RefreshTexts();
    hidden->GetStatusBarCreator().OnFrameSize(800);
    EXPECT_EQ(hidden->GetStatusBar(), nullptr);
    hidden->Destroy();
    // Destroy() only queues a top-level window for deletion, so the events are pumped to let it go
    // before asking which frame the application holds.
    Pump(std::chrono::milliseconds(20));
    EXPECT_EQ(TheApp().GetMainFrame(), &Frame());
}

TEST_F(SideBars, TheFrameStopsAt650By300)
{
    MainFrameWindow& frame = Frame();
    const wxSize before = frame.GetSize();
    // Asks for less than the minimum in both directions. The old size is put back at the end so
    // that later tests do not inherit a small frame.
    frame.SetSize(400, 200);
    Pump(std::chrono::milliseconds(50));
    EXPECT_GE(frame.GetSize().x, MainFrameWindow::kMinimumWidth);
    EXPECT_GE(frame.GetSize().y, MainFrameWindow::kMinimumHeight);
    frame.SetSize(before);
    Pump(std::chrono::milliseconds(50));
}

// While a destination is picked for an action or a bookmark, the document window the user turns to
// picks it there: its view enters the picking mode as its tab becomes the active one.
TEST_F(SideBars, ATabTurnedToWhileADestinationIsPickedPicksThere)
{
    PDFDocument* first = OpenFile(kOutlineFile);
    ASSERT_NE(first, nullptr);
    // The second file takes over as the active tab, so that SelectTab(0) below is a real change of
    // tab.
    ASSERT_NE(OpenFile(kAttachmentFile), nullptr);
    DocumentView* view = first->GetFirstDocumentView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetMode(), SelectDestinationDialog::kPickingMode);
    // The flag is static and outlives this test, so it is cleared again below; left on, it would
    // put views into picking mode in later tests.
    SelectDestinationDialog::SetPicking(true);
    SelectTab(0);
    // The mode is read while picking is still on and checked only after the flag and the view's
    // mode have been put back.
    const int32_t picking = view->GetMode();
    SelectDestinationDialog::SetPicking(false);
    view->SetMode(Zelk::App::kModeSelect);
    EXPECT_EQ(picking, SelectDestinationDialog::kPickingMode);
}
