#pragma once

// The markup of row texts: a backslash starts a control word that runs to the next space or
// backslash; "\b" switches to bold, "\b0" back to normal, "\\" is a literal backslash, other
// control words are dropped, and so is one space right after a control word.
#include <string>
#include <string_view>
#include <vector>

namespace Zelk::App {

struct TreeTextRun
{
    std::u16string text;
    bool bold = false;
    bool operator==(const TreeTextRun&) const = default;
};

// The runs of the text, in order; empty runs are left out. `bold` is the weight before the first
// control word.
std::vector<TreeTextRun> ParseTreeMarkup(std::u16string_view text, bool bold = false);
// The text with the markup removed.
std::u16string StripTreeMarkup(std::u16string_view text);

} // namespace Zelk::App
