#pragma once

// zelktool block-edit: one edit of a text block of a page, recorded on the document's undo history
// as the view's tools record it, optionally undone, and the file saved (see BlockEditCommand.cpp
// for the command line).

namespace ZelkTool {

// Runs "zelktool block-edit ..." (argv[1] is "block-edit") with the engine started; the exit status.
int RunBlockEdit(int argc, char** argv);

} // namespace ZelkTool
