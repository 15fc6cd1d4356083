// The document's workers under their progress dialogs, in-process on the virtual screen: the
// header retain's dialog is titled "Headers Retaining..." and its bar has run to the end when it
// closes; Esc returns only once the worker has ended, and the outcome's box tells the range; the
// text structuring of a large page is titled with its caption, and a built page shows no dialog.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/operations/HeaderWorkers.h"
#include "app/operations/core/HeaderRetain.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/ProgressDialog.h"
#include "app/shell/dialogs/WxText.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/text/TextBlockVector.h"
#include "tests/app/view/ExpectedMessage.h"
#include "tests/engine/editing/headers/HeaderFixtures.h"
#include "tests/support/EventPump.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Watches the progress dialogs shown: their number, their title and bar when they end; presses
// Esc in each once it is up, when asked.
class ProgressWatch final : public wxModalDialogHook
{
public:
    explicit ProgressWatch(bool escape) : m_escape(escape) { Register(); }
    ~ProgressWatch() override { Unregister(); }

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
    void Exit(wxDialog* dialog) override
    {
        if (auto* progress = dynamic_cast<App::ProgressDialog*>(dialog)) {
            title = progress->GetTitle();
            bar = progress->GetProgressBar()->GetPos();
        }
    }

    int shown = 0;
    wxString title;
    int32_t bar = -1;

private:
    bool m_escape;
};

// Counts the modal dialogs that would show, answering each without showing it.
class BoxCount final : public wxModalDialogHook
{
public:
    BoxCount() { Register(); }
    ~BoxCount() override { Unregister(); }
    int Enter(wxDialog*) override
    {
        ++count;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

    int count = 0;
};

} // namespace

TEST(HeaderWorkers, TheRetainRunsUnderItsDialogAndTellsTheRange)
{
    ScratchFolder folder("header-workers");
    const std::string logo = "q 40 0 0 30 100 150 cm /Im1 Do Q ";
    const std::string body = "BT /F2 12 Tf 1 0 0 1 20 100 Tm (Body) Tj ET ";
    CountingDocument document;
    auto owned = std::make_unique<ZelkColontitleMng>(document);
    ZelkColontitleMng& manager = *owned;
    document.SetColontitleManager(std::move(owned));
    ASSERT_TRUE(document.Open(HeaderPagesPdf(folder / "logo.pdf", {body, logo + body, body, logo + body})));
    DocumentEditing editing(document);
    RasterImage* selected = ElementsOf<RasterImage>(*document.GetPage(1), kElementRasterImage).at(0);

    int32_t result = -1;
    {
        ProgressWatch watch(true);
        result = Gui::RunHeaderRetain(manager, editing.GetCaret(), 1, {selected}, {}, nullptr);
        EXPECT_EQ(watch.shown, 1);
    }
    // Esc came back only with the retain finished: its block and its undo entry are there.
    EXPECT_EQ(result, App::HeaderRetain::kEvenNumberedPages);
    EXPECT_EQ(manager.GetBlockCount(), 1);
    EXPECT_EQ(editing.GetUndoHistory().Count(), 1);
    wxTEST_DIALOG(Gui::TellRetainResult(result, nullptr),
                  ExpectedMessage("Header/Footer present only on even pages"));
    wxTEST_DIALOG(
        Gui::TellRetainResult(App::HeaderRetain::kNotFound, nullptr),
        ExpectedMessage("The document does not have the page headers/footers that correspond to the selected "
                        "page elements"));
    // Every page: no box at all.
    {
        BoxCount boxes;
        Gui::TellRetainResult(App::HeaderRetain::kAllPages, nullptr);
        EXPECT_EQ(boxes.count, 0);
    }

    // Left alone, the bar runs to its end before the worker closes the dialog.
    editing.GetUndoHistory().Undo(&document);
    ASSERT_EQ(manager.GetBlockCount(), 0);
    ProgressWatch watch(false);
    EXPECT_EQ(Gui::RunHeaderRetain(manager, editing.GetCaret(), 1, {selected}, {}, nullptr),
              App::HeaderRetain::kEvenNumberedPages);
    EXPECT_EQ(watch.bar, 100);
    EXPECT_EQ(watch.title, App::ToWxString(App::LoadLocalizedString(App::HeaderRetain::kTitleText)));
    EXPECT_EQ(watch.title, "Headers Retaining...");
}

TEST(HeaderWorkers, TextStructuringShowsItsCaptionOnlyForAPageNotBuiltYet)
{
    CountingDocument document;
    ASSERT_TRUE(document.Open(fs::path(ZELK_CORPUS_DIR) / "mozilla_pdf.js" / "TAMReview.pdf"));
    Page& page = *document.GetPage(0);
    ASSERT_FALSE(page.AreTextBlocksBuilt());
    ProgressWatch watch(false);
    EXPECT_TRUE(Gui::TextBlockBuildMng(page, nullptr).Execute());
    EXPECT_EQ(watch.shown, 1);
    EXPECT_EQ(watch.title, App::ToWxString(App::LoadLocalizedCaption(60419)));
    EXPECT_EQ(watch.bar, 100);
    EXPECT_TRUE(page.AreTextBlocksBuilt());
    EXPECT_GT(GetTextBlocks(page).Count(), 3);
    EXPECT_FALSE(Gui::TextBlockBuildMng(page, nullptr).Execute());
    EXPECT_EQ(watch.shown, 1) << "a built page shows no dialog";
}
