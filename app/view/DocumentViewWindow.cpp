/*
 * Shows a document as a continuous run of pages that can be scrolled, zoomed and turned, drawn
 * through an offscreen cairo surface. OnDocumentLoaded gives the page sizes to m_layout, which
 * from then on holds the scroll position; commands and input change the layout or that position,
 * bring the scroll bars into line and ask for a repaint. OnPaint has the engine draw the visible
 * pages, copies them onto the surface and puts the surface on the window. The render thread
 * reaches the window through Target, which queues the repaint on the UI thread. Detach has to run
 * while the document still exists, because it stops that thread; later calls find no engine
 * document.
 */
#include "app/view/DocumentViewWindow.h"

#include <cairo.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/commands/ViewCommands.h"
#include "app/operations/PDFDocument.h"
#include "app/operations/PermissionPromptDialog.h"
#include "app/shell/core/UiReadyFile.h"
#include "app/operations/ViewActions.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Page_Labels.h"
#include "engine/objects/base/Execution_Log.h"

namespace Zelk::Gui {

namespace {

// The grey around the pages, and the frame of each page.
constexpr uint32_t kBackground = 0xFF808080u;
constexpr uint32_t kPageFrame = 0xFF404040u;
constexpr uint32_t kBlankPage = 0xFFFFFFFFu;
// Pixels for one scroll line: an arrow key, a scroll bar arrow, and each line of a wheel notch.
constexpr int32_t kWheelStep = 40;
constexpr uint32_t kZoomInCommand = 2324;
constexpr uint32_t kZoomOutCommand = 2325;
constexpr uint32_t kNavigationGroup = 2226;

// The top byte of argb is not used, so every fill is opaque: 0xFF808080 sets each channel to 128 /
// 255.
void FillRect(cairo_surface_t* surface, const WindowRect& rect, uint32_t argb)
{
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                         (argb & 0xFF) / 255.0);
    cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_fill(cr);
    cairo_destroy(cr);
}

} // namespace

// The shared pointer is a sign of life: Invalidate hands out weak copies of it, and a queued call
// repaints only if the lock succeeds and the stored view pointer is not null.
DocumentViewWindow::Target::Target(DocumentViewWindow& view)
    : m_alive(std::make_shared<DocumentViewWindow*>(&view))
{
}

DocumentViewWindow::Target::~Target() = default;

int32_t DocumentViewWindow::Target::GetDeviceCaps(Zelk::DeviceCap cap) const
{
    // The engine reads the resolution from pixels and millimetres in whole numbers: the client
    // area is told in steps of 480 logical pixels, which are 127 millimetres exactly at 96 dpi, so
    // that a page shows at exactly 96 dpi times the window's scale, as zelktool draws it. A window
    // scaled by the desktop has proportionally more pixels per millimetre, and the pages grow
    // with it.
    constexpr double kStepPixels = 480.0;
    constexpr int32_t kStepMillimetres = 127;
    // Example: a surface 1000 pixels wide at scale 1 counts as 3 steps, told as 1440 pixels on 381
    // mm, which is 96 dpi. At scale 2 it is 2000 pixels wide, again 3 steps, told as 2880 pixels
    // on the same 381 mm. Rounding up keeps the told area from being smaller than the surface.
    const double step = kStepPixels * m_scale;
    const int32_t across = std::max(1, static_cast<int32_t>(std::ceil(m_width / step)));
    const int32_t down = std::max(1, static_cast<int32_t>(std::ceil(m_height / step)));
    switch (cap) {
    case Zelk::DeviceCap::HorzRes:
        return static_cast<int32_t>(std::lround(across * step));
    case Zelk::DeviceCap::VertRes:
        return static_cast<int32_t>(std::lround(down * step));
    case Zelk::DeviceCap::HorzSize:
        return across * kStepMillimetres;
    case Zelk::DeviceCap::VertSize:
        return down * kStepMillimetres;
    case Zelk::DeviceCap::LogPixelsX:
    case Zelk::DeviceCap::LogPixelsY:
        // Stays 96 at every scale; the window's scale shows in the pixel counts above instead.
        return 96;
    }
    return 0;
}

