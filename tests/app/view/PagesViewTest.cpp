// The pages view of the running program, in-process on a virtual screen: what it draws at a zoom
// is zelktool's page at the matching resolution, the fits and the wheel move as a reader expects,
// and a window closed while its page renders leaves nothing behind. Also the new untitled
// documents and the open password prompt, whose boxes the tests answer.
#include <cairo.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textdlg.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/commands/core/ActionStore.h"
#include "app/operations/PDFDocument.h"
#include "app/shell/Application.h"
#include "app/shell/PDFEmptyTemplate.h"
#include "app/shell/core/ModulePath.h"
#include "app/view/DocumentView.h"
#include "app/view/core/AnnotationTransformer.h"
#include "app/view/core/GUIAnnotation.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "app/view/core/TextBlockTransformer.h"
#include "app/view/core/ViewSelection.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/document/RenderThread.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/Annotation.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "tests/support/EventPump.h"
#include "tests/support/PageCompare.h"
#include "tests/support/PasswordAnswer.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

const fs::path kCorpus = ZELK_CORPUS_DIR;
const fs::path kFourPages = kCorpus / "pikepdf_pikepdf/fourpages.pdf";

Application& App()
{
    return *GetGuiApplication();
}

// A document of the first template, shown; closed at the end of the test.
class OpenDocument
{
public:
    explicit OpenDocument(const fs::path& path)
    {
        m_document = App().GetEmptyTemplate()->OpenDocumentFile(path.string(), true);
    }
    ~OpenDocument() { Close(); }
    void Close()
    {
        if (m_document)
            m_document->DeleteAllViews();
        m_document = nullptr;
        Pump(std::chrono::milliseconds(50));
    }
    PDFDocument* Get() const { return m_document; }
    DocumentView& View() const { return *m_document->GetFirstDocumentView(); }
    // Paints until every visible page shows its current image.
    bool WaitPainted() const
    {
        return PumpUntil([&] {
            View().Refresh(false);
            View().wxWindow::Update();
            return View().IsPaintCurrent();
        });
    }

private:
    PDFDocument* m_document = nullptr;
};

// The part of the window's picture that shows page 1, and the same part of the peer's page.
RgbPicture Crop(cairo_surface_t* surface, const Zelk::WindowRect& rect)
{
    cairo_surface_flush(surface);
    RgbPicture picture;
    picture.width = rect.right - rect.left;
    picture.height = rect.bottom - rect.top;
    picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t pixel =
                reinterpret_cast<const uint32_t*>(data + (rect.top + y) * stride)[rect.left + x];
            uint8_t* out = picture.rgb.data() + (static_cast<size_t>(y) * picture.width + x) * 3;
            out[0] = static_cast<uint8_t>(pixel >> 16);
            out[1] = static_cast<uint8_t>(pixel >> 8);
            out[2] = static_cast<uint8_t>(pixel);
        }
    }
    return picture;
}

// A pixel of the picture; 0 (no colour a paint leaves) outside it.
uint32_t SurfacePixel(cairo_surface_t* surface, int x, int y)
{
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) ||
        y >= cairo_image_surface_get_height(surface))
        return 0;
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    return 0xFF000000u | reinterpret_cast<const uint32_t*>(data + y * stride)[x];
}

// Page 1 as zelktool draws it at the resolution with the options given.
RgbPicture DrawnByZelktool(const fs::path& file, int dpi, const std::vector<std::string>& options)
{
    ScratchFolder folder("view-page-one");
    const fs::path peerPath = folder / "peer.png";
    std::vector<std::string> command{ZELK_TOOL_PATH, "render", file.string(), "--page", "1", "--dpi",
                                     std::to_string(dpi), "-o", peerPath.string()};
    command.insert(command.end(), options.begin(), options.end());
    const ProcessResult drawn = RunProcess(command, 120);
    EXPECT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
    RgbPicture peer;
    std::string error;
    EXPECT_TRUE(ReadPng(peerPath.string(), peer, error)) << error;
    return peer;
}

// The visible part of page 1 in the last paint against zelktool's page at the resolution, drawn
// with the options given; with rectangles (page space), also the part around each of them, where
// an annotation missing or drawn twice differs from the peer's over much of the part.
void ExpectPageOneMatchesZelktool(DocumentView& view, const fs::path& file, int dpi,
                                  const std::vector<std::string>& options = {},
                                  const std::vector<Zelk::Rectangle>& around = {})
{
    const std::vector<PagePlacement> placements = view.GetPlacements();
    ASSERT_FALSE(placements.empty());
    const PagePlacement& first = placements.front();
    ASSERT_EQ(first.pageIndex, 0);
    const RgbPicture peer = DrawnByZelktool(file, dpi, options);
    ASSERT_GT(peer.width, 0);
    // The left ruler is painted over the pages' edge: the page is compared right of it.
    Zelk::WindowRect shown = first.visibleRect;
    shown.left = std::max(shown.left, LayoutState::kRulerSize);
    const RgbPicture ours = Crop(view.GetPaintedSurface(), shown);
    const RgbPicture peerPart = CropPicture(peer, shown.left - first.pageRect.left,
                                            shown.top - first.pageRect.top, ours.width, ours.height);
    const PageFigures figures = ComparePages(ours, peerPart);
    EXPECT_TRUE(figures.sizesAgree);
    // A part of the page that is all margin is blank in both; ours never blank where the peer's is not.
    EXPECT_EQ(figures.oursBlank, figures.peerBlank);
    EXPECT_LT(figures.differingShare, 0.005);
    EXPECT_GT(figures.psnr, 30.0);
    for (const Zelk::Rectangle& rect : around) {
        const ClientPoint a = view.GetCore().PagePointToClientByIndex(0, {rect.x1, rect.y1});
        const ClientPoint b = view.GetCore().PagePointToClientByIndex(0, {rect.x2, rect.y2});
        const Zelk::WindowRect wanted{std::min(a.x, b.x) - 2, std::min(a.y, b.y) - 2, std::max(a.x, b.x) + 2,
                                      std::max(a.y, b.y) + 2};
        Zelk::WindowRect part;
        ASSERT_TRUE(IntersectWindowRects(wanted, shown, part)) << "off the window";
        const PageFigures local =
            ComparePages(Crop(view.GetPaintedSurface(), part),
                         CropPicture(peer, part.left - first.pageRect.left, part.top - first.pageRect.top,
                                     part.right - part.left, part.bottom - part.top));
        EXPECT_LT(local.differingShare, 0.03) << "around " << rect.x1 << "," << rect.y1;
    }
}

