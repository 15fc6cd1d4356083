// The browser's viewer control: its registration with the previous handler kept and given back,
// loading its document from the property bag against loopback servers, and the start of its viewer
// through the settings object's ShellExecute (a recording stand-in; no program is started).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include "platform/codepage/CodePage.h"
#include "platform/com/ClassLayer.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFunctions.h"
#include "shell/axviewer/PDFReader.h"
#include "shell/viewerclient/DownloadCache.h"
#include "tests/shell/ShellPrograms.h"
#include "tests/support/Corpus.h"
#include "tests/support/DesktopProfile.h"
#include "tests/support/Environment.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/LoopbackTlsServer.h"
#include "tests/support/Polling.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::Com;
using namespace Zelk::Shell;
using namespace ZelkTest;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class Bag final : public IPropertyBag
{
public:
    explicit Bag(Variant source) : m_source(std::move(source)) {}
    HRESULT QueryInterface(const IID&, void** object) override
    {
        *object = nullptr;
        // No other interface is offered. The out pointer is cleared first, as COM requires of a
        // failing QueryInterface.
        return E_NOINTERFACE;
    }
    // A fixed count is enough: the bag lives until its scope ends, whatever the control adds or
    // releases.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT Read(std::u16string_view name, Variant* value, IUnknown*) override
    {
        // Any name but SRC is refused and the caller's value stays untouched, so the control sees
        // a bag holding a single parameter.
        if (name != u"SRC")
            return E_INVALIDARG;
        *value = m_source;
        return S_OK;
    }
    HRESULT Write(std::u16string_view, const Variant&) override { return E_NOTIMPL; }

private:
    Variant m_source;
};

// Records ShellExecute's texts; everything else answers E_NOTIMPL.
class RecordingSettings final : public Zelk::Velmora::IPDFSettings
{
public:
    HRESULT QueryInterface(const IID&, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++m_count; }
    // Reaching zero deletes nothing, because the object is a local variable of the test and not on
    // the heap.
    uint32_t Release() override { return --m_count; }
    HRESULT get_ChooseFile(uint32_t*) override { return E_NOTIMPL; }
    HRESULT put_ChooseFile(uint32_t) override { return E_NOTIMPL; }
    HRESULT get_OpenResultingPDF(uint32_t*) override { return E_NOTIMPL; }
    HRESULT put_OpenResultingPDF(uint32_t) override { return E_NOTIMPL; }
    HRESULT put_SendMail(uint32_t) override { return E_NOTIMPL; }
    HRESULT get_ApplicationFolder(std::u16string*) override { return E_NOTIMPL; }
    HRESULT get_OutputFile(std::u16string*) override { return E_NOTIMPL; }
    HRESULT put_OutputFile(std::u16string_view) override { return E_NOTIMPL; }
    HRESULT SetPDFPrinterAsDefault() override { return E_NOTIMPL; }
    HRESULT get_PrintingEndNotification(uint32_t*) override { return E_NOTIMPL; }
    HRESULT put_PrintingEndNotification(uint32_t) override { return E_NOTIMPL; }
    HRESULT ShellExecute(std::u16string_view text) override
    {
        // The start of the viewer may arrive while the test is polling Texts(), so both sides take
        // the lock.
        const std::lock_guard hold(m_lock);
        // Each UTF-16 unit becomes one char, which keeps ASCII text such as the expected command
        // line intact.
        texts.emplace_back(text.begin(), text.end());
        return S_OK;
    }
    HRESULT ShellPrint(std::u16string_view) override { return E_NOTIMPL; }
    // Returns a copy made under the lock, so the caller can look through it while another text is
    // being added.
    std::vector<std::string> Texts()
    {
        const std::lock_guard hold(m_lock);
        return texts;
    }

private:
    // Starts at 1 for the test's own hold on the object.
    std::atomic<uint32_t> m_count{1};
    std::mutex m_lock;
    std::vector<std::string> texts;
};