void DocumentViewWindow::Target::Invalidate()
{
    // Called on the render thread: only a request goes to the UI thread, which finds the view
    // gone when it was closed meanwhile.
    if (!wxTheApp)
        return;
    // The queued call holds the weak pointer and not this: the target is a member of the view and
    // may be gone when the call runs.
    std::weak_ptr<DocumentViewWindow*> alive = m_alive;
    wxTheApp->CallAfter([alive] {
        if (auto view = alive.lock(); view && *view)
            (*view)->Refresh(false);
    });
}

void DocumentViewWindow::Target::EnsureSurface(int32_t width, int32_t height, double scale)
{
    // A window without a client area still gets a surface of one pixel.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The scale is compared too, since GetDeviceCaps derives its step from it even when the pixel
    // size is unchanged.
    if (m_surface && width == m_width && height == m_height && scale == m_scale)
        return;
    m_surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    m_width = width;
    m_height = height;
    m_scale = scale;
}

DocumentViewWindow::DocumentViewWindow(wxWindow* parent, PDFDocument& document)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxVSCROLL | wxHSCROLL | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
      m_document(&document), m_target(*this)
{
    // OnPaint fills the background itself, so the system must not erase it first; that would
    // flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    GetPermissionGate().SetPrompt(&PermissionPromptDialog::Shared());
    Bind(wxEVT_PAINT, &DocumentViewWindow::OnPaint, this);
    Bind(wxEVT_SIZE, &DocumentViewWindow::OnSize, this);
    Bind(wxEVT_MOUSEWHEEL, &DocumentViewWindow::OnMouseWheel, this);
    Bind(wxEVT_KEY_DOWN, &DocumentViewWindow::OnKeyDown, this);
    Bind(wxEVT_LEFT_DOWN, &DocumentViewWindow::OnLeftDown, this);
    Bind(wxEVT_MOTION, &DocumentViewWindow::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &DocumentViewWindow::OnLeftUp, this);
    // wxWidgets requires a window that captures the mouse to handle the loss of it. No button
    // release may follow, so the drag ends here.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_dragFrom.reset(); });
    for (auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                      wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                      wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &DocumentViewWindow::OnScroll, this);
}

DocumentViewWindow::~DocumentViewWindow()
{
    Detach();
}

// The order matters: the render thread works with m_target and the document, so it is stopped
// while EngineDocument can still find it, and only then is m_document cleared. The destructor
// calls this again after an earlier Detach; it then finds no engine document and no thread to
// stop.
void DocumentViewWindow::Detach()
{
    m_target.Forget();
    if (Zelk::Document* engine = EngineDocument())
        engine->GetRenderThread().Stop();
    m_document = nullptr;
}

Zelk::Document* DocumentViewWindow::EngineDocument() const
{
    return m_document ? m_document->GetEngineDocument() : nullptr;
}

App::PDFDocument* DocumentViewWindow::GetDocument() const
{
    return m_document ? &m_document->Commands() : nullptr;
}

