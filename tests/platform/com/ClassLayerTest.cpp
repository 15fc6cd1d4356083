// The class layer: registration by zelkpdf-regsvr into a private registry, creation by class and
// by ProgID, aggregation, the error codes, and the result texts.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "platform/codepage/CodePage.h"
#include "platform/com/ClassLayer.h"
#include "platform/com/Errors.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFunctions.h"
#include "tests/support/Environment.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/com/RegistryDump.h"
#include "tests/support/com/TestClasses.h"

using namespace Zelk::Com;
using ZelkTest::DumpClasses;
namespace fs = std::filesystem;

namespace {

// The vector is taken by value, so putting the program's path in front leaves the caller's list
// alone. The child inherits XDG_CONFIG_HOME and therefore registers into the test's private
// registry.
ZelkTest::ProcessResult Regsvr(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), ZELK_REGSVR_PATH);
    return ZelkTest::RunProcess(arguments, 60);
}

// An outer object that counts the references its aggregated part hands it.
class Outer final : public IUnknown
{
public:
    HRESULT QueryInterface(const IID&, void** object) override
    {
        *object = nullptr;
        // Refuses each interface and clears the result, so a test that aggregates a part sees
        // nothing but the counting.
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++references; }
    // Reaching zero deletes nothing, because the tests keep this object on the stack.
    uint32_t Release() override { return --references; }
    // Starts at 1 for the test's own hold, so any count above that comes from the aggregated part.
    uint32_t references = 1;
};

class ClassLayerTest : public ::testing::Test
{
protected:
    ZelkTest::ScratchFolder config{"classes"};
    // Points the registry at an empty folder for both this process and the programs it starts. The
    // folder is declared first because its path is needed here.
    ZelkTest::ScopedEnvironment configHome{"XDG_CONFIG_HOME", config.Path().string()};
    // Registration is expected to store the resolved absolute path, so the same form is needed for
    // the comparison. canonical() throws if the library hasn't been built.
    const std::string library = fs::canonical(ZELK_TEST_CLASSES_PATH).string();
};

} // namespace

