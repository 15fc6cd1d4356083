#include "office/automation/libreoffice/LibreOfficeApplications.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <vector>

#include "platform/codepage/CodePage.h"
#include "platform/paths/WindowsForms.h"
#include "platform/printers/DefaultPrinter.h"
#include "platform/printers/PrinterNames.h"
#include "platform/process/Process.h"

extern char** environ;

namespace Zelk::Office::LibreOffice {
namespace {

// The first line soffice --version writes, read for at most 30 s.
std::string VersionLine(const std::string& soffice)
{
    const std::string program = soffice.empty() ? Platform::FindProgramOnPath("soffice") : soffice;
    int pipeEnds[2];
    if (program.empty() || ::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const std::string word = "--version";
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(word.c_str()), nullptr};
    pid_t child = -1;
    const bool started = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string text;
    if (started) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        char buffer[512];
        while (text.find('\n') == std::string::npos && text.size() < 4096) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd readable{pipeEnds[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
                break;
            const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            text.append(buffer, static_cast<size_t>(got));
        }
        Platform::WaitForExit(child, std::chrono::seconds(5));
    }
    ::close(pipeEnds[0]);
    return text.substr(0, text.find('\n'));
}

std::string FileName(const std::string& path)
{
    return std::string(Platform::FileNamePart(path));
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::optional<std::string> TextArgument(const Arguments& arguments, size_t at)
{
    if (at < arguments.size())
        if (const std::string* text = std::get_if<std::string>(&arguments[at]))
            return *text;
    return std::nullopt;
}

// What one application object keeps: the files it was asked to open, in order.
struct Records
{
    std::mutex lock;
    std::vector<std::string> files;
};

// The base of the three applications: visibility, version, the records and printing.
template <typename Interface> class Application : public Interface
{
public:
    Application(const Options& options, const Com::IID& iid) : m_options(options), m_iid(iid) {}

    std::string Version() override
    {
        static std::once_flag once;
        static std::string version;
        std::call_once(once, [this] { version = VersionOf(VersionLine(m_options.soffice)); });
        return version;
    }
    // There is nothing to end: each print's LibreOffice ended with it.
    void Quit(const Arguments&) override {}
    int32_t Visible() override { return m_visible; }
    void SetVisible(int32_t visible) override { m_visible = visible != 0 ? msoTrue : msoFalse; }
    std::shared_ptr<ICommandBars> CommandBars() override { throw ComError(Com::E_NOTIMPL, m_iid); }

    // Prints the file to the queue; throws E_FAIL when it cannot.
    void Print(const std::string& file, const std::string& queue, const Com::IID& iid) const
    {
        if (!m_options.print || file.empty() || queue.empty())
            throw ComError(Com::E_FAIL, iid);
        if (const HRESULT printed = m_options.print(file, queue); Com::FAILED(printed))
            throw ComError(printed, iid);
    }

protected:
    const Options m_options;
    const Com::IID m_iid;
    int32_t m_visible = msoFalse;
    std::shared_ptr<Records> m_records = std::make_shared<Records>();
};

// A record as the three document interfaces see it; Close drops it.
template <typename Interface> class Document : public Interface
{
public:
    Document(std::shared_ptr<Records> records, std::string file)
        : m_records(std::move(records)), m_file(std::move(file))
    {
    }
    std::string Name() override { return FileName(m_file); }
    std::string Path() override { return FolderOf(m_file); }
    const std::string& File() const { return m_file; }

protected:
    void Drop()
    {
        const std::lock_guard hold(m_records->lock);
        auto& files = m_records->files;
        for (auto at = files.begin(); at != files.end(); ++at) {
            if (*at == m_file) {
                files.erase(at);
                return;
            }
        }
    }

    std::shared_ptr<Records> m_records;
    std::string m_file;
};

// The collections: Count and Item over the records, Open adding one.
template <typename Collection, typename Made> class FileCollection : public Collection
{
public:
    FileCollection(std::shared_ptr<Records> records, Com::IID iid,
                   std::function<std::shared_ptr<Made>(const std::string&)> make)
        : m_records(std::move(records)), m_iid(iid), m_make(std::move(make))
    {
    }
    int32_t Count() override
    {
        const std::lock_guard hold(m_records->lock);
        return static_cast<int32_t>(m_records->files.size());
    }
    std::shared_ptr<Made> Item(int32_t index) override
    {
        std::string file;
        {
            const std::lock_guard hold(m_records->lock);
            if (index < 1 || static_cast<size_t>(index) > m_records->files.size())
                throw ComError(Com::E_INVALIDARG, m_iid);
            file = m_records->files[static_cast<size_t>(index - 1)];
        }
        return m_make(file);
    }
    std::shared_ptr<Made> Open(const Arguments& arguments) override
    {
        const std::optional<std::string> file = TextArgument(arguments, 0);
        if (!file || !Platform::IsAbsolutePath(*file) || ::access(file->c_str(), R_OK) != 0)
            throw ComError(Com::HResultFromWin32(Com::ERROR_FILE_NOT_FOUND), m_iid);
        {
            const std::lock_guard hold(m_records->lock);
            m_records->files.push_back(*file);
        }
        return m_make(*file);
    }

private:
    std::shared_ptr<Records> m_records;
    Com::IID m_iid;
    std::function<std::shared_ptr<Made>(const std::string&)> m_make;
};

std::shared_ptr<std::string> LastFile(const std::shared_ptr<Records>& records)
{
    const std::lock_guard hold(records->lock);
    return records->files.empty() ? nullptr : std::make_shared<std::string>(records->files.back());
}

// ---- Word ----

class WordDocument : public Document<IWordDocument>
{
public:
    using Document::Document;
    void Close(const Arguments&) override { Drop(); }
};

class WordApplication : public Application<IWordApplication>
{
public:
    explicit WordApplication(const Options& options)
        : Application(options, IID_WordApplication), m_printer(Platform::DefaultPrinterQueue())
    {
    }
    std::shared_ptr<IWordDocuments> Documents() override
    {
        return std::make_shared<FileCollection<IWordDocuments, IWordDocument>>(
            m_records, IID_WordDocuments, [this](const std::string& file) { return Make(file); });
    }
    std::shared_ptr<IWordDocument> ActiveDocument() override
    {
        const std::shared_ptr<std::string> last = LastFile(m_records);
        return last ? Make(*last) : nullptr;
    }
    std::string ActivePrinter() override { return m_printer; }
    void SetActivePrinter(const std::string& printer) override { m_printer = printer; }
    void PrintOut(const Arguments& arguments) override
    {
        std::optional<std::string> file = TextArgument(arguments, 2);
        if (!file)
            if (const std::shared_ptr<std::string> last = LastFile(m_records))
                file = *last;
        Print(file.value_or(""), Platform::QueueName(Platform::AnsiToWide(m_printer)), IID_WordApplication);
    }

private:
    std::shared_ptr<IWordDocument> Make(const std::string& file)
    {
        return std::make_shared<WordDocument>(m_records, file);
    }
    std::string m_printer;
};

// ---- Excel ----

class ExcelWorkbook : public Document<IExcelWorkbook>
{
public:
    ExcelWorkbook(std::shared_ptr<Records> records, std::string file,
                  std::function<void(const std::string&, const std::string&, const Com::IID&)> print)
        : Document(std::move(records), std::move(file)), m_print(std::move(print))
    {
    }
    void Close(const Arguments&) override { Drop(); }
    void PrintOut(const Arguments&) override
    {
        m_print(m_file, Platform::DefaultPrinterQueue(), IID_ExcelWorkbook);
    }

private:
    std::function<void(const std::string&, const std::string&, const Com::IID&)> m_print;
};

class ExcelApplication : public Application<IExcelApplication>
{
public:
    explicit ExcelApplication(const Options& options) : Application(options, IID_ExcelApplication) {}
    std::shared_ptr<IExcelWorkbooks> Workbooks() override
    {
        return std::make_shared<FileCollection<IExcelWorkbooks, IExcelWorkbook>>(
            m_records, IID_ExcelWorkbooks, [this](const std::string& file) { return Make(file); });
    }
    std::shared_ptr<IExcelWorkbook> ActiveWorkbook() override
    {
        const std::shared_ptr<std::string> last = LastFile(m_records);
        return last ? Make(*last) : nullptr;
    }

private:
    std::shared_ptr<IExcelWorkbook> Make(const std::string& file)
    {
        return std::make_shared<ExcelWorkbook>(m_records, file,
                                               [this](const std::string& path, const std::string& queue,
                                                      const Com::IID& iid) { Print(path, queue, iid); });
    }
};

// ---- PowerPoint ----

struct PrinterChoice : IPowerPointPrintOptions
{
    std::string ActivePrinter() override
    {
        const std::lock_guard hold(lock);
        return printer;
    }
    void SetActivePrinter(const std::string& name) override
    {
        const std::lock_guard hold(lock);
        printer = name;
    }
    std::mutex lock;
    std::string printer;
};

// LibreOffice does not count slides before it prints; a presentation answers 1.
struct SlideCount : IPowerPointSlides
{
    int32_t Count() override { return 1; }
};

class PowerPointPresentation : public Document<IPowerPointPresentation>
{
public:
    PowerPointPresentation(std::shared_ptr<Records> records, std::string file,
                           std::shared_ptr<PrinterChoice> choice,
                           std::function<void(const std::string&, const std::string&, const Com::IID&)> print)
        : Document(std::move(records), std::move(file)), m_choice(std::move(choice)),
          m_print(std::move(print))
    {
    }
    std::shared_ptr<IPowerPointSlides> Slides() override { return std::make_shared<SlideCount>(); }
    std::shared_ptr<IPowerPointPrintOptions> PrintOptions() override { return m_choice; }
    void Close() override { Drop(); }
    void PrintOut(const Arguments&) override
    {
        const std::string chosen = m_choice->ActivePrinter();
        const std::string queue = chosen.empty() ? Platform::DefaultPrinterQueue()
                                                 : Platform::QueueName(Platform::AnsiToWide(chosen));
        m_print(m_file, queue, IID_PowerPointPresentation);
    }

private:
    std::shared_ptr<PrinterChoice> m_choice;
    std::function<void(const std::string&, const std::string&, const Com::IID&)> m_print;
};

class PowerPointApplication : public Application<IPowerPointApplication>
{
public:
    explicit PowerPointApplication(const Options& options) : Application(options, IID_PowerPointApplication)
    {
    }
    std::shared_ptr<IPowerPointPresentations> Presentations() override
    {
        return std::make_shared<FileCollection<IPowerPointPresentations, IPowerPointPresentation>>(
            m_records, IID_PowerPointPresentations, [this](const std::string& file) { return Make(file); });
    }
    std::shared_ptr<IPowerPointPresentation> ActivePresentation() override
    {
        const std::shared_ptr<std::string> last = LastFile(m_records);
        return last ? Make(*last) : nullptr;
    }

private:
    std::shared_ptr<IPowerPointPresentation> Make(const std::string& file)
    {
        return std::make_shared<PowerPointPresentation>(
            m_records, file, m_choice,
            [this](const std::string& path, const std::string& queue, const Com::IID& iid) {
                Print(path, queue, iid);
            });
    }
    std::shared_ptr<PrinterChoice> m_choice = std::make_shared<PrinterChoice>();
};

template <typename Made> class Provider : public IApplicationProvider
{
public:
    explicit Provider(Options options) : m_options(std::move(options)) {}
    std::shared_ptr<IOfficeApplication> GetActiveObject() override { return nullptr; }
    std::shared_ptr<IOfficeApplication> CreateObject() override { return std::make_shared<Made>(m_options); }

private:
    Options m_options;
};

bool Answered(std::string_view progId)
{
    try {
        GetActiveObject(progId);
        return true;
    } catch (const ComError& error) {
        return error.Result() != Com::REGDB_E_CLASSNOTREG;
    }
}

} // namespace

std::string VersionOf(std::string_view versionLine)
{
    constexpr std::string_view kName = "LibreOffice ";
    if (!versionLine.starts_with(kName))
        return {};
    const std::string_view number = versionLine.substr(kName.size());
    const size_t first = number.find('.');
    if (first == 0 || first == std::string_view::npos)
        return {};
    size_t end = first + 1;
    while (end < number.size() && number[end] >= '0' && number[end] <= '9')
        ++end;
    if (end == first + 1)
        return {};
    for (size_t at = 0; at < first; ++at)
        if (number[at] < '0' || number[at] > '9')
            return {};
    return std::string(number.substr(0, end));
}

void RegisterLibreOfficeApplications(Options options, bool keepExisting)
{
    const auto add = [&](std::string_view progId, std::shared_ptr<IApplicationProvider> provider) {
        if (!keepExisting || !Answered(progId))
            RegisterApplicationProvider(progId, std::move(provider));
    };
    add(kWordProgId, std::make_shared<Provider<WordApplication>>(options));
    add(kExcelProgId, std::make_shared<Provider<ExcelApplication>>(options));
    add(kPowerPointProgId, std::make_shared<Provider<PowerPointApplication>>(options));
}

} // namespace Zelk::Office::LibreOffice
