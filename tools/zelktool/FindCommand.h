#pragma once

// zelktool find: the document search run as the search pane runs it, one line per hit; and
// zelktool text with --layout or --rtf: the copies of each page's text that the copy commands
// make (see FindCommand.cpp and TextCopyCommand.cpp for the command lines).

namespace ZelkTool {

// Runs "zelktool find ..." (argv[1] is "find") with the engine started; the exit status.
int RunFind(int argc, char** argv);
// Runs "zelktool text ... --layout | --rtf" with the engine started; the exit status.
int RunTextCopy(int argc, char** argv);
// Whether a text command line asks for a copy (--layout or --rtf) rather than the plain text.
bool IsTextCopy(int argc, char** argv);

} // namespace ZelkTool
