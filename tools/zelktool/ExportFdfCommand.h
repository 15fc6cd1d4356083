#pragma once

// zelktool export-fdf: writes the values of every exported field of a file's form as an FDF
// file, or as the URL-encoded text a form submission sends (see ExportFdfCommand.cpp for the
// command line).

namespace ZelkTool {

// Runs "zelktool export-fdf ..." (argv[1] is "export-fdf") with the engine started; the exit status.
int RunExportFdf(int argc, char** argv);

} // namespace ZelkTool
