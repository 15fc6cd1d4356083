/*
 * Checks a path, judges the file by its content and either queues it directly or has LibreOffice
 * make a PDF of it first. PrintToQueue does the checks and picks the route; both printing routes
 * end in SendToQueue, which sets the job id. A conversion writes into a ScratchFolder that lives
 * until the PDF has been handed over. The job id is 0 on every failure, and the LibreOffice
 * profile on disk is what carries over between conversions.
 */
#include "printcom/utilities/VirtualPrinter.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/paths/Paths.h"
#include "platform/paths/WindowsForms.h"
#include "platform/pipes/PipeNames.h"
#include "platform/printers/DefaultPrinter.h"
#include "platform/printers/PrinterNames.h"
#include "platform/process/Process.h"
#include "platform/shell/ShellPrint.h"
#include "platform/tempdir/PrivateTempFolder.h"

namespace Zelk::Quaddix {
namespace {

using Com::FAILED;
using Com::SUCCEEDED;

using Com::HRESULT;
namespace fs = std::filesystem;

// Sends the PDF or PostScript file to the queue over a connection of its own, made with a bound so
// that a scheduler that is down is told at once.
HRESULT SendToQueue(const std::string& file, const std::string& title, const std::string& queue, int& jobId)
{
    // Drops any server set earlier on this thread, so cupsServer() below gives the default one.
    cupsSetServer(nullptr);
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                Platform::kSchedulerConnectMilliseconds, nullptr);
    if (!http)
        return Com::HResultFromWin32(Com::RPC_S_SERVER_UNAVAILABLE);
    // Returns the new job's id, or 0 on failure with the reason left in cupsLastError; that is
    // read before the connection is closed, so closing cannot disturb it.
    jobId = cupsPrintFile2(http, queue.c_str(), file.c_str(), title.c_str(), 0, nullptr);
    const ipp_status_t status = cupsLastError();
    httpClose(http);
    if (jobId > 0)
        return Com::S_OK;
    jobId = 0;
    switch (status) {
    // Gives the same result as a failed connection above, so callers see one code for an
    // unavailable scheduler.
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return Com::HResultFromWin32(Com::RPC_S_SERVER_UNAVAILABLE);
    case IPP_STATUS_ERROR_NOT_FOUND:
        return Com::HResultFromWin32(Com::ERROR_INVALID_PRINTER_NAME);
    default:
        return Com::E_FAIL;
    }
}

// A folder of this process's own for one conversion, removed with everything in it.
class ScratchFolder
{
public:
    // A failure leaves Path() empty instead of throwing, so the user of the folder has to test it.
    ScratchFolder()
    {
        const std::string root = Platform::PrivateTempRoot("quaddix");
        if (root.empty())
            return;
        // Must be a writable string: mkdtemp replaces the six X characters in place with the name
        // it created.
        std::string pattern = Platform::JoinPath(root, "convert-XXXXXX");
        // Stored only once the folder exists, so the destructor removes nothing that this object
        // did not make.
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!m_path.empty())
            fs::remove_all(m_path, ignored);
    }
    // A copy would delete the folder while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// LibreOffice turns the file into a PDF in the folder; the PDF's path, or the failure.
HRESULT ConvertWithOffice(const std::string& file, bool text, const std::string& folder,
                          const VirtualPrintOptions& options, std::string& pdf)
{
    const std::string soffice = Platform::FindProgramOnPath("soffice");
    if (soffice.empty())
        return Com::E_FAIL;
    std::string profile = options.officeProfile;
    if (profile.empty()) {
        const std::string runtime = Pipes::RuntimeFolder();
        if (runtime.empty())
            return Com::E_FAIL;
        profile = Platform::JoinPath(runtime, "quaddix-office");
    }
    // The separate profile keeps this run away from an office the user has open, since soffice
    // hands its request to an instance already running on the same profile. The option takes a
    // URL, hence FileUrl.
    std::vector<std::string> arguments = {
        soffice,    "--headless",  "--norestore",
        "--nologo", "--nodefault", "-env:UserInstallation=" + Platform::FileUrl(profile)};
    // Plain text carries no encoding of its own, so the filter is told to read UTF-8 with LF line
    // ends.
    if (text)
        arguments.push_back("--infilter=Text (encoded):UTF8,LF,,,");
    // The file is a resolved absolute path, so it starts with a slash and cannot be read as an
    // option.
    arguments.insert(arguments.end(), {"--convert-to", "pdf", "--outdir", folder, file});
    const pid_t child = Platform::SpawnProcess(arguments, true);
    if (child <= 0)
        return Com::E_FAIL;
    const std::optional<int> status = Platform::WaitForExit(child, options.officeLimit);
    // No status means the wait gave no exit within the limit; death by a signal and a non-zero
    // exit code count as failures as well.
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        return Com::E_FAIL;
    std::error_code error;
    // The folder was created empty for this run, so the first PDF found is its output and the name
    // LibreOffice chose need not be worked out. If the folder cannot be read, the iterator is
    // already at its end and the loop is skipped.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error) && entry.path().extension() == ".pdf") {
            pdf = entry.path().string();
            return Com::S_OK;
        }
    }
    // LibreOffice says nothing when it cannot read the file: no PDF is the failure.
    return Com::E_FAIL;
}

} // namespace

