/*
 * Writes the RTF the word processor delivers into the target file, prints a copy of it to the
 * virtual printer and finally moves the resulting PDF over the target. RtfToForeign does the
 * writing and starts the rest: the settings for the print server, the change of default printer
 * and a print thread. FinishConversion must be called afterwards to wait for these and to swap the
 * files. The two calls are linked by m_basePath, the target's path without its last four
 * characters, from which the .tmp, .doc and .pdf names are made.
 */
#include "office/converter/WordConverter.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/codepage/CodePage.h"
#include "platform/com/ClassLayer.h"
#include "platform/events/NamedEvent.h"
#include "platform/printers/DefaultPrinter.h"
#include "platform/printers/PrinterNames.h"
#include "platform/registry/RegistryFunctions.h"
#include "printcom/utilities/VirtualPrinter.h"

namespace Zelk::Converter {
namespace {

namespace fs = std::filesystem;

// Below the current user's registry root, which is where WriteConversionRequest writes.
constexpr std::u16string_view kSettingsKey = u"Software\\Zelk PDF\\Settings";

// The newest job id of the queue (0 when it has none); nothing when the scheduler or the queue
// cannot be reached.
std::optional<int> NewestJob(const std::string& queue)
{
    // Drops any server set earlier, so cupsServer() below gives the configured default.
    cupsSetServer(nullptr);
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                Platform::kSchedulerConnectMilliseconds, nullptr);
    if (!http)
        return std::nullopt;
    std::optional<int> newest;
    // The lookup just proves that the queue exists. Without it, an unknown queue could pass for
    // one that has no jobs.
    if (cups_dest_t* dest = cupsGetNamedDest(http, queue.c_str(), nullptr)) {
        cupsFreeDests(1, dest);
        cups_job_t* jobs = nullptr;
        // Asks for every user's jobs, finished ones included, so a job that completes between two
        // looks still raises the newest id.
        const int count = cupsGetJobs2(http, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
        if (count >= 0) {
            newest = 0;
            for (int index = 0; index < count; ++index)
                newest = std::max(*newest, jobs[index].id);
        }
        cupsFreeJobs(count, jobs);
    }
    httpClose(http);
    return newest;
}

// Checks the form of each sequence: the lead byte gives the length, and each following byte must
// start with the bits 10. For C3 A9, C3 shifted right by 5 is 6, so the length is 2, and A9 passes
// as the second byte. A9 as a lead byte fits no length and is refused.
bool IsUtf8(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<uint8_t>(text[at]);
        const size_t length = lead < 0x80         ? 1
                              : (lead >> 5) == 6  ? 2
                              : (lead >> 4) == 14 ? 3
                              : (lead >> 3) == 30 ? 4
                                                  : 0;
        // A sequence cut off by the end of the text is refused before its missing bytes would be
        // read.
        if (length == 0 || at + length > text.size())
            return false;
        for (size_t follow = 1; follow < length; ++follow) {
            if ((static_cast<uint8_t>(text[at + follow]) & 0xC0) != 0x80)
                return false;
        }
        at += length;
    }
    return true;
}

void WriteName(HGLOBAL handle, std::string_view text)
{
    // One byte more than the text is needed for the NUL, so "PDF" takes 4. When the resize fails,
    // nothing is written.
    if (!Platform::GlobalReAlloc(handle, text.size() + 1, Platform::GMEM_MOVEABLE))
        return;
    if (auto* bytes = static_cast<char*>(Platform::GlobalLock(handle))) {
        std::memcpy(bytes, text.data(), text.size());
        bytes[text.size()] = '\0';
        Platform::GlobalUnlock(handle);
    }
}

} // namespace

std::string QueueOfPrinter(std::u16string_view printer)
{
    return Platform::QueueName(printer);
}

