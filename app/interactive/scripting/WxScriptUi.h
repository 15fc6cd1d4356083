#pragma once

// WxScriptUi: the dialogs document scripts may cause, on the program's windows.
#include "app/interactive/scripting/core/ScriptUi.h"

namespace Zelk::Gui {

class WxScriptUi final : public App::ScriptUi
{
public:
    std::optional<std::string> ChooseFileToSubmit() override;
    App::AlertAnswer Alert(std::u16string_view message, std::u16string_view caption, App::AlertIcon icon,
                           App::AlertButtons buttons) override;
    void Beep() override;
    void Later(std::function<void()> work) override;
};

} // namespace Zelk::Gui