std::string VirtualPrinterQueue()
{
    return Platform::QueueName(Platform::kVirtualPrinterName);
}

HRESULT PrintToVirtualPrinter(std::string_view path, int& jobId, const VirtualPrintOptions& options)
{
    return PrintToQueue(path, VirtualPrinterQueue(), jobId, options);
}

HRESULT PrintToQueue(std::string_view path, const std::string& queue, int& jobId,
                     const VirtualPrintOptions& options)
{
    jobId = 0;
    const HRESULT notFound = Com::HResultFromWin32(Com::ERROR_FILE_NOT_FOUND);
    // The system calls stop at a NUL, so a path such as "/a.pdf", NUL, "x" would otherwise open
    // "/a.pdf".
    if (!Platform::IsAbsolutePath(path) || path.find('\0') != std::string_view::npos)
        return Com::E_INVALIDARG;
    char resolved[PATH_MAX];
    // Links are resolved here, once; the open below then refuses a link in the last component, and
    // everything after works on the resolved name.
    if (!::realpath(std::string(path).c_str(), resolved))
        return notFound;
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; such a file is then
    // turned away as not regular.
    const int fd = ::open(resolved, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return notFound;
    struct stat info
    {
    };
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // The type check and the content check use the same descriptor, so both judge the same file.
    const Platform::PrintRoute route = regular ? Platform::PrintRouteOf(fd) : Platform::PrintRoute::None;
    ::close(fd);
    if (!regular)
        return notFound;

    const std::string file(resolved);
    // Taken from the original file, so a converted document is queued under its own name and not
    // that of the temporary PDF.
    const std::string title(Platform::FileNamePart(file));
    switch (route) {
    case Platform::PrintRoute::Scheduler:
        return SendToQueue(file, title, queue, jobId);
    case Platform::PrintRoute::Office:
    case Platform::PrintRoute::OfficeText: {
        // Must stay in scope until SendToQueue has returned, because its destructor deletes the
        // PDF being sent.
        const ScratchFolder folder;
        if (folder.Path().empty())
            return Com::E_FAIL;
        std::string pdf;
        if (const HRESULT converted = ConvertWithOffice(file, route == Platform::PrintRoute::OfficeText,
                                                        folder.Path(), options, pdf);
            FAILED(converted))
            return converted;
        return SendToQueue(pdf, title, queue, jobId);
    }
    case Platform::PrintRoute::None:
        break;
    }
    // Reached only for a regular file whose content matches none of the printing routes.
    return Com::HResultFromWin32(Com::ERROR_NO_ASSOCIATION);
}

} // namespace Zelk::Quaddix