uint32_t JobWatch::MakePrinterDefault(const std::string& queue)
{
    // An earlier watch must have put the user's default back before it is read here. Otherwise the
    // PDF queue could be saved as the user's own choice.
    Join();
    std::string previous;
    if (const uint32_t read = Platform::ReadDefaultPrinterQueue(previous); read != 0)
        return read;
    // Already the default: nothing to save, so that no restore keeps the PDF queue as the user's.
    if (previous == queue)
        return 0;
    // The jobs already there, before anything of this conversion can reach the queue.
    if (const std::optional<int> baseline = NewestJob(queue)) {
        m_thread = std::thread([this, queue, previous, baseline = *baseline] {
            const auto deadline = std::chrono::steady_clock::now() + m_options.jobWatchLimit;
            while (std::chrono::steady_clock::now() < deadline) {
                const std::optional<int> newest = NewestJob(queue);
                // Job ids rise, so with a baseline of 41 a job 42 ends the watch. A look that
                // fails does not end it; the next one tries again until the deadline.
                if (newest && *newest > baseline)
                    break;
                std::this_thread::sleep_for(m_options.jobWatchPoll);
            }
            // An empty previous default means there was none: the user's choice is cleared again.
            previous.empty() ? Platform::ClearDefaultPrinterQueue()
                             : Platform::SetDefaultPrinterQueue(previous);
        });
    }
    return Platform::SetDefaultPrinterQueue(queue);
}

void JobWatch::Join()
{
    // The thread uses this object's options, so the destructor also comes through here before they
    // go.
    if (m_thread.joinable())
        m_thread.join();
}

// The watch copies m_options, not the parameter, which has been moved from by then. This relies on
// m_options being declared before m_watch.
WordConverter::WordConverter(ConverterOptions options) : m_options(std::move(options)), m_watch(m_options) {}

WordConverter::~WordConverter()
{
    // Destroying a thread that is still joinable would end the process.
    if (m_print.joinable())
        m_print.join();
}

int32_t WordConverter::RtfToForeign(HGLOBAL file, HGLOBAL buffer, PFN_RTF input)
{
    const auto* name = static_cast<const char*>(Platform::GlobalLock(file));
    if (!name)
        return kHandleNotLocked;
    const size_t size = Platform::GlobalSize(file);
    // The length is bounded by the block's size, so a name without a NUL is not read past its end.
    // The name is copied because the pointer holds just until the unlock.
    const std::string target(name, strnlen(name, size));
    Platform::GlobalUnlock(file);
    // A longer name is refused whole: a cut one would point at another file.
    if (target.size() > kMaxFileName)
        return kTargetNotCreated;
    // These names are turned away before the open, which would create or empty a file.
    if (target.empty() || !IsUtf8(target))
        return 0;

    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return kTargetNotCreated;
    int32_t answer = 0;
    for (;;) {
        // The count is the low 16 bits read as signed: 65528 becomes -8 and ends the loop. The
        // value that ends the loop is also what this method returns. Without a routine the file
        // stays empty.
        answer = static_cast<int16_t>(input ? input(1, 0) : 0);
        if (answer <= 0)
            break;
        // The buffer is locked anew for each piece and is unlocked while the routine refills it.
        const auto* bytes = static_cast<const uint8_t*>(Platform::GlobalLock(buffer));
        if (!bytes) {
            ::close(fd);
            return kHandleNotLocked;
        }
        // A count larger than the transfer buffer is cut to its size, so nothing beyond the block
        // is read.
        const size_t count = std::min<size_t>(static_cast<size_t>(answer), Platform::GlobalSize(buffer));
        // One write may take fewer bytes than asked, so the rest is offered again.
        for (size_t done = 0; done < count;) {
            const ssize_t written = ::write(fd, bytes + done, count - done);
            if (written <= 0)
                break;
            done += static_cast<size_t>(written);
        }
        Platform::GlobalUnlock(buffer);
    }
    ::close(fd);
    StartConversion(target, Platform::kVirtualPrinterName);
    return answer;
}