// A server that answers with headers promising more than it ever sends, and then holds on.
class StallingServer
{
public:
    StallingServer()
    {
        // Listening begins before the thread does, so the port is known and a client can connect
        // as soon as the constructor returns.
        m_listener = ListenOnLoopback(m_port);
        m_thread = std::thread([this] {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            // No client came: the destructor's shutdown of the listener makes accept fail, and the
            // thread ends here.
            if (connection < 0)
                return;
            char request[4096];
            // The request is read only to take it off the connection; its content does not matter.
            [[maybe_unused]] const ssize_t got = ::recv(connection, request, sizeof request, 0);
            // 100000 bytes are promised and 9 are sent, "%PDF-1.4" and a newline, so the client
            // goes on waiting for 99991 more.
            const std::string headers = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n%PDF-1.4\n";
            // MSG_NOSIGNAL turns a client that has already left into an error result; SIGPIPE
            // would end the whole test program.
            [[maybe_unused]] const ssize_t sent =
                ::send(connection, headers.data(), headers.size(), MSG_NOSIGNAL);
            std::unique_lock hold(m_lock);
            // Holding the connection open gives the client silence instead of an early close,
            // which would be a different failure. The condition is checked before sleeping, so a
            // stop set earlier is not missed.
            m_done.wait(hold, [this] { return m_stop; });
            ::close(connection);
        });
    }
    ~StallingServer()
    {
        {
            const std::lock_guard hold(m_lock);
            m_stop = true;
        }
        // Two ways to wake the thread: the notification ends one that is holding a connection, the
        // shutdown after it ends one still in accept.
        m_done.notify_all();
        ::shutdown(m_listener, SHUT_RDWR);
        // The thread uses the lock, the condition and the listener, so it has to end before any of
        // them goes. Destroying a thread not yet joined would also end the program.
        m_thread.join();
        ::close(m_listener);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/slow.pdf"; }

private:
    uint16_t m_port = 0;
    int m_listener = -1;
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_stop = false;
    std::thread m_thread;
};

// Lists what the downloads left. A cache folder that was never made gives an empty list and no
// exception, which is what the refused cases need.
std::vector<fs::path> CacheFiles()
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(DownloadCacheFolder(), error))
        files.push_back(entry.path());
    return files;
}

const fs::path kFourPages = fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf";

} // namespace

