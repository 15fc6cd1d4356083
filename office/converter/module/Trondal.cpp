// libtrondal.so: the word converter's exports, with C linkage, as the word processor calls them.
#include <strings.h>

#include <memory>

#include "office/converter/ConverterApi.h"
#include "office/converter/WordConverter.h"

namespace {

// Ready once the word processor itself initialised the converter.
bool g_ready = false;
// Null until a matching InitConverter32 and again after UninitConverter; RtfToForeign32 converts
// only while it is set.
std::unique_ptr<Zelk::Converter::WordConverter> g_state;

} // namespace

#define ZELK_EXPORT extern "C" __attribute__((visibility("default")))

ZELK_EXPORT int32_t FRegisterConverter(void*)
{
    return 1;
}

ZELK_EXPORT int32_t InitConverter32(void*, const char* moduleName)
{
    // The compare ignores case, so "msword" counts too. A null or other name leaves both globals
    // as they were, and the answer is still 1. A second matching call replaces the converter with
    // a new one.
    if (moduleName && ::strcasecmp(moduleName, "MSWORD") == 0) {
        g_ready = true;
        g_state = std::make_unique<Zelk::Converter::WordConverter>();
    }
    return 1;
}

ZELK_EXPORT void UninitConverter()
{
    if (g_state) {
        // FinishConversion has to run while the converter still exists; after the reset a second
        // call finds null and does nothing.
        g_state->FinishConversion();
        g_state.reset();
    }
}

ZELK_EXPORT void GetReadNames(HGLOBAL className, HGLOBAL description, HGLOBAL extensions)
{
    Zelk::Converter::WriteReadNames(className, description, extensions);
}

ZELK_EXPORT void GetWriteNames(HGLOBAL, HGLOBAL, HGLOBAL) {}

ZELK_EXPORT HGLOBAL RegisterApp(uint32_t, void*)
{
    return nullptr;
}

ZELK_EXPORT int32_t IsFormatCorrect32(HGLOBAL, HGLOBAL)
{
    return 1;
}

ZELK_EXPORT int32_t ForeignToRtf32(HGLOBAL, void*, HGLOBAL, HGLOBAL, HGLOBAL, PFN_RTF)
{
    return 0;
}

ZELK_EXPORT int32_t RtfToForeign32(HGLOBAL file, void*, HGLOBAL buffer, HGLOBAL, PFN_RTF input)
{
    if (!g_ready || !g_state)
        return 0;
    return g_state->RtfToForeign(file, buffer, input);
}
