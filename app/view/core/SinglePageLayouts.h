#pragma once

// The layouts that show one page (StateSingle) or one facing pair (StateFacing) at a time. Their
// scroll position lives in the same strip as the continuous layouts', but stays inside the band of
// the current page or pair (the row); scrolling past it moves to the next or previous row. When
// the row fits the window the layout steps: the vertical scroll bar counts one client height a
// row and every scroll step moves a whole row. StateSimple holds what the two share.
#include <memory>

#include "app/view/core/LayoutState.h"

namespace Zelk::Gui {

template <class Geometry> class StateSimple : public Geometry
{
public:
    using Geometry::Geometry;
    // A new state, also one taking over from another, starts scrolling (not stepping).
    explicit StateSimple(const LayoutState& other) : Geometry(other) {}

    bool IsAtFirstPage() const override;
    int32_t PageForPosition(int32_t y, bool scrollCommand, bool forward) const override;
    void ClampScroll() override;
    bool ClampVerticalRequest(float& y) const override;
    void ScrollToY(int32_t& y, bool scrollCommand, bool down) override;
    void OnDragMove(const ClientPoint& p) override;
    bool AutoScrollStep(const ScrollDirection& direction) override;
    void ScrollToPageTop(int32_t page) override;
    int32_t FindCurrentPage(const Matrix& m) const override;

    // Whether the last relayout found the current row fitting the window.
    bool IsPageStepping() const { return m_pageStepping; }

protected:
    bool ShowsARowAtATime() const override { return true; }
    // Scrolls to the strip x and to y into the slot of the 1-based page (less half the window
    // when centred) and makes the page current.
    void ShowPagePoint(int32_t page, int32_t x, float y, bool centre);
    // The 1-based page for a strip position: the row it falls in, or the next one past the end of
    // the current row's scrollable range.
    virtual int32_t PageAtPosition(int32_t y) const = 0;
    // The 1-based page for a position counted in client heights a row while stepping; a scroll
    // command downwards always moves one row on.
    int32_t StepPage(int32_t y, bool scrollCommand, bool forward) const;
    // The number of rows.
    int32_t RowCount() const;
    // Empties the content and the band; the page count.
    int32_t ResetExtents();

    bool m_pageStepping = false;
};

// One page at a time (layout mode 0).
class StateSingle final : public StateSimple<StateOnePage>
{
public:
    StateSingle(PagesView& view, PageSource& pages, std::vector<PagePlacement>& placements)
        : StateSimple(view, pages, placements)
    {
    }
    explicit StateSingle(const LayoutState& other) : StateSimple(other) {}

    void ComputeExtents(const Matrix& m) override;
    void MakePlacements(const Matrix& m) override;
    bool IsAtLastPage() const override;
    void GoToPagePoint(int32_t page, const Point& p, bool centre) override;
    int32_t GetContentSizeForZoom(const Matrix& m, Extent& size,
                                  std::array<int32_t, 2>& margins) const override;
    bool GoToPage(const int32_t& page, bool topVisible) override;
    bool GoToPreviousPage(bool topVisible) override;

protected:
    int32_t PageAtPosition(int32_t y) const override;
};

// One facing pair at a time (layout mode 2): pairs 1-2, 3-4, ...; the current page is the pair's
// left page.
class StateFacing final : public StateSimple<StateTwoPages>
{
public:
    StateFacing(PagesView& view, PageSource& pages, std::vector<PagePlacement>& placements)
        : StateSimple(view, pages, placements)
    {
    }
    explicit StateFacing(const LayoutState& other) : StateSimple(other) {}

    void ComputeExtents(const Matrix& m) override;
    void MakePlacements(const Matrix& m) override;
    bool IsAtLastPage() const override;
    void GoToPagePoint(int32_t page, const Point& p, bool centre) override;
    int32_t GetContentSizeForZoom(const Matrix& m, Extent& size,
                                  std::array<int32_t, 2>& margins) const override;
    bool GoToPage(const int32_t& page, bool topVisible) override;
    bool GoToPreviousPage(bool topVisible) override;

protected:
    int32_t PageAtPosition(int32_t y) const override;
};

extern template class StateSimple<StateOnePage>;
extern template class StateSimple<StateTwoPages>;

} // namespace Zelk::Gui
