/*
 * Wraps an engine call and a password-database lookup, turning an engine exception or a failed
 * lookup into an empty string.
 */
#include "app/shell/core/UserIdentity.h"

#include <pwd.h>
#include <unistd.h>

#include <exception>
#include <vector>

#include "engine/objects/startup/PDFZelk.h"

namespace Zelk::App {

CUString CreateGuidString()
{
    try {
        return PDFZelk::NewGuidString();
    } catch (const std::exception&) {
        return CUString();
    }
}

CUString GetCurrentUserName()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A missing entry still returns 0, so found is checked too; its strings lie in buffer.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_name)
        return CUString();
    return CUString::FromUtf8(found->pw_name);
}

} // namespace Zelk::App
