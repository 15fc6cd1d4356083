#pragma once

// One print job: makes the print server's next conversion write the output file without asking or
// opening anything, prints the input to the virtual printer and waits for the server's
// end-of-job event, then puts the user's settings back. Jobs of one user run one at a time, across
// processes, under a lock in the runtime folder, so that no job takes another's output name, mail
// flag or end event.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "printcom/settings/IPDFSettings.h"

namespace Zelk::Quaddix {

using Com::HRESULT;

inline constexpr std::string_view kEndOfJobEvent = "{D253E1AF-2B90-494B-B23C-4EF5A7BE9FB8}";

// The job's results besides the class layer's own.
inline constexpr HRESULT kSharingViolation = Com::HResultFromWin32(Com::ERROR_SHARING_VIOLATION);
inline constexpr HRESULT kWaitTimedOut = Com::HResultFromWin32(Com::ERROR_TIMEOUT);
inline constexpr HRESULT kServerGone = Com::HResultFromWin32(Com::ERROR_BROKEN_PIPE);
inline constexpr HRESULT kPathTooLong = Com::HResultFromWin32(Com::ERROR_FILENAME_EXCED_RANGE);

struct PrintJobOptions
{
    // The longest wait for the end of the conversion.
    std::chrono::milliseconds waitLimit = std::chrono::minutes(3);
    // The print server's end-of-job event.
    std::string eventName = std::string(kEndOfJobEvent);
    // The lock jobs take turns on; empty: "quaddix-job.lock" in the user's runtime folder.
    std::string lockPath;
    // Prints the input (an existing regular file, UTF-8) to the virtual printer; empty: by the
    // input's kind (an Office application's file or the shell's path, both through the queue).
    std::function<HRESULT(const std::string& input)> print;
};

// Runs the job on the calling thread and returns its result: S_OK once the output exists, is not
// locked by another process and was written after the job began. 0x80070002 for an input that is
// no regular file (or no event, or no output), E_INVALIDARG for an output that is not absolute,
// 0x800700CE for a path over PATH_MAX, the print step's failure (no wait then), 0x800705B4 when the
// wait runs out, 0x8007006D when the server ended during it, 0x80070020 for an output locked by
// another process, E_FAIL for an output older than the job; the first failing settings call ends
// the job with its result. sendMail: the server mails the result (set inside the lock).
HRESULT RunPrintJob(Velmora::IPDFSettings& settings, std::u16string_view input, std::u16string_view output,
                    bool sendMail, const PrintJobOptions& options = {});

} // namespace Zelk::Quaddix
