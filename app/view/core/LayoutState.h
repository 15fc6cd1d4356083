#pragma once

// LayoutState: how the pages of a view are arranged for one layout mode, and where the view is
// scrolled to in that arrangement (the strip: pages stacked top to bottom, one a row or in facing
// pairs 1-2, 3-4, ...). The page manager owns one state at a time and lays out through it; a new
// layout mode replaces the state with one that takes over its geometry. Besides the content size
// and the scroll position a state keeps the band of the current page: the vertical scroll
// positions at which that page stays current; scrolling out of it makes another page current.
// StateOnePage and StateTwoPages give the geometry of one page and of two pages a row; the states
// of the layout modes build on one of them.
// Positions are client or strip pixels; page sizes come from the page source in page units and
// are turned into pixels by the view's zoom and rotation. Window thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/view/core/PagePlacement.h"
#include "app/view/core/PagesWindow.h"
#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk::Gui {

class PageSource;
class PagesView;

// A direction of automatic scrolling: -1, 0 or +1 across and down.
using ScrollDirection = std::array<int32_t, 2>;

class LayoutState
{
public:
    // The frame around each page; the spacing unit; from one row's bottom to the next one's top;
    // between the two pages of a pair; above the first row and below the last; the rulers.
    static constexpr int32_t kPageBorder = 1;
    static constexpr int32_t kPageSpacing = 4;
    static constexpr int32_t kPageStep = 6;
    static constexpr int32_t kFacingGap = 8;
    static constexpr int32_t kDocumentMargin = 23;
    static constexpr int32_t kRulerSize = 23;

    // Lays out the pages of the source for the view, appending to the page manager's list.
    LayoutState(PagesView& view, PageSource& pages, std::vector<PagePlacement>& placements);
    // Takes over the other state's view, pages, list and geometry (not a drag in progress).
    explicit LayoutState(const LayoutState& other);
    LayoutState& operator=(const LayoutState&) = delete;
    virtual ~LayoutState() = default;

    // Content size and the current band for the zoom-and-rotation matrix.
    virtual void ComputeExtents(const Matrix& m) = 0;
    // Appends the placements of the pages to show.
    virtual void MakePlacements(const Matrix& m) = 0;
    virtual bool IsAtFirstPage() const = 0;
    virtual bool IsAtLastPage() const = 0;
    // The 1-based page to make current for a vertical position outside the band.
    virtual int32_t PageForPosition(int32_t y, bool scrollCommand, bool forward) const = 0;
    // Clamps the scroll position (and, in the states, sets the scroll bars).
    virtual void ClampScroll();
    // Limits a requested vertical position; whether it differs from the current one.
    virtual bool ClampVerticalRequest(float& y) const;
    // Vertical scroll; leaving the band makes another page current.
    virtual void ScrollToY(int32_t& y, bool scrollCommand, bool down);
    virtual void UpdateScrollBarVisibility();
    // Keeps the document point in view across a zoom change; the current page.
    virtual int32_t OnZoomChanged(const float& newZoom, const float& oldZoom) = 0;
    virtual void OnDragMove(const ClientPoint& p) = 0;
    // One step of automatic scrolling; whether the position changed.
    virtual bool AutoScrollStep(const ScrollDirection& direction) = 0;
    virtual void ScrollToPageTop(int32_t page) = 0;
    // Shows a point (pixels at the zoom, from the page's corner) of a 1-based page.
    virtual void GoToPagePoint(int32_t page, const Point& p, bool centre) = 0;
    virtual int32_t FindCurrentPage(const Matrix& m) const = 0;
    // The content size at zoom 100 and the margins that do not scale, which the fits use.
    virtual int32_t GetContentSizeForZoom(const Matrix& m, Extent& size,
                                          std::array<int32_t, 2>& margins) const = 0;
    // Makes a 1-based page current; false when nothing changes.
    virtual bool GoToPage(const int32_t& page, bool topVisible) = 0;
    virtual bool GoToNextPage() = 0;
    virtual bool GoToPreviousPage(bool topVisible) = 0;
    // The states of the four layout modes, keeping the 0-based page and the point on it in view
    // (the scroll position when the page is -1); null for the state's own mode, which stays.
    virtual std::unique_ptr<LayoutState> CreateSingle(int32_t page, float x, float y);
    virtual std::unique_ptr<LayoutState> CreateContinuous(int32_t page, float x, float y);
    virtual std::unique_ptr<LayoutState> CreateFacing(int32_t page, float x, float y);
    virtual std::unique_ptr<LayoutState> CreateFacingContinuous(int32_t page, float x, float y);
    // The page (the left page of a row) under a strip position and the offset into it; both left
    // as they are beyond the last row.
    virtual void GetPageAtPosition(const int32_t& y, int32_t& offset, int32_t& pageIndex) const = 0;
    // The height of a run of pages or rows with their steps and the margins at the strip's ends.
    virtual float GetPagesHeight(int32_t first, int32_t last, const Matrix& m, Extent& lastSize) const = 0;
    virtual int32_t GetTopMargin() const { return kDocumentMargin; }
    // The rulers' height while they are shown (they cover the top of the client area).
    virtual int32_t GetRulerOffset() const;
    // The room above a page (a row) at the top of the window: the document's top margin above the
    // first, the top ruler's height (0 without rulers) above any other, so that no page starts
    // under the ruler.
    int32_t GetSpaceAbove(bool first) const { return first ? GetTopMargin() : GetRulerOffset(); }
    // The x origin of the pages: the rulers' width while they are shown.
    virtual int32_t GetLeftOffset() const;

