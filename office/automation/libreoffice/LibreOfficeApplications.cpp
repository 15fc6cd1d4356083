/*
 * Answers Word, Excel and PowerPoint automation calls by keeping a list of file paths and handing
 * prints to a supplied print function. A Provider makes an Application, which creates one State.
 * The collections and documents it gives out are built anew on request and hold a shared pointer
 * to that State, so they see the same open files and can outlive the Application. Opening a file
 * just adds its path. A print goes from PrintOut through State::Print to the function in the
 * options. The file list is read and changed under the State's lock, which is not held while
 * printing.
 */
#include "office/automation/libreoffice/LibreOfficeApplications.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "office/automation/Objects.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/WindowsForms.h"
#include "platform/printers/DefaultPrinter.h"
#include "platform/printers/PrinterNames.h"
#include "platform/process/Process.h"

// The child started for the version gets this process's environment unchanged through this
// variable.
extern char** environ;

namespace Zelk::Office::LibreOffice {
namespace {

// The first line soffice --version writes, read for at most 30 s.
std::string VersionLine(const std::string& soffice)
{
    // An empty setting means a search of PATH. If that finds nothing, the result is an empty line,
    // which VersionOf turns into an empty version.
    const std::string program = soffice.empty() ? Platform::FindProgramOnPath("soffice") : soffice;
    int pipeEnds[2];
    // Close-on-exec keeps both pipe ends out of the started program. The copy that adddup2 makes
    // as its standard output does not inherit the flag and so stays open there.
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
    // The parent's write end is closed right after this. While it stayed open, read could not
    // report the end of the output when the child exits without writing a newline.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string text;
    if (started) {
        // One deadline covers the whole loop. Each poll gets just the time still left, so a
        // program that writes a few bytes at a time cannot stretch the 30 seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        char buffer[512];
        // The size is tested before each read of at most 512 bytes, so output without a newline
        // stops the loop once 4096 bytes or more are held.
        while (text.find('\n') == std::string::npos && text.size() < 4096) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd readable{pipeEnds[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
                break;
            const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
            // 0 is the end of the output and a negative count a failure. Both end the loop with
            // the text read so far.
            if (got <= 0)
                break;
            text.append(buffer, static_cast<size_t>(got));
        }
        // The child is waited for even when the loop gave up early, so the whole call can take
        // about 35 seconds.
        Platform::WaitForExit(child, std::chrono::seconds(5));
    }
    ::close(pipeEnds[0]);
    // Without a newline find gives npos, and substr then returns all of the text.
    return text.substr(0, text.find('\n'));
}

// The folder comes without its closing slash: "/home/a/b.doc" gives "/home/a". A file directly
// under the root, like a path without any slash, gives an empty text.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Nothing means that the argument is missing or is not a text. An empty text is still a value, and
// callers treat the two differently.
std::optional<std::string> TextArgument(std::span<const Variant> arguments, size_t at)
{
    if (at < arguments.size() && arguments[at].kind == Variant::Kind::Text)
        return Platform::WideToAnsi(arguments[at].text);
    return std::nullopt;
}

using Kind = ApplicationKind;

// The printer of a presentation's printing, shared by the presentations of one application.
class PrinterChoice final : public Object<PrinterChoice, IPrintOptions>
{
public:
    void* Find(const IID& iid) { return FindSingle<IPrintOptions>(this, iid, IID_IPrintOptions); }
    HRESULT get_ActivePrinter(std::u16string* value) override
    {
        const std::lock_guard hold(m_lock);
        return Com::OutputText(value, m_printer);
    }
    HRESULT put_ActivePrinter(std::u16string_view value) override
    {
        const std::lock_guard hold(m_lock);
        m_printer = value;
        return Com::S_OK;
    }

private:
    // Guards m_printer, since every document of the application reaches this same object.
    std::mutex m_lock;
    std::u16string m_printer;
};

// What one application object and everything it handed out share: the files it was asked to open,
// in order, and the printing.
struct State
{
    State(Kind applicationKind, Options applicationOptions)
        : kind(applicationKind), options(std::move(applicationOptions))
    {
    }

    // Prints the file to the queue: the print function's answer, E_FAIL when it cannot print.
    HRESULT Print(const std::string& file, const std::string& queue) const
    {
        // A missing print function, file or queue ends here, so the print function can count on
        // two non-empty texts.
        if (!options.print || file.empty() || queue.empty())
            return Com::E_FAIL;
        return options.print(file, queue);
    }
    std::optional<std::string> LastFile()
    {
        // The path is copied out under the lock, so the caller's text stays valid when another
        // thread changes the list.
        const std::lock_guard hold(lock);
        return files.empty() ? std::nullopt : std::optional(files.back());
    }

    // Kind and options do not change after construction and are read without the lock. The printer
    // choice has a lock of its own, and the lock below is for the file list.
    const Kind kind;
    const Options options;
    const ComPtr<PrinterChoice> choice = MakeObject<PrinterChoice>();
    std::mutex lock;
    std::vector<std::string> files;
};

// A record of an opened file as the three document interfaces see it; Close drops it.
class Document final : public Object<Document, IWordDocument, IExcelWorkbook, IPresentation>
{
public:
    Document(std::shared_ptr<State> state, std::string file)
        : m_state(std::move(state)), m_file(std::move(file))
    {
    }
    // One class stands for the documents of all three applications, so the kind goes along with
    // the three interface ids.
    void* Find(const IID& iid)
    {
        return FindOfKind<IWordDocument, IExcelWorkbook, IPresentation>(
            this, m_state->kind, iid, IID_IWordDocument, IID_IExcelWorkbook, IID_IPresentation);
    }

    HRESULT get_Path(std::u16string* value) override
    {
        return Com::OutputText(value, Platform::AnsiToWide(FolderOf(m_file)));
    }
    HRESULT get_Path(int32_t, std::u16string* value) override { return get_Path(value); }
    HRESULT get_Name(std::u16string* value) override
    {
        return Com::OutputText(value, Platform::AnsiToWide(Platform::FileNamePart(m_file)));
    }
    HRESULT Close(const Variant&, const Variant&, const Variant&) override { return Close(); }
    HRESULT Close() override
    {
        // The path is the record's identity in the list. The first equal entry goes, so with A, B,
        // A open, closing an A leaves B, A. A path no longer listed is no error. The object keeps
        // its own path, so its name and folder can still be read after the close.
        const std::lock_guard hold(m_state->lock);
        auto& files = m_state->files;
        if (const auto found = std::find(files.begin(), files.end(), m_file); found != files.end())
            files.erase(found);
        return Com::S_OK;
    }
    // A workbook prints on the user's default printer.
    HRESULT PrintOut(std::span<const Variant>, int32_t) override
    {
        return m_state->Print(m_file, Platform::DefaultPrinterQueue());
    }
    // LibreOffice does not count slides before it prints; a presentation answers 1.
    HRESULT get_Slides(IItemCount** value) override { return GiveOut(value, MakeObject<FixedCount>(1)); }
    // The same object is given out each time, so a printer set through one presentation's options
    // also holds for the application's other presentations.
    HRESULT get_PrintOptions(IPrintOptions** value) override { return GiveOut(value, m_state->choice); }
    // A presentation prints on its print options' printer, else on the user's default.
    HRESULT PrintOut(int32_t, int32_t, std::u16string_view, int32_t, int32_t) override
    {
        // The getter copies the name under the choice's lock, which is free again before the print
        // starts.
        std::u16string chosen;
        m_state->choice->get_ActivePrinter(&chosen);
        const std::string queue =
            chosen.empty() ? Platform::DefaultPrinterQueue() : Platform::QueueName(chosen);
        return m_state->Print(m_file, queue);
    }

private:
    std::shared_ptr<State> m_state;
    std::string m_file;
};

// The documents, workbooks or presentations: Count and Item over the records, Open adding one.
class Documents final : public Object<Documents, IWordDocuments, IExcelWorkbooks, IPresentations>
{
public:
    explicit Documents(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    void* Find(const IID& iid)
    {
        return FindOfKind<IWordDocuments, IExcelWorkbooks, IPresentations>(
            this, m_state->kind, iid, IID_IWordDocuments, IID_IExcelWorkbooks, IID_IPresentations);
    }

    HRESULT get_Count(int32_t* value) override
    {
        if (!value)
            return Com::E_POINTER;
        const std::lock_guard hold(m_state->lock);
        *value = static_cast<int32_t>(m_state->files.size());
        return Com::S_OK;
    }
    HRESULT get_Item(const Variant& index, IWordDocument** value) override { return Item(index, value); }
    HRESULT get_Item(const Variant& index, IExcelWorkbook** value) override { return Item(index, value); }
    HRESULT get_Item(const Variant& index, IPresentation** value) override { return Item(index, value); }
    HRESULT Open(std::span<const Variant> arguments, IWordDocument** value) override
    {
        return Add(TextArgument(arguments, 0), value);
    }
    HRESULT Open(std::span<const Variant> arguments, IExcelWorkbook** value) override
    {
        return Add(TextArgument(arguments, 0), value);
    }
    HRESULT Open(std::u16string_view fileName, int32_t, int32_t, int32_t, IPresentation** value) override
    {
        return Add(Platform::WideToAnsi(fileName), value);
    }

private:
    template <typename Out> HRESULT Item(const Variant& index, Out** value)
    {
        if (!value)
            return Com::E_POINTER;
        *value = nullptr;
        std::string file;
        {
            // The lock covers the range check and the copy together, so the list cannot shrink
            // between them.
            const std::lock_guard hold(m_state->lock);
            // Positions count from 1: with two files open, 1 and 2 are taken, while 0 and 3 are
            // refused. A text index, such as a document's name, is refused too.
            if (!index.IsNumber() || index.number < 1 ||
                static_cast<size_t>(index.number) > m_state->files.size())
                return Com::E_INVALIDARG;
            file = m_state->files[static_cast<size_t>(index.number - 1)];
        }
        // Each call makes a new record object, so asking twice for one position gives two objects
        // with the same path.
        return GiveOut(value, MakeObject<Document>(m_state, file));
    }
    // Shared by the three Open methods. The out pointer is checked before anything else, so a call
    // that cannot return its document adds nothing to the list.
    template <typename Out> HRESULT Add(const std::optional<std::string>& file, Out** value)
    {
        if (!value)
            return Com::E_POINTER;
        *value = nullptr;
        // The print function is promised an absolute path, so a relative one is refused here. A
        // missing argument, a relative path and an unreadable file all give the same
        // file-not-found result.
        if (!file || !Platform::IsAbsolutePath(*file) || ::access(file->c_str(), R_OK) != 0)
            return Com::HResultFromWin32(Com::ERROR_FILE_NOT_FOUND);
        {
            // A file opened twice is listed twice. The newest entry is at the end, which is where
            // LastFile looks for the active document.
            const std::lock_guard hold(m_state->lock);
            m_state->files.push_back(*file);
        }
        return GiveOut(value, MakeObject<Document>(m_state, *file));
    }

    std::shared_ptr<State> m_state;
};

// Word, Excel or PowerPoint: visibility, version, the documents and Word's printing.
class Application final
    : public Object<Application, IWordApplication, IExcelApplication, IPowerPointApplication>
{
public:
    // The default printer is read once, here. A later change of the user's default does not alter
    // this application's ActivePrinter.
    Application(Kind kind, const Options& options)
        : m_state(std::make_shared<State>(kind, options)),
          m_printer(Platform::AnsiToWide(Platform::DefaultPrinterQueue()))
    {
    }
    void* Find(const IID& iid)
    {
        return FindOfKind<IWordApplication, IExcelApplication, IPowerPointApplication>(
            this, m_state->kind, iid, IID_IWordApplication, IID_IExcelApplication,
            IID_IPowerPointApplication);
    }

    HRESULT get_Version(std::u16string* value) override
    {
        // The program is run once per process, with the soffice setting of the first application
        // that asks. Other threads asking meanwhile wait for that run. If it gives no version, the
        // empty text is kept as the answer.
        static std::once_flag once;
        static std::u16string version;
        std::call_once(once, [this] {
            version = Platform::AnsiToWide(VersionOf(VersionLine(m_state->options.soffice)));
        });
        return Com::OutputText(value, version);
    }
    HRESULT get_Version(int32_t, std::u16string* value) override { return get_Version(value); }
    // There is nothing to end: each print's LibreOffice ended with it.
    HRESULT Quit(const Variant&, const Variant&, const Variant&) override { return Com::S_OK; }
    HRESULT Quit() override { return Com::S_OK; }
    HRESULT get_CommandBars(ICommandBars** value) override
    {
        // The out pointer is cleared although the call fails, so the caller is not left with an
        // undefined pointer to release.
        if (value)
            *value = nullptr;
        return Com::E_NOTIMPL;
    }
    HRESULT get_Visible(int32_t* value) override
    {
        return value ? (*value = m_visible, Com::S_OK) : Com::E_POINTER;
    }
    HRESULT put_Visible(int32_t value) override
    {
        // Any value but 0 is stored as msoTrue, so the getter answers one of the two constants.
        // The flag has no other effect.
        m_visible = value != 0 ? msoTrue : msoFalse;
        return Com::S_OK;
    }
    HRESULT get_Documents(IWordDocuments** value) override
    {
        // The new collection holds the application's State, so files opened through one collection
        // show up in every other one of this application.
        return GiveOut(value, MakeObject<Documents>(m_state));
    }
    HRESULT get_Workbooks(IExcelWorkbooks** value) override
    {
        return GiveOut(value, MakeObject<Documents>(m_state));
    }
    HRESULT get_Presentations(IPresentations** value) override
    {
        return GiveOut(value, MakeObject<Documents>(m_state));
    }
    HRESULT get_ActiveDocument(IWordDocument** value) override { return Active(value); }
    HRESULT get_ActiveWorkbook(IExcelWorkbook** value) override { return Active(value); }
    HRESULT get_ActivePresentation(IPresentation** value) override { return Active(value); }
    HRESULT get_ActivePrinter(std::u16string* value) override { return Com::OutputText(value, m_printer); }
    HRESULT put_ActivePrinter(std::u16string_view value) override
    {
        m_printer = value;
        return Com::S_OK;
    }
    // The file named by the FileName argument, else the active document's, on ActivePrinter.
    HRESULT PrintOut(std::span<const Variant> arguments) override
    {
        // FileName is the third argument, at index 2. An empty text there counts as a given file
        // and makes Print answer E_FAIL. The active document is used when the argument is missing
        // or not a text.
        const std::optional<std::string> file = TextArgument(arguments, 2);
        return m_state->Print(file ? *file : m_state->LastFile().value_or(""),
                              Platform::QueueName(m_printer));
    }

private:
    // The active document is the one opened last and not yet closed. With no file open, an empty
    // pointer goes to GiveOut.
    template <typename Out> HRESULT Active(Out** value)
    {
        const std::optional<std::string> last = m_state->LastFile();
        return GiveOut(value, last ? MakeObject<Document>(m_state, *last) : ComPtr<Document>());
    }

    std::shared_ptr<State> m_state;
    int32_t m_visible = msoFalse;
    std::u16string m_printer;
};

class Provider final : public IApplicationProvider
{
public:
    Provider(Kind kind, Options options) : m_kind(kind), m_options(std::move(options)) {}
    ComPtr<IDispatch> GetActiveObject() override { return {}; }
    ComPtr<IDispatch> CreateObject() override
    {
        // Each call gives the application its own State, so two created applications do not see
        // each other's files. The pointer reaches IDispatch by way of the Word interface,
        // whichever kind is made.
        IWordApplication* made = MakeObject<Application>(m_kind, m_options).Detach();
        return ComPtr<IDispatch>(made);
    }

private:
    Kind m_kind;
    Options m_options;
};

// Tells whether the ProgID has a provider. An unregistered class is the one failure that means no.
// Any other ComError, such as having no running instance, still shows that something is
// registered.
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
    // No digit follows the point, as in "7.", so there is no minor number.
    if (end == first + 1)
        return {};
    // The first point may come after other words. "LibreOffice Dev 7.4" passes the checks so far
    // and is refused here, because "Dev 7" is not all digits.
    for (size_t at = 0; at < first; ++at)
        if (number[at] < '0' || number[at] > '9')
            return {};
    return std::string(number.substr(0, end));
}

void RegisterLibreOfficeApplications(Options options, bool keepExisting)
{
    const auto add = [&](std::string_view progId, std::shared_ptr<IApplicationProvider> provider) {
        // The test runs for each ProgID by itself, so one that is already answered does not keep
        // the other two from being registered.
        if (!keepExisting || !Answered(progId))
            RegisterApplicationProvider(progId, std::move(provider));
    };
    add(kWordProgId, std::make_shared<Provider>(Kind::Word, options));
    add(kExcelProgId, std::make_shared<Provider>(Kind::Excel, options));
    add(kPowerPointProgId, std::make_shared<Provider>(Kind::PowerPoint, options));
}

} // namespace Zelk::Office::LibreOffice
