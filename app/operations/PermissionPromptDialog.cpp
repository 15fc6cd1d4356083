/*
 * Shows a refusal and returns whether to show it again, on whichever thread it was found. Both
 * paths end in ShowOnThisThread; a worker gets there through a posted call and a future.
 */
#include "app/operations/PermissionPromptDialog.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <future>

#include "app/operations/PermissionDialog.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

namespace {

// Runs the dialog on the calling (UI) thread.
bool ShowOnThisThread(const App::PermissionRefusal& refusal)
{
    PermissionDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr,
                            App::ToWxString(App::LoadLocalizedString(refusal.textId)),
                            static_cast<uint16_t>(refusal.pictureId));
    dialog.ShowModal();
    return dialog.GetShowAgain();
}

} // namespace

PermissionPromptDialog& PermissionPromptDialog::Shared()
{
    static PermissionPromptDialog prompt;
    return prompt;
}

bool PermissionPromptDialog::ShowRefusal(int32_t, const App::PermissionRefusal& refusal)
{
    // Without an application object there is no event queue to post to, so the dialog runs right
    // here.
    if (wxIsMainThread() || !wxTheApp)
        return ShowOnThisThread(refusal);
    // A worker's refusal: the UI thread shows it, the worker waits for the answer.
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> shown = answer->get_future();
    // The posted function must be copyable and a promise is not, hence the shared pointer.
    wxTheApp->CallAfter([answer, refusal] {
        try {
            answer->set_value(ShowOnThisThread(refusal));
        } catch (...) {
            // Handed over, the exception is thrown again by get() on the worker instead of
            // escaping into the event loop.
            answer->set_exception(std::current_exception());
        }
    });
    return shown.get();
}

} // namespace Zelk::Gui
