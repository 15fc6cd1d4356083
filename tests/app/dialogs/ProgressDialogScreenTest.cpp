#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "app/shell/dialogs/ProgressDialog.h"
#include "engine/objects/base/ManualResetEvent.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::App;
using Zelk::ManualResetEvent;
using ZelkTest::At;
using ZelkTest::Worker;

namespace {

// What the screen shows of one dialog in the middle of its work, in the dialog's client
// coordinates, and where its parts are.
struct Shot
{
    wxImage image;
    wxRect bar;
    wxRect button;
    std::string error;
};

// Runs a worker that titles the dialog, reports 37 % and waits; the dialog's client area is taken
// from the screen once that has been painted, then the worker closes the dialog.
Shot ShootDialog(bool closable, const std::filesystem::path& file)
{
    ManualResetEvent ready;
    ManualResetEvent shot;
    std::shared_ptr<ProgressLink> link;
    Worker worker([&](Worker& self) -> uint32_t {
        if (!ready.Wait(self.GetStopFlag()))
            return 1;
        link->SetTitle(u"Saving report.pdf");
        link->SetProgress(37.0f);
        shot.Wait(self.GetStopFlag());
        link->SetClosable(true);
        link->Close();
        return 0;
    });
    ProgressDialog dialog(&worker, &ready, closable);
    link = dialog.GetLink();
    Shot result;
    if (!worker.Start()) {
        result.error = "no worker";
        return result;
    }
    const int ended = ZelkTest::ShowModalWith(dialog, [&] {
        // Wait (within a generous limit) for the worker's reports, then for the paint.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((dialog.GetProgressBar()->GetPos() != 37 || dialog.GetTitle() != "Saving report.pdf" ||
                !dialog.IsShownOnScreen()) &&
               std::chrono::steady_clock::now() < limit) {
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        dialog.Refresh();
        dialog.Update();
        for (int round = 0; round < 20; ++round) {
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        const wxPoint origin = dialog.ClientToScreen(wxPoint(0, 0));
        const wxSize size = dialog.GetClientSize();
        const ZelkTest::ProcessResult taken =
            ZelkTest::RunProcess({ZELK_SCREENSHOT_PATH, file.string(), std::to_string(origin.x),
                                  std::to_string(origin.y), std::to_string(size.x), std::to_string(size.y)},
                                 60);
        if (taken.exitCode != 0)
            result.error = taken.errorOutput;
        result.bar = dialog.GetProgressBar()->GetRect();
        result.button = dialog.GetStopButton()->GetRect();
        shot.Set();
    });
    if (ended != wxID_OK)
        result.error += " ended with " + std::to_string(ended);
    if (result.error.empty() && !result.image.LoadFile(file.string(), wxBITMAP_TYPE_PNG))
        result.error = "no picture";
    if (const char* keep = std::getenv("ZELK_SCREENSHOT_FOLDER"))
        std::filesystem::copy_file(file, std::filesystem::path(keep) / file.filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    return result;
}

// Pixels of the rectangle darker than mid-grey.
int DarkPixels(const wxImage& image, const wxRect& rect)
{
    int dark = 0;
    for (int y = rect.GetTop(); y <= rect.GetBottom(); ++y)
        for (int x = rect.GetLeft(); x <= rect.GetRight(); ++x)
            dark += At(image, x, y).GetLuminance() < 0.35 ? 1 : 0;
    return dark;
}

} // namespace

TEST(ProgressDialogOnScreen, BarBandTextAndButton)
{
    ZelkTest::ScratchFolder folder("progress-screen");
    const Shot closable = ShootDialog(true, folder / "progress-closable.png");
    ASSERT_TRUE(closable.error.empty()) << closable.error;
    const Shot fixed = ShootDialog(false, folder / "progress-not-closable.png");
    ASSERT_TRUE(fixed.error.empty()) << fixed.error;

    for (const Shot* shot : {&closable, &fixed}) {
        const wxImage& image = shot->image;
        const wxRect& bar = shot->bar;
        // The band fills the bar from the left: light yellow-green at its top, dark at its foot.
        EXPECT_EQ(At(image, bar.x + 10, bar.y + 2), wxColour(0xDD, 0xF0, 0x73));
        EXPECT_EQ(At(image, bar.x + 10, bar.y + 20), wxColour(0x3C, 0x44, 0x13));
        // 37 % of the inside: the band ends about a third along; beyond it the empty part.
        const int end = bar.x + 2 + static_cast<int>(0.37 * (bar.width - 4));
        EXPECT_EQ(At(image, end - 3, bar.y + 2), wxColour(0xDD, 0xF0, 0x73));
        EXPECT_NE(At(image, end + 3, bar.y + 2), wxColour(0xDD, 0xF0, 0x73));
        // "37%" in dark letters in the middle of the bar, beside the band.
        EXPECT_GT(DarkPixels(image, wxRect(end + 3, bar.y + 3, bar.GetRight() - end - 6, bar.height - 6)),
                  15);
    }
    // The Stop button with its text at the right; without it the bar reaches over its place.
    EXPECT_GT(DarkPixels(closable.image, closable.button), 10);
    EXPECT_EQ(fixed.bar.width, closable.bar.width + ProgressDialog::kWidening);
    const wxRect buttonPlace(closable.button.x, fixed.bar.y + 3, closable.button.width - 8,
                             fixed.bar.height - 6);
    EXPECT_EQ(DarkPixels(fixed.image, buttonPlace), 0);
    EXPECT_EQ(At(fixed.image, buttonPlace.x + 20, buttonPlace.y + 8),
              wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}
