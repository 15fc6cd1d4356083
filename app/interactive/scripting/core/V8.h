#pragma once

// The one header that brings V8 in. The program is built against the V8 10.2 of Debian's
// libnode108 (unpacked privately by scripts/setup): another V8's headers would compile and then
// fail at run time, so the version is checked here at compile time.
#include <libplatform/libplatform.h>
#include <v8.h>

static_assert(V8_MAJOR_VERSION == 10 && V8_MINOR_VERSION == 2,
              "the scripting layer is built for V8 10.2 (Debian's libnode108); see scripts/setup");
