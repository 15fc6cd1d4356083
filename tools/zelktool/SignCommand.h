#pragma once

// zelktool sign: signs an empty signature field of a file with a PKCS#12 digital ID and writes
// the signed file (see SignCommand.cpp for the command line).

namespace ZelkTool {

// Runs "zelktool sign ..." (argv[1] is "sign") with the engine started; the exit status.
int RunSign(int argc, char** argv);

} // namespace ZelkTool
