#pragma once

// zelktool export-word: the export of a document's text and images to a Word document, as the
// program's Save As runs it, without a window (see ExportWordCommand.cpp for the command line).

namespace ZelkTool {

// Runs "zelktool export-word ..." (argv[1] is "export-word") with the engine started; the exit
// status.
int RunExportWord(int argc, char** argv);

} // namespace ZelkTool