void DocumentViewWindow::OnDocumentLoaded()
{
    // Stays empty without an engine document, which leaves the layout with no pages.
    std::vector<PageExtent> sizes;
    if (Zelk::Document* engine = EngineDocument()) {
        // The sizes come from the page dictionaries: nothing of the content is loaded to lay out.
        const int32_t count = engine->GetPageCount();
        sizes.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const Zelk::Page* page = engine->GetPageList().PageAt(i);
            const Extent box = page->GetTurnedPageBoxSize();
            // A page unit is 1/72 inch times the page's user unit; the view shows 96 pixels per
            // inch (times the window's scale) at zoom 100.
            const float userUnit = 1.0f / (72.0f * page->GetUnitScaleInch());
            const float scale = static_cast<float>(96.0 * GetContentScaleFactor()) * userUnit / 72.0f;
            // Example: where GetUnitScaleInch is 1/72, userUnit is 1 and scale is 96 / 72 at a
            // window scale of 1, so a page 612 units wide becomes 816 pixels. The absolute values
            // keep a negative box extent from giving a negative page size.
            sizes.push_back({std::fabs(box.width) * scale, std::fabs(box.height) * scale});
        }
    }
    m_layout.SetPageSizes(std::move(sizes));
    m_currentPage = 1;
    // The document's permissions limit what the commands do; the owner (or a file without
    // encryption) may do everything.
    if (Zelk::Document* engine = EngineDocument()) {
        const auto& security = engine->GetSecurity();
        GetPermissionGate().Init(security.IsEncrypted() ? security.GetPermissions()
                                                        : App::kInitialPermissions,
                                 !security.IsEncrypted() || security.HasOwnerAccess());
    }
    LayOut();
    Refresh(false);
    // Asked for directly, because m_currentPage was set above without NoteCurrentPage, which would
    // see no change and refresh nothing.
    App::ActionStore::Instance().RefreshGroup(kNavigationGroup);
}

// OnLeftDown reads the mode but OnMotion does not, so a drag already begun goes on until the
// button is released.
int32_t DocumentViewWindow::SetMode(int32_t mode)
{
    m_mode = mode;
    return 0;
}

// Called after the position has changed. It compares with the page noted last, so the navigation
// commands are not refreshed at every scrolled pixel but only when another page becomes current.
void DocumentViewWindow::NoteCurrentPage()
{
    const int32_t page = FindCurrentPage();
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    App::ActionStore::Instance().RefreshGroup(kNavigationGroup);
}

int32_t DocumentViewWindow::GetPageCount() const
{
    Zelk::Document* engine = EngineDocument();
    return engine ? engine->GetPageCount() : 0;
}

void DocumentViewWindow::LayOut()
{
    // In the two fit modes the zoom follows from the client area and is worked out anew at each
    // call, so it has to come before Layout. In the other modes m_zoom is used as it stands. The
    // scroll bars come last, as they show the content size that Layout has produced.
    const wxSize client = GetClientSize();
    if (m_zoomMode == App::kZoomFitWidth)
        m_zoom = std::clamp(m_layout.FitWidthZoom(client.x), 1.0f, 1600.0f);
    else if (m_zoomMode == App::kZoomFitPage)
        m_zoom = std::clamp(m_layout.FitPageZoom(client.x, client.y), 1.0f, 1600.0f);
    m_layout.Layout(m_zoom, m_rotation, client.x, client.y);
    UpdateScrollBars();
}

// The bars are a copy of the layout's position, with the client size as the thumb and the content
// size as the range, all in pixels. A change of position or layout that skips this leaves them
// showing the old state.
void DocumentViewWindow::UpdateScrollBars()
{
    const wxSize client = GetClientSize();
    SetScrollbar(wxVERTICAL, m_layout.GetScrollY(), client.y, m_layout.GetContentHeight());
    SetScrollbar(wxHORIZONTAL, m_layout.GetScrollX(), client.x, m_layout.GetContentWidth());
}

int32_t DocumentViewWindow::FindCurrentPage() const
{
    const int32_t page = m_layout.FindCurrentPage();
    // The layout gives no positive number when it finds no page; the page noted last then stands
    // in for it.
    return page > 0 ? page : m_currentPage;
}

std::u16string DocumentViewWindow::GetCurrentPageLabel() const
{
    Zelk::Document* engine = EngineDocument();
    if (!engine || !engine->GetPageLabels())
        return {};
    return engine->GetPageLabels()->GetLabel(FindCurrentPage()).Str();
}

