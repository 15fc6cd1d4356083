/*
 * Runs a widget event's action chain between BeginEvent and EndEvent, so its scripts see the event
 * and their answer comes back to the caller.
 */
#include "app/interactive/widgets/core/FormEvents.h"

#include "app/interactive/widgets/core/WidgetHost.h"
#include "app/operations/core/DocumentCore.h"
#include "engine/document/navigation/PDFActionTree.h"

namespace Zelk::Gui {

bool HasActions(const PDFActionTree* actions)
{
    return actions && actions->GetFirstAction();
}

App::ScriptEventResult DispatchFormEvent(WrapperHost* view, const App::FormEvent& event,
                                         const PDFActionTree& actions, bool userInitiated)
{
    // An absent value or change comes back as an empty string.
    App::ScriptEventResult unchanged{true, event.value.value_or(CUString()),
                                     event.change.value_or(CUString()), false};
    if (!view)
        return unchanged;
    auto* host = dynamic_cast<WidgetHost*>(view);
    App::DocumentCore* document = host ? host->GetScriptDocument() : nullptr;
    App::ScriptHost* scripts = document ? &document->GetScriptHost() : nullptr;
    // A host that only logs gets no event; the chain runs by itself.
    if (!scripts || dynamic_cast<App::LoggingScriptHost*>(scripts)) {
        view->ExecuteAction(actions, userInitiated);
        return unchanged;
    }
    scripts->BeginEvent(*document, event);
    // BeginEvent may leave a context entered, so EndEvent must run on a throw as well.
    try {
        view->ExecuteAction(actions, userInitiated);
    } catch (...) {
        scripts->EndEvent(*document);
        throw;
    }
    return scripts->EndEvent(*document);
}

} // namespace Zelk::Gui
