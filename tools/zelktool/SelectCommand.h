#pragma once

// zelktool select: places the caret on the text under a point of a page as a click does, selects
// from there as the view's word, block or Shift+Right commands do, and prints what is selected
// (see SelectCommand.cpp for the command line).

namespace ZelkTool {

// Runs "zelktool select ..." (argv[1] is "select") with the engine started; the exit status.
int RunSelect(int argc, char** argv);

} // namespace ZelkTool
