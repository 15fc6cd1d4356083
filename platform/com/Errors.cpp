/*
 * Translates failures in two independent steps: errno values become Win32 codes through a switch,
 * and results become English texts through a search of a constant table. The steps can be chained,
 * since ErrorText takes a bare Win32 code as well as an HRESULT. Neither keeps state, and a value
 * without a match still gets an answer: a general code, or a text that shows its number.
 */
#include "platform/com/Errors.h"

#include <cerrno>
#include <cstdio>

namespace Zelk::Com {

uint32_t Win32FromErrno(int error)
{
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    // On Linux EAGAIN has the same value as EWOULDBLOCK, so it lands here too; a case of its own
    // would not compile.
    case EWOULDBLOCK:
    case EBUSY:
        return ERROR_SHARING_VIOLATION;
    case EPIPE:
    case ECONNRESET:
        return ERROR_BROKEN_PIPE;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ETIMEDOUT:
        return ERROR_TIMEOUT;
    // Zero ends here as well, so ask only after a call has failed: 0 gives 31, not ERROR_SUCCESS.
    default:
        return ERROR_GEN_FAILURE;
    }
}

namespace {

struct KnownText
{
    HRESULT result;
    const char* text;
};

// Win32 codes stand here in their 0x8007xxxx form, the one ErrorText converts bare codes to. Each
// code Win32FromErrno returns has a row; a new one without a row would read as an unknown error.
constexpr KnownText kTexts[] = {
    {S_OK, "The operation completed successfully."},
    {S_FALSE, "Incorrect function."},
    {E_NOTIMPL, "Not implemented."},
    {E_NOINTERFACE, "No such interface supported."},
    {E_POINTER, "Invalid pointer."},
    {E_FAIL, "Unspecified error."},
    {E_INVALIDARG, "The parameter is incorrect."},
    {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is remote)."},
    {CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class."},
    {REGDB_E_CLASSNOTREG, "Class not registered."},
    {HResultFromWin32(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified."},
    {HResultFromWin32(ERROR_PATH_NOT_FOUND), "The system cannot find the path specified."},
    {HResultFromWin32(ERROR_ACCESS_DENIED), "Access is denied."},
    {HResultFromWin32(ERROR_GEN_FAILURE), "A device attached to the system is not functioning."},
    {HResultFromWin32(ERROR_SHARING_VIOLATION),
     "The process cannot access the file because it is being used by another process."},
    {HResultFromWin32(ERROR_BROKEN_PIPE), "The pipe has been ended."},
    {HResultFromWin32(ERROR_DISK_FULL), "There is not enough space on the disk."},
    {HResultFromWin32(ERROR_INSUFFICIENT_BUFFER), "The data area passed to a system call is too small."},
    {HResultFromWin32(ERROR_MOD_NOT_FOUND), "The specified module could not be found."},
    {HResultFromWin32(ERROR_PROC_NOT_FOUND), "The specified procedure could not be found."},
    {HResultFromWin32(ERROR_FILENAME_EXCED_RANGE), "The filename or extension is too long."},
    {HResultFromWin32(ERROR_PIPE_BUSY), "All pipe instances are busy."},
    {HResultFromWin32(ERROR_OPERATION_ABORTED),
     "The I/O operation has been aborted because of either a thread exit or an application request."},
    {HResultFromWin32(ERROR_NO_ASSOCIATION),
     "No application is associated with the specified file for this operation."},
    {HResultFromWin32(ERROR_TIMEOUT), "This operation returned because the timeout period expired."},
    {HResultFromWin32(RPC_S_SERVER_UNAVAILABLE), "The RPC server is unavailable."},
    {HResultFromWin32(ERROR_INVALID_PRINTER_NAME), "The printer name is invalid."},
};

} // namespace

std::string ErrorText(HRESULT result)
{
    // A bare Win32 code reads as its HRESULT.
    for (const HRESULT candidate : {result, HResultFromWin32(result)}) {
        // The value is tried as given first, so 1 finds S_FALSE, while 5 matches only as
        // 0x80070005. A negative result converts to itself and is merely searched twice.
        for (const KnownText& known : kTexts) {
            if (known.result == candidate)
                return known.text;
        }
    }
    char text[32];
    // Shows the value as it came, not converted: 7 gives "Unknown error 0x00000007", 24 characters
    // and the terminator.
    std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<uint32_t>(result));
    return text;
}

} // namespace Zelk::Com
