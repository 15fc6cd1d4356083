/*
 * Drives the bookmark manager over an engine document opened from a real PDF, with a fake tree
 * window in place of a real one, and checks its rows, edits, undo steps, context menu and clicks.
 * One recording host plays both the view and the pane: it owns the document, the undo history and
 * the tree, and logs what is asked of it. The tree and the manager need each other, so they are
 * linked after both exist and the pane is detached before either goes. Titles are compared with
 * what mutool lists, and a saved file is read back through qpdf, so the tests run both tools.
 */
#include "app/panes/core/BookmarkManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/document/navigation/PDFActionTree.h"
#include "engine/editing/undo/UndoHistory.h"
#include "tests/app/panes/core/TreeFixture.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using Zelk::Gui::BookmarkHost;
using Manager = Zelk::Gui::BookmarkManager;
using Zelk::Gui::BookmarkPane;
using Zelk::Gui::MarkedBookmarkAction;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

const fs::path kOutline = fs::path(ZELK_CORPUS_DIR) / "py-pdf_sample-files/pdflatex-outline.pdf";

// A view that records what the manager asks of it, over a real engine document.
class RecordingHost final : public BookmarkHost, public BookmarkPane
{
public:
    // The tree takes a reference to the window, which is why the window is declared before it
    // among the members.
    explicit RecordingHost(const fs::path& file) : tree(window, TreeViewMetrics{})
    {
        // The link back from window to tree can only be made here, once the tree exists.
        window.core = &tree;
        window.size = {200, 400};
        loaded = document.Open(file);
    }

    // Null when the file did not open, so a test that needs the document asserts on loaded first.
    Zelk::Document* GetEngineDocument() override { return loaded ? &document : nullptr; }
    Zelk::UndoHistory& GetUndoHistory() override { return history; }
    void OnEditRecorded() override { ++recorded; }
    void GoToDestination(const CPDF_Destination&) override { calls.push_back("destination"); }
    void ExecuteActions(const PDFActionTree&) override { calls.push_back("actions"); }
    void InvalidateAnnotations() override { calls.push_back("annotations"); }
    bool MayModify() override { return mayModify; }
    std::u16string GetUntitledText() override { return u"Sans titre"; }
    void StartDestinationPick(Manager&, PDFOutlineNode*) override { calls.push_back("pick"); }

    TreeViewCore& GetTree() override { return tree; }
    void FocusTree() override { calls.push_back("focus"); }
    // Keeps the ids offered and returns 0 at once, so no test waits for a user to pick an entry.
    int TrackMenu(const std::vector<int>& ids, TreePoint) override
    {
        menu = ids;
        return 0;
    }
    void ShowProperties() override {}
    void OnBookmarkSelected(Manager&, PDFOutlineNode*) override {}

    CountingDocument document;
    bool loaded = false;
    UndoHistory history;
    FakeTreeWindow window;
    TreeViewCore tree;
    int recorded = 0;
    bool mayModify = true;
    // One word per call, in the order made, so a test can check the sequence as well as the calls
    // themselves.
    std::vector<std::string> calls;
    std::vector<int> menu;
};

// Joins a host and a manager the way the tests use them: the host is declared first because the
// manager is built on it, and it is therefore destroyed last.
struct Pane
{
    explicit Pane(const fs::path& file) : host(file), manager(host)
    {
        manager.SetPane(&host);
        host.tree.SetController(&manager);
    }
    // Runs while both members still exist, so the manager lets go of the pane before the tree
    // inside the host is destroyed.
    ~Pane() { manager.SetPane(nullptr); }

    // Walks the visible rows from the top and puts one dot per level before each title, so a title
    // "Intro" at depth 1 reads ".Intro". Children of a collapsed item are left out.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (TreeNode node = manager.GetFirst(); node; node = manager.GetNextVisible(node)) {
            std::string title;
            // Each UTF-16 unit is cut to one byte, which keeps ASCII titles intact but no wider
            // ones.
            for (char16_t c : manager.GetText(node))
                title += static_cast<char>(c);
            rows.push_back(std::string(manager.GetDepth(node), '.') + title);
        }
        return rows;
    }
    // Counts visible rows from 0, so Row(2) takes two steps from the first. An edit or a toggle
    // shifts the indices, and an index past the end stops at a null node.
    PDFOutlineNode* Row(int index)
    {
        TreeNode node = manager.GetFirst();
        while (index-- > 0 && node)
            node = manager.GetNextVisible(node);
        return Manager::ToOutline(node);
    }
    PDFOutlineNode* Selected() { return Manager::ToOutline(host.tree.GetSelected()); }
    PDFOutlineNode* Top() { return Manager::ToOutline(host.tree.GetFirstVisible()); }

    RecordingHost host;
    Manager manager;
};