    void OnDragBegin(const ClientPoint& p);
    // Sets the horizontal position, clamped; false when it stays.
    bool ScrollToX(int32_t& x);
    void ScrollBy(const ClientPoint& delta);
    void OnRotationChanged(uint16_t oldRotation, uint16_t newRotation);
    void OnRulersToggled();

    // Strip tops of a 0-based page in one column and of its row in pairs; the left edge of a page
    // in its pair.
    float GetColumnPageTop(int32_t n) const;
    float GetRowTop(int32_t n) const;
    float GetPairPageLeft(int32_t n) const;
    // The placement whose rectangle spans y (of two, the upper one); null when none.
    const PagePlacement* FindPlacementAtY(int32_t y) const;
    // The placement at or near the client point and the offset of the point into it: found at y,
    // else the first above it (6-pixel probes; the offset passes its height), else the first
    // below it (offset 0). Null outside the client area or when none is near.
    const PagePlacement* FindPlacementNear(const ClientPoint& p, int32_t& offset) const;
    // Whether some part of the placement's page lies in the client area.
    bool IsPlacementVisible(const PagePlacement& placement) const;

    float GetContentWidth() const { return m_contentWidth; }
    float GetContentHeight() const { return m_contentHeight; }
    int32_t GetScrollX() const { return m_scrollX; }
    int32_t GetScrollY() const { return m_scrollY; }
    int32_t GetBandStart() const { return m_bandStart; }
    int32_t GetBandEnd() const { return m_bandEnd; }
    void SetScroll(int32_t x, int32_t y)
    {
        m_scrollX = x;
        m_scrollY = y;
    }

protected:
    bool HasDocument() const;
    int32_t GetPageCount() const;
    // The page's size in pixels under the matrix; (0, 0) past the last page.
    Extent PageSize(int32_t index, const Matrix& m) const;
    // Rotation by the view's rotation, then the zoom given (the view's by default).
    Matrix ViewMatrix() const;
    Matrix ViewMatrix(float zoom) const;
    ClientSize Client() const;
    int32_t CurrentPage() const;
    void SetCurrentPage(int32_t page);
    // The position in the strip at which a 1-based page's slot starts (its row's for pairs).
    float PageTop(int32_t page, const Matrix& m) const
    {
        Extent unused;
        return GetPagesHeight(0, page - 2, m, unused);
    }
    // The height of the row of pages that starts at the index: rows of one page or of a pair.
    float RowHeight(int32_t left, int32_t pagesPerRow, const Matrix& m) const;
    // GetPageAtPosition over rows of that many pages.
    void FindRowAt(int32_t y, int32_t pagesPerRow, int32_t& offset, int32_t& pageIndex) const;
    // The 1-based first page of the last row whose top lies at or above the strip position (at
    // least 1; 0 without pages).
    int32_t LastRowStartingBy(float y, int32_t pagesPerRow, const Matrix& m) const;
    // The 1-based first page of the first row that ends below the strip position (whose end,
    // truncated, exceeds it); the last row's when none does.
    int32_t FirstRowEndingAfter(int32_t y, int32_t pagesPerRow, const Matrix& m) const;

