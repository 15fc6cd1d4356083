/*
 * Turns the print dialog's page choice into zero-based, inclusive ranges, and works out what the
 * controls and the counter beside it show. The functions share no state: each computes its result
 * from its arguments alone. The current page comes in 1-based, so page 3 becomes the range {2, 2}.
 */
#include "app/operations/core/PrintRanges.h"

#include <algorithm>

#include "app/shell/core/PageRangeText.h"

namespace Zelk::App {

namespace {

// Widens each byte to one UTF-16 unit, which is right for ASCII only; the one caller passes digits
// and a hyphen.
std::u16string AsciiToU16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

} // namespace

bool CollectPageRanges(PrintRangeMode mode, std::u16string_view rangeText, int32_t pageCount,
                       int32_t currentPage, std::vector<PageRange>& ranges)
{
    // Without this, All would yield the range {0, -1} for an empty document.
    if (pageCount <= 0)
        return false;
    switch (mode) {
    case PrintRangeMode::All:
        ranges = {{0, pageCount - 1}};
        return true;
    case PrintRangeMode::CurrentView:
    case PrintRangeMode::CurrentPage:
        ranges = {{currentPage - 1, currentPage - 1}};
        return true;
    case PrintRangeMode::Pages: {
        std::vector<PageRange> parsed;
        // Parsed into a local list, so that a failure leaves the caller's ranges as they were.
        if (!ParseRanges(rangeText, pageCount, parsed))
            return false;
        // Pages past the document's last are not printed: a range ends at the last page, and one
        // that starts after it goes.
        std::vector<PageRange> kept;
        for (const PageRange& range : parsed) {
            // With 10 pages, {7, 14} is kept as {7, 9} and {11, 11} is dropped.
            if (range.first < pageCount)
                kept.push_back({range.first, std::min(range.last, pageCount - 1)});
        }
        if (kept.empty())
            return false;
        ranges = std::move(kept);
        return true;
    }
    }
    return false;
}

RangeModeControls ChooseRangeMode(PrintRangeMode mode, std::u16string_view rangeText, int32_t pageCount,
                                  int32_t rangesPageCount)
{
    RangeModeControls controls;
    switch (mode) {
    case PrintRangeMode::All:
        controls.orderEnabled = pageCount != 1;
        break;
    case PrintRangeMode::CurrentView:
    case PrintRangeMode::CurrentPage:
        break;
    case PrintRangeMode::Pages:
        controls.rangeBoxEnabled = true;
        controls.orderEnabled = rangesPageCount != 1;
        // Only an empty box is filled, so typed text survives a change of mode.
        if (rangeText.empty())
            controls.filledRangeText = AsciiToU16("1-" + std::to_string(pageCount));
        break;
    }
    return controls;
}

std::string FormatPreviewCounter(std::string_view label, int32_t pageNumber, int32_t position, int32_t total,
                                 std::string_view pageWord, std::string_view ofWord)
{
    std::string text = label.empty() ? "\"" + std::to_string(pageNumber) + "\"" : std::string(label);
    text += " (";
    text += pageWord;
    text += std::to_string(position);
    text += ofWord;
    text += std::to_string(total);
    text += ")";
    return text;
}

} // namespace Zelk::App
