/*
 * Carries out page edits on a document, each recorded as one entry in the undo history. The usual
 * path is to announce the edit to the view, build one action per page, run it and push it already
 * done; insertion instead lets the document do the work first and records it afterwards. Deleting,
 * moving and inserting also involve the header/footer manager when it holds blocks, because those
 * edits change page indices. Ranges are 0-based with both ends included, while the view's current
 * page is 1-based.
 */
#include "app/view/core/PageOperations.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/headers/ColontitleActionWrapper.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/images/PageBackground.h"
#include "engine/editing/page/PageActions.h"
#include "engine/editing/undo/MultipleAction.h"
#include "engine/editing/undo/UndoHistory.h"

namespace Zelk::Gui {

namespace {

// Lets the callers use a bare action instead of a composite when exactly one page is affected.
bool IsSinglePage(std::span<const App::PageRange> ranges)
{
    return ranges.size() == 1 && ranges.front().first == ranges.front().last;
}

} // namespace

// The input holds red in its lowest byte and blue in its third, the reverse of the result, and
// alpha is set to opaque: 0x00332211 becomes 0xFF112233.
uint32_t ColorRefToArgb(uint32_t colorRef)
{
    const uint32_t red = colorRef & 0xFF;
    const uint32_t green = (colorRef >> 8) & 0xFF;
    const uint32_t blue = (colorRef >> 16) & 0xFF;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

PageOperations::PageOperations(Document& document, UndoHistory& history, PageEditView& view)
    : m_document(document), m_history(history), m_view(view)
{
}

// A missing manager, one of another type and one without blocks all give null, so callers need a
// single test to choose the plain path.
ZelkColontitleMng* PageOperations::Blocks() const
{
    auto* blocks = dynamic_cast<ZelkColontitleMng*>(m_document.GetColontitleManager());
    return blocks && !blocks->IsEmpty() ? blocks : nullptr;
}

void PageOperations::InvalidateHeaderFooterPages()
{
    if (ZelkColontitleMng* blocks = Blocks())
        blocks->InvalidateAllPages();
}

void PageOperations::DeletePages(std::span<const App::PageRange> ranges)
{
    m_view.BeginPageEdit(true);
    const int32_t count = m_document.GetPageCount();
    std::unique_ptr<RollableAction> inner;
    if (IsSinglePage(ranges)) {
        inner = std::make_unique<CDelete_Page_Action>(false, ranges.front().first, m_view);
    } else {
        // From the last range to the first: the pages behind a range move up into its first
        // index, so deleting that index once per page removes the range and leaves the ranges
        // before it where they were.
        auto composite = std::make_unique<MultipleAction>();
        // Relies on the ranges being in ascending order and not overlapping; otherwise an earlier
        // deletion would shift the pages of a range still to come.
        for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
            if (range->first >= count)
                continue;
            // The range 3 to 5 becomes three deletions of index 3.
            for (int32_t page = range->first; page <= range->last; ++page)
                composite->Add(std::make_unique<CDelete_Page_Action>(false, range->first, m_view));
        }
        inner = std::move(composite);
    }

    auto outer = std::make_unique<CFIFO_Multiple_Action>();
    if (ZelkColontitleMng* blocks = Blocks()) {
        // The manager receives both the deletion and the outer composite; this branch neither runs
        // nor adds the deletion itself.
        blocks->RecordIntoComposite(inner, *outer, true);
    } else {
        inner->Do(&m_document);
        outer->Add(std::move(inner));
    }
    const int32_t newCount = m_document.GetPageCount();
    // The view may have stood on a page that is gone: on page 10 of 10, deleting two pages leaves
    // 8, so page 8 becomes current.
    if (m_view.GetCurrentPage() > newCount)
        m_view.SetCurrentPage(newCount);
    m_history.Push(std::move(outer));
}

// The target is the 0-based index in front of which the pages go. The actions take the index of
// the page to land behind, hence target - 1, which is -1 for the start of the document.
void PageOperations::MovePages(std::span<const App::PageRange> ranges, int32_t target)
{
    m_view.BeginPageEdit(true);
    std::unique_ptr<RollableAction> action;
    if (IsSinglePage(ranges)) {
        action = std::make_unique<CMove_Page_Action>(false, ranges.front().first, target - 1, m_view);
    } else {
        auto composite = std::make_unique<MultipleAction>();
        std::vector<App::PageRange> pending(ranges.begin(), ranges.end());
        int32_t insertion = target;
        // Works from the last range to the first, each block landing directly before the one moved
        // previously, so the ranges keep their order. The ranges must be ascending.
        for (auto index = static_cast<int32_t>(pending.size()) - 1; index >= 0; --index) {
            const App::PageRange range = pending[index];
            const int32_t size = range.last - range.first + 1;
            const bool towardsStart = insertion <= range.first;
            if (towardsStart) {
                // Each page lands right behind the one moved before it.
                for (int32_t page = range.first; page <= range.last; ++page)
                    composite->Add(std::make_unique<CMove_Page_Action>(
                        false, page, page + insertion - range.first - 1, m_view));
            } else {
                // The later pages move up into the first index, each following the last one moved.
                for (int32_t n = 0; n < size; ++n)
                    composite->Add(
                        std::make_unique<CMove_Page_Action>(false, range.first, insertion - 1, m_view));
                // The moved block now ends where the insertion point was, so the next range has to
                // go in front of it. Moving pages 1 and 2 to target 5 puts them at 3 and 4, and
                // the insertion point becomes 3.
                insertion -= size;
            }
            // The ranges still to move that lay between the insertion point and this range moved
            // with it.
            for (int32_t earlier = 0; earlier < index; ++earlier) {
                App::PageRange& other = pending[earlier];
                // Moving 2 to 3 and 6 to 7 to target 1 first puts pages 6 and 7 at 1 and 2. That
                // pushes the range 2 to 3 up by two, so it must be moved as 4 to 5.
                if (other.first > insertion - 1 && other.first < range.first) {
                    const int32_t shift = towardsStart ? size : -size;
                    other.first += shift;
                    other.last += shift;
                }
            }
        }
        action = std::move(composite);
    }

    // Wrapped before it is run, so that the first run as well as undo and redo pass through the
    // wrapper.
    if (ZelkColontitleMng* blocks = Blocks())
        action = std::make_unique<ColontitleActionWrapper>(std::move(action), nullptr, *blocks);
    action->Do(&m_document);
    m_history.Push(std::move(action));
}

bool PageOperations::InsertPages(Document& source, int32_t position, std::span<const App::PageRange> ranges)
{
    m_view.BeginPageEdit(true);
    std::vector<std::pair<int32_t, int32_t>> copies;
    copies.reserve(ranges.size());
    for (const App::PageRange& range : ranges)
        copies.emplace_back(range.first, range.last);
    const int32_t before = m_document.GetPageCount();
    // A failed insertion returns before anything is recorded, leaving the history as it was.
    if (!m_document.InsertPageRangesFrom(source, position - 1, copies))
        return false;

    // The engine has inserted the pages: the record takes them out again on undo and puts them
    // back on redo, one insertion-mode delete per page.
    const int32_t count = m_document.GetPageCount() - before;
    std::unique_ptr<RollableAction> record = [&] {
        auto composite = std::make_unique<MultipleAction>();
        // The new pages start at index position, since they were inserted behind position - 1. Two
        // pages inserted at 3 are recorded as 3 and 4.
        for (int32_t page = position; page < position + count; ++page)
            composite->Add(std::make_unique<CDelete_Page_Action>(true, page, m_view));
        return composite;
    }();
    if (ZelkColontitleMng* blocks = Blocks()) {
        record = std::make_unique<ColontitleActionWrapper>(std::move(record), nullptr, *blocks);
        // The record is pushed without being run, so the blocks' pages are invalidated directly
        // here.
        blocks->InvalidateAllPages();
    }
    m_view.InvalidateAnnotations(true);
    m_history.Push(std::move(record));
    return true;
}

bool PageOperations::RotatePages(std::span<const App::PageRange> ranges, int32_t angle)
{
    m_view.BeginPageEdit(false);
    std::unique_ptr<RollableAction> action;
    if (IsSinglePage(ranges)) {
        action = std::make_unique<CRotate_Page_Action>(true, ranges.front().first, angle);
    } else {
        auto composite = std::make_unique<MultipleAction>();
        // Rotation moves no page to another index, so the ranges can be taken in any order and the
        // header/footer wrapper is not used.
        for (const App::PageRange& range : ranges)
            for (int32_t page = range.first; page <= range.last; ++page)
                composite->Add(std::make_unique<CRotate_Page_Action>(true, page, angle));
        action = std::move(composite);
    }
    action->Do(&m_document);
    m_history.Push(std::move(action));
    m_view.InvalidateAnnotations(false);
    return true;
}

void PageOperations::SetPageBackground(std::span<const App::PageRange> ranges, uint32_t colorRef)
{
    const uint32_t argb = ColorRefToArgb(colorRef);
    // Turns one byte of the colour into a fraction from 0 to 1: 0xFFFF8000 gives 1.0 for red,
    // about 0.502 for green and 0 for blue.
    const auto component = [argb](int shift) { return static_cast<float>((argb >> shift) & 0xFF) / 255.0f; };
    auto composite = std::make_unique<MultipleAction>();
    for (const App::PageRange& range : ranges) {
        for (int32_t index = range.first; index <= range.last; ++index) {
            Page* page = m_document.GetPage(index);
            if (!page)
                continue;
            composite->Add(CreateBackgroundAction(*page, component(16), component(8), component(0)));
            // Each page's background change is followed by its own update action, so the two
            // travel together in one undo entry.
            composite->Add(std::make_unique<UpdatePageAction>(index, m_document.GetPageList()));
        }
    }
    composite->Do(&m_document);
    m_history.Push(std::move(composite));
}

} // namespace Zelk::Gui
