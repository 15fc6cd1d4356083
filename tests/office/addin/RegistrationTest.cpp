// What registering an add-in module leaves in the user's registry, and that registering again
// and unregistering keep it whole.
#include <gtest/gtest.h>

#include "office/addin/AddinBuild.h"
#include "platform/registry/RegistryFunctions.h"
#include "tests/office/addin/OfficeHostFixture.h"
#include "tests/support/Environment.h"
#include "tests/support/TestPaths.h"
#include "tests/support/com/RegistryDump.h"

using namespace ZelkTest;
using namespace Zelk::Platform;

namespace {

// Registers through the regsvr program in a child process and then reads the registry from the
// test's own process. Both have to see the same configuration folder.
class RegistrationTest : public OfficeHostTest
{
protected:
    int Regsvr(const std::string& module, bool unregister = false) const
    {
        std::vector<std::string> command = {ZELK_REGSVR_PATH};
        if (unregister)
            command.push_back("-u");
        command.push_back(module);
        return RunProcess(As(command)).exitCode;
    }
    // Points this process at the folder As() gives the child programs; without it the registry
    // functions called here would look in another registry. The base class has already built
    // `scratch` when this initializer uses it.
    ScopedEnvironment config{"XDG_CONFIG_HOME", (scratch / "config").c_str()};
};

// The bytes of a REG_SZ value: each UTF-16 unit with its low byte first, then a zero unit as the
// end. "Ab" gives 41 00 62 00 00 00.
std::vector<uint8_t> TextBytes(std::u16string_view text)
{
    std::vector<uint8_t> bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

} // namespace

TEST_F(RegistrationTest, TheClassAndTheAddinKeyAreWrittenReplacedAndRemoved)
{
    const std::string module = AddinModule("NorbecWordPlugIn2003");
    ASSERT_EQ(Regsvr(module), 0);
    const std::string clsid = "CLSID\\{636DB9FA-F440-406A-B1D6-326E099382B9}";
    // The whole dump is compared, so a key too many fails as surely as one missing. A line with
    // "|" is a value, and an empty name before "=" is the key's default value. The module's path
    // is expected in canonical form, with links resolved.
    const std::set<std::string> expected = {
        "NorbecWordPlugIn2003.Connect.1",
        "NorbecWordPlugIn2003.Connect.1 |  = Connect Class",
        "NorbecWordPlugIn2003.Connect.1\\CLSID",
        "NorbecWordPlugIn2003.Connect.1\\CLSID |  = {636DB9FA-F440-406A-B1D6-326E099382B9}",
        "NorbecWordPlugIn2003.Connect",
        "NorbecWordPlugIn2003.Connect |  = Connect Class",
        "NorbecWordPlugIn2003.Connect\\CLSID",
        "NorbecWordPlugIn2003.Connect\\CLSID |  = {636DB9FA-F440-406A-B1D6-326E099382B9}",
        "NorbecWordPlugIn2003.Connect\\CurVer",
        "NorbecWordPlugIn2003.Connect\\CurVer |  = NorbecWordPlugIn2003.Connect.1",
        "CLSID",
        clsid,
        clsid + " |  = Connect Class",
        clsid + "\\ProgID",
        clsid + "\\ProgID |  = NorbecWordPlugIn2003.Connect.1",
        clsid + "\\VersionIndependentProgID",
        clsid + "\\VersionIndependentProgID |  = NorbecWordPlugIn2003.Connect",
        clsid + "\\Programmable",
        clsid + "\\InprocServer32",
        clsid + "\\InprocServer32 |  = " + fs::canonical(module).string(),
        clsid + "\\InprocServer32 | ThreadingModel = Apartment",
        clsid + "\\TypeLib",
        clsid + "\\TypeLib |  = {E7D27733-4EA1-46A5-ADFE-B81B47C92EF2}",
    };
    EXPECT_EQ(DumpClasses(), expected);
    const std::u16string addins = u"Software\\Microsoft\\Office\\Word\\Addins\\NorbecWordPlugIn2003.Connect";
    // Starts at 0 so that a failed read cannot pass for the expected 3.
    uint32_t behavior = 0;
    EXPECT_TRUE(ReadRegistryDword(HKEY_CURRENT_USER, addins, u"LoadBehavior", behavior));
    EXPECT_EQ(behavior, 3u);

    // A second registration replaces the class key whole and writes the add-in's values again.
    ASSERT_TRUE(
        WriteRegistryString(HKEY_CURRENT_USER, u"Software\\Classes\\" + AnsiToWide(clsid), u"Stray", u"x"));
    // FriendlyName and LoadBehavior are values registration writes, so they must be overwritten.
    // Stray is not, so it goes away only if the old class key is deleted before the new one is
    // written.
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, addins, u"FriendlyName", u"changed"));
    ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, addins, u"LoadBehavior", 2));
    ASSERT_EQ(Regsvr(module), 0);
    EXPECT_EQ(DumpClasses(), expected);
    std::u16string friendly;
    EXPECT_TRUE(ReadRegistryString(HKEY_CURRENT_USER, addins, u"FriendlyName", friendly));
    EXPECT_EQ(WideToAnsi(friendly), "NorbecWord2003Ext");
    EXPECT_TRUE(ReadRegistryDword(HKEY_CURRENT_USER, addins, u"LoadBehavior", behavior));
    EXPECT_EQ(behavior, 3u);

    ASSERT_EQ(Regsvr(module, true), 0);
    // The bare CLSID key stays, being the shared parent of all registered classes; everything the
    // module wrote below it is gone.
    EXPECT_EQ(DumpClasses(), (std::set<std::string>{"CLSID"}));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, addins));
}

