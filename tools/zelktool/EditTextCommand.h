#pragma once

// zelktool edit-text: replaces text of a page in place, typed at the caret as the view types it,
// in the document's fonts, and saves the file (see EditTextCommand.cpp for the command line).

namespace ZelkTool {

// Runs "zelktool edit-text ..." (argv[1] is "edit-text") with the engine started; the exit status.
int RunEditText(int argc, char** argv);

} // namespace ZelkTool
