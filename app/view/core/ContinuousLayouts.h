#pragma once

// The continuous layouts: the whole document as one strip that scrolls freely, one page a row
// (StateContinuous, the document window's default) or in facing pairs (StateFacingContinuous).
// StateContinuousPages holds what the two share: the clamp at the end of the strip, placements
// from the current row down to the bottom of the window (so a relayout costs the window, not the
// document), the strip centred in a window taller than it, the hand tool's drag and automatic
// scrolling.
#include <memory>

#include "app/view/core/LayoutState.h"

namespace Zelk::Gui {

template <class Geometry> class StateContinuousPages : public Geometry
{
public:
    using Geometry::Geometry;

    void MakePlacements(const Matrix& m) override;
    void ClampScroll() override;
    bool IsAtFirstPage() const override;
    void OnDragMove(const ClientPoint& p) override;
    bool AutoScrollStep(const ScrollDirection& direction) override;
    void UpdateScrollBarVisibility() override;
    void ScrollToPageTop(int32_t page) override;

    // Appends placements from the current row downwards; unless all, only those in the window,
    // stopping below it.
    virtual void MakePlacementsFrom(const Matrix& m, bool all) = 0;
    // The band of the current row.
    virtual void UpdateCurrentBand(const Matrix& m) = 0;
    // The client x of a page's left edge with the strip scrolled to its left end.
    virtual int32_t PageLeft(int32_t index, const Matrix& m) const = 0;
    // Moves every placement down so that the strip stands in the middle of a taller window.
    void CentreVertically();

protected:
    // GoToPreviousPage, rows of that many pages a row.
    bool GoBack(bool topVisible, int32_t pages);
};

class StateContinuous final : public StateContinuousPages<StateOnePage>
{
public:
    StateContinuous(PagesView& view, PageSource& pages, std::vector<PagePlacement>& placements)
        : StateContinuousPages(view, pages, placements)
    {
    }
    explicit StateContinuous(const LayoutState& other) : StateContinuousPages(other) {}

    void ComputeExtents(const Matrix& m) override;
    bool IsAtLastPage() const override;
    int32_t PageForPosition(int32_t y, bool scrollCommand, bool forward) const override;
    void GoToPagePoint(int32_t page, const Point& p, bool centre) override;
    int32_t FindCurrentPage(const Matrix& m) const override;
    int32_t GetContentSizeForZoom(const Matrix& m, Extent& size,
                                  std::array<int32_t, 2>& margins) const override;
    bool GoToPage(const int32_t& page, bool topVisible) override;
    bool GoToPreviousPage(bool topVisible) override;
    void MakePlacementsFrom(const Matrix& m, bool all) override;
    void UpdateCurrentBand(const Matrix& m) override;
    int32_t PageLeft(int32_t index, const Matrix& m) const override;
};

class StateFacingContinuous final : public StateContinuousPages<StateTwoPages>
{
public:
    StateFacingContinuous(PagesView& view, PageSource& pages, std::vector<PagePlacement>& placements)
        : StateContinuousPages(view, pages, placements)
    {
    }
    explicit StateFacingContinuous(const LayoutState& other) : StateContinuousPages(other) {}

    void ComputeExtents(const Matrix& m) override;
    bool IsAtLastPage() const override;
    int32_t PageForPosition(int32_t y, bool scrollCommand, bool forward) const override;
    void GoToPagePoint(int32_t page, const Point& p, bool centre) override;
    int32_t FindCurrentPage(const Matrix& m) const override;
    int32_t GetContentSizeForZoom(const Matrix& m, Extent& size,
                                  std::array<int32_t, 2>& margins) const override;
    bool GoToPage(const int32_t& page, bool topVisible) override;
    bool GoToPreviousPage(bool topVisible) override;
    void MakePlacementsFrom(const Matrix& m, bool all) override;
    void UpdateCurrentBand(const Matrix& m) override;
    int32_t PageLeft(int32_t index, const Matrix& m) const override;
};

extern template class StateContinuousPages<StateOnePage>;
extern template class StateContinuousPages<StateTwoPages>;

} // namespace Zelk::Gui
