// The snapshot and pencil tools in the document window. The snapshot: a band dragged across the gap between
// two pages of the continuous layout reaches another program (xclip) as a PNG of what the window showed, the
// gap in the view's background colour, and the user is told once. The pencil's strokes show in
// red under the mouse and become one ink annotation two seconds on.
#include <cairo.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "app/operations/PDFDocument.h"
#include "app/shell/Application.h"
#include "app/shell/MainFrameWindow.h"
#include "app/shell/PDFEmptyTemplate.h"
#include "app/view/DocumentView.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/annotations/InkAnnotation.h"
#include "tests/support/EventPump.h"
#include "tests/support/PageCompare.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Hook for wxTEST_DIALOG: OnInvoked runs in place of the modal loop, so nobody has to press OK.
// The test fails if no message dialog, or a different kind of dialog, comes up while the hooked
// code runs.
class CopiedBox : public wxExpectModalBase<wxMessageDialog, CopiedBox>
{
protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage(), "Your snapshot has been copied to the clipboard");
        EXPECT_EQ(dialog->GetTitle(), "Zelk PDF");
        return wxID_OK;
    }
};

// Reads one pixel straight from the image surface as 0xRRGGBB. It takes 32-bit pixels for granted,
// and x and y must lie inside the surface, as nothing checks them. Rows are found by the stride,
// which counts bytes, so y is applied before the cast and x after it.
uint32_t SurfaceRgb(cairo_surface_t* surface, int x, int y)
{
    // Cairo requires a flush before pixel memory is read directly, or pending drawing could be
    // missing from it.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    return reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x] &
           0xFFFFFFu;
}

// Handles the event before returning, without the event queue. The button state is passed apart
// from the type: a drag's moves need leftDown true, its release false.
void Send(DocumentView& view, wxEventType type, wxPoint at, bool leftDown)
{
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.SetLeftDown(leftDown);
    view.GetEventHandler()->ProcessEvent(event);
}

} // namespace