TEST(PagesView, StartsAtActualSizeAndZoom200DrawsZelktoolsPageAt192Dpi)
{
    OpenDocument document(kFourPages);
    ASSERT_NE(document.Get(), nullptr);
    DocumentView& view = document.View();
    EXPECT_EQ(view.GetZoom(), 100.0f);
    EXPECT_EQ(view.GetZoomMode(), Zelk::App::kZoomActualSize);
    EXPECT_EQ(view.GetPageCount(), 4);

    view.SetZoom(200.0f);
    EXPECT_EQ(view.GetZoomMode(), Zelk::App::kZoomFree);
    view.GoToPage(1);
    ASSERT_TRUE(document.WaitPainted());
    const std::vector<PagePlacement> placements = view.GetPlacements();
    ASSERT_FALSE(placements.empty());
    const PagePlacement& first = placements.front();
    ASSERT_EQ(first.pageIndex, 0);
    EXPECT_EQ(first.pageRect.right - first.pageRect.left, 1632);
    EXPECT_EQ(first.pageRect.bottom - first.pageRect.top, 2112);

    ExpectPageOneMatchesZelktool(view, kFourPages, 192);
}

// A page turned by its own rotation shows as zelktool draws it, frame, shadow and ruler band
// around it on the grey.
TEST(PagesView, ARotatedPageMatchesZelktoolWithItsFrameShadowAndRulerBand)
{
    const fs::path file = kCorpus / "mozilla_pdf.js/issue5747.pdf";
    OpenDocument document(file);
    ASSERT_NE(document.Get(), nullptr);
    DocumentView& view = document.View();
    // At half size the whole page is in the window, with its frame and shadow all round.
    view.SetZoom(50.0f);
    view.GoToPage(1);
    ASSERT_TRUE(document.WaitPainted());
    ExpectPageOneMatchesZelktool(view, file, 48);

    const PagePlacement first = view.GetPlacements().front();
    ASSERT_EQ(first.pageRect.bottom, first.visibleRect.bottom);
    cairo_surface_t* surface = view.GetPaintedSurface();
    const Zelk::WindowRect& page = first.pageRect;
    EXPECT_EQ(SurfacePixel(surface, page.left - 1, page.top + 40), PagesView::kFrameColour);
    EXPECT_EQ(SurfacePixel(surface, page.right + 2, page.top + 40), PagesView::kShadowColour);
    EXPECT_EQ(SurfacePixel(surface, page.left + 40, page.bottom + 3), PagesView::kShadowColour);
    // Beyond the shadow, the plain grey below the background's gradient corner.
    EXPECT_EQ(SurfacePixel(surface, page.right + 7, view.GetClientSize().y - 2),
              PagesView::kBackgroundColour);
    // The top ruler's band over the page is lighter than the ruler beside it.
    const auto meanLuminance = [&](int left) {
        long sum = 0;
        for (int y = 2; y < ViewRulers::kRulerSize - 2; ++y) {
            for (int x = left; x < left + 30; ++x) {
                const uint32_t rgb = SurfacePixel(surface, x, y);
                sum += ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
            }
        }
        return sum / (30 * (ViewRulers::kRulerSize - 4));
    };
    ASSERT_LT(page.right + 50, view.GetClientSize().x);
    EXPECT_GT(meanLuminance(page.left + 5), meanLuminance(page.right + 15) + 60);
}

// A wheel notch scrolls 50 pixels at 100 %, and the same position again after a notch back.
TEST(PagesView, AWheelNotchMovesFiftyPixels)
{
    OpenDocument document(kFourPages);
    ASSERT_NE(document.Get(), nullptr);
    DocumentView& view = document.View();
    view.GoToPage(2);
    const int32_t y = view.GetLayout().GetScrollY();
    const auto notch = [&view](int rotation) {
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.m_wheelRotation = rotation;
        wheel.m_wheelDelta = 120;
        wheel.m_linesPerAction = 3;
        wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
        view.GetEventHandler()->ProcessEvent(wheel);
    };
    notch(-120);
    EXPECT_EQ(view.GetLayout().GetScrollY(), y + 50);
    notch(120);
    EXPECT_EQ(view.GetLayout().GetScrollY(), y);
    // The keyboard has the view as soon as the document opens.
    EXPECT_EQ(wxWindow::FindFocus(), &view);
}

