#pragma once

// zelktool annotate: adds one annotation (a note, a highlight, a stamp or an ink stroke) to a page
// of a file as the view adds it, and writes the file (see AnnotateCommand.cpp for the command
// line).

namespace ZelkTool {

// Runs "zelktool annotate ..." (argv[1] is "annotate") with the engine started; the exit status.
int RunAnnotate(int argc, char** argv);

} // namespace ZelkTool