// Takes a page number counted from 1, while the layout counts from 0. Without a document, or for a
// number out of range, it returns false and the view stays as it is.
bool DocumentViewWindow::GoToPage(int32_t pageNumber)
{
    if (!EngineDocument() || pageNumber < 1 || pageNumber > GetPageCount())
        return false;
    m_layout.ScrollToPage(pageNumber - 1);
    // A page shorter than half the window would leave the next one under the centre, where the
    // current page is read: such a page goes to the middle of the window instead.
    if (m_layout.FindCurrentPage() != pageNumber) {
        // Example: a page with its top at 2000 and a height of 300 has its middle at 2150; in a
        // window 900 high the view scrolls to 1700, which puts that middle at the window's centre.
        const int32_t middle = m_layout.GetPageTop(pageNumber - 1) +
                               static_cast<int32_t>(m_layout.GetPixelSize(pageNumber - 1).height / 2);
        m_layout.ScrollTo(m_layout.GetScrollX(), middle - GetClientSize().y / 2);
    }
    UpdateScrollBars();
    NoteCurrentPage();
    Refresh(false);
    return true;
}

bool DocumentViewWindow::GoToPageLabel(std::u16string_view label)
{
    Zelk::Document* engine = EngineDocument();
    if (!engine)
        return false;
    // Without labels the text's leading number gives the page number.
    const auto labels = engine->GetPageLabels();
    const int32_t number =
        labels ? labels->FindPage(CUString(std::u16string(label))) : App::LeadingInteger(label);
    // Both ways give a number counted from 1, and GoToPage refuses one that is out of range.
    return GoToPage(number);
}

void DocumentViewWindow::GoToPreviousPage()
{
    // On page 1 this asks for page 1 again, which scrolls back to its start.
    GoToPage(std::max(1, FindCurrentPage() - 1));
}

void DocumentViewWindow::GoToNextPage()
{
    // On the last page this asks for the same page again. Without pages it asks for page 0, which
    // GoToPage refuses.
    GoToPage(std::min(GetPageCount(), FindCurrentPage() + 1));
}

void DocumentViewWindow::SetZoom(float percent)
{
    percent = std::clamp(percent, 1.0f, 1600.0f);
    // The point at the middle of the window stays where it is in the document.
    const wxSize client = GetClientSize();
    // At least 1, because an empty layout would otherwise divide by zero.
    const double height = std::max(1, m_layout.GetContentHeight());
    // The middle is kept as a fraction of the content height. Example: scrolled to 1000 in a
    // window 800 high with 4000 pixels of content, it is 1400 / 4000 = 0.35; if the content grows
    // to 8000, the new position is 0.35 * 8000 - 400 = 2400.
    const double middle = (m_layout.GetScrollY() + client.y / 2.0) / height;
    m_zoom = percent;
    // Set before LayOut, which in a fit mode would replace the zoom just asked for.
    m_zoomMode = percent == 100.0f ? App::kZoomActualSize : App::kZoomFree;
    LayOut();
    m_layout.ScrollTo(m_layout.GetScrollX(), static_cast<int32_t>(std::lround(
                                                 middle * m_layout.GetContentHeight() - client.y / 2.0)));
    NoteCurrentPage();
    UpdateScrollBars();
    Refresh(false);
}

void DocumentViewWindow::SetZoomMode(int32_t mode, bool layOut)
{
    if (mode == m_zoomMode)
        return;
    // A mode outside the range means free zoom: the present percentage stays, and nothing is laid
    // out or repainted.
    if (mode < App::kZoomActualSize || mode > App::kZoomFitPage) {
        m_zoomMode = App::kZoomFree;
        return;
    }
    m_zoomMode = mode;
    if (mode == App::kZoomActualSize)
        m_zoom = 100.0f;
    // Only the mode, and for actual size the percentage, has changed so far; a caller that passes
    // false needs a later LayOut to make it visible.
    if (!layOut)
        return;
    // The page the reader is on stays in view at its new size.
    const int32_t current = FindCurrentPage();
    LayOut();
    m_layout.ScrollToPage(current - 1);
    UpdateScrollBars();
    Refresh(false);
}

void DocumentViewWindow::SetLayoutMode(int32_t mode)
{
    // Stored for the commands; the pages are drawn continuous until the other layouts come.
    if (mode >= App::kLayoutSingle && mode <= App::kLayoutFacingContinuous && mode != m_layoutMode) {
        m_layoutMode = mode;
        Update();
    }
}

