/*
 * Paints a scrolling document window and turns scroll, wheel and editing requests into changes of
 * the view. Scrolling moves the layout held by the page manager; Update then refreshes that
 * layout, moves the caret to match and runs a callback. Paint works from the resulting placements,
 * the client rectangles of the laid-out pages: it starts renders through ScreenPages, copies the
 * images that are ready and leaves the other pages white for a later paint. Conversions join a
 * page's device matrix to its placement, so their results go stale once the view scrolls, zooms or
 * is laid out again.
 */
#include "app/view/core/DocumentViewCore.h"

#include <algorithm>
#include <cmath>

#include "app/commands/core/commands/ViewCommands.h"
#include "app/interactive/annotations/core/GUIAnnotationsManager.h"
#include "app/view/core/CaretTextStyle.h"
#include "app/view/core/MultiSelectionTransformer.h"
#include "app/view/core/TextBlockTransformer.h"
#include "app/view/core/ViewSelection.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/document/document/RenderTarget.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/geometry/Matrix.h"

namespace Zelk::Gui {

namespace {

// OnWheel hands these back for a turn with control held; it does no zooming itself.
constexpr uint32_t kZoomInCommand = 2324;
constexpr uint32_t kZoomOutCommand = 2325;
// A page showing no more than this strip at the top of the window is passed over.
constexpr int32_t kUsableStrip = 10;
// Takes the place of the pages when Paint is given no ScreenPages.
constexpr char16_t kLoadErrorText[] = u"Error loading PDF file";

} // namespace

// ---- The engine's images ----

bool EngineScreenPages::IsRenderThreadFreeFor(int32_t pageIndex) const
{
    return m_document.IsRenderThreadFreeFor(pageIndex);
}

// False means the image is not ready and a render was needed, which RequestPageRenders takes as
// the end of its walk. Zoom and rotation are passed on by reference, so the document may change
// the caller's values.
bool EngineScreenPages::DrawOnScreen(int32_t pageIndex, float& zoom, float& rotation,
                                     const WindowRect& visible)
{
    return m_document.DrawOnScreen(pageIndex, &m_target, zoom, rotation, visible, m_shown);
}

// Copies an image rendered earlier. False leaves the page as PaintPages filled it, and the picture
// counts as not current.
bool EngineScreenPages::PagePixelCopy(int32_t pageIndex, Canvas& canvas, float zoom, float rotation,
                                      const WindowRect& visible, int32_t x, int32_t y)
{
    return m_document.PagePixelCopy(pageIndex, &canvas, zoom, rotation, visible, x, y);
}

// Draws highlights straight from the Page object instead of from a finished image, so PaintPages
// calls it after the copy, which would otherwise cover them. A null page draws nothing.
void EngineScreenPages::DrawLiveLayer(int32_t pageIndex, Canvas& canvas, int32_t x, int32_t y)
{
    if (Page* page = m_document.GetPageList().PageAt(pageIndex))
        page->DrawHighlights(canvas, x, y);
}

// Walks the manager's render cursor over pages whose images are current. True means a render was
// started, and the cursor stays on that page so that the next paint asks for it again. False means
// that the walk reached the end or that the render thread was busy for the page at the cursor.
bool RequestPageRenders(PageManager& manager, ScreenPages& pages, float zoom, float rotation)
{
    for (const PagePlacement* placement = manager.PeekRenderPlacement(); placement;
         placement = manager.PeekRenderPlacement()) {
        if (!pages.IsRenderThreadFreeFor(placement->pageIndex))
            return false;
        manager.MarkRenderRequested();
        const WindowRect& page = placement->pageRect;
        const WindowRect& visible = placement->visibleRect;
        // The visible part relative to the page's own corner: a page with left -30 whose visible
        // part starts at client x 0 gives 30 here.
        const WindowRect onPage{visible.left - page.left, visible.top - page.top, visible.right - page.left,
                                visible.bottom - page.top};
        // Fresh copies for each page, because DrawOnScreen takes them by reference and a change
        // made for one page must not carry over to the next.
        float requestZoom = zoom;
        float requestRotation = rotation;
        if (!pages.DrawOnScreen(placement->pageIndex, requestZoom, requestRotation, onPage))
            return true;
        manager.AdvanceRenderCursor();
    }
    return false;
}

// ---- The view ----

int32_t DocumentViewCore::HorizontalLine(float zoom)
{
    // The cast drops the fraction: a zoom of 125 gives a step of 12.
    return static_cast<int32_t>(zoom * 0.1f);
}

float DocumentViewCore::VerticalLine(float zoom)
{
    // ScrollVertical truncates its target to a whole number, so a step below 1 could be lost: at
    // zoom 1 a line down from 20 would aim for 20.5 and stay at 20. With the minimum it reaches
    // 21.
    return std::max(1.0f, zoom * 0.5f);
}

DocumentViewCore::DocumentViewCore(PagesWindow& window, std::unique_ptr<PageSource> pages,
                                   std::unique_ptr<ViewTimer> scrollTimer,
                                   std::unique_ptr<ViewTimer> caretTimer)
    : PagesView(App::kZoomActualSize, App::kLayoutContinuous,
                [&pages, &scrollTimer](PagesView& view) {
                    // The lambda moves from constructor parameters it holds by reference, so it
                    // may run just once and before the constructor returns. It belongs to the base
                    // class's construction, when m_window and m_caret do not exist yet; nothing
                    // reached from here may use them.
                    return std::make_unique<PageManager>(view, std::move(pages), std::move(scrollTimer));
                }),
      m_window(window), m_caret(std::move(caretTimer), [this](const WindowRect&) { m_window.Invalidate(); })
{
}

DocumentViewCore::~DocumentViewCore() = default;

// Lets the base class move first, then checks whether the page really became the current one. If
// not, and the page is laid out, its middle is centred in the window instead. Page numbers start
// at 1 and placement indices at 0, hence the subtraction below.
bool DocumentViewCore::GoToPage(int32_t pageNumber)
{
    const bool moved = PagesView::GoToPage(pageNumber);
    if (!GetDocument() || pageNumber < 1 || pageNumber > GetPageCount() || FindCurrentPage() == pageNumber)
        return moved;
    const PagePlacement* placement = GetManager().FindPlacement(pageNumber - 1);
    if (!placement)
        return moved;
    const WindowRect& page = placement->pageRect;
    // In pixels from the page's corner at the present zoom: a page laid out 600 by 800 gives (300,
    // 400).
    const Point middle{static_cast<float>(page.right - page.left) / 2.0f,
                       static_cast<float>(page.bottom - page.top) / 2.0f};
    GetManager().GoToPagePoint(pageNumber, middle, true);
    Update();
    return true;
}

void DocumentViewCore::GoToPreviousPage()
{
    // Worked out before the base class moves, since the move changes what FindCurrentPage returns.
    // From page 5 the target is 4; if the base call ends on another page, GoToPage is asked for 4
    // directly.
    const int32_t target = FindCurrentPage() - 1;
    PagesView::GoToPreviousPage();
    if (target >= 1 && FindCurrentPage() != target)
        GoToPage(target);
}

void DocumentViewCore::GoToNextPage()
{
    // The target is taken before the move here too. On the last page it exceeds the page count, so
    // no second attempt is made.
    const int32_t target = FindCurrentPage() + 1;
    PagesView::GoToNextPage();
    if (target <= GetPageCount() && FindCurrentPage() != target)
        GoToPage(target);
}

void DocumentViewCore::InitialUpdate()
{
    GetRulers().SetStyle(ViewRulers::kDocumentColour, u"Tahoma");
    Update();
}

void DocumentViewCore::OnSize()
{
    // Set before the early return, so a size change that arrives in the middle of an update still
    // makes the next Paint redraw the background, although it starts no nested update.
    SetResized(true);
    if (GetManager().IsUpdating())
        return;
    Update();
}

void DocumentViewCore::Update()
{
    // The layout has to come first because UpdateCaret reads the placements. The callback runs
    // last and so finds both the layout and the caret up to date.
    PagesView::Update();
    UpdateCaret();
    if (m_afterUpdate)
        m_afterUpdate();
}

void DocumentViewCore::SetCommentsHidden(bool hidden)
{
    // Compared before the member is overwritten; setting the same value again then costs no new
    // layout.
    const bool changed = hidden != m_commentsHidden;
    m_commentsHidden = hidden;
    if (hidden && m_transformer && IsAnnotationTransformer(*m_transformer))
        DeleteTransformer();
    // The page images show other annotations now: the render walk starts again from the first
    // laid-out page, which asks for each image anew.
    if (changed && GetDocument())
        Update();
}

// The painters are kept as plain pointers and called without a null check, so the caller has to
// keep them alive while they are set here. Nothing is repainted by this call.
void DocumentViewCore::SetAnnotationLayer(std::vector<GUIAnnotationsManager*> painters, uint32_t paintedTypes)
{
    m_annotationPainters = std::move(painters);
    m_paintedTypes = paintedTypes;
}

// Uses the same flag as PaintAnnotationLayer, so hiding comments switches off both the annotations
// in the page images and those painted over them.
AnnotationsManager::ScreenAnnotations DocumentViewCore::GetScreenAnnotations() const
{
    if (m_commentsHidden)
        return {AnnotationsManager::DrawRule::None, 0};
    return {AnnotationsManager::DrawRule::View, m_paintedTypes};
}

void DocumentViewCore::PaintAnnotationLayer(Canvas& canvas) const
{
    if (m_commentsHidden)
        return;
    for (GUIAnnotationsManager* painter : m_annotationPainters)
        painter->ForEachVisible(canvas);
}

// Spares the pages still needed while out of sight: the one the current transformer works on and
// the one named by the page keeper callback, if it is set.
void DocumentViewCore::ReleaseHiddenPages()
{
    std::vector<int32_t> kept;
    if (m_transformer)
        kept.push_back(m_transformer->GetPageIndex());
    if (m_pageKeeper)
        kept.push_back(m_pageKeeper());
    ReleaseHiddenPagesExcept(kept);
}

// ---- The caret ----

void DocumentViewCore::SetCaretPagePoints(int32_t pageIndex, const Point& top, const Point& bottom)
{
    // The ends of the caret line are stored in page coordinates, not client ones. That lets
    // UpdateCaret place it again after a scroll or zoom without asking the editor.
    m_caretPage = pageIndex;
    m_caretTop = top;
    m_caretBottom = bottom;
    UpdateCaret();
}

void DocumentViewCore::ClearCaretPage()
{
    // -1 stands for no caret at all, unlike a caret whose page has merely left the layout;
    // UpdateCaret forgets the text style in the first case and keeps it in the second.
    m_caretPage = -1;
    UpdateCaret();
}

void DocumentViewCore::UpdateCaret()
{
    // A caret whose page is not laid out is hidden rather than drawn at the window's corner.
    if (m_caretPage < 0 || !GetDocument() || !GetManager().IsPagePlaced(m_caretPage)) {
        m_caret.Hide();
        if (m_caretPage < 0)
            m_caretStyle.Forget();
        return;
    }
    // This conversion returns an empty point for a page without a placement, which is why the
    // check above comes first. The position is set before Show so that the caret does not appear
    // at its old place.
    m_caret.SetPosition(PagePointToClientByIndex(m_caretPage, m_caretTop),
                        PagePointToClientByIndex(m_caretPage, m_caretBottom));
    if (!m_caret.IsVisible())
        m_caret.Show();
    // The ribbon's font controls follow the text at the caret.
    m_caretStyle.Follow(m_window.GetTextCaret());
}

// Gives a point in pixels from the page's corner at the present zoom, not in page units. When
// neither the caret nor an editable object qualifies, both arguments keep the values the caller
// put in.
void DocumentViewCore::GetFocusPoint(int32_t& pageIndex, Point& point) const
{
    if (!GetDocument())
        return;
    // The caret first, while its line shows in the window.
    if (const PagePlacement* placement =
            m_caretPage >= 0 ? GetManager().FindPlacement(m_caretPage) : nullptr) {
        const ClientPoint top = PagePointToClientByIndex(m_caretPage, m_caretTop);
        const ClientPoint bottom = PagePointToClientByIndex(m_caretPage, m_caretBottom);
        const WindowRect client = GetClientRect();
        const int32_t upper = std::min(top.y, bottom.y);
        const int32_t lower = std::max(top.y, bottom.y);
        // A line that is partly visible is enough. With the client top at 0, a caret from y -20 to
        // 5 passes; its middle is -20 + 25 / 2 = -8, and on a page whose top is -100 the result is
        // 92.
        if (top.x >= client.left && top.x < client.right && lower > client.top && upper < client.bottom) {
            pageIndex = m_caretPage;
            point = {static_cast<float>(top.x - placement->pageRect.left),
                     static_cast<float>(upper + (lower - upper) / 2 - placement->pageRect.top)};
            return;
        }
    }
    // Then the selected object's centre, on its laid-out page.
    if (!m_transformer || !m_transformer->IsEditable())
        return;
    const int32_t page = m_transformer->GetPageIndex();
    const PagePlacement* placement = GetManager().FindPlacement(page);
    if (!placement)
        return;
    // The page is known to be laid out here, but the centre itself is not tested against the
    // window and may lie outside it.
    const ClientPoint centre = PagePointToClientByIndex(page, m_transformer->GetCenter());
    pageIndex = page;
    point = {static_cast<float>(centre.x - placement->pageRect.left),
             static_cast<float>(centre.y - placement->pageRect.top)};
}

// ---- Conversions ----

ClientPoint DocumentViewCore::PagePointToClientByIndex(int32_t pageIndex, const Point& point) const
{
    // Without a placement or document the result is an empty point that looks like a real one, so
    // callers look for the placement first.
    const PagePlacement* placement = GetManager().FindPlacement(pageIndex);
    Document* document = GetDocument();
    if (!placement || !document || pageIndex >= document->GetPageCount())
        return {};
    Page* page = document->GetPageList().PageAt(pageIndex);
    const Matrix m = page->GetDeviceMatrix(GetZoom(), static_cast<float>(GetRotation()), true);
    Point p = point;
    m.TransformPoint(p);
    // Rounds down rather than towards zero, so points left of or above the page's corner do not
    // shift: -0.5 becomes -1, where a plain cast would give 0.
    return {placement->pageRect.left + static_cast<int32_t>(std::floor(p.x)),
            placement->pageRect.top + static_cast<int32_t>(std::floor(p.y))};
}

// Turns an index out of range and an engine exception while fetching the page into null, so that
// one page that fails to load does not end a whole paint or a pointer lookup.
Page* DocumentViewCore::FindLoadablePage(int32_t pageIndex) const
{
    Document* document = GetDocument();
    if (!document || pageIndex < 0 || pageIndex >= document->GetPageCount())
        return nullptr;
    try {
        return document->GetPageList().PageAt(pageIndex);
    } catch (const CZelk_Exception&) {
        return nullptr;
    }
}

// A page that cannot be fetched gives an empty point, the same value as the origin.
Point DocumentViewCore::ClientPointToPage(const PagePlacement& placement, const ClientPoint& point) const
{
    Page* page = FindLoadablePage(placement.pageIndex);
    if (!page)
        return {};
    return ClientToPagePoint(*page, GetZoom(), static_cast<float>(GetRotation()), placement, point);
}

Point DocumentViewCore::ClientPointToPageByIndex(const ClientPoint& point, int32_t pageIndex) const
{
    const PagePlacement* placement = GetManager().FindPlacement(pageIndex);
    return placement ? ClientPointToPage(*placement, point) : Point{};
}

WindowRect DocumentViewCore::PageRectToClient(const PagePlacement& placement, const Rectangle& rect) const
{
    Page* page = FindLoadablePage(placement.pageIndex);
    if (!page)
        return {};
    const Matrix m = PlacedDeviceMatrix(*page, placement);
    // Two opposite corners are enough as long as the matrix keeps the sides parallel to the axes.
    // It may still swap top with bottom or left with right, so the result is sorted: y values
    // 700.4 and 650.6 give top 651 and bottom 700.
    Point a{rect.x1, rect.y1};
    Point b{rect.x2, rect.y2};
    m.TransformPoint(a);
    m.TransformPoint(b);
    return {static_cast<int32_t>(std::lround(std::min(a.x, b.x))),
            static_cast<int32_t>(std::lround(std::min(a.y, b.y))),
            static_cast<int32_t>(std::lround(std::max(a.x, b.x))),
            static_cast<int32_t>(std::lround(std::max(a.y, b.y)))};
}

// On false the page is not laid out and result is left untouched.
bool DocumentViewCore::PageRectToClientByIndex(const Rectangle& rect, int32_t pageIndex,
                                               WindowRect& result) const
{
    const PagePlacement* placement = GetManager().FindPlacement(pageIndex);
    if (!placement)
        return false;
    result = PageRectToClient(*placement, rect);
    return true;
}

// The page's own matrix counts from the page's corner; the translation by the placement turns that
// into client coordinates. It has to be rebuilt after each scroll, as the placement moves.
Matrix DocumentViewCore::PlacedDeviceMatrix(const Page& page, const PagePlacement& placement) const
{
    Matrix matrix = page.GetDeviceMatrix(GetZoom(), static_cast<float>(GetRotation()), true);
    matrix.Translate(static_cast<float>(placement.pageRect.left), static_cast<float>(placement.pageRect.top),
                     false);
    return matrix;
}

ZelkColontitleMng* DocumentViewCore::GetHeaderFooterManager() const
{
    Document* document = GetDocument();
    // The cast gives null when the document's manager is of another type, and callers treat that
    // like a document without headers and footers.
    return document ? dynamic_cast<ZelkColontitleMng*>(document->GetColontitleManager()) : nullptr;
}

// A press selects the block under the point and a plain move highlights it. Away from a loadable
// page, the index -1 tells the manager that nothing is hit.
bool DocumentViewCore::PointAtHeaderFooter(const ClientPoint& point, const PagePlacement& placement,
                                           bool press)
{
    ZelkColontitleMng* headers = GetHeaderFooterManager();
    if (!headers)
        return false;
    const Point at{static_cast<float>(point.x), static_cast<float>(point.y)};
    Page* page = placement.pageIndex >= 0 ? FindLoadablePage(placement.pageIndex) : nullptr;
    if (!page) {
        // Read before the call below, which drops the highlight or the selection. The return value
        // thus says whether there was something to drop; a plain move does not count the
        // selection.
        const bool had = headers->GetHighlighted() || (press && headers->GetSelected());
        if (press)
            headers->Select(at, -1, Matrix());
        else
            headers->Highlight(at, -1, Matrix());
        return had;
    }
    const Matrix toClient = PlacedDeviceMatrix(*page, placement);
    return press ? headers->Select(at, placement.pageIndex, toClient)
                 : headers->Highlight(at, placement.pageIndex, toClient);
}

// True means that there was a manager to tell, not that a block had been selected.
bool DocumentViewCore::ClearHeaderFooterSelection()
{
    ZelkColontitleMng* headers = GetHeaderFooterManager();
    if (!headers)
        return false;
    headers->Select({}, -1, Matrix());
    return true;
}

// Maps to pixels counted from the page's corner, while GetPageDeviceMatrix maps to client
// coordinates. Both fail for a page that is not laid out and then leave matrix alone.
bool DocumentViewCore::GetPageMatrix(int32_t pageIndex, Matrix& matrix) const
{
    const PagePlacement* placement = GetManager().FindPlacement(pageIndex);
    Page* page = placement ? FindLoadablePage(pageIndex) : nullptr;
    if (!page)
        return false;
    matrix = page->GetDeviceMatrix(GetZoom(), static_cast<float>(GetRotation()), true);
    return true;
}

bool DocumentViewCore::GetPageDeviceMatrix(int32_t pageIndex, Matrix& matrix) const
{
    const PagePlacement* placement = GetManager().FindPlacement(pageIndex);
    Page* page = placement ? FindLoadablePage(pageIndex) : nullptr;
    if (!page)
        return false;
    matrix = PlacedDeviceMatrix(*page, *placement);
    return true;
}

// ---- The current transformer ----

void DocumentViewCore::SetTransformer(std::unique_ptr<Transformer> transformer)
{
    // The old transformer is destroyed last, when the member already holds its successor, so code
    // run by its destructor finds the new one through the view. Plain pointers to the old one are
    // invalid after this call.
    std::unique_ptr<Transformer> old = std::move(m_transformer);
    m_transformer = std::move(transformer);
    old.reset();
}

uint32_t DocumentViewCore::GetTransformerType() const
{
    return m_transformer ? m_transformer->GetKind() : App::kNoTransformer;
}

bool DocumentViewCore::IsTransformerEditable() const
{
    return m_transformer && m_transformer->IsEditable();
}

// Gives the transformer the matrix of the present zoom, rotation and scroll position. False means
// that there is none or that its page is not available, and PaintPages then skips drawing it.
bool DocumentViewCore::SyncTransformer()
{
    Matrix device;
    if (!m_transformer || !GetPageDeviceMatrix(m_transformer->GetPageIndex(), device))
        return false;
    m_transformer->SetDeviceMatrix(device);
    // After the new matrix is set, so that the anchors are updated against the present view.
    if (auto* anchored = dynamic_cast<AnchoredObjectsTransformer*>(m_transformer.get()))
        anchored->UpdateAnchors();
    return true;
}

void DocumentViewCore::RunWithInputOff(const std::function<void()>& work)
{
    // Restores the flag in a destructor so that input comes back on even when the work throws.
    // While it is off, OnWheel ignores the wheel.
    struct InputOff
    {
        bool& enabled;
        explicit InputOff(bool& flag) : enabled(flag) { enabled = false; }
        ~InputOff() { enabled = true; }
    } off(m_inputEnabled);
    work();
}

// The matrix is brought up to date before the press is passed on, since it may date from another
// scroll position or zoom. The mouse is captured so that a drag goes on outside the window.
// Returns the cursor for the point, tested after the press has been handled.
int32_t DocumentViewCore::BeginTransform(const Point& point)
{
    if (!m_transformer)
        return kCursorNone;
    m_transformer->SetEditable(true);
    SyncTransformer();
    m_transformer->OnMouseDown(point);
    m_window.CaptureMouse();
    m_window.Invalidate();
    return m_transformer->HitTest(point);
}

void DocumentViewCore::CreateTextBlockTransformer(App::PDFDocument* document, PageList& pages,
                                                  const CCaret& caret,
                                                  const std::vector<PageList*>& headerFooterLists,
                                                  int32_t pageIndex, bool activate)
{
    // The first list the caret can attach to wins and null entries are passed over: with {null, A,
    // B} and a caret that fits B alone, B is used. No match means that the caret stands in the
    // text of the pages themselves.
    const auto own = std::find_if(headerFooterLists.begin(), headerFooterLists.end(),
                                  [&](const PageList* list) { return list && caret.CanAttachTo(*list); });
    if (own != headerFooterLists.end())
        SetTransformer(
            std::make_unique<ColontitleTextTransformer>(document, **own, pageIndex, caret.GetBlockIndex()));
    else
        SetTransformer(
            std::make_unique<TextBlockTransformer>(document, pages, pageIndex, caret.GetBlockIndex()));
    if (activate)
        m_transformer->SetEditable(true);
    m_window.Invalidate();
}

// Hands the new transformer to the caller; it does not become the current one until it is passed
// to SetTransformer.
std::unique_ptr<Transformer> DocumentViewCore::NewMultiSelectionTransformer(bool inHeaderFooter,
                                                                            App::PDFDocument* document,
                                                                            PageList& pages,
                                                                            int32_t pageIndex)
{
    if (inHeaderFooter)
        return std::make_unique<ColontitleMultiTransformer>(document, pages, pageIndex);
    return std::make_unique<MultiSelectionTransformer>(document, pages, pageIndex);
}

// A visible height of 10 is still passed over and 11 is accepted. The pointer leads into the
// manager's own list, so it must not be kept across a new layout.
const PagePlacement* DocumentViewCore::GetFirstUsablePlacement() const
{
    for (const PagePlacement& placement : GetManager().GetPlacements()) {
        const WindowRect& visible = placement.visibleRect;
        if (visible.bottom - visible.top > kUsableStrip && visible.right > visible.left)
            return &placement;
    }
    return nullptr;
}

// ---- Scrolling ----

bool DocumentViewCore::ScrollVertical(ScrollRequest request, int32_t trackPosition)
{
    if (!GetManager().HasDocument())
        return false;
    LayoutState& state = GetManager().GetState();
    const auto old = static_cast<float>(state.GetScrollY());
    const auto page = static_cast<float>(GetClientSize().height);
    float y = old;
    // True for moves relative to the present position, false for jumps to a given one; ScrollToY
    // is told which it was.
    bool step = true;
    switch (request) {
    case ScrollRequest::LineUp:
        y = old - VerticalLine(GetZoom());
        break;
    case ScrollRequest::LineDown:
        y = old + VerticalLine(GetZoom());
        break;
    case ScrollRequest::PageUp:
        y = old - page;
        break;
    case ScrollRequest::PageDown:
        y = old + page;
        break;
    case ScrollRequest::ThumbTrack:
        y = static_cast<float>(trackPosition);
        step = false;
        break;
    case ScrollRequest::Top:
        y = 0.0f;
        step = false;
        break;
    case ScrollRequest::Bottom:
        y = static_cast<float>(state.GetContentHeight());
        step = false;
        break;
    case ScrollRequest::ThumbPosition:
        // The position stays at the old one, so this request ends below without scrolling.
        break;
    }
    if (y <= 0.0f)
        y = 0.0f;
    // The clamp may change y, so the comparison with the old position has to follow it. A page up
    // from 0 asks for a negative value, is raised to 0 and, if the clamp leaves it there, returns
    // false without a new layout.
    if (!GetManager().ClampVerticalRequest(y) || y == old)
        return false;
    // Drops the fraction: with a line of 37.5, going down from 100 aims for 137 and going up aims
    // for 62.
    auto target = static_cast<int32_t>(y);
    GetManager().ScrollToY(target, step, y > old);
    Update();
    return true;
}

bool DocumentViewCore::ScrollHorizontal(ScrollRequest request, int32_t trackPosition)
{
    if (!GetManager().HasDocument())
        return false;
    LayoutState& state = GetManager().GetState();
    const int32_t old = state.GetScrollX();
    const int32_t page = GetClientSize().width;
    int32_t x = old;
    switch (request) {
    case ScrollRequest::LineUp:
        x = old - HorizontalLine(GetZoom());
        break;
    case ScrollRequest::LineDown:
        x = old + HorizontalLine(GetZoom());
        break;
    case ScrollRequest::PageUp:
        x = old - page;
        break;
    case ScrollRequest::PageDown:
        x = old + page;
        break;
    case ScrollRequest::ThumbTrack:
        x = trackPosition;
        break;
    case ScrollRequest::Top:
        x = 0;
        break;
    case ScrollRequest::Bottom:
        x = state.GetContentWidth();
        break;
    case ScrollRequest::ThumbPosition:
        break;
    }
    // The order matters: ScrollToX does the move, and the last test reads the position it left. A
    // request that ends where it began returns false and saves the update.
    if (x == old || !GetManager().ScrollToX(x) || state.GetScrollX() == old)
        return false;
    Update();
    return true;
}

// Returns a command for the caller to run, or 0 when there is none, even if the view has scrolled.
uint32_t DocumentViewCore::OnWheel(int32_t rotation, int32_t delta, bool control)
{
    if (!m_inputEnabled || rotation == 0)
        return 0;
    if (control) {
        // Drops a part turn collected before the zoom, so it cannot add to a later scroll.
        m_wheelRotation = 0;
        return rotation > 0 ? kZoomInCommand : kZoomOutCommand;
    }
    // Rotations of smooth scrolling come in parts of a notch; they turn into a line once they
    // add up to one. A change of direction starts afresh.
    if ((m_wheelRotation > 0) != (rotation > 0))
        m_wheelRotation = 0;
    m_wheelRotation += rotation;
    // With a delta of 120, turns of 50, 50 and 30 add up to 50, 100 and 130; the third scrolls one
    // line and the sum starts again at 0. A delta of zero or less counts as 1.
    if (std::abs(m_wheelRotation) < std::max(delta, 1))
        return 0;
    const bool up = m_wheelRotation > 0;
    m_wheelRotation = 0;
    ScrollVertical(up ? ScrollRequest::LineUp : ScrollRequest::LineDown);
    return 0;
}

// ---- The paint ----

DocumentViewCore::PaintResult DocumentViewCore::Paint(Canvas& canvas, ScreenPages* pages)
{
    PaintResult result;
    try {
        if (IsResized()) {
            // Cleared as soon as it is turned into a dirty background, so one resize costs one
            // full redraw.
            SetResized(false);
            SetBackgroundDirty(true);
        }
        // Pages are filled again on each successful paint but the space around them is not. A
        // caret or handles drawn there last time would stay behind unless the background is
        // redrawn.
        if (IsBackgroundDirty() || m_caretInPicture || m_transformerInPicture) {
            SetBackgroundDirty(false);
            DrawBackground(canvas);
        }
        m_caretInPicture = false;
        m_transformerInPicture = false;
        if (!pages) {
            DrawBackground(canvas);
            DrawMessage(canvas, kLoadErrorText, GetClientRect());
        } else {
            PaintPages(canvas, *pages, result);
        }
        PaintRulers(canvas);
    } catch (const CZelk_Exception&) {
        // The engine gave up on this picture; the next paint starts afresh.
        result.allCurrent = false;
    } catch (const std::exception& error) {
        result.allCurrent = false;
        // Paints repeat often, so the text of an error is handed out for the first failure and
        // later ones just mark the picture as not current.
        if (!m_errorShown) {
            m_errorShown = true;
            result.error = error.what();
        }
    }
    // The caret is not inverted on the screen but drawn into the picture while its line is on; the
    // blink goes on across paints (each of its ticks repaints the caret's rectangle).
    if (m_caret.IsVisible() && m_caret.IsDrawn()) {
        // Outside the try block and after the rulers, so the caret lies on top and is drawn even
        // when the pages failed.
        m_caret.Draw(canvas);
        m_caretInPicture = true;
    }
    return result;
}

void DocumentViewCore::PaintPages(Canvas& canvas, ScreenPages& pages, PaintResult& result)
{
    PageManager& manager = GetManager();
    const float zoom = GetZoom();
    const auto rotation = static_cast<float>(GetRotation());
    // Render requests from the cursor on: pages whose images are current move the cursor on; the
    // first one that is not stops the walk, its render started (at most one a paint) or another
    // page's still running, whose end asks for the next paint.
    if (RequestPageRenders(manager, pages, zoom, rotation))
        ++result.rendersStarted;
    // Pages before the cursor are current; the others show frame and white until theirs is.
    const PagePlacement* cursor = manager.PeekRenderPlacement();
    // Having no placement left at the cursor means that the walk passed all of them; a failed copy
    // below can still turn this to false.
    result.allCurrent = cursor == nullptr;
    for (const PagePlacement& placement : manager.GetPlacements()) {
        DrawPageFrame(canvas, placement.pageRect);
        FillPage(canvas, placement.visibleRect);
        // Compares addresses, which works because the cursor points into the same contiguous list.
        // With four placements and the cursor on the third, the first two get their images and the
        // last two stay white.
        if (cursor && &placement >= cursor)
            continue;
        const bool copied =
            pages.PagePixelCopy(placement.pageIndex, canvas, zoom, rotation, placement.visibleRect,
                                placement.pageRect.left, placement.pageRect.top);
        if (!copied) {
            result.allCurrent = false;
            continue;
        }
        // The live layer reads the page itself, so it is left out while the render thread is not
        // free for that page.
        if (pages.IsRenderThreadFreeFor(placement.pageIndex))
            pages.DrawLiveLayer(placement.pageIndex, canvas, placement.pageRect.left, placement.pageRect.top);
    }
    PaintAnnotationLayer(canvas);
    ZelkColontitleMng* headers = GetHeaderFooterManager();
    // A second walk, begun once all pages are filled: in a single one, the white of the next page
    // would cover handles reaching over from the page before.
    for (const PagePlacement& placement : manager.GetPlacements()) {
        // The selected header/footer block's frame, else the one under the pointer.
        if (Page* page = headers ? FindLoadablePage(placement.pageIndex) : nullptr)
            headers->DrawSelectedFrame(canvas, PlacedDeviceMatrix(*page, placement), placement.pageIndex);
        DrawPageOverlays(canvas, placement);
        if (m_transformer && m_mode != App::kModeTextCopy &&
            placement.pageIndex == m_transformer->GetPageIndex() && SyncTransformer()) {
            // Handles reach past the page onto the background, which the next paint draws afresh.
            m_transformer->Draw(canvas);
            m_transformerInPicture = true;
        }
    }
    // Last, so that the selection lies over the pages, annotations and handles.
    DrawSelection(canvas);
}

// The rulers are measured from the first laid-out page, given both its whole rectangle and its
// visible part. With no placements there is no front element to read, so nothing is drawn.
void DocumentViewCore::PaintRulers(Canvas& canvas)
{
    const auto& placements = GetManager().GetPlacements();
    if (placements.empty())
        return;
    const ClientSize client = GetClientSize();
    GetRulers().Layout(client.width, client.height, RulerBox::Of(placements.front().visibleRect),
                       RulerBox::Of(placements.front().pageRect), GetZoom(), 0);
    GetRulers().Draw(canvas, Matrix());
}

} // namespace Zelk::Gui
