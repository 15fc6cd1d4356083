// The print server's switches: words after "-" or "/", without regard to case, and whether the
// server runs after them.
#include <gtest/gtest.h>

#include "printserver/core/ServerCommandLine.h"

using namespace Zelk::PrintServer;

TEST(ServerCommandLine, ReadsSwitchesAndWhetherTheServerRuns)
{
    using S = ServerSwitch;
    const struct
    {
        std::vector<std::string> arguments;
        // A word that is a switch but not a known one gives Other, as "-regserverx" does: the
        // whole word must match, not only its start.
        std::vector<S> switches;
        // In these rows the server runs when there is at least one switch and each is Other or
        // RunAsUser. One further switch is enough to stop it, as in "-installprinter -autorun".
        bool runs;
    } cases[] = {
        {{}, {}, false},
        {{"plain", "words"}, {}, false},
        {{"-autorun"}, {S::Other}, true},
        {{"/autorun"}, {S::Other}, true},
        {{"-Embedding"}, {S::Other}, true},
        {{"/REGSERVER"}, {S::RegServer}, false},
        {{"-unregserver"}, {S::UnregServer}, false},
        {{"-installprinter", "-autorun"}, {S::InstallPrinter, S::Other}, false},
        {{"-UninstallPrinter"}, {S::UninstallPrinter}, false},
        {{"-runasuser"}, {S::RunAsUser}, true},
        {{"-autorun", "-unloadserver"}, {S::Other, S::UnloadServer}, false},
        {{"-debug -regserver"}, {S::Other, S::RegServer}, false},
        {{"-regserverx"}, {S::Other}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // A single argument can hold several switches: "-debug -regserver" gives Other and then
        // RegServer.
        const ServerCommandLine line = ParseServerCommandLine(c.arguments);
        EXPECT_EQ(line.switches, c.switches);
        EXPECT_EQ(line.runsServer, c.runs);
        // Each switch keeps its word, and plain words leave none.
        EXPECT_EQ(line.words.size(), line.switches.size());
    }
}
