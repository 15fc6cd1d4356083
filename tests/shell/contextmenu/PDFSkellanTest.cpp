// PDFSkellan created through the class layer from libskellan.so, with a recording stand-in for
// PDFUtilities registered in a private registry: which file is converted to which PDF, the menu's
// items, the commands, and the library's registration.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <limits.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/ClassLayer.h"
#include "platform/com/Registration.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFunctions.h"
#include "printcom/utilities/IPDFUtilities.h"
#include "shell/contextmenu/DropList.h"
#include "shell/contextmenu/PDFSkellan.h"
#include "tests/shell/ShellPrograms.h"
#include "tests/support/DesktopProfile.h"
#include "tests/support/Environment.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::Com;
using namespace Zelk::Shell;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// A data object without the drop list.
class NoDropList final : public IDropListData
{
public:
    // Refuses every interface and clears the out pointer, so a caller that ignores the result
    // finds null and not a leftover value.
    HRESULT QueryInterface(const IID&, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on the test's stack, so the count is a fixed 1 and Release deletes nothing.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // Fails without touching the vector. This is a different case from a drop list that exists and
    // holds no paths, which the tests build with MakeDropList.
    HRESULT GetDropList(std::vector<std::string>*) override { return DV_E_FORMATETC; }
};

// One recorded insertion. Tests fill it by position in braces, so the order of the fields matters:
// position, id, text, icon.
struct MenuItem
{
    uint32_t position;
    uint32_t id;
    std::string text; // empty for a separator
    std::string icon;
    // Compares all four fields, which lets a test compare the whole list of insertions with one
    // EXPECT_EQ.
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// GoogleTest prints items through this when a comparison fails, for example 4/101/Convert to
// PDF/zelkpdf-convert, or 3/100// for a separator.
std::ostream& operator<<(std::ostream& out, const MenuItem& item)
{
    return out << item.position << "/" << item.id << "/" << item.text << "/" << item.icon;
}

// Stands in for the menu of a file manager and accepts whatever is inserted. Items stay in the
// order of the calls, not sorted by position, so comparing the list checks the order of insertion
// as well.
class RecordingMenu final : public ShellMenu
{
public:
    bool InsertItem(uint32_t position, uint32_t id, std::u16string_view text, std::string_view icon) override
    {
        // Each UTF-16 unit is narrowed to one char, which keeps the text intact only for ASCII
        // labels such as the ones expected here.
        items.push_back({position, id, std::string(text.begin(), text.end()), std::string(icon)});
        return true;
    }
    bool InsertSeparator(uint32_t position, uint32_t id) override
    {
        items.push_back({position, id, "", ""});
        return true;
    }
    std::vector<MenuItem> items;
};

// Gives each test its own profile in which the utilities class leads to the recording library. A
// test creates the extension with Create, runs commands on it and reads with Calls what reached
// the utilities.
class PDFSkellanTest : public ::testing::Test
{
protected:
    // Runs after the members are constructed, so the registration is written with the profile
    // already in place. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        // The stand-in takes the place of quaddix.so for this user.
        ClassScript script;
        // Registered under the real class id, so code that creates PDFUtilities by that id loads
        // the recording library without any change of its own.
        script.clsid = Zelk::Quaddix::CLSID_PDFUtilities;
        script.description = u"PDFUtilities Class";
        script.progId = u"Quaddix.PDFUtilities.1";
        script.versionIndependentProgId = u"Quaddix.PDFUtilities";
        script.serverPath =
            (fs::path(ZELK_TEST_CLASSES_PATH).parent_path() / "recordingutilities.so").string();
        ASSERT_EQ(RegisterClassScript(script), S_OK);
    }

    // Uses EXPECT because a fatal assertion needs a function that returns void. After a failure
    // the caller still gets the pointer, possibly null.
    ComPtr<IShellExtInit> Create() const
    {
        ComPtr<IShellExtInit> extension;
        EXPECT_EQ(CoCreateInstance(CLSID_PDFSkellan, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit,
                                   extension.PutVoid()),
                  S_OK);
        return extension;
    }

