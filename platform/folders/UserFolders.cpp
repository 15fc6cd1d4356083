/*
 * Works out the user's home, data and documents folders from environment variables, the password
 * database and the XDG user-dirs file. An environment value counts only when it is an absolute
 * path; otherwise the next source is tried, and an empty string means that no source gave an
 * answer. The home folder is the base of the other two defaults. Nothing is cached, so a changed
 * environment or file shows at the next call.
 */
#include "platform/folders/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>

#include "platform/paths/Paths.h"

namespace Zelk::Platform {
namespace {

// An environment value that is an absolute path; relative values are ignored, as the XDG
// base directory rules ask.
std::string AbsoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value && value[0] == '/')
        return value;
    return {};
}

// The value of XDG_DOCUMENTS_DIR in a user-dirs file: a line XDG_DOCUMENTS_DIR="$HOME/..." or
// XDG_DOCUMENTS_DIR="/absolute/...". Empty when the file or the line is missing or malformed.
std::string DocumentsFromUserDirs(const std::string& file, const std::string& home)
{
    std::ifstream in(file);
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
    for (std::string line; std::getline(in, line);) {
        std::string_view text = line;
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        // A shorter line just compares unequal, since substr stops at the end of the text. A line
        // commented out with # does not match either. The first line that matches decides: if it
        // is malformed the result is empty and later lines are not read.
        if (text.substr(0, kKey.size()) != kKey)
            continue;
        text.remove_prefix(kKey.size());
        if (text.empty() || text.front() != '"')
            return {};
        // The quoted value, with its backslash escapes (\" and \\) undone.
        std::string value;
        bool closed = false;
        for (size_t i = 1; i < text.size(); ++i) {
            // The escaped character is taken as it is, so \" does not end the value. A backslash
            // at the very end of the line has nothing to escape and is kept, but the value is then
            // unclosed and refused.
            if (text[i] == '\\' && i + 1 < text.size()) {
                value.push_back(text[++i]);
            } else if (text[i] == '"') {
                closed = true;
                break;
            } else {
                value.push_back(text[i]);
            }
        }
        if (!closed)
            return {};
        std::string unescaped;
        // $HOME counts only as a whole first component: with the home /home/u, "$HOME/Docs" gives
        // /home/u/Docs, while "$HOMEX/Docs" is refused.
        if (value == "$HOME" || value.starts_with("$HOME/")) {
            if (home.empty())
                return {};
            unescaped = home + value.substr(5);
        } else if (!value.empty() && value.front() == '/') {
            unescaped = value;
        } else {
            return {};
        }
        while (unescaped.size() > 1 && unescaped.back() == '/')
            unescaped.pop_back();
        return unescaped;
    }
    return {};
}

} // namespace

std::string HomeFolder()
{
    std::string home = AbsoluteFromEnvironment("HOME");
    if (!home.empty())
        return home;
    struct passwd entry
    {
    };
    struct passwd* found = nullptr;
    char buffer[4096];
    // A user without an entry gives 0 with found left null, so both are tested. pw_dir points into
    // buffer, and the returned string copies it before the buffer goes.
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::string DataHomeFolder()
{
    std::string data = AbsoluteFromEnvironment("XDG_DATA_HOME");
    if (!data.empty())
        return data;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : JoinPath(home, ".local/share");
}

std::string DocumentsFolder()
{
    const std::string home = HomeFolder();
    std::string config = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty())
        config = JoinPath(home, ".config");
    if (!config.empty()) {
        // An empty home is passed on too: an absolute value in the file still works without it.
        std::string documents = DocumentsFromUserDirs(JoinPath(config, "user-dirs.dirs"), home);
        if (!documents.empty())
            return documents;
    }
    return home.empty() ? std::string() : JoinPath(home, "Documents");
}

} // namespace Zelk::Platform
