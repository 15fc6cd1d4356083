// A static object of its own file: its constructor runs before main, in an order against the other
// files' statics that nobody fixes, and looks a UI text up and registers a language handler then.
#include <cstdio>

#include "app/shell/core/texts/Languages.h"
#include "platform/codepage/CodePage.h"

namespace {

void Print(const char* label, uint32_t id)
{
    std::printf("%s: %s\n", label, Zelk::Platform::WideToAnsi(Zelk::App::LoadLocalizedString(id)).c_str());
}

struct EarlyLookup
{
    EarlyLookup()
    {
        Print("static", 2433);
        Zelk::App::RegisterLanguageChangeHandler([] { Print("handler", 2433); });
    }
};

const EarlyLookup g_earlyLookup;

} // namespace
