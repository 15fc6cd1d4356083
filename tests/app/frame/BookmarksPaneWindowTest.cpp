// The bookmarks bar in the frame's own process, used as a person would: a click on a row goes to
// its page, an expander opens a chapter, the right press offers the item's menu, Remove is undone
// by the frame's Undo, and a drag, a rename and a style reach the saved file.
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <sstream>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/controls/CommandBar.h"
#include "app/panes/BookmarkDialog.h"
#include "engine/document/document/Zelk_Document.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Drives the bookmarks bar of a running frame with simulated clicks, a drag and keys, and compares
// the outcome with the outline that mutool reads from the same file. The fixture finds a row by
// its title, works out its pixel position from the tree's metrics and scroll state, and sends
// input there; waits then pump events until the tree, the view or the manager has caught up. The
// context menu is answered by a tracker put in place of the real popup. The last test builds one
// edit on another, so its drag, rename and style must run in that order before the file is saved
// and read back.
constexpr uint32_t kUndo = 57643;
const fs::path kFreeCulture = kCorpus / "mozilla_pdf.js/freeculture.pdf";

void RunCommand(uint32_t command)
{
    Zelk::App::ActionStore::Instance().Refresh(command);
    Zelk::App::ActionStore::Instance().Execute(command);
}

// Chooses the entry of the given id from the next popup, recording the ids it offered.
class ChoosingTracker final : public Zelk::App::PopupTracker
{
public:
    explicit ChoosingTracker(int32_t choice) : m_choice(choice) {}
    // Answers with the position of the entry in the bar, not its id, and with nothing when the id
    // is not offered. The loop runs on after a match so that offered holds the complete menu.
    std::optional<size_t> Track(Zelk::App::CommandBar& bar, int32_t, int32_t) override
    {
        offered.clear();
        std::optional<size_t> chosen;
        for (size_t i = 0; i < bar.GetCount(); ++i) {
            offered.push_back(bar.GetAt(i).GetId());
            if (bar.GetAt(i).GetId() == m_choice)
                chosen = i;
        }
        return chosen;
    }
    void CloseAll() override {}

    std::vector<int32_t> offered;

private:
    int32_t m_choice;
};

// The outline as mutool lists it: each item as its depth in tabs and its title.
std::vector<std::string> PeerOutline(const fs::path& file)
{
    // The first two characters of a line are mutool's marker and its first tab, so they are cut
    // and only the deeper tabs remain. A top-level item gives "Foo" and its child gives "\tBar".
    // Lines without a quoted title are skipped.
    const ProcessResult listed = RunProcess({"mutool", "show", file.string(), "outline"}, 60);
    std::vector<std::string> items;
    std::istringstream in(listed.output);
    for (std::string line; std::getline(in, line);) {
        const size_t open = line.find('"');
        // Searches from the end, because a title may itself contain escaped quotes.
        const size_t close = line.rfind('"');
        if (line.size() < 2 || open == std::string::npos || close <= open)
            continue;
        std::string title = line.substr(open + 1, close - open - 1);
        // Drops the backslash before each quote in the title: \"PIRACY\" becomes "PIRACY" with its
        // quotes kept. After the erase the quote sits at the position found, so the search resumes
        // one past it.
        for (size_t at = title.find("\\\""); at != std::string::npos; at = title.find("\\\"", at + 1))
            title.erase(at, 1);
        items.push_back(line.substr(2, open - 2) + title);
    }
    return items;
}

class BookmarksPane : public FrameTest
{
protected:
    static BookmarkDialog& Pane() { return Frame().GetBookmarkDialog(); }
    static BookmarkManager& Manager() { return *Pane().GetManager(); }
    static Zelk::App::TreeViewCore& Tree() { return Pane().GetTreeView()->GetCore(); }

    // The visible row whose title is the text (the first of that title, after skip others).
    static Zelk::App::TreeNode Row(const std::u16string& title, int skip = 0)
    {
        // Because of the short circuit, skip is counted down only on a row whose title matches:
        // with skip 1 the first match is passed over and the second returned. Items inside a
        // closed chapter are not visited and give null.
        for (auto node = Manager().GetFirst(); node; node = Manager().GetNextVisible(node))
            if (Manager().GetText(node) == title && skip-- == 0)
                return node;
        return nullptr;
    }
    // A point on the row's text (or its expander), in the tree's client pixels.
    static wxPoint RowPoint(Zelk::App::TreeNode node, bool expander = false, bool lowerHalf = false)
    {
        // Scrolls first, since the rows are then counted from the first one on screen. A point is
        // therefore good only until the tree scrolls again. With a row height of 20, the third row
        // on screen gives y = 2 * 20 + 10 = 50, or 57 for its lower half.
        Tree().EnsureVisible(node);
        int row = 0;
        for (auto current = Tree().GetFirstVisible(); current && current != node;
             current = Manager().GetNextVisible(current))
            ++row;
        const int height = Tree().GetMetrics().rowHeight;
        // The expander lies half an indent to the left of the item, and the text begins after the
        // icon; 6 more pixels put the click inside it.
        const int x = expander ? Tree().GetItemX(node) - Tree().GetMetrics().indent / 2
                               : Tree().GetItemX(node) + Tree().GetIconWidth(node) + 6;
        return wxPoint(x, row * height + (lowerHalf ? height - 3 : height / 2));
    }
    void Click(wxPoint client, int button = wxMOUSE_BTN_LEFT)
    {
        m_input.MouseMove(Pane().GetTreeView()->ClientToScreen(client));
        Pump(std::chrono::milliseconds(30));
        m_input.MouseClick(button);
        Pump(std::chrono::milliseconds(50));
    }