// Brings any angle to 0, 90, 180 or 270. Whole turns are taken off and negative angles made
// positive, so -90 becomes 270 and 450 becomes 90. The rest goes to the nearer quarter turn, with
// 45 going down and 46 going up to 90; 270 is not rounded up, as 360 is not one of the four
// values.
void DocumentViewWindow::SetRotation(int32_t degrees)
{
    degrees %= 360;
    if (degrees < 0)
        degrees += 360;
    int32_t rounded = degrees / 90 * 90;
    if (degrees % 90 > 45 && rounded != 270)
        rounded += 90;
    m_rotation = rounded;
    Update();
}

// Takes the place of wxWindow's own Update, which paints at once: this one lays out and leaves the
// painting to the next paint event.
void DocumentViewWindow::Update()
{
    LayOut();
    Refresh(false);
}

void DocumentViewWindow::Invalidate()
{
    Refresh(false);
}

void DocumentViewWindow::ScrollBy(int32_t dy)
{
    ScrollBy(0, dy);
}

// Positive amounts move towards the end and the right edge of the content. The position is changed
// first, since the current page and the scroll bars are both read from the layout.
void DocumentViewWindow::ScrollBy(int32_t dx, int32_t dy)
{
    m_layout.ScrollTo(m_layout.GetScrollX() + dx, m_layout.GetScrollY() + dy);
    NoteCurrentPage();
    UpdateScrollBars();
    Refresh(false);
}

void DocumentViewWindow::OnSize(wxSizeEvent& event)
{
    // In the fit modes this also finds the zoom for the new client size.
    LayOut();
    Refresh(false);
    event.Skip();
}

void DocumentViewWindow::OnScroll(wxScrollWinEvent& event)
{
    const bool vertical = event.GetOrientation() == wxVERTICAL;
    const wxSize client = GetClientSize();
    const int32_t page = vertical ? client.y : client.x;
    int32_t x = m_layout.GetScrollX();
    int32_t y = m_layout.GetScrollY();
    // Refers to the coordinate of the bar that was moved, so one chain of cases serves both
    // directions and the other coordinate goes back unchanged.
    int32_t& position = vertical ? y : x;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_TOP)
        position = 0;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        position = INT32_MAX / 2;
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        position -= kWheelStep;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        position += kWheelStep;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        position -= page;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        position += page;
    else
        position = event.GetPosition();
    // No limit is applied here: a line up at the very top gives -40, and a jump to the bottom
    // gives half of INT32_MAX, far past the content. Keeping the position in range is left to
    // ScrollTo.
    m_layout.ScrollTo(x, y);
    NoteCurrentPage();
    UpdateScrollBars();
    Refresh(false);
}

void DocumentViewWindow::OnMouseWheel(wxMouseEvent& event)
{
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelRotation() == 0)
        return;
    if (event.ControlDown()) {
        // Zooming runs through the action store, as the zoom commands themselves, and not by a
        // direct call of SetZoom.
        App::ActionStore::Instance().Execute(event.GetWheelRotation() > 0 ? kZoomInCommand : kZoomOutCommand);
        return;
    }
    // Falls back to the usual 120 units per notch and 3 lines, which also keeps the division below
    // from meeting a zero.
    const int32_t delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    const int32_t lines = event.GetLinesPerAction() > 0 ? event.GetLinesPerAction() : 3;
    // Turning the wheel away from the user gives a positive rotation and must move up, hence the
    // minus. One notch of 120 with 3 lines gives -120 * 3 * 40 / 120 = -120 pixels. Multiplying
    // first lets a fine wheel's part of a notch count: a rotation of 30 gives -30, where dividing
    // first would give 0.
    ScrollBy(-event.GetWheelRotation() * lines * kWheelStep / delta);
}

