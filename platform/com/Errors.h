#pragma once

// Results across the satellites' boundaries: HRESULTs as the classes return them, the Win32 error
// codes the pipes and the print server name, the rule that turns one into the other, the codes
// that stand for this system's errno values, and the system texts of them all.
#include <cstdint>
#include <string>

namespace Zelk::Com {

using HRESULT = int32_t;

inline constexpr HRESULT MakeHResult(uint32_t bits)
{
    return static_cast<HRESULT>(bits);
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002);
inline constexpr HRESULT E_POINTER = MakeHResult(0x80004003);
inline constexpr HRESULT E_FAIL = MakeHResult(0x80004005);
inline constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000E);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154);

inline constexpr bool SUCCEEDED(HRESULT result)
{
    return result >= 0;
}
inline constexpr bool FAILED(HRESULT result)
{
    return result < 0;
}

// The Win32 codes the satellites name.
inline constexpr uint32_t ERROR_SUCCESS = 0;
inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr uint32_t ERROR_GEN_FAILURE = 31;
inline constexpr uint32_t ERROR_SHARING_VIOLATION = 32;
inline constexpr uint32_t ERROR_BROKEN_PIPE = 109;
inline constexpr uint32_t ERROR_DISK_FULL = 112;
inline constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr uint32_t ERROR_MOD_NOT_FOUND = 126;
inline constexpr uint32_t ERROR_PROC_NOT_FOUND = 127;
inline constexpr uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr uint32_t ERROR_PIPE_BUSY = 231;
inline constexpr uint32_t ERROR_OPERATION_ABORTED = 995;
inline constexpr uint32_t ERROR_NO_ASSOCIATION = 1155;
inline constexpr uint32_t ERROR_TIMEOUT = 1460;
inline constexpr uint32_t RPC_S_SERVER_UNAVAILABLE = 1722;
inline constexpr uint32_t ERROR_INVALID_PRINTER_NAME = 1801;

// v <= 0 stays as it is (a success or already an HRESULT); v > 0 becomes 0x8007xxxx.
inline constexpr HRESULT HResultFromWin32(int64_t value)
{
    return value <= 0 ? static_cast<HRESULT>(value)
                      : MakeHResult(0x80070000u | (static_cast<uint32_t>(value) & 0xFFFFu));
}

// The Win32 code that stands for an errno value; never 0: what has no code of its own is
// ERROR_GEN_FAILURE.
uint32_t Win32FromErrno(int error);

// The system's text of a result ("Access is denied." for 0x80070005 or 5), else
// "Unknown error 0x%08X".
std::string ErrorText(HRESULT result);

} // namespace Zelk::Com
