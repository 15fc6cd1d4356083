// The UI texts' peer for the start-up tests: a text looked up from a static constructor in another
// file (TextsPeerEarly.cpp), by a handler registered there, in main, and from the destructor of a
// function-local singleton at exit, after main has switched to German. Each prints
// "<where>: <text>" on its own line.
#include <cstdio>

#include "app/shell/core/texts/Languages.h"
#include "platform/codepage/CodePage.h"

namespace {

void Print(const char* label, uint32_t id)
{
    std::printf("%s: %s\n", label, Zelk::Platform::WideToAnsi(Zelk::App::LoadLocalizedString(id)).c_str());
}

class LateLookup
{
public:
    static LateLookup& Instance()
    {
        static LateLookup instance;
        return instance;
    }
    ~LateLookup() { Print("exit", 2433); }
};

} // namespace

int main()
{
    LateLookup::Instance();
    Zelk::App::SetLanguage(Zelk::App::kLanguageGerman);
    Print("main", 2431);
    return 0;
}