    wxUIActionSimulator m_input;
};

} // namespace

TEST_F(BookmarksPane, TheRowsAreTheOutlineAndAClickGoesToTheItemsPage)
{
    PDFDocument* document = OpenFile(kOutlineFile);
    ASSERT_NE(document, nullptr);
    Frame().Raise();
    std::vector<std::string> shown;
    for (const std::string& title : Pane().GetTitles())
        shown.push_back(title);
    std::vector<std::string> peer;
    // Only items without a tab are kept, that is the top level, because the bar is expected to
    // show this outline with its chapters closed.
    for (const std::string& item : PeerOutline(kOutlineFile))
        if (item.find('\t') == std::string::npos)
            peer.push_back(item);
    EXPECT_EQ(shown, peer);

    // The fifth row, "Bar" of page 3.
    DocumentView* view = document->GetFirstDocumentView();
    // Two rows are titled "Bar"; skipping one picks the second.
    const Zelk::App::TreeNode fifth = Row(u"Bar", 1);
    ASSERT_NE(fifth, nullptr);
    Click(RowPoint(fifth));
    ASSERT_TRUE(PumpUntil([&] { return view->FindCurrentPage() == 3; }, std::chrono::seconds(5)))
        << view->FindCurrentPage();
    EXPECT_EQ(Tree().GetSelected(), fifth);
    EXPECT_FALSE(document->IsModified());
}

TEST_F(BookmarksPane, AnExpanderOpensAChapterAndRemoveIsUndoneByTheFramesUndo)
{
    PDFDocument* document = OpenFile(kFreeCulture);
    ASSERT_NE(document, nullptr);
    Frame().Raise();
    const Zelk::App::TreeNode piracy = Row(u"\"PIRACY\"");
    ASSERT_NE(piracy, nullptr);
    ASSERT_FALSE(Manager().IsExpanded(piracy));
    Click(RowPoint(piracy, true));
    ASSERT_TRUE(PumpUntil([&] { return Manager().IsExpanded(piracy); }, std::chrono::seconds(5)));
    // Its chapters follow it, as mutool lists them one level down.
    std::vector<std::string> chapters;
    const std::vector<std::string> peer = PeerOutline(kFreeCulture);
    const auto at = std::find(peer.begin(), peer.end(), "\"PIRACY\"");
    ASSERT_NE(at, peer.end());
    // rfind with position 0 tests how the item starts. The walk ends at the next top-level item,
    // and items two or more levels down are passed over, leaving the direct children with their
    // one tab removed.
    for (auto item = at + 1; item != peer.end() && item->rfind('\t', 0) == 0; ++item)
        if (item->rfind("\t\t", 0) != 0)
            chapters.push_back(item->substr(1));
    ASSERT_FALSE(chapters.empty());
    // With the chapter open, the next visible row is its first child. From there the loop goes by
    // siblings, so an open child would not bring its own items into the comparison.
    auto node = Manager().GetNextVisible(piracy);
    for (const std::string& chapter : chapters) {
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Zelk::CUString(Manager().GetText(node)).ToUtf8(), chapter);
        node = Manager().GetNextSibling(node);
    }
    EXPECT_FALSE(document->IsModified()) << "opening an item is no edit";

    // The right press on "PREFACE" offers the item's eight entries; Remove takes it away.
    Zelk::App::CommandBars* bars = Zelk::App::GetFrameCommandBars();
    ASSERT_NE(bars, nullptr);
    Zelk::App::PopupTracker* previous = bars->GetTracker();
    ChoosingTracker remove(BookmarkManager::kRemove);
    bars->SetTracker(&remove);
    const Zelk::App::TreeNode preface = Row(u"PREFACE");
    ASSERT_NE(preface, nullptr);
    Click(RowPoint(preface), wxMOUSE_BTN_RIGHT);
    // The outcome is kept and asserted only after the old tracker is back. A failing ASSERT
    // returns at once, which would leave the command bars pointing at a local object.
    const bool removed = PumpUntil([] { return Row(u"PREFACE") == nullptr; }, std::chrono::seconds(5));
    bars->SetTracker(previous);
    ASSERT_TRUE(removed);
    // The eight entries by id, with a 0 between their groups.
    const std::vector<int> expected{4611, 4612, 4613, 0, 4614, 0, 4615, 4620, 0, 4616, 4617};
    EXPECT_EQ(Pane().GetLastMenu(), expected);
    EXPECT_TRUE(document->IsModified());

    // The frame's Undo brings it back, selected.
    RunCommand(kUndo);
    // Looked up again by title, since the handle from before the removal need not be valid any
    // more.
    const Zelk::App::TreeNode back = Row(u"PREFACE");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Tree().GetSelected(), back);
}

