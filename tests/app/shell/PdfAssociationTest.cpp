// The user's PDF choice in mimeapps.list: the one key edited in place, the choice toggled by Yes
// with the previous one kept in the settings, and the desktop's own xdg-mime reading the result.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/shell/core/PdfAssociation.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"
#include "tests/support/DesktopProfile.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::App;
using ZelkTest::DesktopProfile;

namespace {

// Lines around the key that must come through every step unchanged: another type's default, and
// a section of the same file that names PDF viewers too.
constexpr std::string_view kBeforeKey = "# kept\n[Default Applications]\ntext/plain=gedit.desktop\n";
constexpr std::string_view kAfterKey = "image/png=eog.desktop;\n\n[Added Associations]\n"
                                       "application/pdf=okular.desktop;evince.desktop;\n";

std::string ListWithKey(std::optional<std::string_view> value)
{
    std::string text(kBeforeKey);
    if (value)
        text += "application/pdf=" + std::string(*value) + "\n";
    return text + std::string(kAfterKey);
}

std::string PreviousAssociation()
{
    std::u16string text = u"(missing)";
    ReadRegistryString(HKEY_CURRENT_USER, kSettingsKey, kPreviousAssociationValue, text);
    return std::string(text.begin(), text.end());
}

std::string QueryDefault()
{
    const ZelkTest::ProcessResult query =
        ZelkTest::RunProcess({"xdg-mime", "query", "default", "application/pdf"}, 30);
    EXPECT_EQ(query.exitCode, 0) << query.errorOutput;
    std::string answer = query.output;
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == ' '))
        answer.pop_back();
    return answer;
}

} // namespace

TEST(MimeAppsList, OnlyThePdfKeyOfTheDefaultsSectionChanges)
{
    const struct
    {
        const char* name;
        std::string before;
        std::optional<std::string> found;
        std::optional<std::string_view> value;
        std::string after;
    } cases[] = {
        {"replaced among others", ListWithKey("evince.desktop"), "evince.desktop", "zelkpdf.desktop",
         ListWithKey("zelkpdf.desktop")},
        {"removed", ListWithKey("evince.desktop"), "evince.desktop", std::nullopt, ListWithKey(std::nullopt)},
        {"added after the section's last line", ListWithKey(std::nullopt), std::nullopt, "zelkpdf.desktop",
         "# kept\n[Default Applications]\ntext/plain=gedit.desktop\nimage/png=eog.desktop;\n"
         "application/pdf=zelkpdf.desktop\n\n[Added "
         "Associations]\napplication/pdf=okular.desktop;evince.desktop;\n"},
        {"missing key removed: nothing changes", ListWithKey(std::nullopt), std::nullopt, std::nullopt,
         ListWithKey(std::nullopt)},
        {"no file", "", std::nullopt, "zelkpdf.desktop",
         "[Default Applications]\napplication/pdf=zelkpdf.desktop\n"},
        {"only another section names it", "[Added Associations]\napplication/pdf=a.desktop;", std::nullopt,
         "zelkpdf.desktop",
         "[Added Associations]\napplication/pdf=a.desktop;\n[Default "
         "Applications]\napplication/pdf=zelkpdf.desktop\n"},
        {"header without a line end", "[Default Applications]", std::nullopt, "zelkpdf.desktop",
         "[Default Applications]\napplication/pdf=zelkpdf.desktop\n"},
        {"spaces and carriage returns kept",
         "[Default Applications]\r\napplication/pdf = evince.desktop; \r\nx=y\r\n", "evince.desktop;",
         "zelkpdf.desktop", "[Default Applications]\r\napplication/pdf =zelkpdf.desktop\r\nx=y\r\n"},
        {"last line without a line end", "[Default Applications]\napplication/pdf=evince.desktop",
         "evince.desktop", "zelkpdf.desktop", "[Default Applications]\napplication/pdf=zelkpdf.desktop"},
        {"a longer type is another key", "[Default Applications]\napplication/pdfx=a.desktop\n", std::nullopt,
         "zelkpdf.desktop",
         "[Default Applications]\napplication/pdfx=a.desktop\napplication/pdf=zelkpdf.desktop\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindDefaultApplication(c.before, kPdfMimeType), c.found);
        EXPECT_EQ(WithDefaultApplication(c.before, kPdfMimeType, c.value), c.after);
    }
}

TEST(PdfAssociation, TheFirstApplicationMustBeOursExactly)
{
    const struct
    {
        const char* value;
        bool associated;
    } cases[] = {
        {"zelkpdf.desktop", true},
        {"zelkpdf.desktop;evince.desktop;", true},
        {" zelkpdf.desktop ; ", true},
        {"ZelkPDF.desktop", false},
        {"evince.desktop;zelkpdf.desktop;", false},
        {"zelkpdf.desktop.old", false},
        {"", false},
    };
    DesktopProfile profile("association-state");
    const PdfAssociation association(UserDesktopFolders(), "/opt/zelk/bin/zelkpdf");
    EXPECT_FALSE(association.IsAssociated()) << "no file";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ZelkTest::WriteFile(profile.MimeApps(), ListWithKey(c.value));
        EXPECT_EQ(association.IsAssociated(), c.associated);
    }
}

