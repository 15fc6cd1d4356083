#pragma once

// The page choices of the print dialog without its window: which pages each range mode prints,
// what choosing a mode does to the range box and to the order and subset controls, and the text of
// the preview's page counter.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/core/services/PageRange.h"

namespace Zelk::App {

enum class PrintRangeMode : int32_t
{
    All,
    CurrentView,
    CurrentPage,
    Pages,
};

// The pages to print: All the whole document, Current View and Current Page the current page
// (1-based), Pages the typed ranges within the document (ranges cut at its last page, those past
// it left out). False, with the list untouched, without pages (no document) or when the typed text
// gives no page of the document.
bool CollectPageRanges(PrintRangeMode mode, std::u16string_view rangeText, int32_t pageCount,
                       int32_t currentPage, std::vector<PageRange>& ranges);

// What choosing a range mode does to the controls beside it.
struct RangeModeControls
{
    bool rangeBoxEnabled = false;
    // "Reverse Pages" and the subset list.
    bool orderEnabled = false;
    // The text the range box is filled with ("1-<page count>" when Pages finds it empty).
    std::optional<std::u16string> filledRangeText;
};

// rangesPageCount: the number of pages the preview's ranges now hold (Pages keeps the order
// controls only when they hold more than one).
RangeModeControls ChooseRangeMode(PrintRangeMode mode, std::u16string_view rangeText, int32_t pageCount,
                                  int32_t rangesPageCount);

// The preview's counter, UTF-8: the page's label, or its 1-based number in double quotes when it
// has none, then "(<pageWord><position><ofWord><total>)": "\"3\" (Page 1 of 5)".
std::string FormatPreviewCounter(std::string_view label, int32_t pageNumber, int32_t position, int32_t total,
                                 std::string_view pageWord, std::string_view ofWord);

} // namespace Zelk::App
