// The about box on the screen: its title and texts, the product's picture where the box draws it,
// read back from a screenshot of the box, and Enter closing it with OK.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include "app/shell/core/ProductVersion.h"
#include "app/shell/dialogs/AboutDialog.h"
#include "app/shell/dialogs/WxText.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::App;
using ZelkTest::At;

namespace {

// Leaves some room for shades close to white: 246 in all three channels still counts as white,
// while a single channel at 245 makes the pixel ink.
bool IsWhite(const wxColour& colour)
{
    return colour.Red() > 245 && colour.Green() > 245 && colour.Blue() > 245;
}

// The smallest rectangle holding every pixel of the area that is not white.
wxRect InkBox(const wxImage& image, const wxRect& area)
{
    // Starts inside out, so that the first ink pixel sets all four sides. For an area 100 wide at
    // x 0, left starts at 100 and right at -1; if no ink is found, right stays below left, which
    // the return takes as empty.
    int left = area.GetRight() + 1;
    int top = area.GetBottom() + 1;
    int right = area.x - 1;
    int bottom = area.y - 1;
    for (int y = area.y; y <= area.GetBottom(); ++y) {
        for (int x = area.x; x <= area.GetRight(); ++x) {
            if (IsWhite(At(image, x, y)))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Both corners belong to the rectangle, so a single ink pixel gives a size of 1 by 1, not 0.
    return right < left ? wxRect() : wxRect(wxPoint(left, top), wxPoint(right, bottom));
}

int CurrentYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900, so 125 stands for 2025.
    return local.tm_year + 1900;
}

} // namespace

TEST(AboutBox, ShowsTheProductItsVersionAndThePictureCentredAtTheTop)
{
    // Loading the screenshot below needs the PNG handler. It is added only when missing, as the
    // handlers are shared by the whole process.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler); // the toolkit owns its handlers
    ZelkTest::ScratchFolder folder("about-box");
    const std::filesystem::path file = folder / "about.png";
    CAboutDlg about;

    EXPECT_EQ(about.GetTitle(), "About Zelk PDF");
    EXPECT_EQ(about.GetProductLabel()->GetLabel(), "Zelk PDF");
    EXPECT_EQ(about.GetVersionLabel()->GetLabel(), "Version " + ToWxString(ReadExeProductVersion()));
    EXPECT_FALSE(ReadExeProductVersion().empty());
    EXPECT_EQ(about.GetWebsiteLink()->GetLabel(), "Visit website");
    EXPECT_TRUE(about.GetWebsiteLink()->GetURL().StartsWith("https://")) << about.GetWebsiteLink()->GetURL();
    EXPECT_EQ(about.GetNoticeLabel()->GetLabel(), wxString::FromUTF8("\u00a9 ")
                                                      << CurrentYear() << " Zelk PDF");
    EXPECT_EQ(about.FindWindow(307), nullptr) << "no rights label";

    const wxSize picture = about.GetPictureSize();
    ASSERT_GT(picture.x, 0) << "the product's picture is in the program's resources";
    wxRect shownAt;
    std::string error;
    // Runs while the box is open, so it has to end the box itself; ShowModalWith gives back the
    // code the box was closed with.
    const int ended = ZelkTest::ShowModalWith(about, [&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Gives up after 20 seconds and goes on, so a box that never appears leads to failed
        // checks instead of a test that hangs.
        while (!about.IsShownOnScreen() && std::chrono::steady_clock::now() < limit) {
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        about.Refresh();
        about.Update();
        // Twenty rounds of 25 milliseconds leave at least half a second for the drawing to reach
        // the screen before it is captured.
        for (int round = 0; round < 20; ++round) {
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        // The shot starts at the client area's corner, without the title bar, so a pixel of the
        // image has the same coordinates as in the box and the labels' positions can be used on it
        // directly.
        const wxPoint origin = about.ClientToScreen(wxPoint(0, 0));
        const wxSize size = about.GetClientSize();
        const ZelkTest::ProcessResult taken =
            ZelkTest::RunProcess({ZELK_SCREENSHOT_PATH, file.string(), std::to_string(origin.x),
                                  std::to_string(origin.y), std::to_string(size.x), std::to_string(size.y)},
                                 60);
        // The error is only noted here. An ASSERT would leave the lambda at once, before Enter is
        // sent, with the box still open.
        if (taken.exitCode != 0)
            error = taken.errorOutput;
        // Enter presses OK (the link, which Enter would follow, does not have the keyboard).
        wxUIActionSimulator().Char(WXK_RETURN);
        for (int round = 0; round < 100 && about.IsModal(); ++round) {
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Closes a box that did not react to Enter within about a second. The cancel code differs
        // from wxID_OK, so the check below reports it.
        if (about.IsModal())
            about.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(ended, wxID_OK) << "Enter did not press OK";
    ASSERT_TRUE(error.empty()) << error;
    wxImage image;
    ASSERT_TRUE(image.LoadFile(file.string(), wxBITMAP_TYPE_PNG));
    if (const char* keep = std::getenv("ZELK_SCREENSHOT_FOLDER"))
        std::filesystem::copy_file(file, std::filesystem::path(keep) / file.filename(),
                                   std::filesystem::copy_options::overwrite_existing);

    // On white, the picture: centred in the box's width, 10 pixels below the top; the texts below it.
    EXPECT_TRUE(IsWhite(At(image, 3, 3)));
    EXPECT_TRUE(IsWhite(At(image, image.GetWidth() - 4, image.GetHeight() / 2)));
    const int textsTop = about.GetProductLabel()->GetPosition().y;
    // The area ends just above the product label and spans the full width, so it should hold the
    // picture alone; any other ink there would widen the box and fail the checks.
    const wxRect ink = InkBox(image, wxRect(0, 0, image.GetWidth(), textsTop));
    // Whole-number division rounds an odd remainder down: a box 400 wide with a picture 101 wide
    // puts it at 149.
    EXPECT_EQ(ink.GetPosition(), wxPoint((about.GetSize().x - picture.x) / 2, CAboutDlg::kPictureTop));
    EXPECT_EQ(ink.GetSize(), picture);
    EXPECT_EQ(ink.GetPosition(), about.GetPicturePosition());
    // The texts are drawn: ink in the band of the labels.
    EXPECT_FALSE(InkBox(image, about.GetVersionLabel()->GetRect()).IsEmpty());
}
