#pragma once

// The print preview's layout: one page of the preview's page ranges at a time, on the paper the
// print dialog chose. Its vertical scroll position is the 0-based position of the page shown in
// the ranges (the view's current page less 1) and its scroll bar counts range pages; nothing
// scrolls inside the page, nothing is dragged, and the layout never switches.
#include <memory>

#include "app/view/core/LayoutState.h"

namespace Zelk::Gui {

class StateSimplestSingle final : public LayoutState
{
public:
    using LayoutState::LayoutState;

    void ComputeExtents(const Matrix& m) override;
    void MakePlacements(const Matrix& m) override;
    bool IsAtFirstPage() const override;
    bool IsAtLastPage() const override;
    int32_t PageForPosition(int32_t y, bool scrollCommand, bool forward) const override;
    void ClampScroll() override;
    void ScrollToY(int32_t& y, bool scrollCommand, bool down) override;
    int32_t OnZoomChanged(const float& newZoom, const float& oldZoom) override;
    void OnDragMove(const ClientPoint& p) override;
    bool AutoScrollStep(const ScrollDirection& direction) override;
    // These take the 1-based range page, as in the other layouts.
    void ScrollToPageTop(int32_t page) override;
    void GoToPagePoint(int32_t page, const Point& p, bool centre) override;
    int32_t FindCurrentPage(const Matrix& m) const override;
    // The page shown and the rulers' margins, replacing what the outputs held.
    int32_t GetContentSizeForZoom(const Matrix& m, Extent& size,
                                  std::array<int32_t, 2>& margins) const override;
    bool GoToPage(const int32_t& page, bool topVisible) override;
    bool GoToNextPage() override;
    bool GoToPreviousPage(bool topVisible) override;
    std::unique_ptr<LayoutState> CreateSingle(int32_t page, float x, float y) override;
    std::unique_ptr<LayoutState> CreateContinuous(int32_t page, float x, float y) override;
    std::unique_ptr<LayoutState> CreateFacing(int32_t page, float x, float y) override;
    std::unique_ptr<LayoutState> CreateFacingContinuous(int32_t page, float x, float y) override;
    void GetPageAtPosition(const int32_t& y, int32_t& offset, int32_t& pageIndex) const override;
    // Range pages first + 1 to last + 1 stacked without steps, below the rulers' margin.
    float GetPagesHeight(int32_t first, int32_t last, const Matrix& m, Extent& lastSize) const override;
    int32_t GetTopMargin() const override;
    int32_t GetRulerOffset() const override { return 0; }

private:
    int32_t RangeCount() const;
    // The document's page index of the 1-based range page.
    int32_t RangePage(int32_t n) const;
};

} // namespace Zelk::Gui