// Each Yes toggles the choice; the desktop's xdg-mime agrees with what was written after every
// step, and the lines around the key stay byte for byte.
TEST(PdfAssociation, YesMakesTheProgramTheChoiceAndASecondYesGivesItBack)
{
    struct Step
    {
        std::optional<std::string_view> value; // the key after the step; nothing: no key
        std::string previous;                  // "previous association" after the step
        std::string query;                     // what xdg-mime answers after the step
    };
    const struct
    {
        const char* name;
        std::optional<std::string_view> before; // the key before; nothing: no mimeapps.list at all
        bool otherViewer;                       // evince.desktop is installed for the user
        std::vector<Step> steps;
    } cases[] = {
        {"another viewer",
         "evince.desktop",
         true,
         {{"zelkpdf.desktop", "evince.desktop", "zelkpdf.desktop"},
          {"evince.desktop", "evince.desktop", "evince.desktop"}}},
        // Nothing else reads PDF files: the desktop has no default to keep.
        // Without a choice the desktop takes any installed viewer of the type: the program's own
        // entry stays installed.
        {"no file",
         std::nullopt,
         false,
         {{"zelkpdf.desktop", "", "zelkpdf.desktop"}, {std::nullopt, "", "zelkpdf.desktop"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopProfile profile("association-toggle");
        if (c.otherViewer)
            profile.AddViewer("evince.desktop");
        // A list of the user's own keeps its permissions.
        const auto ownerOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
        if (c.before) {
            ZelkTest::WriteFile(profile.MimeApps(), ListWithKey(c.before));
            std::filesystem::permissions(profile.MimeApps(), ownerOnly);
        }
        const std::string program = profile.AddProgram().string();
        const PdfAssociation association(UserDesktopFolders(), program);
        for (size_t index = 0; index < c.steps.size(); ++index) {
            SCOPED_TRACE("Yes number " + std::to_string(index + 1));
            const Step& step = c.steps[index];
            association.Toggle();
            const std::string list = ZelkTest::ReadFile(profile.MimeApps());
            EXPECT_EQ(FindDefaultApplication(list, kPdfMimeType), step.value);
            if (c.before) {
                EXPECT_EQ(list, ListWithKey(step.value));
                EXPECT_EQ(std::filesystem::status(profile.MimeApps()).permissions(), ownerOnly);
            }
            EXPECT_EQ(association.IsAssociated(), step.value == kProgramDesktopEntry);
            EXPECT_EQ(PreviousAssociation(), step.previous);
            EXPECT_EQ(QueryDefault(), step.query);
        }
        // The desktop entry the choice names starts this program with the file.
        const std::string entry = ZelkTest::ReadFile(profile.Data() / "applications/zelkpdf.desktop");
        EXPECT_NE(entry.find("\nName=Zelk PDF\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("\nExec=" + program + " %f\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("\nMimeType=application/pdf;\n"), std::string::npos) << entry;
    }
}

TEST(PdfAssociation, AProgramPathThatNeedsQuotingIsQuotedInTheEntry)
{
    const struct
    {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/zelkpdf", "Exec=/usr/bin/zelkpdf %f\n"},
        {"/home/a b/zelkpdf", "Exec=\"/home/a b/zelkpdf\" %f\n"},
        {"/x/100%/$HOME/zelkpdf", "Exec=\"/x/100%%/\\\\$HOME/zelkpdf\" %f\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string entry = ProgramDesktopEntry(c.path);
        EXPECT_NE(entry.find(c.exec), std::string::npos) << entry;
        // The desktop's Print action prints the file with the print switch.
        std::string print = c.exec;
        print.insert(print.find(" %f"), " -p");
        EXPECT_NE(entry.find("\nActions=Print;\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("\n[Desktop Action Print]\nName=Print\n" + print), std::string::npos) << entry;
    }
}

TEST(PdfAssociation, TheStartUpOfferFollowsTheSettingAndTheChoice)
{
    DesktopProfile profile("association-offer");
    EXPECT_TRUE(ShouldOfferAssociation()) << "fresh profile";
    ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, kSettingsKey, kShowAssociationDialogValue, 0));
    EXPECT_FALSE(ShouldOfferAssociation()) << "switched off";
    ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, kSettingsKey, kShowAssociationDialogValue, 1));
    EXPECT_TRUE(ShouldOfferAssociation()) << "switched on again";
    ZelkTest::WriteFile(profile.MimeApps(), ListWithKey("zelkpdf.desktop"));
    EXPECT_FALSE(ShouldOfferAssociation()) << "already the choice";
}