// Takes the first quoted text of each line that mutool prints, nested items included and without
// any mark of their depth.
std::vector<std::string> PeerTitles(const fs::path& file)
{
    const ProcessResult listed = RunProcess({"mutool", "show", file.string(), "outline"}, 60);
    std::vector<std::string> titles;
    size_t at = 0;
    while ((at = listed.output.find('"', at)) != std::string::npos) {
        const size_t end = listed.output.find('"', at + 1);
        titles.push_back(listed.output.substr(at + 1, end - at - 1));
        // Jumping to the line's end keeps quotes later in the line from counting as titles. After
        // a last line with no line break this is npos, and the next search then ends the loop.
        at = listed.output.find('\n', end);
    }
    return titles;
}

} // namespace

TEST(BookmarkManager, ShowsTheOutlineWithoutChangingOrCreatingAnything)
{
    Pane pane(kOutline);
    ASSERT_TRUE(pane.host.loaded);
    // The peer's titles carry no dots, so equality also means that the rows shown are at depth 0.
    EXPECT_EQ(pane.Rows(), PeerTitles(kOutline));
    EXPECT_TRUE(pane.manager.HasBookmarks());
    // An item without a colour of its own gets opaque black, as 0xAARRGGBB.
    EXPECT_EQ(pane.manager.GetTextColour(App::ToTreeNode(pane.Row(0))), 0xFF000000u);
    EXPECT_FALSE(pane.host.history.HasActions());
    EXPECT_EQ(pane.host.recorded, 0);

    Pane empty(fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf");
    EXPECT_TRUE(empty.manager.IsEmpty());
    EXPECT_FALSE(empty.manager.HasBookmarks());
}

TEST(BookmarkManager, EditsAreUndoneAndRedoneWithTheTreeAndSavedAsPeersReadThem)
{
    ScratchFolder folder("bookmark-edits");
    const fs::path source = folder.Path() / "outline.pdf";
    // The edits run on a copy, and the result is saved under a second name in the same folder.
    fs::copy_file(kOutline, source);
    Pane pane(source);
    ASSERT_TRUE(pane.host.loaded);
    std::vector<std::string> rows = pane.Rows();
    ASSERT_GE(rows.size(), 5u);

    // Removing the top row: its next sibling becomes the top row and the selection; undo brings
    // the item back, selected, as the top row again.
    PDFOutlineNode* first = pane.Row(0);
    // The row to be deleted is the selected one, so the selection has to move somewhere when it
    // goes.
    pane.host.tree.Select(App::ToTreeNode(first));
    pane.manager.Delete(first);
    EXPECT_EQ(pane.Rows(), std::vector<std::string>(rows.begin() + 1, rows.end()));
    EXPECT_EQ(pane.Selected(), pane.Row(0));
    EXPECT_EQ(pane.Top(), pane.Row(0));
    EXPECT_EQ(pane.host.recorded, 1);
    pane.host.history.Undo(&pane.host.document);
    EXPECT_EQ(pane.Rows(), rows);
    // Compares node pointers, not titles: undo must bring back the node that later code may still
    // point to.
    EXPECT_EQ(pane.Selected(), first);
    EXPECT_EQ(pane.Top(), first);
    pane.host.history.Redo(&pane.host.document);
    EXPECT_EQ(pane.Selected(), pane.Row(0));
    // Leaves the outline as it was loaded, so the indices below match the rows read at the start.
    pane.host.history.Undo(&pane.host.document);

    // Renaming to the same title records nothing.
    const int recorded = pane.host.recorded;
    pane.manager.Rename(pane.Row(1), pane.manager.GetText(App::ToTreeNode(pane.Row(1))));
    EXPECT_EQ(pane.host.recorded, recorded);

    // The second row goes into the fourth, is renamed, styled and coloured; a top-level item is
    // added at the end, titled in the current language, the selection staying where it was.
    PDFOutlineNode* moved = pane.Row(1);
    PDFOutlineNode* into = pane.Row(3);
    pane.manager.MoveInto(moved, into);
    pane.manager.Rename(moved, u"Moved");
    pane.manager.SetStyle(moved, true, true);
    pane.manager.SetColour(moved, 0xFFFF0000);
    pane.host.tree.Select(App::ToTreeNode(pane.Row(0)));
    // A null parent means the top level.
    pane.manager.AddChild(nullptr);
    EXPECT_EQ(pane.Selected(), pane.Row(0));
    EXPECT_EQ(pane.manager.GetParent(App::ToTreeNode(moved)), App::ToTreeNode(into));
    // Bold shows as weight 700, and the second value is the italic flag.
    EXPECT_EQ(pane.manager.GetFont(App::ToTreeNode(moved)), (App::TreeRowFont{700, true}));
    EXPECT_EQ(pane.manager.GetTextColour(App::ToTreeNode(moved)), 0xFFFF0000u);

    const fs::path saved = folder.Path() / "saved.pdf";
    ASSERT_EQ(pane.host.document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
    const ProcessResult json = RunProcess({"qpdf", "--json", "--json-key=outlines", saved.string()}, 60);
    ASSERT_EQ(json.exitCode, 0) << json.errorOutput;
    EXPECT_NE(json.output.find("\"title\": \"Moved\""), std::string::npos) << json.output;
    EXPECT_NE(json.output.find("\"title\": \"Sans titre\""), std::string::npos);
    // The outline item's flags are not looked up in the JSON; in QDF form without object streams
    // the dictionaries are plain text. Italic is 1 and bold is 2, so both together are written as
    // 3.
    const ProcessResult objects =
        RunProcess({"qpdf", "--qdf", "--object-streams=disable", saved.string(), "-"}, 60);
    EXPECT_NE(objects.output.find("/F 3"), std::string::npos);
    const std::vector<std::string> peer = PeerTitles(saved);
    // The delete was undone and the move keeps the count, so only the added item makes a
    // difference.
    EXPECT_EQ(peer.size(), rows.size() + 1);
    EXPECT_EQ(peer.back(), "Sans titre");
}

TEST(BookmarkManager, ExpandingIsNotAnEditAndMovesIntoOneselfAreRefused)
{
    Pane pane(kOutline);
    PDFOutlineNode* a = pane.Row(0);
    PDFOutlineNode* b = pane.Row(1);
    // Gives a a child, so that it has something to expand and there is a parent and child to test
    // the refusals on.
    pane.manager.MoveInto(b, a);
    ASSERT_EQ(pane.manager.GetParent(App::ToTreeNode(b)), App::ToTreeNode(a));
    EXPECT_FALSE(pane.manager.CanMove(App::ToTreeNode(b), App::ToTreeNode(a), App::TreeDropPosition::Into));
    EXPECT_FALSE(pane.manager.CanMove(App::ToTreeNode(a), App::ToTreeNode(a), App::TreeDropPosition::Before));
    EXPECT_FALSE(pane.manager.CanDropOnto(App::ToTreeNode(a), App::ToTreeNode(b)));
    // Counted after the move, so that only the toggle could change it.
    const int count = pane.host.history.Count();
    const bool open = pane.manager.IsExpanded(App::ToTreeNode(a));
    pane.manager.Toggle(App::ToTreeNode(a));
    EXPECT_NE(pane.manager.IsExpanded(App::ToTreeNode(a)), open);
    EXPECT_EQ(pane.host.history.Count(), count);
}

TEST(BookmarkManager, AClickGoesToTheDestinationAndTheMenuFollowsThePermission)
{
    Pane pane(kOutline);
    pane.host.tree.Select(App::ToTreeNode(pane.Row(4)));
    pane.manager.GoToSelected();
    // The file's items lead through GoTo actions, which the view runs.
    EXPECT_EQ(pane.host.calls, (std::vector<std::string>{"actions", "annotations", "focus"}));

    PDFOutlineNode* hit = nullptr;
    pane.host.tree.Paint();
    // The point lies over the first row, as the node handed back in hit confirms.
    EXPECT_EQ(pane.manager.ComposeMenu({30, 5}, &hit).size(), 11u);
    EXPECT_EQ(hit, pane.Row(0));
    // Near the bottom of the 400 high window there is no row, so only the command that needs no
    // item is left.
    EXPECT_EQ(pane.manager.ComposeMenu({30, 390}, &hit), std::vector<int>{Manager::kRemoveAll});
    pane.host.mayModify = false;
    EXPECT_TRUE(pane.manager.ComposeMenu({30, 5}, &hit).empty());
}

// The history and the document outlive the manager here, as they can when a pane closes while its
// steps are still recorded.
TEST(BookmarkManager, UndoStepsDoNothingOnceTheManagerHasGone)
{
    RecordingHost host(kOutline);
    UndoHistory history;
    PDFOutlineNode* first = nullptr;
    {
        Manager manager(host);
        manager.SetPane(&host);
        host.tree.SetController(&manager);
        first = Manager::ToOutline(manager.GetFirst());
        // The step holds the manager's binding and not the manager itself, and through it the step
        // must find out that the manager has gone.
        history.Push(std::make_unique<MarkedBookmarkAction>(manager.GetBinding(), true, first));
    }
    // Another controller now drives the tree: the step of the gone manager must not select in it.
    TreeDataTree data;
    RecordingController other;
    other.Init(&data, &host.tree);
    // Starts from no selection, so any selection after the undo could only come from the old step.
    host.tree.Select(nullptr);
    history.Undo(&host.document);
    EXPECT_EQ(host.tree.GetSelected(), nullptr);
}