TEST_F(ClassLayerTest, RegistersCreatesAndUnregistersAClassLibrary)
{
    const ZelkTest::ProcessResult registered = Regsvr({library});
    EXPECT_EQ(registered.exitCode, 0) << registered.errorOutput;
    EXPECT_EQ(registered.output, "0x00000000\n");

    const std::string solo = FormatGuid(ZelkTest::kSoloClass);
    const std::string part = FormatGuid(ZelkTest::kPartClass);
    const std::string appId = FormatGuid(ZelkTest::kTestAppId);
    const std::string typeLib = FormatGuid(ZelkTest::kTestTypeLib);
    // The dump has one line for a key and one for each value, as "key | name = value". A key's
    // default value has no name, which leaves the two spaces before the equals sign.
    std::set<std::string> expected = {
        "AppID",
        "AppID\\" + appId,
        "AppID\\" + appId + " |  = ZelkTestClasses",
        "AppID\\testclasses.so",
        "AppID\\testclasses.so | AppID = " + appId,
        "CLSID",
    };
    // Both classes register the same shape of keys, so the lines are built from the class id and
    // the name. For Solo, ZelkTest.Solo.1 is the versioned ProgID and ZelkTest.Solo points to it
    // through CurVer.
    for (const auto& [clsid, name] :
         {std::pair{solo, std::string("Solo")}, std::pair{part, std::string("Part")}}) {
        const std::string progId = "ZelkTest." + name;
        const std::string key = "CLSID\\" + clsid;
        const std::set<std::string> lines = {
            progId + ".1",
            progId + ".1 |  = " + name + " Class",
            progId + ".1\\CLSID",
            progId + ".1\\CLSID |  = " + clsid,
            progId,
            progId + " |  = " + name + " Class",
            progId + "\\CLSID",
            progId + "\\CLSID |  = " + clsid,
            progId + "\\CurVer",
            progId + "\\CurVer |  = " + progId + ".1",
            key,
            key + " |  = " + name + " Class",
            key + " | AppID = " + appId,
            key + "\\ProgID",
            key + "\\ProgID |  = " + progId + ".1",
            key + "\\VersionIndependentProgID",
            key + "\\VersionIndependentProgID |  = " + progId,
            key + "\\Programmable",
            key + "\\InprocServer32",
            key + "\\InprocServer32 |  = " + library,
            key + "\\InprocServer32 | ThreadingModel = Apartment",
            key + "\\TypeLib",
            key + "\\TypeLib |  = " + typeLib,
        };
        expected.insert(lines.begin(), lines.end());
    }
    // Whole sets are compared, so a key too many fails just as a missing one does.
    EXPECT_EQ(DumpClasses(), expected);

    // By class.
    ComPtr<ZelkTest::ITestValue> byClass;
    ASSERT_EQ(CoCreateInstance(ZelkTest::kSoloClass, nullptr, CLSCTX_INPROC_SERVER, ZelkTest::IID_ITestValue,
                               byClass.PutVoid()),
              S_OK);
    int32_t value = 0;
    EXPECT_EQ(byClass->get_Value(&value), S_OK);
    // Solo answers 7 and Part 8, which tells the checks which class was really created.
    EXPECT_EQ(value, 7);
    std::u16string echoed;
    // The view is 7 units long and has a zero in the middle. Echo stops at the zero and reverses
    // what comes before it, so "def" is gone from the answer.
    EXPECT_EQ(byClass->Echo(std::u16string_view(u"abc\0def", 7), &echoed), S_OK);
    EXPECT_EQ(echoed, u"cba");
    EXPECT_EQ(byClass->Echo(u"x", nullptr), E_POINTER);

    // By ProgID, versioned or not.
    for (const char16_t* progId : {u"ZelkTest.Part", u"ZelkTest.Part.1"}) {
        CLSID clsid;
        ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
        EXPECT_EQ(clsid, ZelkTest::kPartClass);
        ComPtr<ZelkTest::ITestValue> byProgId;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, ZelkTest::IID_ITestValue, byProgId.PutVoid()),
                  S_OK);
        EXPECT_EQ(byProgId->get_Value(&value), S_OK);
        EXPECT_EQ(value, 8);
    }

    // Aggregated: the part's interfaces count their references on the outer object.
    Outer outer;
    // Holds the part's own IUnknown, which keeps the part alive without touching the outer count.
    // Aggregation has to ask for IID_IUnknown; the failure test shows another interface being
    // refused.
    ComPtr<IUnknown> inner;
    ASSERT_EQ(CoCreateInstance(ZelkTest::kPartClass, &outer, CLSCTX_ALL, IID_IUnknown, inner.PutVoid()),
              S_OK);
    {
        // This interface belongs to the whole object, so taking it raises the outer count from 1
        // to 2, and the end of the block brings it back to 1.
        ComPtr<ZelkTest::ITestValue> face = inner.As<ZelkTest::ITestValue>(ZelkTest::IID_ITestValue);
        ASSERT_TRUE(face);
        EXPECT_EQ(outer.references, 2u);
    }
    EXPECT_EQ(outer.references, 1u);

    // The library answers whether it could go while its objects live, and stays loaded.
    void* loaded = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so this proves
    // that creating the objects loaded it and that it is still there. The handle is a reference of
    // its own, given back by dlclose below.
    ASSERT_NE(loaded, nullptr);
    const auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(::dlsym(loaded, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    // byClass and inner are still alive at this point; the objects made by ProgID went with their
    // loop.
    EXPECT_EQ(canUnload(), S_FALSE);
    inner.Reset();
    byClass.Reset();
    // With the last two objects released the library says it could go, though the handle still
    // keeps it mapped for this call.
    EXPECT_EQ(canUnload(), S_OK);
    ::dlclose(loaded);

    const ZelkTest::ProcessResult unregistered = Regsvr({"-u", library});
    EXPECT_EQ(unregistered.exitCode, 0);
    EXPECT_EQ(unregistered.output, "0x00000000\n");
    const std::set<std::string> left = DumpClasses();
    // Unregistering removes both classes with their ProgIDs and the AppID entry under the file's
    // name. The AppID's own key with its name and the now empty CLSID key stay.
    EXPECT_EQ(left, (std::set<std::string>{"AppID", "AppID\\" + appId,
                                           "AppID\\" + appId + " |  = ZelkTestClasses", "CLSID"}));
    CLSID gone;
    EXPECT_EQ(CLSIDFromProgID(u"ZelkTest.Solo", &gone), CO_E_CLASSSTRING);
}

TEST_F(ClassLayerTest, FailuresHaveTheirCodes)
{
    // Solo and Part must be registered for the later rows: those have to fail in the class itself,
    // not in the lookup.
    ASSERT_EQ(Regsvr({library}).exitCode, 0);
    // None of these three ids belongs to the test library. The first stays unregistered; the other
    // two get just an InprocServer32 entry, which is enough for the lookup to go on to a file.
    const CLSID unknown = MakeGuid("{00000000-1111-2222-3333-444444444444}");
    const CLSID missing = MakeGuid("{00000000-1111-2222-3333-555555555555}");
    const CLSID noEntry = MakeGuid("{00000000-1111-2222-3333-666666666666}");
    const std::u16string classes = u"Software\\Classes\\CLSID\\";
    ASSERT_TRUE(Zelk::Platform::WriteRegistryString(
        Zelk::Platform::HKEY_CURRENT_USER, classes + FormatGuidText(missing) + u"\\InprocServer32", u"",
        Zelk::Platform::AnsiToWide((config / "gone.so").string())));
    // A real library without the entry point: the C library this process runs on.
    const std::string libc = ModulePathOf(reinterpret_cast<const void*>(&::getpid));
    ASSERT_FALSE(libc.empty());
    ASSERT_TRUE(Zelk::Platform::WriteRegistryString(Zelk::Platform::HKEY_CURRENT_USER,
                                                    classes + FormatGuidText(noEntry) + u"\\InprocServer32",
                                                    u"", Zelk::Platform::AnsiToWide(libc)));
    Outer outer;
    // The rows follow the steps of a creation: finding the class, loading its file, finding the
    // entry point, then the class refusing an outer object or an interface. 0x8007 in the upper
    // half marks a Win32 code: 0x7E is 126, module not found, and 0x7F is 127, procedure not
    // found. 0x80040110 is the refusal to be aggregated.
    const struct
    {
        const char* name;
        CLSID clsid;
        IUnknown* outer;
        IID iid;
        HRESULT expected;
    } cases[] = {
        {"unknown class", unknown, nullptr, IID_IUnknown, MakeHResult(0x80040154)},
        {"library missing", missing, nullptr, IID_IUnknown, MakeHResult(0x8007007E)},
        {"no DllGetClassObject", noEntry, nullptr, IID_IUnknown, MakeHResult(0x8007007F)},
        {"outer for a class that refuses it", ZelkTest::kSoloClass, &outer, IID_IUnknown,
         MakeHResult(0x80040110)},
        {"outer with another interface", ZelkTest::kPartClass, &outer, ZelkTest::IID_ITestValue,
         MakeHResult(0x80040110)},
        {"interface the class lacks", ZelkTest::kSoloClass, nullptr, IID_IClassFactory, E_NOINTERFACE},
    };
    for (const auto& c : cases) {
        // Starts as a non-null pointer, so the null check after the call shows that a failed
        // creation clears the result.
        void* object = &outer;
        EXPECT_EQ(CoCreateInstance(c.clsid, c.outer, CLSCTX_ALL, c.iid, &object), c.expected) << c.name;
        EXPECT_EQ(object, nullptr) << c.name;
    }
    // The two refused aggregations must not leave a reference on the outer object.
    EXPECT_EQ(outer.references, 1u);
    // Without a place for the result there is nothing to clear, and the call reports the pointer
    // instead of creating an object.
    EXPECT_EQ(CoCreateInstance(ZelkTest::kSoloClass, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);

    // zelkpdf-regsvr prints the same codes that creation returns for a missing file and for a
    // library without the entry point, and exits with 1.
    const ZelkTest::ProcessResult gone = Regsvr({(config / "gone.so").string()});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_EQ(gone.output, "0x8007007E\n");
    const ZelkTest::ProcessResult noRegister = Regsvr({libc});
    EXPECT_EQ(noRegister.exitCode, 1);
    EXPECT_EQ(noRegister.output, "0x8007007F\n");
}

TEST_F(ClassLayerTest, BuiltInClassesLiveBesideThePrograms)
{
    const fs::path program = fs::read_symlink("/proc/self/exe");
    // Goes from the program's folder to its sibling lib: a program in /x/bin gives
    // /x/lib/zelk-pdf. The path is made from text alone, so the folder needn't exist.
    const fs::path folder = (program.parent_path().parent_path() / "lib" / "zelk-pdf").lexically_normal();
    EXPECT_EQ(ClassLibraryFolder(), folder.string());
    const CLSID settings = MakeGuid("{1E4DA66E-D5D9-4334-9913-253723C456CC}");
    const CLSID utilities = MakeGuid("{8F73A6AF-A8D8-4CC5-8C37-C363B076F8ED}");
    EXPECT_EQ(BuiltInClassLibrary(settings), (folder / "velmora.so").string());
    EXPECT_EQ(BuiltInClassLibrary(utilities), (folder / "quaddix.so").string());
    // A class outside the built-in set gives an empty path, even though it may be registered
    // elsewhere.
    EXPECT_EQ(BuiltInClassLibrary(ZelkTest::kSoloClass), "");
    CLSID clsid;
    // Nothing was registered in this test's empty registry, so the answer comes from the built-in
    // table. The next lookup shows that the versioned form works too.
    EXPECT_EQ(CLSIDFromProgID(u"Velmora.PDFSettings", &clsid), S_OK);
    EXPECT_EQ(clsid, settings);
    EXPECT_EQ(CLSIDFromProgID(u"Quaddix.PDFUtilities.1", &clsid), S_OK);
    EXPECT_EQ(clsid, utilities);
    // Without the library built, the lookup reaches the file and reports it missing.
    if (!fs::exists(folder / "velmora.so")) {
        void* object = nullptr;
        EXPECT_EQ(CoCreateInstance(settings, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
                  MakeHResult(0x8007007E));
    }
}

TEST(ComResults, Win32CodesBecomeResultsAndTexts)
{
    // Zero and negative values pass unchanged, so a result that is already a failure isn't wrapped
    // twice. A positive code keeps its low 16 bits under 0x8007: 0x12345 becomes 0x80072345.
    const struct
    {
        int64_t in;
        HRESULT out;
    } conversions[] = {
        {0, 0},
        {5, MakeHResult(0x80070005)},
        {static_cast<int32_t>(0x80004005), MakeHResult(0x80004005)},
        {0x12345, MakeHResult(0x80072345)},
        {-1, -1},
    };
    for (const auto& c : conversions)
        EXPECT_EQ(HResultFromWin32(c.in), c.out) << c.in;

    // Several errno values may share one code, such as EACCES and EPERM with 5, so the mapping
    // can't be reversed. EINVAL and 0 both give 31.
    const struct
    {
        int error;
        uint32_t code;
    } errors[] = {{ENOENT, 2},         {ENOTDIR, 3},      {EACCES, 5},       {EPERM, 5},    {EWOULDBLOCK, 32},
                  {EBUSY, 32},         {EPIPE, 109},      {ECONNRESET, 109}, {ENOSPC, 112}, {EDQUOT, 112},
                  {ENAMETOOLONG, 206}, {ETIMEDOUT, 1460}, {EINVAL, 31},      {0, 31}};
    for (const auto& c : errors)
        EXPECT_EQ(Win32FromErrno(c.error), c.code) << c.error;

    // The bare code 5 and the result made from it must read the same. A code without a text is
    // shown as eight hex digits.
    EXPECT_EQ(ErrorText(MakeHResult(0x80070005)), "Access is denied.");
    EXPECT_EQ(ErrorText(5), "Access is denied.");
    EXPECT_EQ(ErrorText(REGDB_E_CLASSNOTREG), "Class not registered.");
    EXPECT_EQ(ErrorText(MakeHResult(0x8007FFFF)), "Unknown error 0x8007FFFF");
}

TEST(ComGuid, ReadsAndWritesTheBracedForm)
{
    // Lower-case digits are accepted, but writing always gives upper case, so a GUID's text can
    // differ from the text it was read from.
    const std::optional<Guid> guid = ParseGuid(std::string_view("{1e4da66e-d5d9-4334-9913-253723c456cc}"));
    ASSERT_TRUE(guid);
    EXPECT_EQ(FormatGuid(*guid), "{1E4DA66E-D5D9-4334-9913-253723C456CC}");
    EXPECT_EQ(*guid, MakeGuid("{1E4DA66E-D5D9-4334-9913-253723C456CC}"));
    // The braces may be left out, and UTF-16 text is read to the same value as narrow text.
    EXPECT_EQ(ParseGuid(std::u16string_view(u"1E4DA66E-D5D9-4334-9913-253723C456CC")), guid);
    // Rejected are an empty text, one digit too few, a G among the hex digits, a plus in place of
    // a hyphen, and round brackets instead of braces.
    for (const char* bad :
         {"", "{1E4DA66E-D5D9-4334-9913-253723C456C}", "{1E4DA66E-D5D9-4334-9913-253723C456CG}",
          "{1E4DA66E+D5D9-4334-9913-253723C456CC}", "(1E4DA66E-D5D9-4334-9913-253723C456CC)"})
        EXPECT_FALSE(ParseGuid(std::string_view(bad))) << bad;
}