// Quick Find selects a word and puts the caret beside it: a one-pixel line that the blink shows
// and takes away on the screen, half a second apart.
TEST(PagesView, QuickFindPutsABlinkingCaretBesideTheWord)
{
    OpenDocument document(kCorpus / "pdf-association_pdf20examples/PDF_2.0_image_with_BPC.pdf");
    ASSERT_NE(document.Get(), nullptr);
    DocumentView& view = document.View();
    ASSERT_TRUE(view.CanQuickFind());
    ASSERT_TRUE(view.QuickFind(u"the"));
    const CCaret_View& caret = view.GetCore().GetCaret();
    ASSERT_TRUE(caret.IsVisible());
    ASSERT_TRUE(view.GetTextCaret()->HasSelection());
    const Zelk::WindowRect found = caret.GetRect();
    ASSERT_EQ(found.right - found.left, 1);
    ASSERT_GT(found.bottom - found.top, 5);
    ASSERT_GE(found.left, 0);
    ASSERT_LT(found.right, view.GetClientSize().x);
    // The black pixels of the caret's column, in the picture the last paint put on the window (the
    // caret moves with its page when the window settles).
    const auto blackInColumn = [&] {
        const Zelk::WindowRect line = caret.GetRect();
        cairo_surface_t* surface = view.GetPaintedSurface();
        int black = 0;
        for (int y = line.top; y < line.bottom; ++y)
            black += (SurfacePixel(surface, line.left, y) & 0xFFFFFFu) == 0 ? 1 : 0;
        return black;
    };
    int fewest = 1 << 20;
    int most = 0;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1300)) {
        Pump(std::chrono::milliseconds(100));
        view.wxWindow::Update();
        fewest = std::min(fewest, blackInColumn());
        most = std::max(most, blackInColumn());
    }
    // The whole line comes, and goes but for the letter's own pixels beside it.
    EXPECT_EQ(most, found.bottom - found.top);
    EXPECT_LT(fewest, (found.bottom - found.top) / 2);
}

TEST(PagesView, ZoomIsClampedAndTheFitsFollowTheWindow)
{
    OpenDocument document(kFourPages);
    ASSERT_NE(document.Get(), nullptr);
    DocumentView& view = document.View();
    view.SetZoom(5000.0f);
    EXPECT_EQ(view.GetZoom(), 1600.0f);
    view.SetZoom(0.0f);
    EXPECT_EQ(view.GetZoom(), 1.0f);
    view.SetZoom(100.0f);
    EXPECT_EQ(view.GetZoomMode(), Zelk::App::kZoomActualSize);

    // Fit width: the page spans the window's width less the left ruler, the step beside the page
    // and its frame, and stands wholly inside it.
    view.SetZoomMode(Zelk::App::kZoomFitWidth, true);
    const int clientWidth = view.GetClientSize().x;
    const PagePlacement fitted = view.GetPlacements().front();
    const int margins = LayoutState::kRulerSize + LayoutState::kPageStep + 2 * LayoutState::kPageBorder;
    EXPECT_NEAR(fitted.pageRect.right - fitted.pageRect.left, clientWidth - margins, 1);
    EXPECT_GE(fitted.pageRect.left, LayoutState::kRulerSize);
    EXPECT_LE(fitted.pageRect.right, clientWidth);

    // Fit page: the whole current page lies inside the window.
    view.SetZoomMode(Zelk::App::kZoomFitPage, true);
    const int current = view.FindCurrentPage();
    PagePlacement whole;
    for (const PagePlacement& placement : view.GetPlacements()) {
        if (placement.pageIndex == current - 1)
            whole = placement;
    }
    ASSERT_EQ(whole.pageIndex, current - 1);
    // The page stands below the top ruler (or the first page's top margin, as high), not under it.
    EXPECT_NEAR(whole.pageRect.bottom - whole.pageRect.top,
                view.GetClientSize().y - LayoutState::kPageStep - LayoutState::kRulerSize, 1);
    EXPECT_GE(whole.pageRect.top, LayoutState::kRulerSize);
    // Another mode number stores free zoom without a new layout.
    view.SetZoomMode(7, true);
    EXPECT_EQ(view.GetZoomMode(), Zelk::App::kZoomFree);
}

TEST(PagesView, TheWheelScrollsThroughThePagesToTheLast)
{
    OpenDocument document(kFourPages);
    ASSERT_NE(document.Get(), nullptr);
    DocumentView& view = document.View();
    view.SetZoom(100.0f);
    view.GoToPage(1);
    EXPECT_EQ(view.FindCurrentPage(), 1);
    EXPECT_TRUE(view.GetPageManager().IsAtFirstPage());
    int previous = 1;
    bool advanced = false;
    for (int turn = 0; turn < 200 && !view.GetPageManager().IsAtLastPage(); ++turn) {
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.m_wheelRotation = -120;
        wheel.m_wheelDelta = 120;
        wheel.m_linesPerAction = 3;
        wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
        view.GetEventHandler()->ProcessEvent(wheel);
        const int current = view.FindCurrentPage();
        EXPECT_GE(current, previous);
        advanced = advanced || current > previous;
        previous = current;
    }
    EXPECT_TRUE(advanced);
    EXPECT_TRUE(view.GetPageManager().IsAtLastPage());
    EXPECT_EQ(view.FindCurrentPage(), 4);
    view.GoToPreviousPage();
    EXPECT_EQ(view.FindCurrentPage(), 3);
    EXPECT_FALSE(view.GoToPage(5));
    EXPECT_TRUE(view.GoToPage(2));
    EXPECT_EQ(view.FindCurrentPage(), 2);
}

// In hand mode a drag with the left button moves the pages with the pointer, both ways; in the
// select mode the same drag leaves them where they are.
TEST(PagesView, TheHandToolDragsThePages)
{
    OpenDocument document(kFourPages);
    ASSERT_NE(document.Get(), nullptr);
    DocumentView& view = document.View();
    view.SetZoom(400.0f);
    view.GoToPage(2);
    const auto drag = [&view](wxPoint from, wxPoint to) {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetPosition(from);
        down.SetLeftDown(true);
        view.GetEventHandler()->ProcessEvent(down);
        wxMouseEvent move(wxEVT_MOTION);
        move.SetPosition(to);
        move.SetLeftDown(true);
        view.GetEventHandler()->ProcessEvent(move);
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetPosition(to);
        view.GetEventHandler()->ProcessEvent(up);
    };
    const int32_t x = view.GetLayout().GetScrollX();
    const int32_t y = view.GetLayout().GetScrollY();
    drag({300, 300}, {250, 200});
    EXPECT_EQ(view.GetLayout().GetScrollX(), x);
    EXPECT_EQ(view.GetLayout().GetScrollY(), y);

    view.SetMode(Zelk::App::kModeHand);
    drag({300, 300}, {250, 200});
    EXPECT_EQ(view.GetLayout().GetScrollX(), x + 50);
    EXPECT_EQ(view.GetLayout().GetScrollY(), y + 100);
    drag({300, 200}, {300, 240});
    EXPECT_EQ(view.GetLayout().GetScrollY(), y + 60);
    EXPECT_EQ(view.FindCurrentPage(), 2);
}

