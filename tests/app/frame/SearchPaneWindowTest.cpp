// The search bar in the frame's own process, used as a person would: the text typed, Return, the
// hits streaming into the tree while the search runs, the stop button, a click on a hit, an old hit
// after the text changed, and the document closed during a search.
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "app/panes/SearchDialog.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/TextProgressCtrl.h"
#include "app/shell/dialogs/WxText.h"
#include "engine/editing/caret/Caret.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/app/view/ExpectedMessage.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

const fs::path kFreeCulture = kCorpus / "mozilla_pdf.js/freeculture.pdf";
constexpr uint32_t kFind = MainFrameWindow::kFindPanel;

class SearchPane : public FrameTest
{
protected:
    void TearDown() override
    {
        Pane().StopSearch();
        Pane().ClearAll();
        Frame().ShowPane(kFind, false);
        FrameTest::TearDown();
    }

    static SearchDialog& Pane() { return Frame().GetSearchPanel(); }
    static Zelk::App::SearchResultsModel& Model() { return Pane().GetModel(); }
    static Zelk::App::TreeViewCore& Tree() { return Pane().GetTreeView()->GetCore(); }

    // Shows the bar and types the text into its edit, then Return.
    void TypeSearch(const std::string& text)
    {
        Frame().Raise();
        Frame().ShowPane(kFind, true);
        // The focus goes to the edit with its text selected, so that typing replaces it.
        wxTextCtrl* field = Pane().GetTextField();
        ASSERT_TRUE(PumpUntil(
            [&] {
                long from = 0;
                long to = 0;
                field->GetSelection(&from, &to);
                return wxWindow::FindFocus() == field && from == 0 && to == field->GetLastPosition();
            },
            std::chrono::seconds(10)));
        // Another field of the frame may take the X selection meanwhile, which empties the edit's:
        // the keys select the text again, as a person would.
        Pump(std::chrono::milliseconds(100));
        m_input.Char('a', wxMOD_CONTROL);
        Pump(std::chrono::milliseconds(50));
        m_input.Text(text.c_str());
        ASSERT_TRUE(
            PumpUntil([&] { return Pane().GetTextField()->GetValue() == text; }, std::chrono::seconds(10)))
            << Pane().GetTextField()->GetValue().utf8_string();
        EXPECT_TRUE(Pane().GetNewSearchButton()->IsEnabled());
        m_input.Char(WXK_RETURN);
        ASSERT_TRUE(
            PumpUntil([] { return Model().IsSearching() || Model().GetFirst(); }, std::chrono::seconds(10)));
    }
    // The number of hits under the current (last) search row.
    static size_t Hits()
    {
        size_t count = 0;
        Zelk::App::TreeNode last = Model().GetFirst();
        while (last && Model().GetNextSibling(last))
            last = Model().GetNextSibling(last);
        for (auto* hit = last ? Model().ToNode(last)->FirstChild() : nullptr; hit; hit = hit->Next())
            ++count;
        return count;
    }
    void ClickOn(wxWindow* window, wxPoint client)
    {
        m_input.MouseMove(window->ClientToScreen(client));
        Pump(std::chrono::milliseconds(30));
        m_input.MouseClick();
        Pump(std::chrono::milliseconds(30));
    }
    // A click on the text of the visible row.
    void ClickRow(Zelk::App::TreeNode node)
    {
        Tree().EnsureVisible(node);
        Pump(std::chrono::milliseconds(30));
        int row = 0;
        for (auto current = Tree().GetFirstVisible(); current && current != node;
             current = Model().GetNextVisible(current))
            ++row;
        const int height = Tree().GetMetrics().rowHeight;
        ClickOn(Pane().GetTreeView(),
                wxPoint(Tree().GetItemX(node) + Tree().GetIconWidth(node) + 6, row * height + height / 2));
    }

    wxUIActionSimulator m_input;
};

std::string SelectedText(Zelk::CCaret& caret)
{
    Zelk::CUString text;
    Zelk::CUString rtf;
    caret.CopyTextFlowing(text, rtf, {caret.GetSelection()});
    return text.ToUtf8();
}

} // namespace

