/*
 * Turns the view's zoom mode, scroll position and layout state into page placements, and serves
 * painting, hit testing, rendering and navigation from them. Update rebuilds the placement vector
 * in a fixed order: zoom, content extents, clamped scroll, placements, then visible parts. The
 * walk and the render cursor are indices into that vector, so Update resets both, and placement
 * pointers handed out earlier end with it. Scrolling and navigation go to the current state, which
 * shares the vector by reference. Rendered page areas are kept in a separate record that outlives
 * relayouts and is trimmed against a pixel budget.
 */
#include "app/view/core/PageManager.h"

#include <algorithm>

#include "app/view/core/ContinuousLayouts.h"
#include "app/view/core/PagesView.h"
#include "app/view/core/PreviewLayout.h"
#include "app/view/core/SinglePageLayouts.h"

namespace Zelk::Gui {

PageManager::PageManager(PagesView& view, std::unique_ptr<PageSource> pages, std::unique_ptr<ViewTimer> timer)
    : m_view(view), m_pages(pages ? std::move(pages) : std::make_unique<DocumentPages>(view)),
      m_timer(timer ? std::move(timer) : std::make_unique<ManualTimer>())
{
    // Created in the body because the state is handed the page source and the placement vector,
    // which must exist by then.
    m_state = CreateInitialState();
}

PageManager::~PageManager()
{
    m_placements.clear();
    m_timer->Stop();
    m_renderedPages.clear();
}

std::unique_ptr<LayoutState> PageManager::CreateInitialState()
{
    // The print preview shows one page of its ranges at a time in its paper fits.
    const int32_t zoomMode = m_view.GetZoomMode();
    // Only the single layout looks at the zoom mode here; a mode outside the listed ones falls
    // back to the continuous layout.
    switch (m_view.GetLayoutMode()) {
    case App::kLayoutSingle:
        if (zoomMode == PagesView::kZoomFitPaper || zoomMode == PagesView::kZoomFitPaperTurned)
            return std::make_unique<StateSimplestSingle>(m_view, *m_pages, m_placements);
        return std::make_unique<StateSingle>(m_view, *m_pages, m_placements);
    case App::kLayoutFacing:
        return std::make_unique<StateFacing>(m_view, *m_pages, m_placements);
    case App::kLayoutFacingContinuous:
        return std::make_unique<StateFacingContinuous>(m_view, *m_pages, m_placements);
    default:
        return std::make_unique<StateContinuous>(m_view, *m_pages, m_placements);
    }
}

void PageManager::Update()
{
    // Reported by IsUpdating until the end of this method; the flag also starts out true, so a
    // manager counts as updating until its first relayout is done.
    m_updating = true;
    // The old placements name the pages to mark as not shown, so this must run before they are
    // cleared. Pages that stay in the layout are marked as shown again below.
    for (const PagePlacement& placement : m_placements)
        m_pages->SetPageShown(placement.pageIndex, false);
    m_placements.clear();
    float zoom = 100.0f;
    uint16_t rotation = 0;
    // The zoom and rotation are settled and stored first, since the extents, the clamping and the
    // placements that follow depend on them.
    ComputeZoom(zoom, rotation);
    m_view.StoreZoom(zoom);
    m_view.StoreRotation(rotation);
    Matrix m;
    m.ScalePercent(zoom, false);
    m.Rotate(static_cast<float>(rotation), false);
    // The order matters: scrolling can be clamped only once the content size is known, and the
    // placements must use the clamped position.
    m_state->ComputeExtents(m);
    m_state->ClampScroll();
    m_state->MakePlacements(m);
    const WindowRect client = m_view.GetClientRect();
    for (PagePlacement& placement : m_placements) {
        m_pages->SetPageShown(placement.pageIndex, true);
        const WindowRect& page = placement.pageRect;
        // The visible part is the overlap of page and window. A page spanning 0 to 500 beside a
        // window starting at 600 would give left 600 and right 500, so such an inverted result is
        // replaced by a default rectangle.
        WindowRect visible{std::max(page.left, client.left), std::max(page.top, client.top),
                           std::min(page.right, client.right), std::min(page.bottom, client.bottom)};
        if (visible.left >= visible.right || visible.top >= visible.bottom)
            visible = {};
        placement.visibleRect = visible;
    }
    // Both cursors index the vector just rebuilt, so the walk restarts and rendering begins again
    // with the first placement.
    m_walk = 0;
    m_render = 0;
    m_view.OnCurrentPageChanged();
    m_view.Invalidate();
    m_updating = false;
}

// Starts from the view's own zoom and rotation and replaces them only where the zoom mode asks for
// it. The state then gets the new and old zoom, and its result is returned; storing the values is
// left to Update.
int32_t PageManager::ComputeZoom(float& zoom, uint16_t& rotation)
{
    if (!m_pages->HasDocument()) {
        zoom = 100.0f;
        rotation = 0;
        return 0;
    }
    zoom = m_view.GetZoom();
    rotation = m_view.GetRotation();
    const float oldZoom = zoom;
    const ClientSize client = m_view.GetClientSize();
    auto width = static_cast<float>(client.width);
    const auto height = static_cast<float>(client.height);
    bool hasHorizontal = false;
    bool hasVertical = false;
    m_view.CheckScrollBars(hasHorizontal, hasVertical);
    // A fit leaves room for the vertical bar it may bring.
    if (!hasVertical)
        width -= static_cast<float>(m_view.GetScrollBarSizes().width);
    const Extent paper = m_view.GetFixedPageSize();
    // Measures the content with a matrix that only rotates, so the size is unscaled and a fit can
    // be computed straight from it as a percentage.
    const auto contentFor = [&](uint16_t degrees, Extent& size, std::array<int32_t, 2>& margins) {
        Matrix m;
        m.Rotate(static_cast<float>(degrees), false);
        margins = {0, 0};
        m_state->GetContentSizeForZoom(m, size, margins);
    };
    Extent size;
    std::array<int32_t, 2> margins{0, 0};
    contentFor(rotation, size, margins);
    const auto mx = static_cast<float>(margins[0]);
    const auto my = static_cast<float>(margins[1]);
    // A size of 0 (no pages, no paper) fits nothing: the zoom stays.
    const bool hasContent = size.width > 0.0f && size.height > 0.0f;
    const bool hasPaper = paper.width > 0.0f && paper.height > 0.0f;
    // The direction with the smaller ratio of window to paper decides, so that the whole paper
    // fits. With a window of 800 by 600 and paper of 400 by 600 the ratios are 2 and 1, so the
    // height decides and gives 100 percent without margins. Call it only when hasPaper holds, as
    // it divides by the paper's sides.
    const auto fitPaper = [&](float marginX, float marginY) {
        zoom = width / paper.width < height / paper.height ? 100.0f * (width - marginX) / paper.width
                                                           : 100.0f * (height - marginY) / paper.height;
    };
    switch (m_view.GetZoomMode()) {
    case App::kZoomActualSize:
        zoom = 100.0f;
        break;
    // With a usable width of 820, a margin of 20 and content 400 wide, the zoom becomes 100 * 800
    // / 400 = 200 percent.
    case App::kZoomFitWidth:
        if (hasContent)
            zoom = 100.0f * (width - mx) / size.width;
        break;
    case App::kZoomFitPage:
        if (hasContent)
            zoom = width / size.width < height / size.height ? 100.0f * (width - mx) / size.width
                                                             : 100.0f * (height - my) / size.height;
        break;
    case PagesView::kZoomFitPaper:
        rotation = 0;
        if (hasPaper)
            fitPaper(mx, my);
        break;
    case PagesView::kZoomFitPaperTurned: {
        Extent flat;
        std::array<int32_t, 2> flatMargins{0, 0};
        // Measured at 0 degrees whatever the view's rotation is, so the choice below does not flip
        // with the rotation it stored last time.
        contentFor(0, flat, flatMargins);
        if (!hasPaper || flat.width <= 0.0f || flat.height <= 0.0f)
            break;
        // Turns the page when it fills the paper better that way. Paper of 800 by 600 and a page
        // of 600 by 800 give 1.333 against 0.75, hence 90 degrees. The small tolerance keeps pages
        // with equal ratios unturned.
        rotation = paper.width / flat.width - 0.001f > paper.height / flat.height ? 90 : 0;
        fitPaper(static_cast<float>(flatMargins[0]), static_cast<float>(flatMargins[1]));
        break;
    }
    default:
        break;
    }
    // Limits fits too: a window narrower than its margins yields a negative zoom, which is raised
    // to kMinZoom.
    zoom = std::clamp(zoom, PagesView::kMinZoom, PagesView::kMaxZoom);
    return m_state->OnZoomChanged(zoom, oldZoom);
}

// The current state builds its successor, so it can carry the position over, and it is destroyed
// only after the new one exists. An unknown mode or a null successor keeps the current state.
void PageManager::SetLayoutMode(int32_t mode, int32_t pageIndex, const Point& point)
{
    std::unique_ptr<LayoutState> next;
    switch (mode) {
    case App::kLayoutSingle:
        next = m_state->CreateSingle(pageIndex, point.x, point.y);
        break;
    case App::kLayoutContinuous:
        next = m_state->CreateContinuous(pageIndex, point.x, point.y);
        break;
    case App::kLayoutFacing:
        next = m_state->CreateFacing(pageIndex, point.x, point.y);
        break;
    case App::kLayoutFacingContinuous:
        next = m_state->CreateFacingContinuous(pageIndex, point.x, point.y);
        break;
    default:
        return;
    }
    if (next)
        m_state = std::move(next);
}

// ---- The walk ----

const PagePlacement* PageManager::GetFirstPlacement()
{
    if (m_placements.empty())
        return nullptr;
    // The walk index names the placement to return next, so it already points past the first one.
    m_walk = 1;
    return &m_placements.front();
}

const PagePlacement* PageManager::GetNextPlacement()
{
    if (m_walk >= m_placements.size())
        return nullptr;
    return &m_placements[m_walk++];
}

const PagePlacement* PageManager::GetLastPlacement()
{
    // Moves the walk to the end, so a following GetNextPlacement returns null.
    m_walk = m_placements.size();
    return m_placements.empty() ? nullptr : &m_placements.back();
}

// Uses the shared walk, so calling it inside another loop over the placements disturbs that loop.
// The result is a copy and survives the next relayout.
PagePlacement PageManager::HitTest(const ClientPoint& p)
{
    for (const PagePlacement* placement = GetFirstPlacement(); placement; placement = GetNextPlacement()) {
        const WindowRect& rect = placement->visibleRect;
        if (p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom)
            return *placement;
    }
    return {};
}

const PagePlacement* PageManager::FindPlacement(int32_t pageIndex) const
{
    const auto found =
        std::find_if(m_placements.begin(), m_placements.end(),
                     [&](const PagePlacement& placement) { return placement.pageIndex == pageIndex; });
    return found == m_placements.end() ? nullptr : &*found;
}

bool PageManager::IsPointOnPlacedPage(const int32_t& pageIndex, const Point& p) const
{
    const PagePlacement* placement = FindPlacement(pageIndex);
    if (!placement)
        return false;
    // The point is compared with window rectangles, so it must be in client pixels. Fractions are
    // dropped: 99.9 becomes 99 and still lies inside a right edge at 100.
    const auto x = static_cast<int32_t>(p.x);
    const auto y = static_cast<int32_t>(p.y);
    const WindowRect& rect = placement->visibleRect;
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

std::vector<int32_t> PageManager::GetPlacedPages() const
{
    std::vector<int32_t> pages;
    pages.reserve(m_placements.size());
    for (const PagePlacement& placement : m_placements)
        pages.push_back(placement.pageIndex);
    return pages;
}

bool PageManager::IsFirstPageTopVisible() const
{
    // Clipping moves the visible top only when the page starts above the window. With the window's
    // top at 0, a page top of 12 stays 12 and counts as visible, while -40 is clipped to 0 and
    // does not.
    return m_placements.empty() || m_placements.front().pageRect.top == m_placements.front().visibleRect.top;
}

// ---- Rendering ----

const PagePlacement* PageManager::PeekRenderPlacement() const
{
    return m_render < m_placements.size() ? &m_placements[m_render] : nullptr;
}

void PageManager::AdvanceRenderCursor()
{
    // Without a preceding MarkRenderRequested the cursor stays, so a page that was not asked for
    // is neither recorded nor skipped.
    if (!m_renderRequested)
        return;
    if (m_render < m_placements.size()) {
        RegisterRenderedPage(m_placements[m_render]);
        ++m_render;
    }
    m_renderRequested = false;
}

void PageManager::RegisterRenderedPage(const PagePlacement& placement)
{
    if (!m_pages->HasDocument() || !placement.HasPageRect() || placement.pageIndex < 0 ||
        placement.pageIndex >= m_pages->GetPageCount())
        return;
    const uint32_t area = m_pages->GetRenderedArea(placement.pageIndex);
    // Checked before the new area is added: 30,000,000 recorded plus 5,000,000 exceeds the budget
    // of 33,554,432. Laid-out pages survive the eviction, so the total can still end above the
    // budget.
    if (m_renderedArea + area > kRenderBudget)
        EvictRenderedPages();
    const auto [entry, added] = m_renderedPages.try_emplace(placement.pageIndex, 0u);
    // A page recorded before has its old area taken off first, so a page going from 4 to 6 million
    // pixels adds only 2 million.
    if (!added)
        m_renderedArea -= entry->second;
    entry->second = area;
    m_renderedArea += area;
}

void PageManager::EvictRenderedPages()
{
    for (auto entry = m_renderedPages.begin(); entry != m_renderedPages.end();) {
        if (IsPagePlaced(entry->first)) {
            ++entry;
            continue;
        }
        // A recorded index may lie past the end once the document has shrunk; such an entry is
        // only dropped from the record, without asking the source to release it.
        if (entry->first < m_pages->GetPageCount())
            m_pages->ReleaseRendering(entry->first);
        m_renderedArea -= entry->second;
        entry = m_renderedPages.erase(entry);
    }
}

// ---- Scrolling and navigation ----

void PageManager::ScrollToY(int32_t& y, bool scrollCommand, bool down)
{
    // Stored before the state scrolls, so a stored zoom read during the scroll is the one in
    // effect.
    m_view.StoreZoom(m_view.GetEffectiveZoom());
    m_state->ScrollToY(y, scrollCommand, down);
}

void PageManager::GoToPagePoint(int32_t pageNumber, const Point& point, bool centre)
{
    m_state->GoToPagePoint(pageNumber, point, centre);
}

int32_t PageManager::OnZoomChanged(const float& newZoom, const float& oldZoom)
{
    return m_state->OnZoomChanged(newZoom, oldZoom);
}

void PageManager::OnRotationChanged(uint16_t oldRotation, uint16_t newRotation)
{
    m_state->OnRotationChanged(oldRotation, newRotation);
}

void PageManager::GoToNextPage()
{
    // The current page is 1-based, so being equal to the page count means the last page is already
    // reached.
    if (!m_pages->HasDocument() || m_view.GetCurrentPage() >= m_pages->GetPageCount())
        return;
    if (m_state->GoToNextPage())
        ScrollToCurrentPageTop();
}

void PageManager::GoToPreviousPage()
{
    // The state is told whether the first page's top is in view and decides whether there is
    // anywhere to go; on false nothing is scrolled or laid out.
    if (!m_state->GoToPreviousPage(IsFirstPageTopVisible()))
        return;
    m_state->ScrollToPageTop(m_view.GetCurrentPage());
    m_view.StoreZoom(m_view.GetEffectiveZoom());
    m_view.Update();
}

bool PageManager::GoToPage(int32_t pageNumber)
{
    if (!m_pages->HasDocument() || pageNumber < 1 || pageNumber > m_pages->GetPageCount())
        return false;
    if (!m_state->GoToPage(pageNumber, IsFirstPageTopVisible()))
        return false;
    ScrollToCurrentPageTop();
    return true;
}

// The state scrolls first, and the view's update comes last so that it works with the new position
// and the stored zoom.
void PageManager::ScrollToCurrentPageTop()
{
    m_state->ScrollToPageTop(m_view.GetCurrentPage());
    m_view.StoreZoom(m_view.GetEffectiveZoom());
    m_view.Update();
}

// ---- The hand tool and automatic scrolling ----

void PageManager::BeginDrag(const ClientPoint& p)
{
    m_state->OnDragBegin(p);
    m_dragging = true;
}

void PageManager::DragMove(const ClientPoint& p)
{
    if (m_dragging)
        m_state->OnDragMove(p);
}

bool PageManager::UpdateAutoScroll(const ClientPoint& p)
{
    const ClientSize client = m_view.GetClientSize();
    // Gives -1 before the window, 1 beyond it and 0 within, both edges included: for a width of
    // 800, -5 gives -1, 800 gives 0 and 801 gives 1.
    const auto direction = [](int32_t at, int32_t size) { return at < 0 ? -1 : at > size ? 1 : 0; };
    m_autoScrollDirection = {direction(p.x, client.width), direction(p.y, client.height)};
    if (m_autoScrollDirection[0] == 0 && m_autoScrollDirection[1] == 0) {
        StopAutoScroll();
        return false;
    }
    // Further mouse moves only change the direction; a running timer is not restarted, so its
    // ticks keep their rhythm.
    if (!m_timer->IsRunning()) {
        m_autoScrollRunning = true;
        m_timer->Start(kAutoScrollPeriod);
    }
    return true;
}

void PageManager::StopAutoScroll()
{
    m_autoScrollRunning = false;
    m_timer->Stop();
}

void PageManager::OnTimer()
{
    // The view is updated only when the state reports that the step moved something.
    if (m_state->AutoScrollStep(m_autoScrollDirection))
        m_view.Update();
}

} // namespace Zelk::Gui
