/*
 * Splits the arguments into switch words and decides whether the server should run afterwards.
 * Each word is stored as given and also as its kind, at the same index of two parallel lists, so a
 * caller can act on the kind and still show the text. Nothing is carried out here.
 */
#include "printserver/core/ServerCommandLine.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <utility>

namespace Zelk::PrintServer {
namespace {

ServerSwitch SwitchOf(const std::string& word)
{
    static constexpr std::array<std::pair<const char*, ServerSwitch>, 6> kSwitches = {{
        {"regserver", ServerSwitch::RegServer},
        {"unregserver", ServerSwitch::UnregServer},
        {"installprinter", ServerSwitch::InstallPrinter},
        {"uninstallprinter", ServerSwitch::UninstallPrinter},
        {"unloadserver", ServerSwitch::UnloadServer},
        {"runAsUser", ServerSwitch::RunAsUser},
    }};
    // The whole word must match, so "regserver2" is Other.
    for (const auto& [name, kind] : kSwitches)
        if (::strcasecmp(word.c_str(), name) == 0)
            return kind;
    return ServerSwitch::Other;
}

} // namespace

ServerCommandLine ParseServerCommandLine(const std::vector<std::string>& arguments)
{
    ServerCommandLine line;
    for (const std::string& argument : arguments) {
        // A switch character starts a word wherever it stands; the word runs to the next blank,
        // tab or switch-free end.
        size_t at = 0;
        // One argument can hold several switches: "-autorun -debug" gives "autorun" from 1 to 8,
        // then the search resumes at the blank and finds "-" at 9. A "-" or "/" inside a word does
        // not split it.
        while ((at = argument.find_first_of("-/", at)) != std::string::npos) {
            const size_t start = at + 1;
            // Without a blank the search gives npos, which min turns into the argument's length.
            const size_t end = std::min(argument.find_first_of(" \t", start), argument.size());
            const std::string word = argument.substr(start, end - start);
            line.words.push_back(word);
            line.switches.push_back(SwitchOf(word));
            at = end;
        }
    }
    const auto stops = [](ServerSwitch kind) {
        return kind == ServerSwitch::RegServer || kind == ServerSwitch::UnregServer ||
               kind == ServerSwitch::UnloadServer || kind == ServerSwitch::InstallPrinter ||
               kind == ServerSwitch::UninstallPrinter;
    };
    // none_of is true for an empty list, so the test for at least one switch has to stand beside
    // it.
    line.runsServer =
        !line.switches.empty() && std::none_of(line.switches.begin(), line.switches.end(), stops);
    return line;
}

} // namespace Zelk::PrintServer
