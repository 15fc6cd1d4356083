// zelkpdf-regsvr: registers (or with -u unregisters) the classes of a class library for the user:
// loads the library and calls its DllRegisterServer (DllUnregisterServer). Prints the result as
// 0x%08X; exits 0 for S_OK, else 1.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/com/ClassLayer.h"

using namespace Zelk::Com;

namespace {

HRESULT Run(const std::string& library, bool unregister)
{
    std::error_code error;
    // A bare file name means the file here, not a search of the library path.
    const std::string path = std::filesystem::absolute(library, error).string();
    void* handle = error ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (const char* why = ::dlerror())
            std::fprintf(stderr, "zelkpdf-regsvr: %s\n", why);
        return HResultFromWin32(ERROR_MOD_NOT_FOUND);
    }
    const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const auto entry = reinterpret_cast<DllRegisterServerFunction>(::dlsym(handle, entryName));
    // The library stays loaded until the program ends: what it registered may still run at exit.
    if (!entry)
        return HResultFromWin32(ERROR_PROC_NOT_FOUND);
    return entry();
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    const bool unregister = argc > 1 && std::string_view(argv[1]) == "-u";
    if (unregister)
        ++first;
    if (argc != first + 1 || argv[first][0] == '\0') {
        std::fputs("usage: zelkpdf-regsvr [-u] LIBRARY\n", stderr);
        return 2;
    }
    const std::string library = argv[first];
    const HRESULT result = Run(library, unregister);
    std::printf("0x%08X\n", static_cast<uint32_t>(result));
    return result == S_OK ? 0 : 1;
}
