#pragma once

// WxScriptUi: the dialogs document scripts may cause, on the program's windows.
#include "app/interactive/scripting/core/ScriptUi.h"

namespace Zelk::Gui {

class WxScriptUi final : public App::ScriptUi
{
public:
    std::optional<std::string> ChooseFileToSubmit() override;
};

} // namespace Zelk::Gui
