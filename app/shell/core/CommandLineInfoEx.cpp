#include "app/shell/core/CommandLineInfoEx.h"

namespace Zelk::App {

void CommandLineInfoEx::ParseParam(std::string_view param, bool isSwitch, bool isLast)
{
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