TEST(PDFReaderLoad, TheDocumentIsDownloadedIntoThePrivateCacheOrRefused)
{
    ScratchFolder scratch("reader-load");
    // Set before the first Load, so that the control and CacheFiles() both work in the scratch
    // folder and not in the user's own cache.
    ScopedEnvironment cache("XDG_CACHE_HOME", (scratch / "cache").c_str());
    const std::string pdf = ReadFile(kFourPages);
    LoopbackHttpServer http;
    http.SetReply("/fourpages.pdf",
                  "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(pdf.size()) + "\r\n\r\n" + pdf);
    // The 404 answer has a body of 9 bytes, so a download that ignored the status would have
    // something to keep.
    http.SetReply("/missing.pdf", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here\n");
    // The target is a real PDF on this machine, so a refusal comes from the redirect to a local
    // file and not from a missing document.
    http.SetReply("/away.pdf", "HTTP/1.1 302 Found\r\nLocation: file://" + kFourPages.string() +
                                   "\r\nContent-Length: 0\r\n\r\n");
    LoopbackTlsServer tls;
    StallingServer stalling;
    // The field kept says whether a file must remain in the cache and a viewer must start. The
    // result alone does not tell: a source that is a number gives S_OK, yet nothing is downloaded
    // or started.
    const struct
    {
        const char* name;
        Variant source;
        HRESULT result;
        bool kept;
    } cases[] = {
        {"a number", Variant::Integer(7), S_OK, false},
        {"served whole", Variant::Text(Zelk::Platform::AnsiToWide(http.Url("/fourpages.pdf"))), S_OK, true},
        {"not found", Variant::Text(Zelk::Platform::AnsiToWide(http.Url("/missing.pdf"))),
         INET_E_RESOURCE_NOT_FOUND, false},
        {"stalled", Variant::Text(Zelk::Platform::AnsiToWide(stalling.Url())), INET_E_CONNECTION_TIMEOUT,
         false},
        {"another scheme", Variant::Text(u"ftp://127.0.0.1/a.pdf"), INET_E_UNKNOWN_PROTOCOL, false},
        {"unverified certificate", Variant::Text(Zelk::Platform::AnsiToWide(tls.Url("/a.pdf"))),
         INET_E_DOWNLOAD_FAILURE, false},
        {"redirect to a local file", Variant::Text(Zelk::Platform::AnsiToWide(http.Url("/away.pdf"))),
         INET_E_DOWNLOAD_FAILURE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the file of "served whole" is not counted in the cases
        // after it.
        fs::remove_all(scratch / "cache");
        // Declared before the reader and so destroyed after it: the reader may hold this object up
        // to its own end.
        RecordingSettings settings;
        ComPtr<IPersistPropertyBag> reader;
        ASSERT_EQ(CreatePDFReader(
                      nullptr, IID_IPersistPropertyBag, reader.PutVoid(),
                      [&](ComPtr<Zelk::Velmora::IPDFSettings>& out) {
                          settings.AddRef();
                          out = ComPtr<Zelk::Velmora::IPDFSettings>(&settings);
                          return S_OK;
                      },
                      DownloadLimits{std::chrono::seconds(5), std::chrono::seconds(1), uint64_t(1) << 30}),
                  S_OK);
        Bag bag(c.source);
        // The download is over when Load returns, so the cache can be looked at straight away
        // without polling.
        EXPECT_EQ(reader->Load(&bag, nullptr), c.result);
        const std::vector<fs::path> files = CacheFiles();
        if (c.kept) {
            // An ASSERT, because front() on an empty list below would be undefined.
            ASSERT_EQ(files.size(), 1u);
            EXPECT_EQ(ReadFile(files.front()), pdf);
            struct stat info
            {
            };
            ::stat(files.front().c_str(), &info);
            // Only the user may read or write the kept document, whatever the file mode mask of
            // the session allows.
            EXPECT_EQ(info.st_mode & 0777, 0600u);
        } else {
            // The text after << is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(files.empty()) << files.front();
        }
        // The first size change starts a viewer only for a document that came.
        const ComPtr<IControlActivation> control = reader.As<IControlActivation>(IID_IControlActivation);
        control->OnSize(640, 480);
        // A second size must not start a second viewer; the count after OnDestroy would then be 2.
        control->OnSize(800, 600);
        if (c.kept) {
            // Polled, since the text may be noted after OnSize has returned.
            EXPECT_TRUE(WaitUntil([&] { return settings.Texts().size() == 1; }, 10s));
        }
        control->OnDestroy();
        // Counted again after the end, so a second start, or one for a refused document, shows up
        // here as well.
        EXPECT_EQ(settings.Texts().size(), c.kept ? 1u : 0u);
        if (c.kept) {
            // The whole text must match. In the raw string two backslashes stand for one in the
            // text, so the pipe name looks like \\.\pipe\{...}, with a GUID of 8, 4, 4, 4 and 12
            // upper-case hex digits in the braces.
            EXPECT_TRUE(std::regex_match(
                settings.Texts().front(),
                std::regex(
                    R"(-hideMode -empty -newInstance -startServerPipe \\\\\.\\pipe\\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})")))
                << settings.Texts().front();
        }
    }
}

TEST(PDFReaderLoad, WithoutThePrintServerNothingStartsAndNothingWaits)
{
    ComPtr<IPersistPropertyBag> reader;
    // The function that should supply the settings object fails, so the control has nothing
    // through which it could start a viewer. Creating the control must succeed all the same.
    ASSERT_EQ(CreatePDFReader(nullptr, IID_IPersistPropertyBag, reader.PutVoid(),
                              [](ComPtr<Zelk::Velmora::IPDFSettings>&) { return MakeHResult(0x80070002); }),
              S_OK);
    // A local file as the source is accepted, so the control has a document and would try to start
    // a viewer.
    Bag bag(Variant::Text(Zelk::Platform::AnsiToWide("file://" + kFourPages.string())));
    ASSERT_EQ(reader->Load(&bag, nullptr), S_OK);
    const ComPtr<IControlActivation> control = reader.As<IControlActivation>(IID_IControlActivation);
    // The time covers the size change, the end and the release. A control that waited for a viewer
    // which never starts would go past the 2 seconds.
    const auto started = std::chrono::steady_clock::now();
    control->OnSize(640, 480);
    control->OnDestroy();
    reader.Reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST(PDFReaderRegistration, ThePreviousHandlerIsKeptOnceAndGivenBack)
{
    // Made before the library is loaded, so that the registry values written below belong to this
    // test's own desktop.
    DesktopProfile profile("reader-registration");
    // RTLD_NOW resolves the library's functions at once, so a missing one is reported here and not
    // in the middle of a registration.
    void* module = ::dlopen(BuiltClassLibrary("liblumeth.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    const auto registerServer =
        reinterpret_cast<DllRegisterServerFunction>(::dlsym(module, "DllRegisterServer"));
    const auto unregisterServer =
        reinterpret_cast<DllUnregisterServerFunction>(::dlsym(module, "DllUnregisterServer"));
    using namespace Zelk::Platform;
    const std::u16string pdf = u"Software\\Classes\\.pdf";
    const std::u16string mime = u"Software\\Classes\\Mime\\Database\\Content Type\\application/pdf";
    const std::u16string savedPdf = u"Software\\Zelk PDF\\DataForRestoration\\ActiveX\\.pdf";
    const std::u16string savedClsid = u"Software\\Zelk PDF\\DataForRestoration\\ActiveX\\PrevRegisteredCLSID";
    const std::u16string classKey = u"Software\\Classes\\CLSID\\{106490AF-F638-4267-8360-9F77B46596D5}";
    // The text "(missing)" stays when nothing can be read, which keeps an absent value apart from
    // an empty one.
    const auto text = [](std::u16string_view key, std::u16string_view name) {
        std::u16string value = u"(missing)";
        ReadRegistryString(HKEY_CURRENT_USER, key, name, value);
        return std::string(value.begin(), value.end());
    };
    // Another program's handler is in place first, once by file extension and once by MIME type,
    // so there is something to save and give back.
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, pdf, u"", u"Other.Document"));
    ASSERT_TRUE(
        WriteRegistryString(HKEY_CURRENT_USER, mime, u"CLSID", u"{11111111-2222-3333-4444-555555555555}"));

    // Each round ends by giving .pdf the control's own ProgID, so round 2 starts with
    // Lumeth.PDFReader.1 there. Saving it without a look would replace the kept Other.Document,
    // and unregistering could no longer give the first handler back.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("registration " + std::to_string(round));
        ASSERT_EQ(registerServer(), S_OK);
        // The second registration finds the control's own handler and keeps the first one saved.
        EXPECT_EQ(text(savedPdf, u""), "Other.Document");
        EXPECT_EQ(text(savedClsid, u"CLSID"), "{11111111-2222-3333-4444-555555555555}");
        EXPECT_EQ(text(mime, u"CLSID"), "{106490AF-F638-4267-8360-9F77B46596D5}");
        EXPECT_EQ(text(classKey, u""), "Zelk PDF Reader");
        EXPECT_EQ(text(classKey + u"\\MiscStatus\\1", u""), "131473");
        // The expected path is canonical, with links and dots resolved, because the build folder
        // may be reached through a link.
        EXPECT_EQ(text(classKey + u"\\ToolboxBitmap32", u""),
                  fs::canonical(BuiltClassLibrary("liblumeth.so")).string() + ", 102");
        EXPECT_TRUE(RegistryKeyExists(RegistryRoot::CurrentUser, classKey + u"\\EnableFullPage\\.pdf"));
        EXPECT_TRUE(RegistryKeyExists(
            RegistryRoot::CurrentUser,
            classKey + u"\\Implemented Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}"));
        EXPECT_EQ(text(pdf, u"Content Type"), "application/pdf");
        // The control's own MIME registration also names it by ProgID on another machine.
        ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, pdf, u"", u"Lumeth.PDFReader.1"));
    }
    // At this point .pdf names the control's ProgID and the MIME type its class, so both earlier
    // values can come only from the saved ones.
    ASSERT_EQ(unregisterServer(), S_OK);
    EXPECT_EQ(text(pdf, u""), "Other.Document");
    EXPECT_EQ(text(mime, u"CLSID"), "{11111111-2222-3333-4444-555555555555}");
    // The extension and the content type describe PDF files and not this control, so they stay
    // after it has gone, as does the saved handler.
    EXPECT_EQ(text(mime, u"Extension"), ".pdf");
    EXPECT_EQ(text(pdf, u"Content Type"), "application/pdf");
    EXPECT_EQ(text(savedPdf, u""), "Other.Document");
    EXPECT_FALSE(RegistryKeyExists(RegistryRoot::CurrentUser, classKey));

    // No saved values: nothing beyond the unregistration changes.
    DesktopProfile fresh("reader-registration-fresh");
    // In the new profile no handler came before, so there is nothing to give back.
    ASSERT_EQ(registerServer(), S_OK);
    ASSERT_EQ(unregisterServer(), S_OK);
    EXPECT_EQ(text(pdf, u""), "(missing)");
    // The registration put the control's class here; unregistering must take the value away again,
    // not leave it empty or pointing at a class that no longer exists.
    EXPECT_EQ(text(mime, u"CLSID"), "(missing)");
    ::dlclose(module);
}
