#pragma once

// The frame tests' look at the screen: the view painted until its pages show current pictures,
// a part of the screen written to a file, and the first page as the screen shows it compared with
// zelktool's drawing at a resolution.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// The bytes of the view's last painted picture where it shows the first page. The rulers are
// left out: their numbers are drawn again whenever the view lays out, and the toolkit's glyphs
// may come out a shade apart from one drawing to the next.
inline std::vector<unsigned char> PaintedPageBytes(Zelk::Gui::DocumentView& view)
{
    cairo_surface_t* surface = view.GetPaintedSurface();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const auto stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const Zelk::WindowRect shown = view.GetPlacements().front().visibleRect;
    const int left = std::clamp<int>(shown.left, 0, width);
    const int right = std::clamp<int>(shown.right, left, width);
    std::vector<unsigned char> bytes;
    for (int y = std::clamp<int>(shown.top, 0, height); y < std::clamp<int>(shown.bottom, 0, height); ++y) {
        const unsigned char* row = data + static_cast<size_t>(y) * stride;
        bytes.insert(bytes.end(), row + static_cast<size_t>(left) * 4, row + static_cast<size_t>(right) * 4);
    }
    return bytes;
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