TEST(PagesView, ClosingWhileAPageRendersLeavesNoLateRepaint)
{
    for (int round = 0; round < 3; ++round) {
        OpenDocument document(kFourPages);
        ASSERT_NE(document.Get(), nullptr);
        DocumentView& view = document.View();
        view.SetZoom(1600.0f);
        view.wxWindow::Update();
        // The rendering that paint started is still on its way (or just ended) when the window
        // goes; its repaint request must find nothing.
        document.Close();
        Pump(std::chrono::milliseconds(200));
    }
}

TEST(EmptyTemplate, NewDocumentsAreNumberedAndShowTheTemplatePage)
{
    const int32_t before = PDFDocument::GetCreatedCount();
    const int32_t counter = App().GetEmptyTemplate()->GetUntitledCount();
    std::vector<PDFDocument*> made;
    for (int i = 1; i <= 3; ++i) {
        PDFDocument* document = App().GetEmptyTemplate()->OpenDocumentFile({}, true);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->GetTitle(), "New Portable Document " + std::to_string(counter + i));
        ASSERT_TRUE(document->IsLoaded());
        EXPECT_EQ(document->GetEngineDocument()->GetPageCount(), 1);
        EXPECT_TRUE(document->GetFilename().empty());
        made.push_back(document);
    }
    EXPECT_EQ(PDFDocument::GetCreatedCount(), before + 3);
    // The documents of the first template, in order.
    Zelk::App::PDFDocument* walked = App().GetFirstDocument();
    int count = 0;
    for (; walked; walked = App().GetNextDocument(walked))
        ++count;
    EXPECT_EQ(count, 3);
    for (PDFDocument* document : made)
        document->DeleteAllViews();
    Pump(std::chrono::milliseconds(50));
    EXPECT_EQ(App().GetFirstDocument(), nullptr);
}

TEST(EmptyTemplate, AMissingTemplateFileGivesOneMessageAndNoWindow)
{
    ScratchFolder empty("view-no-data");
    ::setenv(Zelk::App::kDataFolderVariable, empty.Path().c_str(), 1);
    PDFDocument* document = reinterpret_cast<PDFDocument*>(1);
    wxTEST_DIALOG(document = App().GetEmptyTemplate()->OpenDocumentFile({}, true),
                  wxExpectModal<wxMessageDialog>(wxID_OK));
    ::unsetenv(Zelk::App::kDataFolderVariable);
    EXPECT_EQ(document, nullptr);
    Pump(std::chrono::milliseconds(50));
    EXPECT_EQ(App().GetFirstDocument(), nullptr);
}

TEST(OpenPassword, AWrongPasswordIsAskedAgainAndTheRightOneOpens)
{
    const fs::path file = kCorpus / "MatthiasValvekens_pyHanko/minimal-rc4.pdf";
    PDFDocument* document = nullptr;
    wxTEST_DIALOG(document = App().GetEmptyTemplate()->OpenDocumentFile(file.string(), true),
                  PasswordAnswer("wrong"), PasswordAnswer("usersecret"));
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->IsLoaded());
    document->DeleteAllViews();
    Pump(std::chrono::milliseconds(50));

    // Cancelled: nothing opens and no error box follows.
    wxTEST_DIALOG(document = App().GetEmptyTemplate()->OpenDocumentFile(file.string(), true),
                  PasswordAnswer("", true));
    EXPECT_EQ(document, nullptr);
}

TEST(OpenManager, OpensPdfFilesOnlyByTheirExtension)
{
    ScratchFolder folder("view-open");
    const fs::path upper = folder / "COPY.PDF";
    fs::copy_file(kFourPages, upper);
    // A kind the program does not open (office and text files are converted, which other tests
    // cover) is refused however it begins.
    const fs::path other = folder / "notes.xyz";
    WriteFile(other, "%PDF-1.4 but not named so\n");
    Zelk::App::OpenManager& manager = App().GetOpenManager();
    EXPECT_TRUE(manager.IsPdfFile(upper.string()));
    EXPECT_FALSE(manager.IsPdfFile(other.string()));
    EXPECT_FALSE(manager.IsPdfFile("/folder.pdf/file"));
    EXPECT_FALSE(manager.Open(other.string()));
    EXPECT_TRUE(manager.Open(upper.string()));
    Zelk::App::PDFDocument* opened = App().GetFirstDocument();
    ASSERT_NE(opened, nullptr);
    // Opening it again shows the same window.
    EXPECT_TRUE(manager.Open(upper.string()));
    EXPECT_EQ(App().GetNextDocument(opened), nullptr);
    opened->OnCloseDocument();
    Pump(std::chrono::milliseconds(50));
}

} // namespace

namespace {

// Expects the warning box with exactly this text and answers it.
class WarningBox : public wxExpectModalBase<wxMessageDialog, WarningBox>
{
public:
    explicit WarningBox(wxString text) : m_text(std::move(text)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_TRUE(wxIsMainThread());
        EXPECT_EQ(dialog->GetMessage(), m_text);
        EXPECT_EQ(dialog->GetTitle(), "Zelk PDF");
        EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxICON_WARNING);
        return wxID_OK;
    }

private:
    wxString m_text;
};

