#pragma once

// zelktool add-text and restyle: new text in a text block of its own at a page point, and found
// text given another font, size or colour, both made through the caret as the view makes them, and
// the file saved (see TextBlockCommands.cpp for the command lines).

namespace ZelkTool {

// Run "zelktool add-text ..." and "zelktool restyle ..." (argv[1] names the command) with the
// engine started; the exit status.
int RunAddText(int argc, char** argv);
int RunRestyle(int argc, char** argv);

} // namespace ZelkTool
