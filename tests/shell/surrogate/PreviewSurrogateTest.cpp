// brisset's command line and registration as a process, and the surrogate serving the preview
// handler's class in this process: created through it, kept while used, ended when let go.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <future>
#include <string>

#include "platform/com/ClassLayer.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFunctions.h"
#include "shell/preview/PDFTavrel.h"
#include "shell/surrogate/PreviewSurrogate.h"
#include "tests/shell/ShellPrograms.h"
#include "tests/support/DesktopProfile.h"
#include "tests/support/RunProcess.h"

using namespace Zelk::Com;
using namespace Zelk::Shell;
using namespace ZelkTest;
using namespace std::chrono_literals;

namespace {

// Tests the surrogate in three ways: its command-line parser called directly, the built program
// run as a child process, and RunSurrogate serving the handler's class from a thread of this
// process. Text reads back from the current user's registry what the program registered, and gives
// "(missing)" for a value that is not there. The serving test depends on its order of steps:
// register the library, wait until the surrogate is registered, create the class, then let the
// handler go and see RunSurrogate return.
std::string Text(std::u16string_view key, std::u16string_view name)
{
    std::u16string value = u"(missing)";
    Zelk::Platform::ReadRegistryString(Zelk::Platform::HKEY_CURRENT_USER, key, name, value);
    return std::string(value.begin(), value.end());
}

} // namespace

TEST(SurrogateCommandLine, WordsAfterADashOrSlashAndTheBracedClass)
{
    using Action = SurrogateCommand::Action;
    const Guid handler = MakeGuid("{F2ED0063-F942-4435-AF07-886A87AF98C1}");
    // Letter case does not matter, but "-Register" is not taken for "-RegServer" and falls to
    // Serve, as does a line with no known word. A closing brace standing before the opening one
    // leaves the class empty, even with a valid class behind it.
    const struct
    {
        const char* line;
        Action action;
        Guid clsid;
    } cases[] = {
        {"-RegServer", Action::Register, {}},
        {"/regserver", Action::Register, {}},
        {"x /UNREGSERVER", Action::Unregister, {}},
        {"-Embedding {F2ED0063-F942-4435-AF07-886A87AF98C1}", Action::Serve, handler},
        {"{f2ed0063-f942-4435-af07-886a87af98c1} trailing", Action::Serve, handler},
        {"} {F2ED0063-F942-4435-AF07-886A87AF98C1}", Action::Serve, {}},
        {"{not a class}", Action::Serve, {}},
        {"-Register", Action::Serve, {}},
        {"", Action::Serve, {}},
    };
    for (const auto& c : cases) {
        const SurrogateCommand command = ParseSurrogateCommandLine(c.line);
        EXPECT_EQ(command.action, c.action) << c.line;
        EXPECT_EQ(command.clsid, c.clsid) << c.line;
    }
}

TEST(SurrogateProgram, RegistersItselfAndEndsWithTheResult)
{
    DesktopProfile profile("surrogate-registration");
    const std::string brisset = BuiltProgram("brisset");
    const ProcessResult registered = RunProcess({brisset, "-RegServer"}, 30);
    EXPECT_EQ(registered.exitCode, 0) << registered.errorOutput;
    const std::u16string appId = u"Software\\Classes\\AppID\\{7B4BE3EB-6404-4164-8FB3-7503D609855B}";
    EXPECT_EQ(Text(appId, u""), "Brisset");
    EXPECT_EQ(Text(appId, u"DllSurrogate"), std::filesystem::canonical(brisset).string());
    EXPECT_EQ(Text(u"Software\\Classes\\AppID\\Brisset.EXE", u"AppID"),
              "{7B4BE3EB-6404-4164-8FB3-7503D609855B}");
    for (const char16_t* clsid :
         {u"{7A713982-741D-41B8-B8D2-71D2F307C2FD}", u"{784A5976-30CE-4E2B-B54D-706D13F25799}"}) {
        const std::u16string key = u"Software\\Classes\\CLSID\\" + std::u16string(clsid);
        EXPECT_EQ(Text(key + u"\\LocalServer32", u""), std::filesystem::canonical(brisset).string());
        EXPECT_EQ(Text(key, u"AppID"), "{7B4BE3EB-6404-4164-8FB3-7503D609855B}");
    }
    EXPECT_EQ(Text(u"Software\\Classes\\PDFTavrelPreviewer.PreviewSurrogate\\CurVer", u""),
              "PDFTavrelPreviewer.PreviewSurrogate.1");

    const ProcessResult unregistered = RunProcess({brisset, "/unregserver"}, 30);
    EXPECT_EQ(unregistered.exitCode, 0) << unregistered.errorOutput;
    EXPECT_FALSE(Zelk::Platform::RegistryKeyExists(
        Zelk::Platform::RegistryRoot::CurrentUser,
        u"Software\\Classes\\CLSID\\{7A713982-741D-41B8-B8D2-71D2F307C2FD}"));
    EXPECT_EQ(Text(u"Software\\Classes\\AppID\\Brisset.EXE", u"AppID"), "(missing)");

    // Started on its own for a class, nobody uses it: it ends by itself (5 s idle, 1 s pause).
    const auto started = std::chrono::steady_clock::now();
    // The 20 s bound leaves room over the 6 s the program takes; reaching it would set timedOut.
    const ProcessResult alone =
        RunProcess({brisset, "-Embedding", "{F2ED0063-F942-4435-AF07-886A87AF98C1}"}, 20);
    EXPECT_EQ(alone.exitCode, 0);
    EXPECT_FALSE(alone.timedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 5s);
}