    // The calls the stand-in saw since the last look.
    std::string Calls() const
    {
        // No record file means no call since the last look. Removing the file after reading it
        // lets each pass of a loop see only its own calls.
        if (!fs::exists(record))
            return "";
        std::string calls = ReadFile(record);
        fs::remove(record);
        return calls;
    }

    // The order of these three members matters: the record's path is built from the profile, and
    // the environment variable is set from that path. Changing the order would use a member before
    // it is constructed.
    DesktopProfile profile{"skellan"};
    fs::path record = profile.Path() / "calls";
    ScopedEnvironment recordName{"ZELK_TEST_UTILITIES_RECORD", record.c_str()};
};

} // namespace

// The extension starts at the last dot of the file name, so archive.tar.gz becomes
// archive.tar.pdf. A dot in a folder's name does not count, and neither does the leading dot of
// .profile; in those cases .pdf is appended.
TEST(ConvertedPdfPath, OnlyTheFileNamesExtensionIsReplaced)
{
    const struct
    {
        const char* input;
        const char* output;
    } cases[] = {
        {"/docs/report.docx", "/docs/report.pdf"},
        {"/home/u/my.docs/readme", "/home/u/my.docs/readme.pdf"},
        {"/a/archive.tar.gz", "/a/archive.tar.pdf"},
        {"/a/.profile", "/a/.profile.pdf"},
        {"notes", "notes.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertedPdfPath(c.input), c.output) << c.input;
}

TEST_F(PDFSkellanTest, TheFirstSelectedFileIsConvertedBesideItself)
{
    // The slash and PATH_MAX letters make PATH_MAX + 1 characters, which is over the limit.
    const std::string tooLong = "/" + std::string(PATH_MAX, 'x');
    const struct
    {
        const char* name;
        std::optional<std::vector<std::string>> selection; // nothing: no drop list at all
        HRESULT initialized;
        const char* call; // what "Convert to PDF" then asks of the utilities
    } cases[] = {
        {"three files", std::vector<std::string>{"/d/report.docx", "/d/b.txt", "/d/c.odt"}, S_OK,
         "AsyncPrint|/d/report.docx|/d/report.pdf\n"},
        {"a dot in the folder", std::vector<std::string>{"/d/a.b/readme"}, S_OK,
         "AsyncPrint|/d/a.b/readme|/d/a.b/readme.pdf\n"},
        {"two extensions", std::vector<std::string>{"/d/archive.tar.gz"}, S_OK,
         "AsyncPrint|/d/archive.tar.gz|/d/archive.tar.pdf\n"},
        {"empty list", std::vector<std::string>{}, E_INVALIDARG, ""},
        {"no drop list", std::nullopt, E_INVALIDARG, ""},
        {"path too long", std::vector<std::string>{tooLong}, E_INVALIDARG, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new extension for each case, so a refused selection cannot be hidden by one accepted
        // in an earlier case.
        ComPtr<IShellExtInit> extension = Create();
        ASSERT_TRUE(extension);
        NoDropList none;
        // An absent selection leaves this pointer null and the call below passes the object
        // without a drop list. An empty vector still becomes a real drop list with no entries.
        const ComPtr<IDropListData> list = c.selection ? MakeDropList(*c.selection) : ComPtr<IDropListData>();
        EXPECT_EQ(extension->Initialize("/d", c.selection ? list.Get() : &none, nullptr), c.initialized);
        CommandInvocation convert;
        convert.verbOffset = kConvertOffset;
        // InvokeCommand reports S_OK even after Initialize has refused the selection, so only the
        // record shows whether a file was passed on.
        EXPECT_EQ(extension.As<IContextMenu>(IID_IContextMenu)->InvokeCommand(convert), S_OK);
        // Without a file the utilities are asked to convert nothing.
        const std::string calls = Calls();
        // The exact call is compared only for accepted selections. For refused ones the test looks
        // for a path under /d, and the call column is not read.
        if (c.initialized == S_OK)
            EXPECT_EQ(calls, c.call);
        else
            EXPECT_EQ(calls.find("|/d/"), std::string::npos) << calls;
    }
}

// The arguments after the menu are the first position, the first id, the last id and the flags.
// The result is the number of ids used, which counts the separators too: 4 for the full menu, 0
// when only the default is asked.
TEST_F(PDFSkellanTest, TheMenuHasFourItemsUnlessOnlyTheDefaultIsAsked)
{
    const ComPtr<IContextMenu> menu = Create().As<IContextMenu>(IID_IContextMenu);
    ASSERT_TRUE(menu);
    RecordingMenu defaultOnly;
    EXPECT_EQ(menu->QueryContextMenu(&defaultOnly, 3, 100, 200, CMF_DEFAULTONLY), 0);
    EXPECT_TRUE(defaultOnly.items.empty());

    RecordingMenu full;
    EXPECT_EQ(menu->QueryContextMenu(&full, 3, 100, 200, 0), 4);
    // Position and id both rise by one per item, from 3 and 100. A command's offset is its id less
    // the first id, so 101 gives offset 1 for converting and 102 gives offset 2 for converting and
    // mailing.
    const std::vector<MenuItem> expected = {{3, 100, "", ""},
                                            {4, 101, "Convert to PDF", "zelkpdf-convert"},
                                            {5, 102, "Convert to PDF and Email", "zelkpdf-convert-mail"},
                                            {6, 103, "", ""}};
    EXPECT_EQ(full.items, expected);
    // The icons the items name are drawn and installed.
    for (const char* icon : {"zelkpdf-convert", "zelkpdf-convert-mail"})
        EXPECT_TRUE(
            fs::exists(fs::path(ZELK_SOURCE_DIR) / "shell/desktop/icons" / (std::string(icon) + ".svg")));
}

TEST_F(PDFSkellanTest, CommandsByOffsetAndTheirHelpTexts)
{
    const struct
    {
        const char* name;
        bool text;
        // Relative to the first id given to QueryContextMenu, so 0 is the leading separator.
        uint32_t offset;
        HRESULT result;
        const char* call;
    } cases[] = {
        {"convert", false, 1, S_OK, "AsyncPrint|/d/report.docx|/d/report.pdf\n"},
        {"convert and mail", false, 2, S_OK, "AsyncPrintAndSendMail|/d/report.docx|/d/report.pdf\n"},
        {"verb text", true, 1, E_INVALIDARG, ""},
        {"unknown offset", false, 7, S_OK, ""},
        {"the separator", false, 0, S_OK, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IShellExtInit> extension = Create();
        // The drop list is a temporary that is released at the end of this statement. The
        // extension must have copied the paths or taken its own reference before Initialize
        // returns, or the command below would have no file.
        ASSERT_EQ(extension->Initialize("/d", MakeDropList({"/d/report.docx"}).Get(), nullptr), S_OK);
        CommandInvocation command;
        command.verbIsText = c.text;
        command.verbText = c.text ? "convert" : "";
        command.verbOffset = c.offset;
        EXPECT_EQ(extension.As<IContextMenu>(IID_IContextMenu)->InvokeCommand(command), c.result);
        EXPECT_EQ(Calls(), c.call);
    }
    const ComPtr<IContextMenu> menu = Create().As<IContextMenu>(IID_IContextMenu);
    // The known text shows whether the call wrote to the buffer: offset 0 returns S_OK and leaves
    // it as it was, while offset 1 is refused. This extension was given no selection.
    char buffer[8] = "unset";
    EXPECT_EQ(menu->GetCommandString(0, 0, nullptr, buffer, sizeof buffer), S_OK);
    EXPECT_STREQ(buffer, "unset");
    EXPECT_EQ(menu->GetCommandString(1, 0, nullptr, buffer, sizeof buffer), E_INVALIDARG);
}

TEST_F(PDFSkellanTest, WithoutTheUtilitiesACommandDoesNothingVisible)
{
    // The class is registered with a library that does not exist.
    ASSERT_TRUE(Zelk::Platform::WriteRegistryString(Zelk::Platform::HKEY_CURRENT_USER,
                                                    u"Software\\Classes\\CLSID\\" +
                                                        FormatGuidText(Zelk::Quaddix::CLSID_PDFUtilities) +
                                                        u"\\InprocServer32",
                                                    u"", u"/nonexistent/quaddix.so"));
    // Creation still succeeds, because the library that cannot be loaded belongs to the utilities
    // class and not to the extension. The failure is met later and InvokeCommand still returns
    // S_OK.
    ComPtr<IShellExtInit> extension = Create();
    ASSERT_EQ(extension->Initialize("/d", MakeDropList({"/d/report.docx"}).Get(), nullptr), S_OK);
    CommandInvocation command;
    command.verbOffset = kConvertOffset;
    EXPECT_EQ(extension.As<IContextMenu>(IID_IContextMenu)->InvokeCommand(command), S_OK);
    EXPECT_EQ(Calls(), "");
}

TEST_F(PDFSkellanTest, RegistrationAddsTheHandlerForEveryFileAndRemovesIt)
{
    // The entry points are called directly, without the class layer. RTLD_NOW makes an unresolved
    // function fail here, with dlerror's text, and not in the middle of a registration.
    void* module = ::dlopen(BuiltClassLibrary("libskellan.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    const auto registerServer =
        reinterpret_cast<DllRegisterServerFunction>(::dlsym(module, "DllRegisterServer"));
    const auto unregisterServer =
        reinterpret_cast<DllUnregisterServerFunction>(::dlsym(module, "DllUnregisterServer"));
    ASSERT_TRUE(registerServer && unregisterServer);
    using namespace Zelk::Platform;
    // The same text serves three times: as the handler's default value, as the name of the value
    // under Approved, and as the name of the class's key.
    const std::u16string clsid = u"{6E5CCEC2-2BE5-42F8-9EF6-76E69946DE38}";
    const std::u16string handler = u"Software\\Classes\\*\\ShellEx\\ContextMenuHandlers\\NorbecExt";
    const std::u16string approved =
        u"Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
    // The result of the read is ignored: a failed read leaves the marker in place, which tells a
    // missing value from an empty one.
    const auto text = [](std::u16string_view key, std::u16string_view name) {
        std::u16string value = u"(missing)";
        ReadRegistryString(HKEY_CURRENT_USER, key, name, value);
        return std::string(value.begin(), value.end());
    };
    // Another extension's approval stays through both.
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, approved, u"{00000000-1111-2222-3333-444444444444}",
                                    u"Other"));

    ASSERT_EQ(registerServer(), S_OK);
    EXPECT_EQ(text(handler, u""), "{6E5CCEC2-2BE5-42F8-9EF6-76E69946DE38}");
    EXPECT_EQ(text(approved, clsid), "PDF Context Menu Extension");
    EXPECT_EQ(text(u"Software\\Classes\\CLSID\\" + clsid, u""), "PDFSkellan Class");
    EXPECT_EQ(text(u"Software\\Classes\\Skellan.PDFSkellan\\CurVer", u""), "Skellan.PDFSkellan.1");
    EXPECT_EQ(text(u"Software\\Classes\\AppID\\Skellan.DLL", u"AppID"),
              "{5B9B3FDB-2CEA-434F-8F6A-879022DD2032}");
    // The registered path is compared with the canonical one, so it must be absolute and free of
    // symbolic links.
    EXPECT_EQ(text(u"Software\\Classes\\CLSID\\" + clsid + u"\\InprocServer32", u""),
              fs::canonical(BuiltClassLibrary("libskellan.so")).string());

    // The handler's key and the class's key go completely, but Approved is shared with other
    // extensions, so only the value named by this class id is removed there.
    ASSERT_EQ(unregisterServer(), S_OK);
    EXPECT_FALSE(RegistryKeyExists(RegistryRoot::CurrentUser, handler));
    EXPECT_EQ(text(approved, clsid), "(missing)");
    EXPECT_EQ(text(approved, u"{00000000-1111-2222-3333-444444444444}"), "Other");
    EXPECT_FALSE(RegistryKeyExists(RegistryRoot::CurrentUser, u"Software\\Classes\\CLSID\\" + clsid));
    // The library stays where it was installed.
    EXPECT_TRUE(fs::exists(BuiltClassLibrary("libskellan.so")));
    ::dlclose(module);
}
