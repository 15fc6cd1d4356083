// The preview handler: its registration by libquillet.so in a private registry, and its members
// with viewer clients whose starter records what it is asked to start (no program is started).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "platform/com/ClassLayer.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFunctions.h"
#include "shell/preview/PDFTavrel.h"
#include "tests/shell/ShellPrograms.h"
#include "tests/support/DesktopProfile.h"
#include "tests/support/Environment.h"
#include "tests/support/Polling.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Com;
using namespace Zelk::Shell;
using namespace ZelkTest;

namespace {

// Checks the preview handler through its COM interfaces, with counters in place of a viewer. The
// fixture creates each handler with a factory whose starters add to the fixture's one record, so a
// test makes calls such as SetWindow and Unload and then reads from starts and finishes what they
// led to. Starts are waited for, as a client may make them after the call has returned; finishes
// are read at once, because Unload and the last release must stop the client before they return. A
// separate test loads the built library and checks the registry values it writes and removes.
struct StarterRecord
{
    std::atomic<int> starts{0};
    std::atomic<int> finishes{0};
};

// Starts nothing; nothing ever serves the pipe, so each client keeps trying until it is stopped.
class RecordingStarter final : public ViewerStarter
{
public:
    explicit RecordingStarter(StarterRecord& record) : m_record(record) {}
    bool Start(const std::string&) override { return ++m_record.starts, true; }
    bool HasEnded() override { return false; }
    void Finish(std::chrono::milliseconds) override { ++m_record.finishes; }

private:
    // A reference, since the counts must outlast every starter that adds to them.
    StarterRecord& m_record;
};

class PDFTavrelTest : public ::testing::Test
{
protected:
    ComPtr<IPreviewHandler> Create()
    {
        ComPtr<IPreviewHandler> handler;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // one to return. The factory captures the fixture, so a handler must be released before
        // the fixture goes; the tests keep theirs in locals.
        EXPECT_EQ(CreatePDFTavrel(nullptr, IID_IPreviewHandler, handler.PutVoid(),
                                  [this] { return std::make_unique<RecordingStarter>(record); }),
                  S_OK);
        return handler;
    }
    bool Started(int count)
    {
        // At least count, so an extra start passes here; the exact number is compared after
        // Unload.
        return WaitUntil([&] { return record.starts >= count; }, std::chrono::seconds(10));
    }

    ScratchFolder scratch{"preview"};
    ScopedEnvironment runtime{"XDG_RUNTIME_DIR", scratch.Path().c_str()};
    StarterRecord record;
};

} // namespace

TEST_F(PDFTavrelTest, TheFirstWindowStartsOneViewerAndUnloadStopsIt)
{
    ComPtr<IPreviewHandler> handler = Create();
    ASSERT_EQ(handler.As<IInitializeWithFile>(IID_IInitializeWithFile)->Initialize(u"/d/a.pdf", 0), S_OK);
    // Nothing to resize or unload yet.
    EXPECT_EQ(handler->SetRect({0, 0, 100, 100}), S_OK);
    EXPECT_EQ(handler->Unload(), S_OK);
    EXPECT_EQ(record.starts, 0);

    EXPECT_EQ(handler->SetWindow(0, {0, 0, 640, 480}), S_OK);
    // A repeated window, DoPreview and a new rectangle must all keep the first client, or starts
    // would exceed 1 below.
    EXPECT_EQ(handler->SetWindow(0, {0, 0, 640, 480}), S_OK);
    EXPECT_EQ(handler->DoPreview(), S_OK);
    EXPECT_EQ(handler->SetRect({10, 10, 110, 60}), S_OK);
    // Without this wait Unload could stop the client before its first start, and the counts would
    // stay at 0.
    ASSERT_TRUE(Started(1));
    EXPECT_EQ(handler->Unload(), S_OK);
    // Stopped: the one client's instance was finished, and no second one was started.
    EXPECT_EQ(record.starts, 1);
    EXPECT_EQ(record.finishes, 1);

    // After Unload a window starts a new client.
    EXPECT_EQ(handler->SetWindow(0, {0, 0, 640, 480}), S_OK);
    ASSERT_TRUE(Started(2));
    // Released without Unload: the client is stopped with the object.
    handler.Reset();
    EXPECT_EQ(record.finishes, 2);
}

