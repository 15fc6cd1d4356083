#pragma once

// Looking up a function of a library opened at run time (dlopen) under its own type: for the
// libraries the engine loads on first use rather than at start.
#include <dlfcn.h>

namespace Zelk {

// Sets function to the library's symbol of that name; false (and null) when it has none.
template <class Function> bool ResolveLibrarySymbol(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

} // namespace Zelk