// The engine warns from its own threads (a save runs on a worker): the box waits for the UI
// thread; a number without a text shows nothing.
TEST(EngineWarning, ShowsItsTextOnTheUiThread)
{
    wxTEST_DIALOG(
        {
            std::thread worker([] {
                ShowEngineWarning(6);
                ShowEngineWarning(60000);
            });
            worker.join();
            Pump(std::chrono::milliseconds(200));
        },
        WarningBox("File not found. Possibly it was moved or deleted."));
}

} // namespace

namespace {

// Pages that leave the view give their content back; the laid-out size needs none of it.
TEST(PagesView, PagesLeavingTheViewAreUnloaded)
{
    OpenDocument document(kFourPages);
    ASSERT_NE(document.Get(), nullptr);
    DocumentView& view = document.View();
    view.SetZoom(100.0f);
    view.GoToPage(1);
    ASSERT_TRUE(document.WaitPainted());
    Zelk::Document* engine = document.Get()->GetEngineDocument();
    EXPECT_TRUE(engine->GetPageList().PageAt(0)->IsLoaded());
    EXPECT_FALSE(engine->GetPageList().PageAt(3)->IsLoaded());
    view.GoToPage(4);
    ASSERT_TRUE(document.WaitPainted());
    EXPECT_FALSE(engine->GetPageList().PageAt(0)->IsLoaded());
    EXPECT_TRUE(engine->GetPageList().PageAt(3)->IsLoaded());
}

// The data folder may lie deeper than the 260 characters of the old path limit.
TEST(EmptyTemplate, IsFoundInADeepDataFolder)
{
    ScratchFolder folder("view-deep");
    fs::path deep = folder.Path();
    while (deep.string().size() < 400)
        deep /= "a-rather-long-folder-name";
    fs::create_directories(deep / "Templates");
    fs::copy_file(fs::path(Zelk::App::GetDataFolder()) / "Templates" / "Empty.template",
                  deep / "Templates" / "Empty.template");
    ::setenv(Zelk::App::kDataFolderVariable, deep.c_str(), 1);
    PDFDocument* document = App().GetEmptyTemplate()->OpenDocumentFile({}, true);
    ::unsetenv(Zelk::App::kDataFolderVariable);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->IsLoaded());
    document->DeleteAllViews();
    Pump(std::chrono::milliseconds(50));
}

} // namespace

// A picture of a corpus page given an editable frame: the paint shows the red outline along the
// picture's edge and a white handle square at each of the eight handle places; not editable, the
// outline is translucent red over what lies below and the handles are gone.
TEST(PagesView, APictureFrameIsPaintedOverItsPage)
{
    OpenDocument document(kCorpus / "pikepdf_pikepdf/pal.pdf"); // one picture over the whole page
    ASSERT_NE(document.Get(), nullptr);
    DocumentView& view = document.View();
    ASSERT_TRUE(document.WaitPainted());
    Zelk::Page* page = view.GetCore().GetDocument()->GetPage(0);
    ASSERT_NE(page, nullptr);
    Zelk::GraphicsObject* picture = nullptr;
    page->GetElements().ForEachLeaf([&](Zelk::PageElement& element) {
        if (!picture && element.GetKind() == Zelk::kElementRasterImage)
            picture = dynamic_cast<Zelk::GraphicsObject*>(&element);
    });
    ASSERT_NE(picture, nullptr);
    const Zelk::WindowRect background = view.GetPlacements().front().pageRect;
    const uint32_t outside = SurfacePixel(view.GetPaintedSurface(), background.left - 2, background.top - 2);

    auto frame = std::make_unique<GraphicObjectsTransformer>(nullptr, 0, *picture);
    frame->SetEditable(true);
    view.GetCore().SetTransformer(std::move(frame));
    EXPECT_EQ(view.GetTransformerType(), static_cast<uint32_t>(Zelk::App::kGraphicObjectsTransformer));
    view.Refresh(false);
    view.wxWindow::Update();
    Pump(std::chrono::milliseconds(50));
    cairo_surface_t* surface = view.GetPaintedSurface();
    const Zelk::WindowRect rect = view.GetPlacements().front().pageRect;
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    // The outline's pixels between the handles: on the page's top and left edges.
    for (const auto& [x, y] :
         {std::pair{rect.left + width / 4, rect.top}, std::pair{rect.left, rect.top + height / 4},
          std::pair{rect.left + 3 * width / 4, rect.top}}) {
        const uint32_t pixel = SurfacePixel(surface, x, y);
        EXPECT_EQ(pixel & 0xFFFFFFu, 0xFF0000u) << x << "," << y << " " << std::hex << pixel;
    }
    // Each handle's square, two pixels up and left of its centre: white.
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column) {
            if (row == 1 && column == 1)
                continue;
            const int32_t x = rect.left + column * width / 2 - 2;
            const int32_t y = rect.top + row * height / 2 - 2;
            EXPECT_EQ(SurfacePixel(surface, x, y) & 0xFFFFFFu, 0xFFFFFFu)
                << "handle " << row << "," << column;
        }

    view.GetCore().GetTransformer()->SetEditable(false);
    view.Refresh(false);
    view.wxWindow::Update();
    Pump(std::chrono::milliseconds(50));
    surface = view.GetPaintedSurface();
    EXPECT_EQ(SurfacePixel(surface, rect.left - 2, rect.top - 2), outside) << "no handle without editing";
    const uint32_t translucent = SurfacePixel(surface, rect.left + width / 4, rect.top);
    EXPECT_NE(translucent & 0xFFFFFFu, 0xFF0000u) << std::hex << translucent;
    EXPECT_GT((translucent >> 16) & 0xFF, (translucent >> 8) & 0xFF)
        << "still reddish " << std::hex << translucent;
    view.GetCore().DeleteTransformer();
}

