/*
 * Asks the settings object to start an instance that will serve the given pipe, and remembers only
 * whether the asking failed.
 */
#include "shell/viewerclient/SettingsServerStarter.h"

#include "platform/codepage/CodePage.h"

namespace Zelk::Shell {

std::u16string EmbeddedInstanceParameters(const std::string& pipeName)
{
    return u"-hideMode -empty -newInstance -startServerPipe " + Platform::AnsiToWide(pipeName);
}

SettingsServerStarter::SettingsServerStarter(SettingsSource settings) : m_settings(std::move(settings)) {}

bool SettingsServerStarter::Start(const std::string& pipeName)
{
    Com::ComPtr<Velmora::IPDFSettings> settings;
    const bool started = m_settings && Com::SUCCEEDED(m_settings(settings)) && settings &&
                         Com::SUCCEEDED(settings->ShellExecute(EmbeddedInstanceParameters(pipeName)));
    // HasEnded returns this, so after a successful start ViewerClient goes on trying to connect
    // until it succeeds or is stopped.
    m_failed = !started;
    return started;
}

} // namespace Zelk::Shell
