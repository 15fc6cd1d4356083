// wordproc_host: plays the word processor saving a document through a text converter, one
// transcript line per call:
//
//   wordproc_host CONVERTER.so --rtf FILE --target DIR/NAME.tmp [--caller NAME] [--chunk BYTES]
//                 [--first-zero] [--bad-name] [--save-as FINAL]
//
// The converter is loaded, registered, initialised as the caller (default "MSWORD"), asked for its
// format's names, and handed the RTF of FILE through its input routine in chunks (the routine's
// first answer is 0 with --first-zero); the target's name goes in a handle (a bad one with
// --bad-name). Once the converter is released the target is renamed to FINAL, as the word
// processor does. Exits 0, or 1 for a usage error or a converter that cannot be loaded.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "office/converter/ConverterApi.h"

using namespace Zelk::Platform;

namespace {

std::ifstream g_rtf;
size_t g_chunk = 4096;
bool g_firstZero = false;
HGLOBAL g_buffer = nullptr;
int g_calls = 0;

// The input routine: the next chunk of the RTF into the transfer buffer.
int32_t Input(int32_t, int32_t)
{
    if (g_firstZero && g_calls++ == 0)
        return 0;
    std::vector<char> chunk(g_chunk);
    g_rtf.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const size_t got = static_cast<size_t>(g_rtf.gcount());
    if (got == 0 || !GlobalReAlloc(g_buffer, got, GMEM_MOVEABLE))
        return 0;
    std::memcpy(GlobalLock(g_buffer), chunk.data(), got);
    GlobalUnlock(g_buffer);
    std::printf("input -> %zu\n", got);
    return static_cast<int32_t>(got);
}

HGLOBAL Text(const std::string& text)
{
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(handle), text.c_str(), text.size() + 1);
    GlobalUnlock(handle);
    return handle;
}

std::string TextOf(HGLOBAL handle)
{
    const auto* bytes = static_cast<const char*>(GlobalLock(handle));
    const std::string text = bytes ? std::string(bytes, strnlen(bytes, GlobalSize(handle))) : "(bad)";
    GlobalUnlock(handle);
    return text;
}

template <typename T> T Entry(void* module, const char* name)
{
    return reinterpret_cast<T>(::dlsym(module, name));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    std::string rtf;
    std::string target;
    std::string caller = "MSWORD";
    std::string saveAs;
    bool badName = false;
    for (int index = 2; index < argc; ++index) {
        const std::string option = argv[index];
        const bool hasValue = index + 1 < argc;
        if (option == "--rtf" && hasValue)
            rtf = argv[++index];
        else if (option == "--target" && hasValue)
            target = argv[++index];
        else if (option == "--caller" && hasValue)
            caller = argv[++index];
        else if (option == "--chunk" && hasValue)
            g_chunk = std::stoul(argv[++index]);
        else if (option == "--save-as" && hasValue)
            saveAs = argv[++index];
        else if (option == "--first-zero")
            g_firstZero = true;
        else if (option == "--bad-name")
            badName = true;
        else
            return 1;
    }
    void* module = ::dlopen(std::filesystem::absolute(argv[1]).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "wordproc_host: %s\n", ::dlerror());
        return 1;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    g_rtf.open(rtf, std::ios::binary);

    std::printf("FRegisterConverter -> %d\n",
                Entry<FRegisterConverterFunction>(module, "FRegisterConverter")(nullptr));
    std::printf("InitConverter32(\"%s\") -> %d\n", caller.c_str(),
                Entry<InitConverter32Function>(module, "InitConverter32")(nullptr, caller.c_str()));
    HGLOBAL names[3] = {GlobalAlloc(GMEM_MOVEABLE, 1), GlobalAlloc(GMEM_MOVEABLE, 1),
                        GlobalAlloc(GMEM_MOVEABLE, 1)};
    Entry<GetNamesFunction>(module, "GetReadNames")(names[0], names[1], names[2]);
    std::printf("GetReadNames -> \"%s\" \"%s\" \"%s\"\n", TextOf(names[0]).c_str(), TextOf(names[1]).c_str(),
                TextOf(names[2]).c_str());
    const HGLOBAL reply = Entry<RegisterAppFunction>(module, "RegisterApp")(0, nullptr);
    std::printf("RegisterApp -> %s\n", reply ? "a reply" : "null");

    HGLOBAL name = badName ? nullptr : Text(target);
    HGLOBAL className = Text("PDF");
    g_buffer = GlobalAlloc(GMEM_MOVEABLE, 0);
    const int32_t converted =
        Entry<RtfToForeign32Function>(module, "RtfToForeign32")(name, nullptr, g_buffer, className, &Input);
    std::printf("RtfToForeign32 -> %d\n", converted);
    Entry<UninitConverterFunction>(module, "UninitConverter")();
    std::printf("UninitConverter\n");
    if (!saveAs.empty()) {
        std::error_code error;
        std::filesystem::rename(target, saveAs, error);
        std::printf("save as -> %s\n", error ? error.message().c_str() : "done");
    }
    for (HGLOBAL handle : {names[0], names[1], names[2], name, className, g_buffer})
        GlobalFree(handle);
    return 0;
}