TEST(SurrogateHost, ServesTheHandlerWhileItIsUsedAndEndsWhenLetGo)
{
    DesktopProfile profile("surrogate-host");
    void* module = ::dlopen(BuiltClassLibrary("libquillet.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    // Registered in the profile first, since the surrogate finds the handler's library through the
    // registry.
    ASSERT_EQ(reinterpret_cast<DllRegisterServerFunction>(::dlsym(module, "DllRegisterServer"))(), S_OK);

    // RunSurrogate does not return until the surrogate ends, so it needs a thread of its own; the
    // 300 ms idle bound keeps the test short.
    auto run = std::async(std::launch::async, [] { return RunSurrogate(CLSID_PDFTavrel, 300ms, 0ms); });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Registration happens on the other thread, so creating the class at once could come too
    // early. The loop looks every 5 ms for up to 5 s.
    while (!RegisteredSurrogate() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(RegisteredSurrogate());

    // The class comes from the surrogate's factory, made in this process by the handler's library.
    ComPtr<IPreviewHandler> handler;
    ASSERT_EQ(CoCreateInstance(CLSID_PDFTavrel, nullptr, CLSCTX_LOCAL_SERVER, IID_IPreviewHandler,
                               handler.PutVoid()),
              S_OK);
    ASSERT_TRUE(handler);
    // Used: it stays past its idle bound.
    EXPECT_EQ(run.wait_for(900ms), std::future_status::timeout);
    handler.Reset();
    ASSERT_EQ(run.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(run.get(), 0);
    // Gone: the class is no longer served by the process.
    EXPECT_FALSE(RegisteredSurrogate());
    ComPtr<IPreviewHandler> none;
    // The library is still registered, but the call asks only for a local server and none is
    // running the class.
    EXPECT_EQ(
        CoCreateInstance(CLSID_PDFTavrel, nullptr, CLSCTX_LOCAL_SERVER, IID_IPreviewHandler, none.PutVoid()),
        REGDB_E_CLASSNOTREG);

    // FreeSurrogate ends it at once, used or not.
    auto freed = std::async(std::launch::async, [] { return RunSurrogate(CLSID_PDFTavrel, 1h, 0ms); });
    while (!RegisteredSurrogate())
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(CoCreateInstance(CLSID_PDFTavrel, nullptr, CLSCTX_LOCAL_SERVER, IID_IPreviewHandler,
                               handler.PutVoid()),
              S_OK);
    // With an idle bound of one hour, an end within 5 s can come only from FreeSurrogate.
    EXPECT_EQ(RegisteredSurrogate()->FreeSurrogate(), S_OK);
    EXPECT_EQ(freed.wait_for(5s), std::future_status::ready);
    // The handler's code lives in the library, so the last reference goes before dlclose. It is
    // kept until here to show that the surrogate ends even while used.
    handler.Reset();
    ::dlclose(module);
}
