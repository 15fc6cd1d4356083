#pragma once

// How the commands reach the running GUI: the GUI sets one CommandHost at start-up (and clears it
// at exit), and the accessors read it anew on every call. Without a host there is no main frame,
// no view and no application, which is how the command core runs in tests without a display.
#include <cstdint>

#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/ShellServices.h"

namespace Zelk::App {

struct ActionParams;
class Action;

class CommandHost
{
public:
    virtual ~CommandHost() = default;
    // The main window when it is the main frame; null otherwise.
    virtual MainFrame* FindMainFrame() const = 0;
    virtual Application* FindApplication() const = 0;
    // What the clipboard holds: 2 Unicode text, else 1 a bitmap, else 0.
    virtual int32_t GetClipboardKind() const = 0;
};

// The host the accessors read; null (the default) for none. The host is borrowed.
void SetCommandHost(CommandHost* host);
CommandHost* GetCommandHost();

bool HasMainFrame();
// Null when the main window is missing or is no main frame.
MainFrame* GetMainFrame();
// A main frame whose active child frame has an active view.
bool HasActiveView();
// The active view; null without one (also without a main frame).
DocumentView* GetActiveView();
Application* GetApplication();
// 0 without a host.
int32_t GetClipboardKind();

// The refresh several commands share: enabled while a document view is active, then the base
// refresh with the parameters.
void RefreshWhileViewActive(Action& action, const ActionParams& params);

} // namespace Zelk::App