TEST_F(BookmarksPane, ADragARenameAndAStyleReachTheSavedFile)
{
    ScratchFolder folder("bookmarks-pane");
    const fs::path copy = folder / "outline.pdf";
    fs::copy_file(kOutlineFile, copy);
    PDFDocument* document = OpenFile(copy);
    ASSERT_NE(document, nullptr);
    Frame().Raise();
    Pump(std::chrono::milliseconds(100));

    // The first row dragged onto the lower half of the third's row: it becomes the third's item.
    const Zelk::App::TreeNode first = Manager().GetFirst();
    const Zelk::App::TreeNode third = Manager().GetNextVisible(Manager().GetNextVisible(first));
    // Taken before the drag, to be compared with the saved outline at the end.
    const std::u16string thirdTitle = Manager().GetText(third);
    wxWindow* tree = Pane().GetTreeView();
    m_input.MouseMove(tree->ClientToScreen(RowPoint(first)));
    Pump(std::chrono::milliseconds(30));
    m_input.MouseDown();
    Pump(std::chrono::milliseconds(30));
    const wxPoint target = RowPoint(third, false, true);
    // Moves in five steps with the button held, so that the tree sees a drag in progress and not
    // one jump. The last step, 5/5, lands exactly on the target.
    for (int step = 1; step <= 5; ++step) {
        const wxPoint from = RowPoint(first);
        m_input.MouseMove(tree->ClientToScreen(from + (target - from) * step / 5));
        Pump(std::chrono::milliseconds(30));
    }
    m_input.MouseUp();
    const std::vector<std::string> before = Pane().GetTitles();
    // A move keeps the number of rows, but only if the new parent is open: were it closed, the
    // moved row would be hidden and the count one short. The parent check tells a child of the
    // third row from a sibling placed after it.
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::vector<std::string> titles = Pane().GetTitles();
            return titles.size() == before.size() && titles[0] == "Bar" && titles[1] == "Baz" &&
                   titles[2] == "Foo" && Manager().GetParent(first) == third;
        },
        std::chrono::seconds(5)))
        << ::testing::PrintToString(Pane().GetTitles());

    // F2, a new title and Return.
    Click(RowPoint(first));
    // F2 acts on the selected row, so the selection is checked before the key is sent.
    ASSERT_EQ(Tree().GetSelected(), first);
    m_input.Char(WXK_F2);
    ASSERT_TRUE(PumpUntil([] { return Tree().IsEditing(); }, std::chrono::seconds(5)));
    // Selects the old title so that the typed one replaces it.
    m_input.Char('a', wxMOD_CONTROL);
    m_input.Text("Moved");
    Pump(std::chrono::milliseconds(50));
    m_input.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return Manager().GetText(first) == u"Moved"; }, std::chrono::seconds(5)));

    // "Bold & Italic" in the properties window.
    BookmarkProperties* properties = Pane().GetProperties();
    ASSERT_TRUE(properties->GetStyleList()->IsEnabled());
    properties->GetStyleList()->SetSelection(3);
    // SetSelection changes the list without sending an event, so the choice event a user would
    // cause is built and sent by hand.
    wxCommandEvent chosen(wxEVT_CHOICE, BookmarkProperties::kStyleList);
    chosen.SetEventObject(properties->GetStyleList());
    chosen.SetInt(3);
    properties->GetStyleList()->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(Manager().GetFont(first), (Zelk::App::TreeRowFont{700, true}));

    const fs::path saved = folder / "saved.pdf";
    ASSERT_EQ(document->GetEngineDocument()->Save(Zelk::CUString::FromUtf8(saved.string()),
                                                  Zelk::DocumentInfoDefaults{}),
              Zelk::Document::kSaved);
    const std::vector<std::string> outline = PeerOutline(saved);
    // Guards the two indexes below. The first row has moved under the third, so the old second
    // item is now at 0, the old third at 1 and the renamed child, one tab deep, at 2.
    ASSERT_GE(outline.size(), 3u);
    EXPECT_EQ(outline[1], Zelk::CUString(thirdTitle).ToUtf8());
    EXPECT_EQ(outline[2], "\tMoved");
    const ProcessResult json = RunProcess({"qpdf", "--json", saved.string()}, 60);
    // /F holds the item's style flags, 1 for italic and 2 for bold, so both together are 3.
    EXPECT_NE(json.output.find("\"/F\": 3"), std::string::npos);
    EXPECT_NE(json.output.find("\"/Title\": \"u:Moved\""), std::string::npos);
}
