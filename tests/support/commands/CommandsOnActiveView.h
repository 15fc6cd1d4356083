#pragma once

// The registry of every command with an active view of a loaded document whose gate allows
// everything and shows its refusals through the fake prompt: the ground the command tests stand on.
#include <cstdint>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/CommandTable.h"
#include "tests/support/commands/FakeServices.h"

namespace ZelkTest {

struct CommandsOnActiveView
{
    CommandsOnActiveView() : store(GetCommandTable())
    {
        view.document = &document;
        document.firstView = &view;
        view.gate.Init(-1, true);
        view.gate.SetPrompt(&prompt);
        host.Activate(&view);
    }

    Action& Command(uint32_t id) { return *store.Get(id); }
    // Refreshes the command first, as the controls do before the user can press it.
    void Execute(uint32_t id, const ActionParams& params = DefaultParams())
    {
        store.Refresh(id);
        Command(id).Execute(params);
    }

    ActionStore store;
    FakeCommandHost host;
    FakeDocumentView view;
    FakePDFDocument document;
    FakePermissionPrompt prompt;
};

} // namespace ZelkTest
