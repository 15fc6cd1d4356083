#pragma once

// The application's command-line switches on top of the framework's record: "hideMode" (the
// window is never shown by start-up), "empty" (no untitled document), "newInstance" (no
// single-instance test), "startServerPipe" followed by the viewer pipe's name, and "cc" (re-save
// the named file without a window, then end). The words are compared exactly; a plain parameter
// with the same text counts as the switch. "--password" takes the parameter after it, whatever
// it is, as the open password of the file printed by "p" and "pt".
#include <string>
#include <string_view>

#include "app/shell/core/CommandLineInfo.h"

namespace Zelk::App {

class CommandLineInfoEx : public CommandLineInfo
{
public:
    // The first four switches and the pipe name stop here: when one of them is the last
    // parameter, the framework's last-parameter rule does not run and the shell command stays
    // new-file. "cc" and everything else go on to the framework.
    void ParseParam(std::string_view param, bool isSwitch, bool isLast) override;

    bool HideMode() const { return m_hideMode; }
    bool Empty() const { return m_empty; }
    bool NewInstance() const { return m_newInstance; }
    // Makes this start an independent instance (a file the running one did not take opens here).
    void SetNewInstance() { m_newInstance = true; }
    bool StartServerPipe() const { return m_startServerPipe; }
    bool Cc() const { return m_cc; }
    // The plain parameter that followed "startServerPipe", as given.
    const std::string& PipeName() const { return m_pipeName; }
    // The parameter that followed "--password", as given; empty without one.
    const std::string& Password() const { return m_password; }

private:
    bool m_hideMode = false;
    bool m_empty = false;
    bool m_newInstance = false;
    bool m_startServerPipe = false;
    bool m_cc = false;
    std::string m_pipeName;
    std::string m_password;
    bool m_pendingPassword = false;
    // Set by "startServerPipe" until the next plain parameter has been taken as the pipe name.
    bool m_pendingPipeName = false;
};

} // namespace Zelk::App