namespace {

// A page with a line of Courier and a link below it, written for the test.
fs::path LinkAndTextPage(const fs::path& folder)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
                     "/Resources << /Font << /F1 5 0 R >> >> /Annots [6 0 R] >>");
    pdf.SetStream(4, "", "BT /F1 14 Tf 40 220 Td (Frames on screen) Tj ET");
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
    pdf.SetObject(6, "<< /Type /Annot /Subtype /Link /Rect [40 60 160 100] /Border [0 0 0] >>");
    const fs::path path = folder / "frames.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

// The client pixel a page point falls in.
std::pair<int32_t, int32_t> ClientPixel(const Zelk::Matrix& device, Zelk::Point point)
{
    device.TransformPoint(point);
    return {static_cast<int32_t>(std::floor(point.x)), static_cast<int32_t>(std::floor(point.y))};
}

void PaintNow(DocumentView& view)
{
    view.Refresh(false);
    view.wxWindow::Update();
    Pump(std::chrono::milliseconds(50));
}

} // namespace

// A link given an editable frame shows the red outline along its rectangle with white handle
// squares at its corners; the text block's frame is a thin blue outline along the block, its
// corners rounded.
TEST(PagesView, AnnotationAndTextBlockFramesArePaintedOverTheirPage)
{
    ScratchFolder folder("view-frames");
    OpenDocument document(LinkAndTextPage(folder.Path()));
    ASSERT_NE(document.Get(), nullptr);
    DocumentView& view = document.View();
    ASSERT_TRUE(document.WaitPainted());
    Zelk::Document* engine = view.GetCore().GetDocument();
    Zelk::Page* page = engine->GetPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetAnnotationsManager().GetLinkAnnotations().size(), 1u);
    Zelk::Matrix device;
    ASSERT_TRUE(view.GetCore().GetPageDeviceMatrix(0, device));
    const std::pair<int32_t, int32_t> farAway = ClientPixel(device, {20, 20});
    const uint32_t paper = SurfacePixel(view.GetPaintedSurface(), farAway.first, farAway.second);

    const std::unique_ptr<GUIAnnotation> link = WrapAnnotation(
        page->GetAnnotationsManager().GetLinkAnnotations()[0], page, &view.GetAnnotationHost());
    auto frame = std::make_unique<LinkAnnotationsTransformer>(0, *link);
    frame->SetEditable(true);
    view.GetCore().SetTransformer(std::move(frame));
    EXPECT_EQ(view.GetTransformerType(), static_cast<uint32_t>(Zelk::App::kLinkTransformer));
    PaintNow(view);
    cairo_surface_t* surface = view.GetPaintedSurface();
    // The outline between the handles: a quarter along the top and the left edges.
    for (const Zelk::Point& at : {Zelk::Point{70, 100}, Zelk::Point{40, 90}, Zelk::Point{130, 60}}) {
        const auto [x, y] = ClientPixel(device, at);
        bool red = false;
        for (int32_t dy = -1; dy <= 1 && !red; ++dy)
            for (int32_t dx = -1; dx <= 1 && !red; ++dx)
                red = (SurfacePixel(surface, x + dx, y + dy) & 0xFFFFFFu) == 0xFF0000u;
        EXPECT_TRUE(red) << x << "," << y;
    }
    // Each corner handle: its red ring three pixels out beside the frame, and white inside it
    // where the frame's edge alone would be red.
    for (const Zelk::Point& corner :
         {Zelk::Point{40, 60}, Zelk::Point{160, 60}, Zelk::Point{40, 100}, Zelk::Point{160, 100}}) {
        Zelk::Point centre = corner;
        device.TransformPoint(centre);
        const int32_t x = static_cast<int32_t>(std::round(centre.x));
        const int32_t y = static_cast<int32_t>(std::round(centre.y));
        const int32_t outward = corner.x < 100 ? -1 : 1;
        EXPECT_EQ(SurfacePixel(surface, x + 3 * outward, y) & 0xFFFFFFu, 0xFF0000u) << x << "," << y;
        EXPECT_EQ(SurfacePixel(surface, x - outward, y) & 0xFFFFFFu, 0xFFFFFFu) << x << "," << y;
    }
    const char* keep = std::getenv("ZELK_KEEP_SCREENSHOT"); // a folder to look at the paint in
    if (keep)
        cairo_surface_write_to_png(surface, (fs::path(keep) / "link-frame.png").c_str());
    view.GetCore().DeleteTransformer();

    auto block = std::make_unique<TextBlockTransformer>(nullptr, engine->GetPageList(), 0, 0);
    block->SetEditable(true);
    const Zelk::Quadrangle quad = block->GetQuad();
    view.GetCore().SetTransformer(std::move(block));
    EXPECT_EQ(view.GetTransformerType(), static_cast<uint32_t>(Zelk::App::kTextBlockTransformer));
    PaintNow(view);
    surface = view.GetPaintedSurface();
    const auto [left, top] = ClientPixel(device, quad.points[1]);
    const auto [right, bottom] = ClientPixel(device, quad.points[3]);
    ASSERT_GT(right - left, 40);
    // The straight parts of the frame: the middle of each edge, in the frame's blue.
    const std::pair<int32_t, int32_t> edges[] = {{(left + right) / 2, top},
                                                 {(left + right) / 2, bottom},
                                                 {left, (top + bottom) / 2},
                                                 {right, (top + bottom) / 2}};
    for (const auto& [x, y] : edges)
        EXPECT_EQ(SurfacePixel(surface, x, y), TextBlockTransformer::kFrameColour | 0xFF000000u)
            << x << "," << y;
    // Rounded: the very corner stays paper.
    EXPECT_EQ(SurfacePixel(surface, left, top), paper);
    if (keep)
        cairo_surface_write_to_png(surface, (fs::path(keep) / "text-block-frame.png").c_str());
    view.GetCore().DeleteTransformer();
}