void DocumentViewWindow::OnKeyDown(wxKeyEvent& event)
{
    const int32_t clientHeight = GetClientSize().y;
    switch (event.GetKeyCode()) {
    case WXK_DOWN:
        ScrollBy(kWheelStep);
        break;
    case WXK_UP:
        ScrollBy(-kWheelStep);
        break;
    case WXK_PAGEDOWN:
        ScrollBy(clientHeight);
        break;
    case WXK_PAGEUP:
        ScrollBy(-clientHeight);
        break;
    case WXK_HOME:
        GoToPage(1);
        break;
    case WXK_END:
        // Goes to the last page as GoToPage places it, which need not be the very end of the
        // content.
        GoToPage(GetPageCount());
        break;
    default:
        // Keys not used here are passed on, so that other handlers can still take them.
        event.Skip();
    }
}

void DocumentViewWindow::OnLeftDown(wxMouseEvent& event)
{
    // Passed on in every mode, as the default handling of a press gives the window the keyboard
    // focus.
    event.Skip();
    if (m_mode != App::kModeHand)
        return;
    m_dragFrom = event.GetPosition();
    // With the capture, a drag that leaves the window still sends its motion and its release here.
    if (!HasCapture())
        CaptureMouse();
}

void DocumentViewWindow::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    if (!m_dragFrom || !event.LeftIsDown())
        return;
    const wxPoint moved = event.GetPosition() - *m_dragFrom;
    // The start moves along with the pointer, so each event scrolls by its own step. Measured from
    // the first press, earlier steps would be added again. A move from y 300 to 340 scrolls by
    // -40.
    m_dragFrom = event.GetPosition();
    // The pages follow the pointer: dragged down, the view shows what lies above.
    ScrollBy(-moved.x, -moved.y);
}

void DocumentViewWindow::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    m_dragFrom.reset();
    // ReleaseMouse may only be called by the window holding the capture, which a press in another
    // mode never took and a lost capture has already given up.
    if (HasCapture())
        ReleaseMouse();
}

