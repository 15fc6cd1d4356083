#pragma once

// FormEvents: one form event of a widget dispatched to the document's scripts: the event
// published with its values, the action chain run by the view, the event ended and what the
// scripts left in it read back. Without scripts (no script document, or a document whose scripts
// do not run) the chain still runs for its other actions and the event comes back as it went:
// accepted, value and change unchanged.
#include "app/operations/core/ScriptHost.h"

namespace Zelk {
class PDFActionTree;
} // namespace Zelk

namespace Zelk::Gui {

class WrapperHost;

// Whether the chain holds any action.
bool HasActions(const PDFActionTree* actions);

// Dispatches the event over the chain through the view (userInitiated: a person's click or key
// caused it). The view null: nothing runs and the event is accepted.
App::ScriptEventResult DispatchFormEvent(WrapperHost* view, const App::FormEvent& event,
                                         const PDFActionTree& actions, bool userInitiated);

} // namespace Zelk::Gui