TEST_F(PDFTavrelTest, TheOtherMembersAnswerAsTheShellExpects)
{
    ComPtr<IPreviewHandler> handler = Create();
    for (const IID& iid :
         {IID_IPDFTavrel, IID_IDispatch, IID_IObjectWithSite, IID_IOleWindow, IID_IPreviewHandler,
          IID_IInitializeWithStream, IID_IInitializeWithFile, IID_IUnknown}) {
        ComPtr<IUnknown> answer;
        EXPECT_EQ(handler->QueryInterface(iid, answer.PutVoid()), S_OK) << FormatGuid(iid);
    }
    ComPtr<IUnknown> none;
    EXPECT_EQ(handler->QueryInterface(IID_IClassFactory, none.PutVoid()), E_NOINTERFACE);
    EXPECT_EQ(handler.As<IInitializeWithStream>(IID_IInitializeWithStream)->Initialize(nullptr, 0),
              E_NOTIMPL);

    // Any value but 0 would do; it shows that the call itself writes the 0.
    uint32_t window = 77;
    EXPECT_EQ(handler->QueryFocus(&window), S_OK);
    EXPECT_EQ(window, 0u);
    const ComPtr<IOleWindow> ole = handler.As<IOleWindow>(IID_IOleWindow);
    window = 77;
    EXPECT_EQ(ole->GetWindow(&window), S_OK);
    EXPECT_EQ(window, 0u);
    EXPECT_EQ(ole->ContextSensitiveHelp(true), E_NOTIMPL);
    EXPECT_EQ(handler->SetFocus(), S_OK);
    EXPECT_EQ(handler->TranslateAccelerator(nullptr), S_OK);

    const ComPtr<IObjectWithSite> sited = handler.As<IObjectWithSite>(IID_IObjectWithSite);
    ComPtr<IUnknown> site;
    // No site is set either, so this also fixes the order: the null out pointer is reported before
    // the missing site.
    EXPECT_EQ(sited->GetSite(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(sited->GetSite(IID_IUnknown, site.PutVoid()), E_FAIL);
    EXPECT_FALSE(site);
    // The handler itself as a site: held, answered, and let go.
    EXPECT_EQ(sited->SetSite(ole.Get()), S_OK);
    EXPECT_EQ(sited->GetSite(IID_IOleWindow, site.PutVoid()), S_OK);
    // GetSite stored an IOleWindow pointer in site, so it is compared with the IUnknown reached
    // through IOleWindow; the object may have others.
    EXPECT_EQ(site.Get(), static_cast<IUnknown*>(ole.Get()));
    site.Reset();
    // The handler holds a reference to itself while it is its own site; without this call it would
    // never be destroyed.
    EXPECT_EQ(sited->SetSite(nullptr), S_OK);
    EXPECT_EQ(sited->GetSite(IID_IUnknown, site.PutVoid()), E_FAIL);

    ComPtr<IUnknown> aggregated;
    EXPECT_EQ(CreatePDFTavrel(handler.Get(), IID_IUnknown, aggregated.PutVoid()), CLASS_E_NOAGGREGATION);
}

TEST(PreviewRegistration, TheClassRunsInTheSurrogateAndIsBoundToPdfFiles)
{
    DesktopProfile profile("preview-registration");
    void* module = ::dlopen(BuiltClassLibrary("libquillet.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    const auto registerServer =
        reinterpret_cast<DllRegisterServerFunction>(::dlsym(module, "DllRegisterServer"));
    const auto unregisterServer =
        reinterpret_cast<DllUnregisterServerFunction>(::dlsym(module, "DllUnregisterServer"));
    ASSERT_TRUE(registerServer && unregisterServer);
    using namespace Zelk::Platform;
    const std::u16string classKey = u"Software\\Classes\\CLSID\\{F2ED0063-F942-4435-AF07-886A87AF98C1}";
    // The subkey under shellex is the interface id of IPreviewHandler, by which the shell finds a
    // file type's previewer.
    const std::u16string binding =
        u"Software\\Classes\\.pdf\\shellex\\{8895b1c6-b41f-4c1c-a562-0d564250836f}";
    const std::u16string list = u"Software\\Microsoft\\Windows\\CurrentVersion\\PreviewHandlers";
    const auto text = [](std::u16string_view key, std::u16string_view name) {
        // Stays in place when the value cannot be read; the checks after unregistering count on
        // it.
        std::u16string value = u"(missing)";
        ReadRegistryString(HKEY_CURRENT_USER, key, name, value);
        return std::string(value.begin(), value.end());
    };
    ASSERT_EQ(registerServer(), S_OK);
    EXPECT_EQ(text(classKey, u""), "PDFTavrel Class");
    // The same id brisset registers with itself as DllSurrogate, which ties the class to that
    // process.
    EXPECT_EQ(text(classKey, u"AppID"), "{7B4BE3EB-6404-4164-8FB3-7503D609855B}");
    EXPECT_EQ(text(classKey, u"DisplayName"), "Zelk PDF Previewer");
    // Starts at 7 so that a 0 can only have come from the registry.
    uint32_t isolation = 7;
    EXPECT_TRUE(ReadRegistryDword(HKEY_CURRENT_USER, classKey, u"DisableLowILProcessIsolation", isolation));
    EXPECT_EQ(isolation, 0u);
    EXPECT_EQ(text(binding, u""), "{F2ED0063-F942-4435-AF07-886A87AF98C1}");
    EXPECT_EQ(text(list, u"{F2ED0063-F942-4435-AF07-886A87AF98C1}"), "Zelk PDF Previewer");
    EXPECT_EQ(text(u"Software\\Classes\\AppID\\Quillet.DLL", u"AppID"),
              "{50BA66AD-D997-4252-9BCF-6A74292B35EF}");

    ASSERT_EQ(unregisterServer(), S_OK);
    EXPECT_FALSE(RegistryKeyExists(RegistryRoot::CurrentUser, classKey));
    EXPECT_EQ(text(list, u"{F2ED0063-F942-4435-AF07-886A87AF98C1}"), "(missing)");
    // The binding stays, as the file type's own key does.
    EXPECT_EQ(text(binding, u""), "{F2ED0063-F942-4435-AF07-886A87AF98C1}");
    ::dlclose(module);
}
