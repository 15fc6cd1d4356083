#pragma once

// ViewCursors: the one table of mouse cursors the page views share, by cursor code: 0 to 7 the
// toolkit's stock arrow, moves, resizes, text beam and cross, 8 to 12 our own hand, grab, pointing
// hand, target and pencil pictures with their hot spots. It keeps the current code, which the view
// shows again whenever the pointer is over its client area. Window thread only.
#include <wx/cursor.h>

#include <cstdint>

namespace Zelk::Gui {

class ViewCursors
{
public:
    static constexpr int32_t kArrow = 0;
    static constexpr int32_t kSizeAll = 1;
    static constexpr int32_t kSizeNS = 2;
    static constexpr int32_t kSizeWE = 3;
    static constexpr int32_t kSizeNESW = 4;
    static constexpr int32_t kSizeNWSE = 5;
    static constexpr int32_t kIBeam = 6;
    static constexpr int32_t kCross = 7;
    static constexpr int32_t kOpenHand = 8;
    static constexpr int32_t kGrabHand = 9;
    static constexpr int32_t kPointHand = 10;
    static constexpr int32_t kTarget = 11;
    static constexpr int32_t kPencil = 12;
    static constexpr int32_t kCount = 13;

    // Makes the code current and shows its cursor; codes outside the table change nothing.
    static void Set(int32_t code);
    static int32_t Current();
    // The cursor of a code (the arrow for one outside the table), loaded on first use.
    static const wxCursor& Get(int32_t code);
};

} // namespace Zelk::Gui