TEST(SnapshotWindow, ABandAcrossTwoPagesIsCopiedAsShown)
{
    if (RunProcess({"sh", "-c", "command -v xclip"}).exitCode != 0)
        GTEST_SKIP() << "xclip not installed";
    PDFDocument* document = GetGuiApplication()->GetEmptyTemplate()->OpenDocumentFile(
        (fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf").string(), true);
    ASSERT_NE(document, nullptr);
    DocumentView& view = *document->GetFirstDocumentView();
    // Tall enough under the ribbon for two pages at half size.
    MainFrameWindow* frame = GetGuiApplication()->GetMainFrame();
    // The main frame outlives this test, so its size is kept and put back at the end.
    const wxSize frameSize = frame->GetSize();
    frame->SetSize(wxSize(frameSize.x, 1200));
    // A resize may take effect only through later events; the layout is measured after the frame
    // reports the new height.
    PumpUntil([&] { return frame->GetSize().y == 1200; });
    view.SetLayoutMode(Zelk::App::kLayoutContinuous);
    view.SetZoom(50.0f);
    const auto painted = [&] {
        return PumpUntil([&] {
            view.Refresh(false);
            view.wxWindow::Update();
            return view.IsPaintCurrent();
        });
    };
    ASSERT_TRUE(painted());
    const std::vector<PagePlacement> placements = view.GetPlacements();
    ASSERT_GE(placements.size(), 2u);
    const Zelk::WindowRect upper = placements[0].visibleRect;
    const Zelk::WindowRect lower = placements[1].visibleRect;
    ASSERT_GT(lower.top, upper.bottom) << "a gap between the pages";
    // The band is 100 wide and reaches 30 pixels into each page, so its height is the gap plus 60.
    const wxPoint from(upper.left + 20, upper.bottom - 30);
    const wxPoint to(upper.left + 120, lower.top + 30);
    cairo_surface_t* surface = view.GetPaintedSurface();
    const double scale = view.GetContentScaleFactor();
    // At scale 1 a window coordinate is also a surface pixel and a picture pixel; all the
    // comparisons below rest on that.
    ASSERT_EQ(scale, 1.0);
    // A sample inside the band and on the upper page (10 of its 30 rows down), taken before the
    // drag as the reference for the flash.
    const uint32_t shownUpper = SurfaceRgb(surface, from.x + 50, from.y + 10);

    view.SetMode(Zelk::App::kModeSnapshot);
    wxTEST_DIALOG(
        {
            Send(view, wxEVT_LEFT_DOWN, from, true);
            Send(view, wxEVT_MOTION, (from + to) / 2, true);
            Send(view, wxEVT_LEFT_UP, to, false);
            // The flash: the band shows inverted over the pages, then goes.
            bool inverted = false;
            PumpUntil(
                [&] {
                    view.Refresh(false);
                    view.wxWindow::Update();
                    // The mask drops the top byte that the complement sets: white 0xFFFFFF must
                    // become 0x000000, not 0xFF000000.
                    inverted = SurfaceRgb(surface, from.x + 50, from.y + 10) == (~shownUpper & 0xFFFFFFu);
                    return inverted;
                },
                std::chrono::seconds(5));
            EXPECT_TRUE(inverted);
            Pump(std::chrono::milliseconds(1500));
        },
        CopiedBox());
    // Paints once more so that the surface holds the plain pages, which the copied picture is
    // compared with below.
    view.Refresh(false);
    view.wxWindow::Update();
    EXPECT_EQ(SurfaceRgb(surface, from.x + 50, from.y + 10), shownUpper) << "the flash is over";

    ScratchFolder folder("snapshot-window");
    const std::string png = (folder.Path() / "snapshot.png").string();
    // xclip gets the picture from this program, which can answer only while its event loop runs.
    // The read therefore waits on another thread while this one pumps events.
    auto read = std::async(std::launch::async, [&] {
        return RunProcess({"sh", "-c", "xclip -o -selection clipboard -t image/png > '" + png + "'"}, 20);
    });
    PumpUntil([&] { return read.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
    ASSERT_EQ(read.get().exitCode, 0);
    RgbPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPng(png, picture, error)) << error;
    ASSERT_EQ(picture.width, to.x - from.x);
    ASSERT_EQ(picture.height, to.y - from.y);
    // The page parts as the window showed them, the gap in the background colour.
    for (int y = 0; y < picture.height; ++y) {
        // Picture row 0 is window row from.y. Rows 0 to 29 are the upper page, row 30 is
        // upper.bottom and already gap, and the lower page starts at lower.top itself.
        const int windowY = from.y + y;
        const bool onPage = windowY < upper.bottom || windowY >= lower.top;
        // Every row is checked, but only each seventh column: 0, 7 and so on to 98.
        for (int x = 0; x < picture.width; x += 7) {
            const uint8_t* p = picture.Pixel(x, y);
            const uint32_t rgb = (p[0] << 16) | (p[1] << 8) | p[2];
            const uint32_t expected = onPage ? SurfaceRgb(surface, from.x + x, windowY) : 0xC8C8C8u;
            ASSERT_EQ(rgb, expected) << x << "," << y;
        }
    }
    document->DeleteAllViews();
    frame->SetSize(frameSize);
    Pump(std::chrono::milliseconds(50));
}

TEST(PencilWindow, StrokesShowInRedAndBecomeOneInkAnnotation)
{
    PDFDocument* document = GetGuiApplication()->GetEmptyTemplate()->OpenDocumentFile(
        (fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf").string(), true);
    ASSERT_NE(document, nullptr);
    DocumentView& view = *document->GetFirstDocumentView();
    const auto paint = [&] {
        return PumpUntil([&] {
            view.Refresh(false);
            view.wxWindow::Update();
            return view.IsPaintCurrent();
        });
    };
    ASSERT_TRUE(paint());
    const Zelk::WindowRect page = view.GetPlacements().at(0).visibleRect;
    // Taken from the same placement as the rectangle, so the annotations are looked up on the page
    // that was drawn on.
    const int32_t pageIndex = view.GetPlacements().at(0).pageIndex;
    view.SetMode(Zelk::App::kModePencil);
    for (int stroke = 0; stroke < 2; ++stroke) {
        // The strokes run level from 40 to 100 pixels in, at 40 and 80 below the page's top.
        const wxPoint from(page.left + 40, page.top + 40 + 40 * stroke);
        Send(view, wxEVT_LEFT_DOWN, from, true);
        Send(view, wxEVT_MOTION, from + wxPoint(30, 0), true);
        Send(view, wxEVT_MOTION, from + wxPoint(60, 0), true);
        Send(view, wxEVT_LEFT_UP, from + wxPoint(60, 0), false);
    }
    // Painted directly, with no pumping, so the strokes are seen before they are handed over.
    view.Refresh(false);
    view.wxWindow::Update();
    cairo_surface_t* surface = view.GetPaintedSurface();
    // The point of the first stroke's first move, 40 + 30 across.
    EXPECT_EQ(SurfaceRgb(surface, page.left + 70, page.top + 40), 0xFF0000u) << "drawn in the paint";
    Zelk::Page* engine = document->GetEngineDocument()->GetPage(pageIndex);
    // Counted before events are pumped again, so the new annotation cannot be in it yet.
    const size_t before = engine->GetAnnotationsManager().GetMarkupAnnotations().size();
    // Two seconds after the last stroke began, both become one annotation.
    ASSERT_TRUE(
        PumpUntil([&] { return engine->GetAnnotationsManager().GetMarkupAnnotations().size() > before; },
                  std::chrono::seconds(5)));
    const auto& markups = engine->GetAnnotationsManager().GetMarkupAnnotations();
    ASSERT_EQ(markups.size(), before + 1);
    // The newest annotation is expected last in the list.
    auto* ink = dynamic_cast<Zelk::InkAnnotation*>(markups.back().get());
    ASSERT_NE(ink, nullptr);
    EXPECT_EQ(ink->GetStrokes().size(), 2u);
    EXPECT_TRUE(document->IsModified());
    // The new annotation set the modified flag; it is cleared so that closing does not ask about
    // saving.
    document->Modify(false);
    document->DeleteAllViews();
    Pump(std::chrono::milliseconds(50));
}
