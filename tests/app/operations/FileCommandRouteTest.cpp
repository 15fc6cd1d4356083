// The document's File commands run their commands of the registry, print direct and print preview
// the print command; other ids are not the document's.
#include <gtest/gtest.h>

#include "app/commands/core/ActionStore.h"
#include "app/operations/core/FileCommandRoute.h"
#include "tests/app/commands/SpyAction.h"

using namespace Zelk::App;

TEST(FileCommandRoute, EachFileCommandRunsItsCommand)
{
    std::vector<std::string> journal;
    ActionStore store{std::span<const CommandRegistration>()};
    for (const uint32_t id : {57602u, 57603u, 57604u, 57607u, 57608u, 57609u, 57612u}) {
        auto spy = std::make_shared<ZelkTest::SpyAction>(std::to_string(id), journal);
        spy->Enable();
        store.GetOrCreateEntry(id, id).action = spy;
    }
    const struct
    {
        uint32_t command;
        const char* runs; // nothing for a command the document does not route
    } cases[] = {
        {57602, "57602:Execute"}, {57603, "57603:Execute"}, {57604, "57604:Execute"},
        {57607, "57607:Execute"}, {57608, "57607:Execute"}, {57609, "57607:Execute"},
        {57612, "57612:Execute"}, {57601, nullptr},         {57605, nullptr},
        {57606, nullptr},         {2400, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        journal.clear();
        EXPECT_EQ(RouteFileCommand(store, c.command), c.runs != nullptr);
        EXPECT_EQ(journal, c.runs ? std::vector<std::string>{c.runs} : std::vector<std::string>{});
    }
}