TEST(PagesView, ANoteMadeAtAPointAppearsThereAndUndoTakesItAwayAndTheFieldToolsShowChecked)
{
    ScratchFolder folder("view-note");
    const fs::path copy = folder / "fourpages.pdf";
    fs::copy_file(kFourPages, copy);
    OpenDocument document(copy);
    ASSERT_NE(document.Get(), nullptr);
    DocumentView& view = document.View();
    ASSERT_TRUE(document.WaitPainted());
    Zelk::Page* page = view.GetDocument()->GetEngineDocument()->GetPage(0);
    ASSERT_NE(page, nullptr);
    Zelk::Rectangle box = page->GetPageBox();
    box.Normalize();
    // The note's 18-unit square below and right of the point, and a strip beside it.
    const Zelk::Point at{box.x1 + 100, box.y2 - 100};
    const ClientPoint corner = view.GetCore().PagePointToClientByIndex(0, at);
    const ClientPoint far = view.GetCore().PagePointToClientByIndex(0, {at.x + 18, at.y - 18});
    ASSERT_GT(far.x - corner.x, 10);
    const Zelk::WindowRect square{corner.x, corner.y, far.x, far.y};
    const Zelk::WindowRect beside{far.x + 20, corner.y, far.x + 60, far.y};
    const RgbPicture before = Crop(view.GetPaintedSurface(), square);
    const RgbPicture besideBefore = Crop(view.GetPaintedSurface(), beside);

    ASSERT_TRUE(view.CreateNote(0, at));
    EXPECT_TRUE(view.GetDocument()->IsModified());
    ASSERT_TRUE(document.WaitPainted());
    EXPECT_GT(ComparePages(Crop(view.GetPaintedSurface(), square), before).differingShare, 0.3);
    EXPECT_EQ(ComparePages(Crop(view.GetPaintedSurface(), beside), besideBefore).differingShare, 0.0);

    ASSERT_TRUE(view.CanUndo());
    view.Undo();
    ASSERT_TRUE(document.WaitPainted());
    EXPECT_EQ(ComparePages(Crop(view.GetPaintedSurface(), square), before).differingShare, 0.0);

    // The tools of the field modes show checked while the view is in their mode.
    Zelk::App::ActionStore& store = Zelk::App::ActionStore::Instance();
    view.SetTool(true, Zelk::App::kModeTextField);
    store.RefreshAll();
    EXPECT_TRUE(store.Get(2566)->IsChecked());
    view.SetTool(true, Zelk::App::kModeSignatureField);
    store.RefreshAll();
    EXPECT_TRUE(store.Get(2366)->IsChecked());
    EXPECT_FALSE(store.Get(2566)->IsChecked());
    view.SetMode(Zelk::App::kModeSelect);
    store.RefreshAll();
    EXPECT_FALSE(store.Get(2366)->IsChecked());
    // Closed without the question to save.
    document.Get()->Modify(false);
}

namespace {

// The rectangles of the page's links and markup annotations, replies included.
std::vector<Zelk::Rectangle> AnnotationRects(Zelk::Page& page)
{
    std::vector<Zelk::Rectangle> rects;
    const Zelk::AnnotationsManager& store = page.GetAnnotationsManager();
    for (const auto& link : store.GetLinkAnnotations())
        rects.push_back(link->GetRect());
    std::function<void(const Zelk::MarkupAnnotation&)> add = [&](const Zelk::MarkupAnnotation& markup) {
        rects.push_back(markup.GetRect());
        for (const auto& reply : markup.GetReplies())
            add(*reply);
    };
    for (const auto& markup : store.GetMarkupAnnotations())
        add(*markup);
    return rects;
}

// A page of 300 by 300 with a link with an appearance (red), a note (green) and its reply (blue),
// a square (yellow, which the view does not wrap), and a hidden stamp and a link not for viewing
// (neither shown); then a note and a highlight over the square added by zelktool.
fs::path AnnotatedPage(const fs::path& folder)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << >> "
                     "/Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] >>");
    pdf.SetObject(4, "<< /Type /Annot /Subtype /Link /Rect [20 230 80 250] /AP << /N 20 0 R >> "
                     "/Dest [3 0 R /Fit] >>");
    pdf.SetObject(5, "<< /Type /Annot /Subtype /Text /Rect [120 200 140 220] /Contents (Parent) "
                     "/AP << /N 21 0 R >> >>");
    pdf.SetObject(6, "<< /Type /Annot /Subtype /Text /Rect [160 200 180 220] /Contents (Reply) "
                     "/IRT 5 0 R /AP << /N 22 0 R >> >>");
    pdf.SetObject(7, "<< /Type /Annot /Subtype /Square /Rect [200 150 260 170] /AP << /N 23 0 R >> >>");
    pdf.SetObject(8, "<< /Type /Annot /Subtype /Stamp /F 2 /Rect [20 150 80 170] /AP << /N 20 0 R >> >>");
    pdf.SetObject(9, "<< /Type /Annot /Subtype /Link /F 32 /Rect [20 100 80 120] /AP << /N 20 0 R >> "
                     "/Dest [3 0 R /Fit] >>");
    const auto box = [&](int number, const char* colour, int width, int height) {
        pdf.SetStream(number,
                      "/Type /XObject /Subtype /Form /BBox [0 0 " + std::to_string(width) + " " +
                          std::to_string(height) + "] /Resources << >>",
                      std::string(colour) + " rg 0 0 " + std::to_string(width) + " " + std::to_string(height) +
                          " re f\n");
    };
    box(20, "1 0 0", 60, 20);
    box(21, "0 0.6 0", 20, 20);
    box(22, "0 0 1", 20, 20);
    box(23, "1 1 0", 60, 20);
    const fs::path base = folder / "base.pdf";
    WriteFile(base, pdf.Build("/Root 1 0 R"));
    const fs::path noted = folder / "noted.pdf";
    const fs::path annotated = folder / "annotated.pdf";
    for (const auto& [from, to, option, where] :
         {std::tuple{base, noted, "--note", "1 40,60 Added"},
          std::tuple{noted, annotated, "--highlight", "1 190,145,270,175"}}) {
        std::vector<std::string> command{ZELK_TOOL_PATH, "annotate", from.string(), to.string(), option};
        std::istringstream words(where);
        for (std::string word; words >> word;)
            command.push_back(word);
        const ProcessResult made = RunProcess(command, 60);
        EXPECT_EQ(made.exitCode, 0) << made.errorOutput;
    }
    return annotated;
}

} // namespace

