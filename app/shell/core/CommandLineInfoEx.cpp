#include "app/shell/core/CommandLineInfoEx.h"

namespace Zelk::App {

void CommandLineInfoEx::ParseParam(std::string_view param, bool isSwitch, bool isLast)
{
    if (m_pendingPassword) {
        // A password may begin with "-": the parser took that off as a switch's mark.
        m_password = std::string(isSwitch ? "-" : "") + std::string(param);
        m_pendingPassword = false;
        // Nothing for the framework but its last-parameter rule.
        CommandLineInfo::ParseParam({}, true, isLast);
        return;
    }
    if (isSwitch && param == "-password") {
        m_pendingPassword = true;
        CommandLineInfo::ParseParam({}, true, isLast);
        return;
    }
    if (!isSwitch && m_pendingPipeName) {
        m_pipeName = param;
        m_pendingPipeName = false;
        return;
    }
    if (param == "hideMode") {
        m_hideMode = true;
        return;
    }
    if (param == "empty") {
        m_empty = true;
        return;
    }
    if (param == "newInstance") {
        m_newInstance = true;
        return;
    }
    if (param == "startServerPipe") {
        m_startServerPipe = true;
        m_pendingPipeName = true;
        return;
    }
    if (param == "cc")
        m_cc = true;
    CommandLineInfo::ParseParam(param, isSwitch, isLast);
}

} // namespace Zelk::App