TEST_F(RegistrationTest, EveryModuleRegistersItsOwnNamesByteForByte)
{
    // All modules go into one registry and none is unregistered, so each must keep to its own
    // keys. The values are read right after their own module's registration.
    for (const Zelk::Addin::AddinBuild& build : Zelk::Addin::AddinBuilds()) {
        const std::string deliverable = WideToAnsi(build.deliverable);
        ASSERT_EQ(Regsvr(AddinModule(deliverable)), 0) << deliverable;
        const std::u16string key = u"Software\\Microsoft\\Office\\" + std::u16string(build.applicationKey) +
                                   u"\\Addins\\" + build.ProgId();
        // Read as raw data, not as text, so that the type, the byte order and the closing zero are
        // compared as well.
        const std::optional<RegistryValue> description =
            QueryRegistryValue(HKEY_CURRENT_USER, key, u"Description");
        const std::optional<RegistryValue> friendly =
            QueryRegistryValue(HKEY_CURRENT_USER, key, u"FriendlyName");
        // Fatal, because both optionals are dereferenced below.
        ASSERT_TRUE(description && friendly) << deliverable;
        EXPECT_EQ(description->type, REG_SZ);
        EXPECT_EQ(description->data, TextBytes(build.description)) << deliverable;
        EXPECT_EQ(friendly->data, TextBytes(build.friendlyName)) << deliverable;
        // Follows the ProgID to its class, which must be the build's own clsid in text form.
        std::u16string progIdClass;
        EXPECT_TRUE(ReadRegistryString(
            HKEY_CURRENT_USER, u"Software\\Classes\\" + build.ProgId() + u"\\CLSID", u"", progIdClass));
        EXPECT_EQ(progIdClass, Zelk::Com::FormatGuidText(build.clsid)) << deliverable;
    }
    // The one spelled with a lower-case "outlook".
    std::u16string friendly;
    // Written out here because the loop compares with the build table itself and would not notice
    // a changed spelling there. It relies on the registration the loop left behind.
    EXPECT_TRUE(ReadRegistryString(
        HKEY_CURRENT_USER, u"Software\\Microsoft\\Office\\Outlook\\Addins\\NorbecOutlookPlugIn2003.Connect",
        u"FriendlyName", friendly));
    EXPECT_EQ(WideToAnsi(friendly), "Norbecoutlook2003Ext");
}
