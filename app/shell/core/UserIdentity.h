#pragma once

// Who and what a new or edited annotation is stamped with: a fresh unique name and the user's
// login name. Neither fails: each gives an empty string instead.
#include "engine/objects/base/UString.h"

namespace Zelk::App {

// A new GUID in upper case without braces (36 characters); empty when none can be made.
CUString CreateGuidString();
// The login name of the process's user, from the password database; empty without an entry.
CUString GetCurrentUserName();

} // namespace Zelk::App
