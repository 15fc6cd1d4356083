#pragma once

// The shell's "print" verb on this system. Windows prints a file through whatever program the
// desktop associates with its type, which would let a request print (that is, run) anything. Here
// the type is read from the file's content, never from its name, and only two printers exist:
// the scheduler, which takes PDF and PostScript as they are, and LibreOffice, which prints Office
// and OpenDocument files, RTF, plain text and pictures to the user's default printer. No file is
// ever executed and no handler is chosen from the desktop's associations.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/com/Errors.h"

namespace Zelk::Platform {

enum class PrintRoute
{
    Scheduler,  // PDF ("%PDF-") and PostScript ("%!")
    Office,     // OLE2, OOXML and OpenDocument packages, RTF, PNG, JPEG, GIF, BMP, TIFF
    OfficeText, // plain UTF-8 text, read by LibreOffice's text filter
    None,       // anything else
};

// The route of an open file, from its first bytes (and a ZIP package's directory).
PrintRoute PrintRouteOf(int fd);

// Prints files by their content. Requests for LibreOffice run on one worker thread, one soffice
// at a time and in the order they came, because one profile serves one soffice.
class ShellPrinter
{
public:
    // An soffice run that takes longer is ended with everything it started.
    static constexpr std::chrono::minutes kOfficeTimeLimit{3};

    // profileFolder: LibreOffice's profile for this printer's runs; soffice fills it on its first
    // run and it is removed with the printer. Without one, office files are refused (E_FAIL).
    explicit ShellPrinter(std::string profileFolder);
    ~ShellPrinter();
    ShellPrinter(const ShellPrinter&) = delete;
    ShellPrinter& operator=(const ShellPrinter&) = delete;

    // Prints the file at the absolute path (UTF-8) to the user's default printer. S_OK once the
    // scheduler has the job or LibreOffice's run is queued; E_INVALIDARG for a relative path,
    // 0x80070002 when the path is not a regular, readable file or soffice is missing, 0x80070483
    // (no association) for a type of no printer, the scheduler's errors as PrintToDefaultPrinter
    // gives them.
    Com::HRESULT Print(std::string_view path);

    // Waits until every queued LibreOffice run has ended; false at the limit.
    bool WaitIdle(std::chrono::milliseconds limit);
    // Drops the runs not yet begun, ends a running soffice and joins the worker. Idempotent.
    void Stop();

private:
    void Run();

    std::string m_profileFolder;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::vector<std::string>> m_pending;
    bool m_busy = false;
    bool m_stop = false;
    pid_t m_running = -1;
    std::thread m_worker;
};

} // namespace Zelk::Platform
