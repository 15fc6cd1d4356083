#pragma once

// Private folders for one settings test (runtime folder for the sockets, registry, home) and where
// the settings socket lives in them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/pipes/PipeNames.h"
#include "printcom/settings/PipeClient.h"
#include "tests/support/Environment.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

class PrivateFoldersTest : public ::testing::Test
{
protected:
    PrivateFoldersTest()
    {
        for (const char* folder : {"run", "config", "home"})
            std::filesystem::create_directories(scratch / folder);
    }

    std::string SocketPath() const
    {
        return Zelk::Pipes::RuntimeSocketPath("pipe", Zelk::Velmora::kSettingsPipeName);
    }

    ScratchFolder scratch{"settings"};
    ScopedEnvironment runtime{"XDG_RUNTIME_DIR", (scratch / "run").string()};
    ScopedEnvironment config{"XDG_CONFIG_HOME", (scratch / "config").string()};
    ScopedEnvironment home{"HOME", (scratch / "home").string()};
    ScopedEnvironment lpdest{"LPDEST", nullptr};
    ScopedEnvironment printer{"PRINTER", nullptr};
};

} // namespace ZelkTest
