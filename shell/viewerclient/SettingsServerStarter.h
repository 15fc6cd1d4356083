#pragma once

// The start of an embedded instance through the print server: the viewer asks the settings
// object's ShellExecute with the instance's switches and the pipe name, and the print server, which
// checks them, starts the program. The instance is not this process's child: there is nothing to
// collect, and its end shows only as the pipe closing.
#include <functional>
#include <string>

#include "platform/com/Unknown.h"
#include "printcom/settings/IPDFSettings.h"
#include "shell/viewerclient/ViewerStarter.h"

namespace Zelk::Shell {

// "-hideMode -empty -newInstance -startServerPipe " + the pipe name: one text, single blanks.
std::u16string EmbeddedInstanceParameters(const std::string& pipeName);

class SettingsServerStarter final : public ViewerStarter
{
public:
    // The process's settings object, or the failure of its creation.
    using SettingsSource = std::function<Com::HRESULT(Com::ComPtr<Velmora::IPDFSettings>&)>;

    explicit SettingsServerStarter(SettingsSource settings);

    // True when the settings object could be had and ShellExecute succeeded.
    bool Start(const std::string& pipeName) override;
    bool HasEnded() override { return m_failed; }
    void Finish(std::chrono::milliseconds) override {}

private:
    SettingsSource m_settings;
    bool m_failed = false;
};

} // namespace Zelk::Shell
