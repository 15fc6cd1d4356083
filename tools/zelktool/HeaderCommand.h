#pragma once

// zelktool make-header: a header/footer block made from a line of a page's text, as the view makes
// one from a selection, and the file saved (see HeaderCommand.cpp for the command line).

namespace ZelkTool {

// Run "zelktool make-header ..." with the engine started; the exit status.
int RunMakeHeader(int argc, char** argv);

} // namespace ZelkTool
