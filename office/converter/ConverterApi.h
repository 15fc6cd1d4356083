#pragma once

// The word processor's text-converter contract, as the converter library exports it with C
// linkage and the word processor calls it. Handles are movable memory blocks
// (platform/globalmem); 8-bit texts in them are NUL-terminated UTF-8.
#include <cstdint>

#include "platform/globalmem/GlobalMemory.h"

extern "C" {

using HGLOBAL = Zelk::Platform::HGLOBAL;
// The word processor's routine that hands the converter its RTF: called with (1, 0), it fills the
// transfer buffer and answers the count of bytes, read as a signed 16-bit number; 0 or less ends.
using PFN_RTF = int32_t (*)(int32_t, int32_t);

using FRegisterConverterFunction = int32_t (*)(void* root);
using InitConverter32Function = int32_t (*)(void* window, const char* moduleName);
using UninitConverterFunction = void (*)();
using GetNamesFunction = void (*)(HGLOBAL className, HGLOBAL description, HGLOBAL extensions);
using RegisterAppFunction = HGLOBAL (*)(uint32_t flags, void* data);
using IsFormatCorrect32Function = int32_t (*)(HGLOBAL file, HGLOBAL className);
using ForeignToRtf32Function = int32_t (*)(HGLOBAL file, void* storage, HGLOBAL buffer, HGLOBAL className,
                                           HGLOBAL subset, PFN_RTF output);
using RtfToForeign32Function = int32_t (*)(HGLOBAL file, void* storage, HGLOBAL buffer, HGLOBAL className,
                                           PFN_RTF input);
}

namespace Zelk::Converter {

// RtfToForeign32's failures.
inline constexpr int32_t kHandleNotLocked = -8;
inline constexpr int32_t kTargetNotCreated = -12;
// The longest file name taken, in bytes.
inline constexpr size_t kMaxFileName = 259;

} // namespace Zelk::Converter
