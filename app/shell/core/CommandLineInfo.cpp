/*
 * Turns the program's arguments into a shell command, a file name and a printer name. The parser
 * strips the switch mark and calls the virtual ParseParam once per argument, in order; what a
 * plain parameter means depends on what came before it.
 */
#include "app/shell/core/CommandLineInfo.h"

#include <filesystem>
#include <vector>

namespace Zelk::App {

void CommandLineInfo::ParseParam(std::string_view param, bool isSwitch, bool isLast)
{
    if (isSwitch && param == "p") {
        m_shellCommand = Shell::FilePrint;
    } else if (isSwitch && param == "pt") {
        m_shellCommand = Shell::FilePrintTo;
        m_printToParameters = 3;
    } else if (!isSwitch && !m_fileName.empty() && m_printToParameters > 0) {
        // The count is 3 only for the first name after the file: of "-pt a.pdf P D Q", P is kept,
        // while D and Q just bring the count to 0.
        if (m_printToParameters-- == 3)
            m_printerName = param;
    } else if (!isSwitch && m_fileName.empty() && !param.empty()) {
        // A relative name means the folder this process started in; handed to a running instance,
        // which started elsewhere, it would name another file.
        std::error_code error;
        std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(param), error);
        m_fileName = error ? std::string(param) : path.lexically_normal().string();
    }
    // Testing for FileNew leaves a print command as it is.
    if (isLast && m_shellCommand == Shell::FileNew && !m_fileName.empty())
        m_shellCommand = Shell::FileOpen;
}

void ParseCommandLine(CommandLineInfo& info, std::span<const std::string_view> arguments)
{
    for (size_t index = 1; index < arguments.size(); ++index) {
        std::string_view param = arguments[index];
        const bool isSwitch = !param.empty() && param.front() == '-';
        // Only one dash comes off, so "--password" arrives as "-password".
        if (isSwitch)
            param.remove_prefix(1);
        info.ParseParam(param, isSwitch, index + 1 == arguments.size());
    }
}

void ParseCommandLine(CommandLineInfo& info, int argc, const char* const* argv)
{
    std::vector<std::string_view> arguments;
    for (int index = 0; index < argc; ++index)
        arguments.emplace_back(argv[index] ? argv[index] : "");
    ParseCommandLine(info, arguments);
}

} // namespace Zelk::App
