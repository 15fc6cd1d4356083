/*
 * Runs a password through libidn's stringprep under the chosen profile and returns either the
 * prepared bytes or a reason. The accepted flag starts false and is set only once the library has
 * succeeded, so each early return is a refusal.
 */
#include "engine/objects/security/Password_Preparation.h"

#include <stringprep.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace Zelk {

PreparedPassword PrepareRevision5Password(std::string_view text, PasswordProfile profile, PasswordUse use)
{
    PreparedPassword result;
    // stringprep reads a C string: a NUL inside would silently cut the password short.
    if (text.find('\0') != std::string_view::npos) {
        result.reason = "The password holds a NUL character";
        return result;
    }
    const std::string input(text);
    const char* profileName = profile == PasswordProfile::SASLprep ? "SASLprep" : "Nameprep";
    const auto flags = use == PasswordUse::Store ? STRINGPREP_NO_UNASSIGNED : Stringprep_profile_flags(0);
    char* output = nullptr;
    const int rc = stringprep_profile(input.c_str(), &output, profileName, flags);
    // The library allocates the output on the heap; owning it here frees it on the refusal path as
    // well.
    std::unique_ptr<char, decltype(&std::free)> owned(output, &std::free);
    if (rc != STRINGPREP_OK || !output) {
        result.reason = CAString(stringprep_strerror(static_cast<Stringprep_rc>(rc)));
        return result;
    }
    std::string_view prepared(output, std::strlen(output));
    result.accepted = true;
    // The limit counts bytes, not characters; shorter results pass whole.
    result.bytes = CAString(prepared.substr(0, kMaxPreparedPasswordSize));
    return result;
}

} // namespace Zelk
