#pragma once

// The viewer's find of the next occurrence, looked for on a worker so that the window stays live:
// a find that ends within a moment shows nothing; a longer one shows a progress dialog (the share
// of pages passed) whose Stop and Escape end the look within a page.
#include <chrono>

class wxWindow;

namespace Zelk {
class CCaret;
class CUString;
} // namespace Zelk

namespace Zelk::Gui {

enum class FindOutcome
{
    Found,    // the caret selects the occurrence
    NotFound, // none, around the whole cycle
    Stopped,  // the person stopped the look; the caret is as it was
};

// The dialog shows once the look has run this long.
inline constexpr std::chrono::milliseconds kFindDialogDelay{300};

FindOutcome FindNextWithProgress(CCaret& caret, const CUString& text, int32_t pageCount, wxWindow* parent,
                                 std::chrono::milliseconds dialogDelay = kFindDialogDelay);

} // namespace Zelk::Gui
