// The viewer's find on a worker, in-process on the virtual screen: a short look selects its hit
// without a dialog; a long one shows the progress dialog, which closes by itself when the look
// ends, and whose Escape ends the look with the caret as it was.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/operations/FindWorker.h"
#include "app/shell/dialogs/ProgressDialog.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/document/DocumentEditing.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/editing/text/TextModelFixtures.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Counts the progress dialogs shown and presses Esc in each once it is up, when asked.
class FindDialogWatch final : public wxModalDialogHook
{
public:
    explicit FindDialogWatch(bool escape) : m_escape(escape) { Register(); }
    ~FindDialogWatch() override { Unregister(); }

    int Enter(wxDialog* dialog) override
    {
        auto* progress = dynamic_cast<App::ProgressDialog*>(dialog);
        if (!progress)
            return wxID_NONE;
        ++shown;
        if (m_escape)
            progress->CallAfter([progress] {
                wxKeyEvent key(wxEVT_CHAR_HOOK);
                key.m_keyCode = WXK_ESCAPE;
                key.SetEventObject(progress);
                progress->GetEventHandler()->ProcessEvent(key);
            });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

    int shown = 0;

private:
    bool m_escape;
};

// A document of the given number of pages, each a line of filler words; the last page also says
// "needle".
fs::path FillerPdf(const fs::path& path, int pages)
{
    std::vector<std::vector<CourierLine>> lines;
    for (int page = 0; page < pages; ++page)
        lines.push_back({{20.0f, 700.0f, "filler words on a page of text"},
                         {20.0f, 680.0f, page + 1 == pages ? "the needle is here" : "nothing here"}});
    return CourierPdf(path, lines);
}

class FindWorkerTest : public ::testing::Test
{
protected:
    void Open(int pages) { ASSERT_TRUE(document.Open(FillerPdf(folder.Path() / "filler.pdf", pages))); }
    int32_t Pages() { return document.GetPageList().Count(); }

    ScratchFolder folder{"find-worker"};
    CountingDocument document;
    DocumentEditing editing{document};
};

} // namespace

TEST_F(FindWorkerTest, AShortLookSelectsItsHitWithoutADialog)
{
    Open(3);
    FindDialogWatch watch(false);
    CCaret& caret = editing.GetCaret();
    EXPECT_EQ(
        Gui::FindNextWithProgress(caret, CUString(u"needle"), Pages(), nullptr, std::chrono::seconds(20)),
        Gui::FindOutcome::Found);
    EXPECT_EQ(watch.shown, 0);
    EXPECT_EQ(caret.GetSelection().first.GetPageIndex(), 2);
    EXPECT_EQ(
        Gui::FindNextWithProgress(caret, CUString(u"absent"), Pages(), nullptr, std::chrono::seconds(20)),
        Gui::FindOutcome::NotFound);
    caret.Reset();
}

// Shown at once, the dialog closes itself when the look ends, and the hit is selected.
TEST_F(FindWorkerTest, ALongLookShowsItsDialogUntilItEnds)
{
    Open(30);
    FindDialogWatch watch(false);
    CCaret& caret = editing.GetCaret();
    EXPECT_EQ(
        Gui::FindNextWithProgress(caret, CUString(u"needle"), Pages(), nullptr, std::chrono::milliseconds(0)),
        Gui::FindOutcome::Found);
    EXPECT_EQ(watch.shown, 1);
    EXPECT_EQ(caret.GetSelection().first.GetPageIndex(), 29);
    caret.Reset();
}

// Escape ends the look through a long document at once: the caret, its selection and where the
// next find starts stay as they were, and the next find still finds the text.
TEST_F(FindWorkerTest, EscapeEndsTheLookAndLeavesTheCaret)
{
    Open(400);
    CCaret& caret = editing.GetCaret();
    ASSERT_TRUE(caret.FindNext(CUString(u"filler")));
    const auto before = caret.GetSelection();
    {
        FindDialogWatch watch(true);
        EXPECT_EQ(Gui::FindNextWithProgress(caret, CUString(u"needle"), Pages(), nullptr,
                                            std::chrono::milliseconds(0)),
                  Gui::FindOutcome::Stopped);
        EXPECT_EQ(watch.shown, 1);
    }
    EXPECT_EQ(caret.GetSelection(), before);
    FindDialogWatch quiet(false);
    EXPECT_EQ(
        Gui::FindNextWithProgress(caret, CUString(u"needle"), Pages(), nullptr, std::chrono::seconds(60)),
        Gui::FindOutcome::Found);
    EXPECT_EQ(caret.GetSelection().first.GetPageIndex(), 399);
    caret.Reset();
}