// The view paints the links, notes, text markups, stamps and ink drawings over page images drawn
// without them: together they are the page zelktool draws, nothing missing and nothing twice
// (a highlight drawn twice is darker); with the comments hidden, zelktool's page without
// annotations.
TEST(PagesView, AnnotationsPaintedOverThePageImagesShowAsZelktoolDrawsThem)
{
    ScratchFolder folder("view-annotations");
    // A free text, which stays in the page image, a highlight, a stamp and an ink drawing.
    const fs::path tracemonkey = kCorpus / "mozilla_pdf.js/tracemonkey_with_annotations.pdf";
    for (const fs::path& file : {tracemonkey, AnnotatedPage(folder.Path())}) {
        SCOPED_TRACE(file.filename().string());
        OpenDocument document(file);
        ASSERT_NE(document.Get(), nullptr);
        DocumentView& view = document.View();
        view.SetZoom(100.0f);
        view.GoToPage(1);
        ASSERT_TRUE(document.WaitPainted());
        Zelk::Page* page = view.GetCore().GetDocument()->GetPage(0);
        ASSERT_NE(page, nullptr);
        using Store = Zelk::AnnotationsManager;
        EXPECT_NE(page->GetScreenAnnotations().paintedOver & Store::TypeBit(Zelk::Annotation::kTextMarkup), 0u);
        const std::vector<Zelk::Rectangle> rects = AnnotationRects(*page);
        EXPECT_GE(rects.size(), 3u);
        ExpectPageOneMatchesZelktool(view, file, 96, {}, rects);
        if (const char* keep = std::getenv("ZELK_KEEP_SCREENSHOT")) // a folder to look at the paint in
            cairo_surface_write_to_png(view.GetPaintedSurface(),
                                       (fs::path(keep) / ("annotations-" + file.stem().string() + ".png")).c_str());

        view.SetCommentsHidden(true);
        ASSERT_TRUE(document.WaitPainted());
        EXPECT_EQ(page->GetScreenAnnotations().rule, Store::DrawRule::None);
        ExpectPageOneMatchesZelktool(view, file, 96, {"--no-annotations"}, rects);
        view.SetCommentsHidden(false);
        ASSERT_TRUE(document.WaitPainted());
        ExpectPageOneMatchesZelktool(view, file, 96, {}, rects);
    }
}

// A stamp dragged with the select tool follows the pointer at each step while the page image
// stays the one rendered before the press.
TEST(PagesView, ADraggedStampMovesWithoutThePageBeingRenderedAgain)
{
    ScratchFolder folder("view-stamp-drag");
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << >> /Annots [4 0 R] >>");
    pdf.SetObject(4, "<< /Type /Annot /Subtype /Stamp /Name /Approved /Rect [40 300 100 330] "
                     "/AP << /N 5 0 R >> >>");
    pdf.SetStream(5, "/Type /XObject /Subtype /Form /BBox [0 0 60 30] /Resources << >>",
                  "0 0 1 rg 0 0 60 30 re f\n");
    const fs::path file = folder / "stamp.pdf";
    WriteFile(file, pdf.Build("/Root 1 0 R"));
    OpenDocument document(file);
    ASSERT_NE(document.Get(), nullptr);
    DocumentView& view = document.View();
    view.SetZoom(100.0f);
    view.GoToPage(1);
    view.SetMode(Zelk::App::kModeSelect);
    ASSERT_TRUE(document.WaitPainted());
    Zelk::Document* engine = view.GetCore().GetDocument();
    const auto client = [&](float x, float y) {
        const ClientPoint point = view.GetCore().PagePointToClientByIndex(0, {x, y});
        return wxPoint(point.x, point.y);
    };
    const auto send = [&](wxEventType type, wxPoint at) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetLeftDown(type != wxEVT_LEFT_UP);
        view.GetEventHandler()->ProcessEvent(event);
    };
    const uint32_t blue = 0xFF0000FFu;
    const wxPoint start = client(70, 315);
    ASSERT_EQ(SurfacePixel(view.GetPaintedSurface(), start.x, start.y), blue);
    const int64_t renders = engine->GetRenderThread().GetRenderCount();
    send(wxEVT_LEFT_DOWN, start);
    for (int step = 1; step <= 4; ++step) {
        const wxPoint at = client(70.0f + 40.0f * step, 315);
        send(wxEVT_MOTION, at);
        PaintNow(view);
        cairo_surface_t* surface = view.GetPaintedSurface();
        // The stamp's middle under the pointer; where it stood a step before, the paper.
        EXPECT_EQ(SurfacePixel(surface, at.x, at.y), blue) << "step " << step;
        const wxPoint left = client(70.0f + 40.0f * step - 45.0f, 315);
        EXPECT_NE(SurfacePixel(surface, left.x, left.y), blue) << "step " << step;
        EXPECT_EQ(engine->GetRenderThread().GetRenderCount(), renders) << "step " << step;
    }
    send(wxEVT_LEFT_UP, client(230, 315));
    const Zelk::Rectangle moved = engine->GetPage(0)->GetAnnotationsManager().GetMarkupAnnotations()[0]->GetRect();
    EXPECT_NEAR(std::min(moved.x1, moved.x2), 200.0f, 1.0f);
    document.Get()->Modify(false);
}