// "/tmp/x/report.tmp" gives the folder "/tmp/x/" and the base "/tmp/x/report". The last four
// characters are cut without a look at them, and the copy below is made from the base plus ".tmp",
// so the target has to carry that ending. A target without a slash is refused and nothing is
// started.
bool WordConverter::PrepareConversion(const std::string& target)
{
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos)
        return false;
    m_folder = target.substr(0, slash + 1);
    const std::string fileName = target.substr(slash + 1);
    m_basePath = m_folder + fileName.substr(0, fileName.size() >= 4 ? fileName.size() - 4 : 0);
    // The copy that is printed; the target keeps the RTF until the PDF replaces it.
    std::error_code ignored;
    fs::copy_file(m_basePath + ".tmp", m_basePath + ".doc", fs::copy_options::overwrite_existing, ignored);
    WriteConversionRequest();
    return true;
}

void WordConverter::WriteConversionRequest() const
{
    Platform::WriteRegistryDword(Platform::HKEY_CURRENT_USER, kSettingsKey, u"Start Convertion", 1);
    Platform::WriteRegistryDword(Platform::HKEY_CURRENT_USER, kSettingsKey, u"AppRun", 0);
    Platform::WriteRegistryString(Platform::HKEY_CURRENT_USER, kSettingsKey, u"File Name",
                                  Platform::AnsiToWide(m_basePath + ".pdf"));
}

void WordConverter::StartConversion(const std::string& target, std::u16string_view printer)
{
    if (!PrepareConversion(target))
        return;
    // The print server is told where the PDF goes and to signal the job's end, so that the PDF is
    // taken only once it is complete.
    if (Com::SUCCEEDED(Com::CoCreateInstance(Velmora::CLSID_PDFSettings, nullptr, Com::CLSCTX_INPROC_SERVER,
                                             Velmora::IID_IPDFSettings, m_settings.PutVoid())) &&
        m_settings) {
        // The end is waited for later only if the server took both settings. If it refuses the
        // output file, the notification is not asked for.
        m_waitForEnd =
            Com::SUCCEEDED(m_settings->put_OutputFile(Platform::AnsiToWide(m_basePath + ".pdf"))) &&
            Com::SUCCEEDED(m_settings->put_PrintingEndNotification(1));
    }
    // This must come before the print thread starts, because that thread asks for the default
    // queue itself.
    m_watch.MakePrinterDefault(QueueOfPrinter(printer));
    // The shell's print verb: the copy goes to the default printer, not waited for here.
    if (m_print.joinable())
        m_print.join();
    // The thread holds its own copy of the document's path and uses nothing of this object. Its
    // job number and result are not passed on.
    m_print = std::thread([document = m_basePath + ".doc"] {
        Quaddix::VirtualPrintOptions options;
        options.officeLimit = std::chrono::minutes(2);
        int job = 0;
        Quaddix::PrintToQueue(document, Platform::DefaultPrinterQueue(), job, options);
    });
}

void WordConverter::FinishConversion()
{
    // No conversion got as far as a base path, so there is nothing to wait for or move.
    if (m_basePath.empty())
        return;
    // The order matters: first the print call ends, then the watch has put back the default
    // printer, and then the server's signal is awaited. Not until then is the PDF looked for.
    if (m_print.joinable())
        m_print.join();
    m_watch.Join();
    if (m_waitForEnd) {
        // If the event cannot be opened, the steps below go on without waiting.
        if (const std::unique_ptr<Events::NamedEvent> event =
                Events::NamedEvent::Open(m_options.endOfJobEvent))
            event->Wait(m_options.endOfJobLimit);
    }
    if (m_settings) {
        m_settings->put_PrintingEndNotification(0);
        m_settings.Reset();
    }
    std::error_code error;
    // Without a PDF the target keeps its RTF and the .doc copy stays. The copy is removed only
    // after the rename has worked. The error-code forms are used, so a file system failure does
    // not throw here.
    if (fs::is_regular_file(m_basePath + ".pdf", error)) {
        fs::rename(m_basePath + ".pdf", m_basePath + ".tmp", error);
        if (!error)
            fs::remove(m_basePath + ".doc", error);
    }
}

void WriteReadNames(HGLOBAL className, HGLOBAL description, HGLOBAL extensions)
{
    WriteName(className, "PDF");
    WriteName(description, "PDF Document");
    WriteName(extensions, "pdf");
}

} // namespace Zelk::Converter
