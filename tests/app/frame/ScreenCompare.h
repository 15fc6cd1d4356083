#pragma once

// The frame tests' look at the screen: the view painted until its pages show current pictures,
// a part of the screen written to a file, and the first page as the screen shows it compared with
// zelktool's drawing at a resolution.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/view/DocumentView.h"
#include "tests/support/EventPump.h"
#include "tests/support/PageCompare.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace ZelkTest {

// Paints the view until every shown page has its current picture.
inline bool WaitPainted(Zelk::Gui::DocumentView& view)
{
    const bool painted = PumpUntil(
        [&] {
            view.Refresh(false);
            view.wxWindow::Update();
            return view.IsPaintCurrent();
        },
        std::chrono::seconds(10));
    Pump(std::chrono::milliseconds(300));
    return painted;
}

// Writes the part of the screen into the file; kept in ZELK_SCREENSHOT_FOLDER when that is set.
inline bool TakeScreenshot(const std::filesystem::path& file, const wxRect& rect)
{
    const ProcessResult shot =
        RunProcess({ZELK_SCREENSHOT_PATH, file.string(), std::to_string(rect.x), std::to_string(rect.y),
                    std::to_string(rect.width), std::to_string(rect.height)},
                   60);
    if (const char* keep = std::getenv("ZELK_SCREENSHOT_FOLDER"))
        std::filesystem::copy_file(file, std::filesystem::path(keep) / file.filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    return shot.exitCode == 0;
}

// What the screen shows of the file's first page is zelktool's drawing of it at the resolution.
inline void ExpectScreenShowsPageOne(Zelk::Gui::DocumentView& view, const std::filesystem::path& file,
                                     int dpi, const char* shotName)
{
    ASSERT_TRUE(WaitPainted(view));
    const Zelk::Gui::PagePlacement first = view.GetPlacements().front();
    ASSERT_EQ(first.pageIndex, 0);
    const Zelk::WindowRect& shown = first.visibleRect;
    const wxRect onScreen(view.ClientToScreen(wxPoint(shown.left, shown.top)),
                          wxSize(shown.right - shown.left, shown.bottom - shown.top));
    ScratchFolder folder("view-commands-screen");
    ASSERT_TRUE(TakeScreenshot(folder / shotName, onScreen));
    const std::filesystem::path peerFile = folder / "peer.png";
    const ProcessResult drawn = RunProcess({ZELK_TOOL_PATH, "render", file.string(), "--page", "1", "--dpi",
                                            std::to_string(dpi), "-o", peerFile.string()},
                                           120);
    ASSERT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
    RgbPicture ours;
    RgbPicture peer;
    std::string error;
    ASSERT_TRUE(ReadPng((folder / shotName).string(), ours, error)) << error;
    ASSERT_TRUE(ReadPng(peerFile.string(), peer, error)) << error;
    const PageFigures figures =
        ComparePages(ours, CropPicture(peer, shown.left - first.pageRect.left, shown.top - first.pageRect.top,
                                       ours.width, ours.height));
    EXPECT_TRUE(figures.sizesAgree);
    EXPECT_FALSE(figures.oursBlank);
    EXPECT_LT(figures.differingShare, 0.005);
    EXPECT_GT(figures.psnr, 30.0);
}

} // namespace ZelkTest
