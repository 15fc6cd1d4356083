/*
 * Keeps one borrowed host pointer and derives each lookup from it: the active view is reached
 * through the main frame and the frame through the host, so a missing link in that chain ends in
 * null, false or kClipboardEmpty.
 */
#include "app/commands/core/CommandHost.h"

#include "app/commands/core/Action.h"

namespace Zelk::App {

namespace {

CommandHost* s_host = nullptr;

} // namespace

void SetCommandHost(CommandHost* host)
{
    s_host = host;
}

CommandHost* GetCommandHost()
{
    return s_host;
}

bool HasMainFrame()
{
    return GetMainFrame() != nullptr;
}

MainFrame* GetMainFrame()
{
    return s_host ? s_host->FindMainFrame() : nullptr;
}

bool HasActiveView()
{
    return GetActiveView() != nullptr;
}

DocumentView* GetActiveView()
{
    const MainFrame* frame = GetMainFrame();
    return frame ? frame->GetActiveDocumentView() : nullptr;
}

Application* GetApplication()
{
    return s_host ? s_host->FindApplication() : nullptr;
}

int32_t GetClipboardKind()
{
    return s_host ? s_host->GetClipboardKind() : kClipboardEmpty;
}

void RefreshWhileViewActive(Action& action, const ActionParams& params)
{
    action.SetEnabled(HasActiveView());
    // The qualified call runs the base refresh itself; a plain one would dispatch back to the
    // command's override that called this helper.
    action.Action::Refresh(params);
}

} // namespace Zelk::App
