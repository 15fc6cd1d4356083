#pragma once

// Revision-5 passwords are Unicode text: the typed text as UTF-8, prepared by stringprep
// (GNU libidn) so that the same password typed in another normalisation form gives the same
// bytes, and cut to 127 bytes. SASLprep is the profile the standard names; Nameprep, which also
// folds case, is what some writers used, so a check may retry with it.
#include <string_view>

#include "engine/objects/base/AString.h"

namespace Zelk {

enum class PasswordProfile
{
    SASLprep,
    Nameprep,
};

// Unassigned code points are allowed in a password that is only checked, never in one that a
// new file will be encrypted with (a later Unicode version could map them differently).
enum class PasswordUse
{
    Check,
    Store,
};

// Prepared passwords are cut to this many bytes.
inline constexpr size_t kMaxPreparedPasswordSize = 127;

struct PreparedPassword
{
    bool accepted = false;
    CAString bytes;  // the prepared UTF-8 when accepted
    CAString reason; // stringprep's reason when refused
};

// The text (UTF-8) prepared with the profile. Refused (never turned into another password)
// when the text is not UTF-8, holds a NUL, or holds what the profile prohibits.
PreparedPassword PrepareRevision5Password(std::string_view text, PasswordProfile profile, PasswordUse use);

} // namespace Zelk
