#include "printcom/utilities/PrintJob.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>

#include "office/automation/libreoffice/LibreOfficeApplications.h"
#include "platform/codepage/CodePage.h"
#include "platform/com/ComError.h"
#include "platform/events/NamedEvent.h"
#include "platform/paths/Paths.h"
#include "platform/paths/WindowsForms.h"
#include "platform/pipes/PipeNames.h"
#include "printcom/utilities/DocumentKind.h"
#include "printcom/utilities/OfficeDocumentPrinter.h"
#include "printcom/utilities/VirtualPrinter.h"

namespace Zelk::Quaddix {
namespace {

using Com::FAILED;
using Com::SUCCEEDED;

using Velmora::IPDFSettings;
using Velmora::ULONG;

const HRESULT kNotFound = Com::HResultFromWin32(Com::ERROR_FILE_NOT_FOUND);

// The per-user job lock, held (blocking until it is this job's turn) while the object lives.
class JobLock
{
public:
    explicit JobLock(const std::string& path)
    {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            return;
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~JobLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    JobLock(const JobLock&) = delete;
    JobLock& operator=(const JobLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

struct FileState
{
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const FileState& other) const
    {
        return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

std::optional<FileState> StateOf(const std::string& path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileState{info.st_ino, info.st_mtim};
}

HRESULT FromErrno(int error)
{
    return Com::HResultFromWin32(Com::Win32FromErrno(error));
}

// The output after the end event: there, free, and written by this job (its state changed since
// the job noted it, and not older than the job's start, give or take the file system's clock).
HRESULT CheckOutput(const std::string& path, const std::optional<FileState>& before, const timespec& started)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? kNotFound : FromErrno(errno);
    struct stat info
    {
    };
    HRESULT result = Com::S_OK;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        result = errno == EWOULDBLOCK ? kSharingViolation : FromErrno(errno);
    else if (::fstat(fd, &info) != 0)
        result = FromErrno(errno);
    else if (!S_ISREG(info.st_mode))
        result = Com::E_FAIL;
    else if ((before && *before == FileState{info.st_ino, info.st_mtim}) ||
             info.st_mtim.tv_sec + 1 < started.tv_sec)
        result = Com::E_FAIL;
    ::close(fd);
    return result;
}

// The path checks, before anything is changed: a path the system cannot take, an output that is
// not absolute, an input that is no regular file.
HRESULT CheckPaths(const std::string& input, const std::string& output)
{
    if (input.size() >= PATH_MAX || output.size() >= PATH_MAX)
        return kPathTooLong;
    if (!Platform::IsAbsolutePath(output) || output.find('\0') != std::string::npos)
        return Com::E_INVALIDARG;
    struct stat info
    {
    };
    if (input.empty() || input.find('\0') != std::string::npos || ::stat(input.c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return kNotFound;
    return Com::S_OK;
}

std::string AbsolutePath(const std::string& input)
{
    if (Platform::IsAbsolutePath(input))
        return input;
    char here[PATH_MAX];
    if (!::getcwd(here, sizeof here))
        return {};
    return Platform::JoinPath(here, input);
}

// Word, Excel and PowerPoint answered by LibreOffice, unless something else answers them already
// (a test's host): LibreOffice reads the file and the result goes to the queue the application
// chose.
void EnsureOfficeApplications()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Office::LibreOffice::Options options;
        options.print = [](const std::string& file, const std::string& queue) {
            int job = 0;
            return PrintToQueue(file, queue, job);
        };
        Office::LibreOffice::RegisterLibreOfficeApplications(std::move(options));
    });
}

// The driver's documents closed after the wait (or after a failed print), its errors caught.
class DriverCloser
{
public:
    explicit DriverCloser(std::unique_ptr<OfficeDocumentPrinter>& driver) : m_driver(driver) {}
    ~DriverCloser()
    {
        if (!m_driver)
            return;
        try {
            m_driver->CloseAll();
        } catch (const Com::ComError&) {
        }
        m_driver.reset();
    }
    DriverCloser(const DriverCloser&) = delete;
    DriverCloser& operator=(const DriverCloser&) = delete;

private:
    std::unique_ptr<OfficeDocumentPrinter>& m_driver;
};

// The job's settings as they were, put back however the job ends.
class Job
{
public:
    Job(IPDFSettings& settings, const PrintJobOptions& options) : m_settings(settings), m_options(options) {}

    HRESULT Run(const std::string& input, const std::string& output, bool sendMail)
    {
        const HRESULT result = Steps(input, output, sendMail);
        const HRESULT restored = Restore();
        return FAILED(result) ? result : restored;
    }

private:
    HRESULT Steps(const std::string& input, const std::string& output, bool sendMail)
    {
        if (sendMail)
            if (const HRESULT put = m_settings.put_SendMail(1); FAILED(put))
                return put;
        ULONG open = 0;
        if (const HRESULT got = m_settings.get_OpenResultingPDF(&open); FAILED(got))
            return got;
        ULONG choose = 0;
        if (const HRESULT got = m_settings.get_ChooseFile(&choose); FAILED(got))
            return got;
        m_openResult = open != 0 ? 1 : 0;
        m_chooseFile = choose != 0 ? 1 : 0;
        m_remembered = true;
        if (const HRESULT step = m_settings.put_ChooseFile(0); FAILED(step))
            return step;
        if (const HRESULT step = m_settings.put_OpenResultingPDF(0); FAILED(step))
            return step;
        if (const HRESULT step = m_settings.put_OutputFile(Platform::AnsiToWide(output)); FAILED(step))
            return step;
        if (const HRESULT step = m_settings.SetPDFPrinterAsDefault(); FAILED(step))
            return step;
        if (const HRESULT step = m_settings.put_PrintingEndNotification(1); FAILED(step))
            return step;

        const std::unique_ptr<Events::NamedEvent> event = Events::NamedEvent::Open(m_options.eventName);
        if (!event)
            return kNotFound;
        const std::optional<FileState> before = StateOf(output);
        timespec started{};
        ::clock_gettime(CLOCK_REALTIME, &started);

        std::unique_ptr<OfficeDocumentPrinter> driver;
        const DriverCloser closer(driver);
        const HRESULT printed = m_options.print ? m_options.print(input) : PrintByKind(input, driver);
        if (FAILED(printed))
            return printed;

        switch (event->Wait(m_options.waitLimit)) {
        case Events::NamedEvent::WaitResult::Signalled:
            return CheckOutput(output, before, started);
        case Events::NamedEvent::WaitResult::TimedOut:
            return kWaitTimedOut;
        case Events::NamedEvent::WaitResult::Abandoned:
            break;
        }
        return kServerGone;
    }

    // Prints by the input's kind: through the application's driver (kept for closing its
    // documents after the wait), or by content to the virtual printer.
    HRESULT PrintByKind(const std::string& input, std::unique_ptr<OfficeDocumentPrinter>& driver)
    {
        const std::string absolute = AbsolutePath(input);
        if (absolute.empty())
            return kNotFound;
        const DocumentKind kind = DocumentKindOf(absolute);
        if (kind != DocumentKind::Shell) {
            EnsureOfficeApplications();
            driver = MakeDocumentPrinter(kind, m_settings);
            return driver->PrintDocument(absolute) ? Com::S_OK : Com::E_FAIL;
        }
        int job = 0;
        return PrintToVirtualPrinter(absolute, job);
    }

    // ChooseFile, then OpenResultingPDF back as they were, then the end notification off; the
    // first failure, when one of them fails.
    HRESULT Restore()
    {
        HRESULT result = Com::S_OK;
        const auto keep = [&result](HRESULT step) {
            if (FAILED(step) && SUCCEEDED(result))
                result = step;
        };
        if (m_remembered) {
            keep(m_settings.put_ChooseFile(m_chooseFile));
            keep(m_settings.put_OpenResultingPDF(m_openResult));
        }
        keep(m_settings.put_PrintingEndNotification(0));
        return result;
    }

    IPDFSettings& m_settings;
    const PrintJobOptions& m_options;
    bool m_remembered = false;
    ULONG m_chooseFile = 0;
    ULONG m_openResult = 0;
};

} // namespace

HRESULT RunPrintJob(IPDFSettings& settings, std::u16string_view input, std::u16string_view output,
                    bool sendMail, const PrintJobOptions& options)
{
    const std::string inputPath = Platform::WideToAnsi(Com::InputText(input));
    const std::string outputPath = Platform::WideToAnsi(Com::InputText(output));
    if (const HRESULT checked = CheckPaths(inputPath, outputPath); FAILED(checked))
        return checked;

    std::string lockPath = options.lockPath;
    if (lockPath.empty()) {
        const std::string runtime = Pipes::RuntimeFolder();
        if (runtime.empty())
            return Com::E_FAIL;
        lockPath = Platform::JoinPath(runtime, "quaddix-job.lock");
    }
    const JobLock lock(lockPath);
    if (!lock.Held())
        return Com::E_FAIL;
    return Job(settings, options).Run(inputPath, outputPath, sendMail);
}

} // namespace Zelk::Quaddix
