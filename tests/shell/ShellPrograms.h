#pragma once

// The desktop satellites' programs and class libraries of this build: bin/ beside the
// thumbnailer, lib/zelk-pdf beside bin/.
#include <filesystem>
#include <string>

#include "tests/support/TestPaths.h"

namespace ZelkTest {

inline std::string BuiltProgram(const char* name)
{
    return (std::filesystem::path(ZELK_THUMBNAILER_PATH).parent_path() / name).string();
}

inline std::string BuiltClassLibrary(const char* name)
{
    return (std::filesystem::path(ZELK_THUMBNAILER_PATH).parent_path().parent_path() / "lib/zelk-pdf" / name)
        .string();
}

} // namespace ZelkTest