// The hits stream in while the search runs; Stop answers at once and keeps them; a click on a hit
// selects its word on its page; once the text has changed an old hit is refused with the reason.
TEST_F(SearchPane, HitsStreamStopAnswersAtOnceAndAClickSelectsTheWord)
{
    ScratchFolder folder("search-pane");
    const fs::path copy = folder / "freeculture.pdf";
    fs::copy_file(kFreeCulture, copy);
    PDFDocument* document = OpenFile(copy);
    ASSERT_NE(document, nullptr);
    DocumentView* view = document->GetFirstDocumentView();

    // Text left in the field from before is replaced by what is typed.
    Pane().GetTextField()->SetValue("older");
    TypeSearch("culture");
    EXPECT_EQ(Pane().GetRowTexts().front(), "freeculture.pdf - \"culture\"");
    // Rows arrive before the end: the search is still running when the tree shows hits.
    ASSERT_TRUE(PumpUntil([] { return Hits() >= 3 || !Model().IsSearching(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(Model().IsSearching()) << "the search ended before any hit row was shown";
    EXPECT_FALSE(Pane().GetNewSearchButton()->IsEnabled());
    EXPECT_FALSE(Pane().GetClearAllButton()->IsEnabled());
    EXPECT_FALSE(Pane().GetTextField()->IsEditable());
    ASSERT_TRUE(Pane().GetStopButton()->IsShown());
    ASSERT_TRUE(PumpUntil([] { return Pane().GetProgressBar()->GetLabel().StartsWith("Page "); },
                          std::chrono::seconds(30)));
    EXPECT_TRUE(Pane().GetProgressBar()->GetLabel().EndsWith(" of 352"))
        << Pane().GetProgressBar()->GetLabel();

    // The stop button: idle at once, told by the pane's state as soon as the click is handled.
    const wxSize stop = Pane().GetStopButton()->GetSize();
    ClickOn(Pane().GetStopButton(), wxPoint(stop.x / 2, stop.y / 2));
    ASSERT_TRUE(PumpUntil([] { return !Model().IsSearching(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(Pane().GetStopButton()->IsShown());
    EXPECT_FALSE(Pane().GetProgressBar()->IsShown());
    EXPECT_TRUE(Pane().GetNewSearchButton()->IsEnabled());
    const size_t kept = Hits();
    ASSERT_TRUE(PumpUntil([] { return Model().GetUnjoinedCount() == 0; }, std::chrono::seconds(30)));
    EXPECT_EQ(Hits(), kept) << "hits of the stopped search arrived after the stop";

    // A click on the first hit selects the word in the page.
    const Zelk::App::TreeNode first = Model().GetNextVisible(Model().GetFirst());
    const auto result = Model().GetRowResult(first);
    ASSERT_NE(result, nullptr);
    ClickRow(first);
    Zelk::CCaret* caret = view->GetTextCaret();
    ASSERT_NE(caret, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return caret->HasSelection(); }, std::chrono::seconds(5)));
    std::string selected = SelectedText(*caret);
    std::transform(selected.begin(), selected.end(), selected.begin(), ::tolower);
    EXPECT_EQ(selected, "culture");
    EXPECT_EQ(caret->GetSelection().first, result->start);
    EXPECT_EQ(view->FindCurrentPage(), result->page + 1);

    // The text changes (the marks the search left go); the old hit is refused with the reason.
    caret->ClearMarks();
    ASSERT_EQ(result->marked, 0);
    const wxString stale = Zelk::App::ToWxString(Zelk::App::LoadLocalizedString(SearchDialog::kStaleText));
    wxTEST_DIALOG(Model().GoToResult(first), ExpectedMessage(stale));
}

// A whole search: as many hits, on the same pages, as the command-line finder (a paper of 14
// pages; the book's 352 take a minute under the sanitizers).
TEST_F(SearchPane, AWholeSearchGivesTheHitsOfTheCommandLineFinder)
{
    const fs::path paper = kCorpus / "mozilla_pdf.js/tracemonkey_with_annotations.pdf";
    PDFDocument* document = OpenFile(paper);
    ASSERT_NE(document, nullptr);
    TypeSearch("trace");
    ASSERT_TRUE(PumpUntil([] { return !Model().IsSearching(); }, std::chrono::seconds(120)));
    std::map<int, int> ours;
    for (auto* hit = Model().ToNode(Model().GetFirst())->FirstChild(); hit; hit = hit->Next())
        ++ours[Model().GetRowResult(Zelk::App::ToTreeNode(hit))->page + 1];

    const ProcessResult found = RunProcess({ZELK_TOOL_PATH, "find", paper.string(), "trace"}, 120);
    ASSERT_EQ(found.exitCode, 0) << found.errorOutput;
    std::map<int, int> theirs;
    std::istringstream lines(found.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            ++theirs[std::stoi(line)];
    EXPECT_GT(theirs.size(), 10u);
    EXPECT_EQ(ours, theirs);
}

// Closing the document while its search runs removes its rows and leaves the pane idle.
TEST_F(SearchPane, ClosingTheDocumentDuringASearchRemovesItsRows)
{
    ASSERT_NE(OpenFile(kFourPages), nullptr);
    PDFDocument* document = OpenFile(kFreeCulture);
    ASSERT_NE(document, nullptr);
    TypeSearch("the");
    ASSERT_TRUE(PumpUntil([] { return Hits() >= 1 || !Model().IsSearching(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(Model().IsSearching());
    // As the tab's close does: the document's views go.
    const Zelk::App::DocumentView* searched = document->GetFirstDocumentView();
    for (Zelk::App::PDFDocument* open = TheApp().GetFirstDocument(); open;
         open = TheApp().GetNextDocument(open))
        if (open->GetFirstView() == searched) {
            open->OnCloseDocument();
            break;
        }
    ASSERT_TRUE(PumpUntil([] { return !Model().IsSearching(); }, std::chrono::seconds(10)));
    EXPECT_EQ(Model().GetUnjoinedCount(), 0u);
    EXPECT_TRUE(Model().IsEmpty());
    EXPECT_EQ(Tree().GetSelected(), nullptr);
    EXPECT_FALSE(Pane().GetStopButton()->IsShown());
    // The wake-ups still queued find nothing to add.
    Pump(std::chrono::milliseconds(100));
    EXPECT_TRUE(Model().IsEmpty());
}