void DocumentViewWindow::OnPaint(wxPaintEvent&)
{
    // A paint handler has to create this even if it draws nothing, or the system may go on sending
    // paint events.
    wxPaintDC dc(this);
    const wxSize client = GetClientSize();
    const double scale = GetContentScaleFactor();
    m_target.EnsureSurface(static_cast<int32_t>(std::lround(client.x * scale)),
                           static_cast<int32_t>(std::lround(client.y * scale)), scale);
    cairo_surface_t* surface = m_target.GetSurface();
    FillRect(surface, {0, 0, client.x, client.y}, kBackground);

    std::vector<PagePlacement> placements = m_layout.MakePlacements();
    std::set<int32_t> shown;
    // Without a document this starts false, so an empty window never writes the ready file.
    bool allCurrent = EngineDocument() != nullptr;
    if (Zelk::Document* engine = EngineDocument()) {
        Zelk::CairoCanvas canvas(m_target, static_cast<float>(client.x), static_cast<float>(client.y));
        for (const PagePlacement& placement : placements) {
            const WindowRect& page = placement.pageRect;
            const WindowRect& visible = placement.visibleRect;
            shown.insert(placement.pageIndex);
            // Fills one pixel beyond the page on each side; the page drawn over it leaves just
            // that border as the frame.
            FillRect(surface, {page.left - 1, page.top - 1, page.right + 1, page.bottom + 1}, kPageFrame);
            // The visible part of the page, counted from the page's own top left corner.
            const WindowRect onPage{visible.left - page.left, visible.top - page.top,
                                    visible.right - page.left, visible.bottom - page.top};
            int32_t index = placement.pageIndex;
            float zoom = m_zoom;
            float rotation = static_cast<float>(m_rotation);
            bool current = false;
            bool copied = false;
            // A failure is caught for each page by itself: it is logged, that page shows blank,
            // and the others are still drawn.
            try {
                current = engine->DrawOnScreen(index, &m_target, zoom, rotation, onPage);
                copied = engine->PagePixelCopy(index, &canvas, zoom, rotation, visible, page.left, page.top);
            } catch (const std::exception& error) {
                WriteExecutionLog(CAString("Page drawing failed: ") + CAString(error.what()));
            }
            if (!copied)
                FillRect(surface, visible, kBlankPage);
            // A page can be copied without being current, so it appears now while the paint as a
            // whole counts as unfinished.
            allCurrent = allCurrent && current && copied;
        }
    }
    cairo_surface_flush(surface);

    // The picture goes onto the window through the window's own cairo context.
    std::unique_ptr<wxGraphicsContext> context(wxGraphicsContext::Create(dc));
    if (context) {
        // The cast holds only where wxGraphicsContext is drawn by cairo, as on GTK; other backends
        // return a native context of a different type.
        if (auto* cr = static_cast<cairo_t*>(context->GetNativeContext())) {
            cairo_save(cr);
            // The surface holds client size times scale pixels, while this context counts in
            // client units: at scale 2, 1600 surface pixels cover 800 units.
            cairo_scale(cr, 1.0 / scale, 1.0 / scale);
            cairo_set_source_surface(cr, surface, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
        }
    }

    ReleaseHiddenPages(shown);
    m_paintCurrent = allCurrent;
    if (allCurrent)
        WriteReadyFile(placements);
}

void DocumentViewWindow::ReleaseHiddenPages(const std::set<int32_t>& shown)
{
    // Pages on screen at the last paint but not at this one join the waiting set. After {1, 2, 3}
    // and then {3, 4, 5}, pages 1 and 2 are added.
    for (int32_t index : m_shownPages) {
        if (!shown.count(index))
            m_hiddenPages.insert(index);
    }
    m_shownPages = shown;
    Zelk::Document* engine = EngineDocument();
    if (!engine)
        return;
    // A page the render thread draws now waits for a later paint; one with changes stays.
    for (auto it = m_hiddenPages.begin(); it != m_hiddenPages.end();) {
        const int32_t index = *it;
        // A page back on screen no longer waits, and an index past the end, possible once the
        // document has fewer pages, must go before PageAt is asked for it.
        if (shown.count(index) || index >= engine->GetPageCount()) {
            it = m_hiddenPages.erase(it);
            continue;
        }
        Zelk::Page* page = engine->GetPageList().PageAt(index);
        Zelk::RenderThread& thread = engine->GetRenderThread();
        if (thread.IsRunning() && thread.GetPage() == page) {
            ++it;
            continue;
        }
        if (page->IsLoaded() && !page->IsModified()) {
            page->DropImage();
            page->Unload();
        }
        // The page leaves the set even if it was modified and so not unloaded; it is looked at
        // again only after it has been shown and hidden once more.
        it = m_hiddenPages.erase(it);
    }
}

// Does nothing unless the environment variable is set. Each visible page gives one line with its
// number from 1, the screen position of its top left corner, its width and its height, such as
// "page 1 120 80 816 1056". The whole page is measured, so a scrolled page can have a corner
// outside the window.
void DocumentViewWindow::WriteReadyFile(const std::vector<PagePlacement>& placements)
{
    if (!std::getenv(App::kUiReadyFileVariable))
        return;
    std::ostringstream text;
    for (const PagePlacement& placement : placements) {
        const wxPoint origin = ClientToScreen(wxPoint(placement.pageRect.left, placement.pageRect.top));
        text << "page " << placement.pageIndex + 1 << " " << origin.x << " " << origin.y << " "
             << placement.pageRect.right - placement.pageRect.left << " "
             << placement.pageRect.bottom - placement.pageRect.top << "\n";
    }
    App::PublishUiReadySection(App::UiReadySection::Pages, text.str());
}

void DocumentViewWindow::ExecuteAction(const Zelk::PDFActionTree& actions, bool userInitiated)
{
    // After Detach there is no document to run the actions on, and the call is ignored.
    if (m_document)
        RunViewActions(*this, *m_document, actions, userInitiated);
}

} // namespace Zelk::Gui
