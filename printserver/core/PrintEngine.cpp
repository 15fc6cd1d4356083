/*
 * Takes one job file to a finished PDF, with the job's wishes read from the shared
 * PrinterSettings. Start has to run first, since it loads the converter. OnAddJob resets the
 * end-of-job event, and each way a job can end signals it again: success, a cancelled dialog, Fail
 * or OnVanishedJob. PsToPdf works on a private file and leaves the target's content alone until
 * MoveIntoPlace. Trouble with the re-save, the mail or the viewer doesn't fail the job.
 */
#include "printserver/core/PrintEngine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/codepage/CodePage.h"
#include "platform/paths/Paths.h"
#include "platform/paths/WindowsForms.h"
#include "platform/process/Process.h"
#include "platform/tempdir/PrivateTempFolder.h"
#include "platform/uuid/Guid.h"
#include "printserver/core/OutputName.h"
#include "printserver/core/PrinterSettings.h"

namespace Zelk::PrintServer {
namespace {

// Removes the job file when the conversion ends, however it ends.
class JobFile
{
public:
    explicit JobFile(const std::string& path) : m_path(path) {}
    ~JobFile() { ::unlink(m_path.c_str()); }
    JobFile(const JobFile&) = delete;
    JobFile& operator=(const JobFile&) = delete;

private:
    // A reference, so the path string must outlive this object, as PsToPdf's argument does.
    const std::string& m_path;
};

std::string ErrnoText(int error)
{
    return std::strerror(error);
}

// Copies source into a new file beside target and renames it over target; "" or the reason.
std::string CopyOver(const std::string& source, const std::string& target)
{
    const size_t slash = target.find_last_of('/');
    // The partial file shares the target's folder, so the last rename stays within one file
    // system. "/home/a/x.pdf" gives "/home/a/.x.pdf.part-" and a GUID; a target without a slash
    // works too, because npos + 1 is 0.
    const std::string partial =
        target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".part-" + Platform::NewGuidText();
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return "\"" + source + "\" cannot be read: " + ErrnoText(errno);
    // O_EXCL makes an existing file or link of this name an error instead of writing into it. The
    // umask trims 0666 to the user's usual rights.
    const int out = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (out < 0) {
        // Kept before close, which may change errno.
        const int error = errno;
        ::close(in);
        return "\"" + target + "\" cannot be written: " + ErrnoText(error);
    }
    int error = 0;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        // write may take fewer bytes than offered, so the loop goes on from what was written;
        // EINTR just tries again.
        for (ssize_t written = 0; written < got && error == 0;) {
            const ssize_t put = ::write(out, buffer + written, static_cast<size_t>(got - written));
            if (put < 0 && errno != EINTR)
                error = errno;
            else if (put > 0)
                written += put;
        }
        if (error)
            break;
    }
    // Flushed before the rename, so a write error that shows up late is still met while the old
    // target is in place.
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    // close can report a write error as well; an earlier error is kept as the reason.
    if (::close(out) != 0 && error == 0)
        error = errno;
    ::close(in);
    if (error == 0 && ::rename(partial.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(partial.c_str());
        return "\"" + target + "\" cannot be written: " + ErrnoText(error);
    }
    return {};
}

} // namespace

std::string MoveIntoPlace(const std::string& source, const std::string& target)
{
    if (::rename(source.c_str(), target.c_str()) == 0)
        return {};
    // Only a target on another file system is worth a copy. After any other error the source
    // stays, and the caller removes it.
    if (errno != EXDEV)
        return "\"" + target + "\" cannot be written: " + ErrnoText(errno);
    // The source goes even when the copy failed, so PsToPdf's own unlink then finds nothing, which
    // does no harm.
    std::string reason = CopyOver(source, target);
    ::unlink(source.c_str());
    return reason;
}

PrintEngine::PrintEngine(PrinterSettings& settings, PipelineUi& ui, std::string tempFolder, LogSink log)
    : m_settings(settings), m_ui(ui), m_tempFolder(std::move(tempFolder)), m_log(std::move(log))
{
}

void PrintEngine::Start()
{
    // Overwrites what SetScreen stored, so a screen of the caller's choice has to be set after
    // Start.
    m_screen = QueryScreen();
    if (!m_converter.Load())
        m_log(m_converter.LoadError() + "; every job will fail");
}

void PrintEngine::OnAddJob()
{
    m_settings.ResetEndOfJob();
    m_ui.ShowBalloon(kConvertingText);
}

void PrintEngine::OnVanishedJob(const std::string& name)
{
    m_log("the job \"" + name + "\" went away before it was complete");
    m_settings.SignalEndOfJob();
}

// The reason goes to the log and the detail to the user; an empty detail shows the bare failure
// text. Returning E_FAIL lets PsToPdf end with "return Fail(...)", the event already signalled.
Com::HRESULT PrintEngine::Fail(const std::string& reason, const std::string& detail)
{
    m_log("conversion failed: " + reason);
    std::string text(kFailedText);
    if (!detail.empty())
        text += "\n" + detail;
    m_ui.ShowBalloon(text);
    m_settings.SignalEndOfJob();
    return Com::E_FAIL;
}

Com::HRESULT PrintEngine::PsToPdf(const std::string& job)
{
    // Declared first, so the job file outlasts every use below and is removed at whichever return
    // is taken.
    const JobFile removeJob(job);
    // Gives back the default printer that SetPDFPrinterAsDefault saved, and does nothing when none
    // is saved. Coming before the first return, it happens for cancelled and failed jobs too.
    m_settings.RestoreSavedDefaultPrinter();

    std::string name = Platform::WideToAnsi(m_settings.OutputFile());
    const std::string folder = Platform::DefaultOutputFolder();
    bool cancelled = false;
    std::optional<std::string> output;
    if (m_settings.ChooseFile() && m_ui.CanChooseFile()) {
        const std::optional<std::string> chosen = m_ui.ChooseOutputFile(InitialDialogName(name), folder);
        if (chosen)
            output = WithPdfExtension(*chosen);
        else
            cancelled = true;
    } else {
        // This branch also serves the plain case where no dialog was asked for, which needs no log
        // line.
        if (m_settings.ChooseFile())
            m_log("no display: the file name cannot be asked for, so the default name is used");
        output = CompleteOutputName(name, folder);
    }
    // The name holds for one job. It is cleared before the first return, so a cancelled or failed
    // job can't pass it on to the next.
    m_settings.SetOutputFile(u"");

    if (cancelled) {
        m_settings.SignalEndOfJob();
        return kConversionCancelled;
    }
    if (!output || !Platform::IsAbsolutePath(*output))
        return Fail("the output name \"" + name + "\" needs a documents or home folder, and there is none",
                    {});

    const WritableName writable = FindWritableName(*output);
    if (!writable.Found())
        return Fail(writable.reason, writable.reason);
    // From here on this path, not the one asked for, is written, mailed, announced and opened.
    const std::string& target = writable.path;

    // An empty job has no page to convert; Ghostscript would report success for it.
    struct stat jobInfo
    {
    };
    if (::stat(job.c_str(), &jobInfo) != 0 || jobInfo.st_size == 0)
        return Fail("the job \"" + job + "\" is empty or unreadable", "The print job holds no pages.");

    if (!Platform::EnsurePrivateFolder(m_tempFolder))
        return Fail("no private folder for Ghostscript's output at \"" + m_tempFolder + "\"", {});
    // A fresh GUID keeps a leftover of an earlier conversion from being taken for this one's
    // result.
    const std::string converted =
        Platform::JoinPath(m_tempFolder, "convert-" + Platform::NewGuidText() + ".pdf");
    const GhostscriptConverter::Result result = m_converter.Convert(m_screen, converted, job);
    if (!result.succeeded) {
        ::unlink(converted.c_str());
        return Fail("Ghostscript could not convert \"" + job + "\": " + result.error, result.error);
    }

    struct stat convertedInfo
    {
    };
    // Ghostscript's success alone is not enough: a missing or empty file would otherwise replace a
    // good target.
    if (::stat(converted.c_str(), &convertedInfo) != 0 || convertedInfo.st_size == 0) {
        ::unlink(converted.c_str());
        return Fail("Ghostscript wrote no PDF for \"" + job + "\"", "No PDF was written.");
    }

    // PrinterSettings::Load stores the folder with its closing slash, so the name is simply
    // appended.
    const std::string program = m_settings.ApplicationFolder() + std::string(Platform::kMainProgramName);
    Resave(program, converted);

    if (std::string reason = MoveIntoPlace(converted, target); !reason.empty()) {
        ::unlink(converted.c_str());
        return Fail(reason, reason);
    }

    if (m_settings.SendMail()) {
        Mail(target);
        // Cleared once used, so one request mails one PDF.
        m_settings.SetSendMail(0);
    }
    m_ui.ShowBalloon(std::string(kFinishedText) + target);
    if (m_settings.OpenResultingPDF()) {
        const pid_t child = Platform::SpawnProcess({program, target});
        if (child > 0)
            Platform::ReapInBackground(child);
    }
    // Comes last, so a client waiting on the event finds the PDF complete at its place.
    m_settings.SignalEndOfJob();
    return Com::S_OK;
}

// Runs the main program on the private file and waits for it, since the file is moved right
// afterwards. Problems are only logged.
void PrintEngine::Resave(const std::string& program, const std::string& pdf)
{
    if (::access(program.c_str(), X_OK) != 0) {
        m_log("\"" + program + "\" is missing; the PDF stays as Ghostscript wrote it");
        return;
    }
    const pid_t child = Platform::SpawnProcess({program, pdf, "-cc"}, true);
    if (child <= 0) {
        m_log("\"" + program + "\" cannot be started; the PDF stays as Ghostscript wrote it");
        return;
    }
    // No status means the limit passed, 120 seconds unless SetResaveLimit changed it; a program
    // ended by a signal counts as failed.
    const std::optional<int> status = Platform::WaitForExit(child, m_resaveLimit);
    if (!status)
        m_log("the re-save took too long and was ended; the PDF stays as Ghostscript wrote it");
    else if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        m_log("the re-save failed; the PDF is kept as it is");
}

void PrintEngine::Mail(const std::string& pdf)
{
    std::vector<std::string> command = Platform::MailWithAttachmentCommand(pdf);
    // Without the first program the fallback command is tried, which isn't given the PDF's path.
    // Looking programs up before the start lets the log tell a missing one from one that won't
    // start.
    if (Platform::FindProgramOnPath(command.front()).empty())
        command = Platform::EmptyMailCommand();
    if (Platform::FindProgramOnPath(command.front()).empty()) {
        m_log("no mail program (xdg-email, xdg-open) is installed; the PDF is not mailed");
        return;
    }
    const pid_t child = Platform::SpawnProcess(command);
    // Reaped in the background, so the job doesn't wait for the mail program and no zombie is
    // left.
    if (child > 0)
        Platform::ReapInBackground(child);
    else
        m_log("the mail program cannot be started");
}

} // namespace Zelk::PrintServer
