#pragma once

// The product version as the program reports it (to the engine's error reports, the about box):
// built from the version kept in the program's resource form, "1, 0, 0, 1", as "1.0.0.1".
#include <string>
#include <string_view>

namespace Zelk::App {

// The program's product version text. Made once, on the first call from any thread; every
// caller gets its own copy (the engine asks from its worker threads).
std::u16string ReadExeProductVersion();

// The resource form with each ", " made ".".
std::u16string ProductVersionFromResource(std::u16string_view resource);

} // namespace Zelk::App
