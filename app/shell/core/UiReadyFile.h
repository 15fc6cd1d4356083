#pragma once

// The ready file that tests and checks read: when ZELK_UI_READY_FILE names a file, the program
// lists there what a reader may click or compare, one line each: "page N X Y W H" for the pages the
// view shows with current images, then "pane ID X Y W H" for the status bar's visible panes, all in
// screen pixels (the page field's pane followed by the field's text), then the ribbon's "tab ID X Y
// W H" for every tab and "control ID X Y W H" for every control of the current tab that shows, and
// "font FACE", the face its labels ask for; then the side bars and panes: "bar ID X Y W H" for each
// shown bar or pane, "hidetab ID X Y W H" for each tab of the auto-hide strip, and for each shown
// tree "tree ID X Y W H N" (N rows shown in all) followed by "row ID I X Y W H S TEXT" for each
// drawn row (I its display index, S "*" when selected else "-", TEXT UTF-8 without markup); last,
// "start KIND [ID]" for each part the start built, once, in the order it was first built: "start page N" when
// the first page is on the screen, "start tab ID" for each ribbon tab given its controls, "start
// fonts" for the font catalogue. The file is written once the view has listed its pages (a reader
// waits for them), again whenever a list changes, and always whole (written beside and renamed).
// UI thread.
#include <string>
#include <string_view>

namespace Zelk::App {

inline constexpr const char* kUiReadyFileVariable = "ZELK_UI_READY_FILE";

enum class UiReadySection
{
    Pages,
    Panes,
    Ribbon,
    SidePanes,
    // While the New Form Assistant is open: "wizard PAGEID", then "wstep ID X Y W H V E C" for each
    // step of its panel (V "v" or "h" for visible or hidden, E "e" or "d" for enabled or disabled, C
    // "c" for the current step else "-"), then "wctl ID X Y W H" for Back (8001), Next (8002),
    // Cancel (2) and the current page's controls. Written even before any page is shown.
    Wizard
};

// Replaces the section's lines (each ending with a line feed) and writes the file when its text
// changed and the pages section (or the assistant's) is not empty. Nothing without the variable.
void PublishUiReadySection(UiReadySection section, std::string lines);

// Adds "start WHAT" to the file's start lines unless they have it (the first listing of pages
// adds "start page N" of itself). Nothing without the variable. Any thread.
void NoteUiReadyStart(std::string_view what);

} // namespace Zelk::App