    // How the state arranges its pages: in rows of pairs (else one column), and a row at a time
    // (else as one strip).
    virtual bool LaysOutPairs() const { return false; }
    virtual bool ShowsARowAtATime() const { return false; }
    // The state of a layout mode (0 to 3) taking over from this one; null for its own mode. The
    // scroll position and current page are first rewritten for the new arrangement, so that the
    // reader keeps looking at the same place, or at the 0-based page's point (pixels at the zoom)
    // when one is given (page -1 gives none).
    std::unique_ptr<LayoutState> SwitchTo(int32_t mode, int32_t page, float x, float y);
    // The rewrites: from the column to the rows of pairs, back, and within either; a point given
    // comes to the window's centre (within the rows, to its left edge across).
    void ConvertColumnToRows(int32_t page, float x, float y);
    void ConvertRowsToColumn(int32_t page, float x, float y);
    void ConvertColumnToColumn(int32_t page, float y);
    void ConvertRowsToRows(int32_t page, float x, float y);

    // What placing pages in the window depends on: the client size, the page count, the pages'
    // x origin, and whether the strip is wider than the window (then it scrolls across).
    struct StripFrame
    {
        ClientSize client;
        int32_t count = 0;
        int32_t leftOffset = 0;
        float width = 0.0f;
        bool narrow = false;
    };
    StripFrame GetStripFrame() const;

    // A zoom change as the layouts keep the position across it: the ratio of the zooms, the
    // pointer, the matrix at the new zoom, and the page under or near the pointer with the
    // pointer's offset into it.
    struct ZoomChange
    {
        float ratio = 1.0f;
        ClientPoint cursor;
        Matrix after;
        const PagePlacement* near = nullptr;
        int32_t offset = 0;
    };
    ZoomChange PrepareZoomChange(float newZoom, float oldZoom) const;
    // The vertical position at the new zoom: the document point under the pointer stays under
    // it (the page near it starting the row at anchorRow), else the offset into the current row
    // scales.
    void KeepVerticalPosition(const ZoomChange& change, float oldZoom, int32_t anchorRow);

    // Where a zoom left the page under the pointer: its client left edge as the next relayout is
    // to place it, so that the pointer stays on the same point of the page across.
    struct ZoomAnchor
    {
        int32_t pageIndex = -1;
        int32_t left = 0;
    };

    PagesView& m_view;
    PageSource& m_pages;
    std::vector<PagePlacement>& m_placements;
    ClientPoint m_dragAnchor;
    ClientPoint m_dragStartScroll;
    float m_contentWidth = 0.0f;
    float m_contentHeight = 0.0f;
    int32_t m_scrollX = 0;
    int32_t m_scrollY = 0;
    int32_t m_bandStart = 0;
    int32_t m_bandEnd = 0;
    std::optional<ZoomAnchor> m_anchor;
};

// Pages one under another.
class StateOnePage : public LayoutState
{
public:
    static constexpr int32_t kPagesPerRow = 1;

    using LayoutState::LayoutState;
    explicit StateOnePage(const LayoutState& other) : LayoutState(other) {}

    bool GoToNextPage() override;
    float GetPagesHeight(int32_t first, int32_t last, const Matrix& m, Extent& lastSize) const override;
    void GetPageAtPosition(const int32_t& y, int32_t& offset, int32_t& pageIndex) const override;
    int32_t OnZoomChanged(const float& newZoom, const float& oldZoom) override;
};

// Pages in facing pairs, the first page on the left of the first row; the current page is a
// row's left page.
class StateTwoPages : public LayoutState
{
public:
    static constexpr int32_t kPagesPerRow = 2;

    using LayoutState::LayoutState;
    explicit StateTwoPages(const LayoutState& other) : LayoutState(other) {}

    bool GoToNextPage() override;
    float GetPagesHeight(int32_t first, int32_t last, const Matrix& m, Extent& lastSize) const override;
    void GetPageAtPosition(const int32_t& y, int32_t& offset, int32_t& pageIndex) const override;
    int32_t OnZoomChanged(const float& newZoom, const float& oldZoom) override;

protected:
    bool LaysOutPairs() const override { return true; }
    // The height of the row whose left page is the index.
    float RowHeight(int32_t left, const Matrix& m) const { return LayoutState::RowHeight(left, 2, m); }
};

// Nearest integer, halves away from zero.
int32_t Nearest(float value);

// The left page of the 1-based page's pair, 1-based.
inline int32_t PairLeft(int32_t page)
{
    return page - (page - 1) % 2;
}

} // namespace Zelk::Gui
