#pragma once

// Printing a file to the virtual printer's queue "Zelk_PDF" by its content, never by its name and
// never by running it: PDF and PostScript go to the queue as they are, as `lp -d Zelk_PDF FILE`
// sends them; Office and OpenDocument files, RTF, plain text and pictures are first turned into a
// PDF by LibreOffice (headless, in a profile of its own, bounded in time) and that PDF goes to the
// queue the same way. Anything else has no printer.
#include <chrono>
#include <string>
#include <string_view>

#include "platform/com/Errors.h"

namespace Zelk::Quaddix {

// The queue of the printer "Zelk PDF".
std::string VirtualPrinterQueue();

struct VirtualPrintOptions
{
    // LibreOffice's profile for its runs (reused; runs must take turns on it). Empty: the
    // "quaddix-office" folder in the user's runtime folder.
    std::string officeProfile;
    // A LibreOffice run that takes longer is ended with everything it started.
    std::chrono::milliseconds officeLimit = std::chrono::minutes(3);
};

// Hands the file (an absolute path, UTF-8) to the queue. S_OK once the scheduler has the job, its
// id in jobId. 0x80070002 when the path is no readable regular file, 0x80070483 (no association)
// for a type no printer takes, 0x800706BA when the scheduler cannot be reached, 0x80070709 when it
// has no such queue, E_FAIL when LibreOffice is missing, fails or runs out of time, or the
// scheduler refuses the job.
Com::HRESULT PrintToVirtualPrinter(std::string_view path, int& jobId,
                                   const VirtualPrintOptions& options = {});
// The same to another queue (the tests' queues).
Com::HRESULT PrintToQueue(std::string_view path, const std::string& queue, int& jobId,
                          const VirtualPrintOptions& options = {});

} // namespace Zelk::Quaddix
