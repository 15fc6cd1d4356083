#pragma once

// zelktool fill: sets the values of form fields of a file, from NAME=VALUE pairs and an FDF
// file, rebuilding the appearances of their widgets, and writes the file (see FillCommand.cpp
// for the command line).

namespace ZelkTool {

// Runs "zelktool fill ..." (argv[1] is "fill") with the engine started; the exit status.
int RunFill(int argc, char** argv);

} // namespace ZelkTool
