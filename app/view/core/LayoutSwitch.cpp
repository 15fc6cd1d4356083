// Switching layout modes: the state of the new mode takes over the old one's view, placements and
// geometry after the old one has rewritten its scroll position and current page into the new
// arrangement. The single column (one page at a time or continuous) and the rows of pairs are
// two strips; within one the position carries over as it is.
#include <algorithm>

#include "app/view/core/ContinuousLayouts.h"
#include "app/view/core/PagesView.h"
#include "app/view/core/SinglePageLayouts.h"

namespace Zelk::Gui {

namespace {

int32_t Truncated(float value)
{
    return static_cast<int32_t>(value);
}

} // namespace

std::unique_ptr<LayoutState> LayoutState::CreateSingle(int32_t page, float x, float y)
{
    return SwitchTo(App::kLayoutSingle, page, x, y);
}

std::unique_ptr<LayoutState> LayoutState::CreateContinuous(int32_t page, float x, float y)
{
    return SwitchTo(App::kLayoutContinuous, page, x, y);
}

std::unique_ptr<LayoutState> LayoutState::CreateFacing(int32_t page, float x, float y)
{
    return SwitchTo(App::kLayoutFacing, page, x, y);
}

std::unique_ptr<LayoutState> LayoutState::CreateFacingContinuous(int32_t page, float x, float y)
{
    return SwitchTo(App::kLayoutFacingContinuous, page, x, y);
}

std::unique_ptr<LayoutState> LayoutState::SwitchTo(int32_t mode, int32_t page, float x, float y)
{
    const bool rows = LaysOutPairs();
    const bool stepping = ShowsARowAtATime();
    const bool toRows = mode == App::kLayoutFacing || mode == App::kLayoutFacingContinuous;
    const bool toStepping = mode == App::kLayoutSingle || mode == App::kLayoutFacing;
    if (mode < App::kLayoutSingle || mode > App::kLayoutFacingContinuous ||
        (toRows == rows && toStepping == stepping))
        return nullptr;
    if (rows != toRows) {
        // A page at a time there is no focus point to keep: the position goes across as it is.
        if (toRows)
            ConvertColumnToRows(stepping ? -1 : page, x, y);
        else
            ConvertRowsToColumn(page, x, y);
    } else if (!stepping) {
        // From a strip to a page at a time within the same arrangement; the other way is a copy.
        if (rows)
            ConvertRowsToRows(page, x, y);
        else
            ConvertColumnToColumn(page, y);
    }
    switch (mode) {
    case App::kLayoutSingle:
        return std::make_unique<StateSingle>(*this);
    case App::kLayoutContinuous:
        return std::make_unique<StateContinuous>(*this);
    case App::kLayoutFacing:
        return std::make_unique<StateFacing>(*this);
    default:
        return std::make_unique<StateFacingContinuous>(*this);
    }
}

void LayoutState::ConvertColumnToRows(int32_t page, float x, float y)
{
    const ClientSize client = Client();
    if (page >= 0) {
        m_scrollX = Truncated(x + GetPairPageLeft(page) - static_cast<float>(client.width) * 0.5f);
        m_scrollY = Truncated(y + GetRowTop(page) - static_cast<float>(client.height) * 0.5f);
        SetCurrentPage(page % 2 == 0 ? page + 1 : page);
        return;
    }
    const int32_t k = CurrentPage() - 1;
    if (k < 0)
        return;
    // The offset into the current page carries over to its row.
    if (m_scrollY > GetTopMargin())
        m_scrollY =
            Truncated(GetRowTop(k) + std::max(static_cast<float>(m_scrollY) - GetColumnPageTop(k), 0.0f));
    // A right-hand page: the view moves across to it, and its pair's left page becomes current.
    if (k % 2 == 1) {
        m_scrollX += kFacingGap + Truncated(PageSize(k - 1, ViewMatrix()).width);
        SetCurrentPage(k);
    }
}

void LayoutState::ConvertRowsToColumn(int32_t page, float x, float y)
{
    const ClientSize client = Client();
    if (page >= 0) {
        m_scrollY = Truncated(y + GetColumnPageTop(page) - static_cast<float>(client.height / 2));
        m_scrollX = Truncated(x - static_cast<float>(client.width) * 0.5f);
        SetCurrentPage(page + 1);
        return;
    }
    const int32_t k = CurrentPage() - 1;
    if (k < 0)
        return;
    // The window's left edge beyond the left page (and a right page beside it): the reader is on
    // the right page, which comes under the left one in the column.
    const Extent left = PageSize(k, ViewMatrix());
    const bool onRight = left.width < static_cast<float>(m_scrollX) && k + 1 < GetPageCount();
    const auto leftOffset = static_cast<float>(GetLeftOffset());
    const float xShift = onRight ? leftOffset + kFacingGap + left.width : leftOffset;
    const float yShift = onRight ? left.height + kPageStep : 0.0f;
    if (m_scrollY > GetTopMargin())
        m_scrollY = Truncated(std::max(static_cast<float>(m_scrollY) - GetRowTop(k), 0.0f) +
                              GetColumnPageTop(k) + yShift);
    if (xShift != 0.0f) {
        m_scrollX -= Truncated(xShift);
        SetCurrentPage(onRight ? k + 2 : k + 1);
    }
}

void LayoutState::ConvertColumnToColumn(int32_t page, float y)
{
    if (page < 0)
        return;
    m_scrollY = Truncated(GetColumnPageTop(page) + y - static_cast<float>(Client().height / 2));
    SetCurrentPage(page + 1);
}

void LayoutState::ConvertRowsToRows(int32_t page, float x, float y)
{
    if (page < 0)
        return;
    m_scrollY = Truncated(y + GetRowTop(page) - static_cast<float>(Client().height / 2));
    m_scrollX = Truncated(x + GetPairPageLeft(page));
    SetCurrentPage(page % 2 == 0 ? page + 1 : page);
}

} // namespace Zelk::Gui
