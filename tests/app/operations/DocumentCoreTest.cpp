// The window-free document: the open with its password loop over files qpdf encrypted, why an
// open failed, the scripting start and the form's calculations against fakes of the script host
// and the view, and the bytes a typed password becomes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/operations/core/DocumentCore.h"
#include "app/operations/core/PasswordBytes.h"
#include "app/shell/core/ModulePath.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/objects/security/DocumentSecurity.h"
#include "tests/app/operations/DocumentFakes.h"
#include "tests/support/EncryptFixtures.h"
#include "tests/support/Environment.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::App;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = ZELK_CORPUS_DIR;
const fs::path kFourPages = kCorpus / "pikepdf_pikepdf/fourpages.pdf";
const std::string kPrompt = "Document is protected. Please enter a Document Open Password";
const std::string kWrongPassword = "The password is incorrect. Please try again.";
// "pässwörd" in UTF-8.
const std::string kUmlauts = "p\xC3\xA4ssw\xC3\xB6rd";

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

const ResourceModule kNoResources{};

} // namespace

TEST(DocumentOpen, AsksForThePasswordUntilOneOpensTheFile)
{
    ScratchFolder folder("core-passwords");
    const struct
    {
        const char* name;
        std::string user;
        std::string owner;
        std::string bits;
        std::vector<std::string> options;
    } files[] = {
        {"plain", "", "", "", {}},
        {"r4-empty", "", "owner-of-it", "128", {"--use-aes=y"}},
        {"r4-secret", "secret", "owner-of-it", "128", {"--use-aes=y"}},
        {"r5-umlauts", kUmlauts, "owner-of-it", "256", {"--force-R5"}},
        {"r3-umlauts", kUmlauts, "owner-of-it", "128", {}},
        // As this program wrote revision 5 before: the owner's key made from the empty password.
        {"r5-empty-owner", "secret", "", "256", {"--force-R5", "--allow-insecure"}},
    };
    for (const auto& file : files) {
        if (file.bits.empty())
            fs::copy_file(kFourPages, folder / file.name);
        else
            ASSERT_EQ(EncryptWithQpdf(kFourPages, folder / file.name, file.user, file.owner, file.bits,
                                      file.options),
                      "");
    }
    using Answers = std::vector<std::optional<std::string>>;
    const struct
    {
        const char* file;
        Answers answers;
        bool loaded;
        size_t prompts;
        bool ownerAccess;
    } cases[] = {
        {"plain", {}, true, 0, false},
        {"r4-empty", {}, true, 0, false},
        {"r4-secret", {"x", "y", "secret"}, true, 3, false},
        // OK without typing first tries the text before it (here the empty one again).
        {"r4-secret", {"", "secret"}, true, 2, false},
        {"r4-secret", {"wrong", "", "secret"}, true, 3, false},
        {"r4-secret", {"owner-of-it"}, true, 1, true},
        {"r5-umlauts", {kUmlauts}, true, 1, false},
        // A text the preparation refuses (a private-use character) is asked again.
        {"r5-umlauts", {"\xEE\x80\x80", kUmlauts}, true, 2, false},
        {"r3-umlauts", {kUmlauts}, true, 1, false},
        {"r3-umlauts", {std::nullopt}, false, 1, false},
        {"r5-umlauts", {"wrong", std::nullopt}, false, 2, false},
        // Such a file still opens as it always did: nothing refuses it.
        {"r5-empty-owner", {}, true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " after " + std::to_string(c.answers.size()) + " answers");
        ScriptedPasswordPrompt prompt(c.answers);
        DocumentCore core(&prompt, LoggingScriptHost::Shared(), &kNoResources);
        EXPECT_EQ(core.OpenFile((folder / c.file).string(), MakeDocumentInfoDefaults()), c.loaded);
        EXPECT_EQ(core.IsLoaded(), c.loaded);
        EXPECT_EQ(prompt.prompts.size(), c.prompts);
        for (const std::u16string& text : prompt.prompts)
            EXPECT_EQ(Zelk::CUString(text).ToUtf8(), kPrompt);
        // The first box asks; each one after a refused answer says the password was wrong.
        for (size_t index = 0; index < prompt.notices.size(); ++index)
            EXPECT_EQ(Zelk::CUString(prompt.notices[index]).ToUtf8(), index == 0 ? "" : kWrongPassword);
        // A cancelled prompt ends the open without anything to tell.
        EXPECT_EQ(core.GetOpenFailure(), OpenFailure::None);
        if (c.loaded) {
            ASSERT_NE(core.GetEngineDocument(), nullptr);
            EXPECT_EQ(core.GetEngineDocument()->GetPageCount(), 4);
            EXPECT_EQ(core.GetEngineDocument()->GetSecurity().HasOwnerAccess(), c.ownerAccess);
        } else {
            EXPECT_EQ(core.GetEngineDocument(), nullptr);
        }
    }
}

TEST(DocumentOpen, TellsWhyAnOpenFailed)
{
    ScratchFolder folder("core-failures");
    const fs::path truncated = folder / "truncated.pdf";
    const std::string whole = ReadBytes(kFourPages);
    WriteBytes(truncated, whole.substr(0, whole.size() / 3));
    const fs::path letter = folder / "letter.pdf";
    WriteBytes(letter, "Dear reader,\n");
    const fs::path unknownHandler = folder / "unknown-handler.pdf";
    ASSERT_EQ(EncryptWithUnknownHandler(kFourPages.string(), unknownHandler.string()), "");
    const struct
    {
        fs::path file;
        OpenFailure failure;
    } cases[] = {
        {folder / "missing.pdf", OpenFailure::FileNotFound},
        {"", OpenFailure::FileNotFound},
        {truncated, OpenFailure::Damaged},
        {letter, OpenFailure::Damaged},
        {kCorpus / "Hopding_pdf-lib/missing_xref_trailer_dict.pdf", OpenFailure::Damaged},
        {unknownHandler, OpenFailure::UnsupportedEncryption},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        ScriptedPasswordPrompt prompt({});
        std::vector<std::string> journal;
        JournalScriptHost scripts(journal);
        DocumentCore core(&prompt, scripts, &kNoResources);
        EXPECT_FALSE(core.OpenFile(c.file.string(), MakeDocumentInfoDefaults()));
        EXPECT_EQ(core.GetOpenFailure(), c.failure);
        // A damaged file comes with the engine's reason, on one line; nothing else has one.
        const std::string& reason = core.GetOpenFailureReason();
        EXPECT_EQ(reason.empty(), c.failure != OpenFailure::Damaged) << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
        EXPECT_EQ(core.GetEngineDocument(), nullptr);
        EXPECT_TRUE(prompt.prompts.empty());
        // A file that cannot be read costs no engine work and starts no scripting.
        if (c.failure == OpenFailure::FileNotFound) {
            EXPECT_TRUE(journal.empty());
        }
    }
}

TEST(DocumentOpen, AFileThatCannotBeReadIsNotLoaded)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";
    ScratchFolder folder("core-unreadable");
    const fs::path locked = folder / "locked.pdf";
    fs::copy_file(kFourPages, locked);
    fs::permissions(locked, fs::perms::none);
    DocumentCore core(nullptr, LoggingScriptHost::Shared(), &kNoResources);
    EXPECT_FALSE(core.OpenFile(locked.string(), MakeDocumentInfoDefaults()));
    EXPECT_EQ(core.GetOpenFailure(), OpenFailure::CannotRead);
}

TEST(PasswordBytes, FollowTheRevisionOfTheHandler)
{
    const std::string longLatin(200, 'a');
    // 127 ASCII bytes then "é" (two bytes in UTF-8): the cut may not split it.
    const std::string splitAtTheEnd = std::string(126, 'b') + "\xC3\xA9";
    const struct
    {
        std::string typed;
        int32_t revision;
        std::string bytes;
    } cases[] = {
        {kUmlauts, 3, "p\xE4ssw\xF6rd"},
        {kUmlauts, 2, "p\xE4ssw\xF6rd"},
        {kUmlauts, 5, kUmlauts},
        // The euro sign has a Windows-1252 form; a Greek omega has none and goes as UTF-8.
        {"\xE2\x82\xAC", 4, "\x80"},
        {"\xCE\xA9x", 4, "\xCE\xA9x"},
        {longLatin, 4, std::string(127, 'a')},
        {longLatin, 5, std::string(127, 'a')},
        {splitAtTheEnd, 5, std::string(126, 'b')},
        {splitAtTheEnd, 4, std::string(126, 'b') + "\xE9"},
        {"", 4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 20) + " R" + std::to_string(c.revision));
        EXPECT_EQ(PasswordBytesForRevision(c.typed, c.revision), c.bytes);
    }
}

TEST(DocumentInfo, DefaultsNameTheLoginAndTheProduct)
{
    const ProcessResult user = RunProcess({"id", "-un"}, 30);
    ASSERT_EQ(user.exitCode, 0);
    const Zelk::DocumentInfoDefaults defaults = MakeDocumentInfoDefaults();
    EXPECT_EQ(defaults.author.ToUtf8() + "\n", user.output);
    EXPECT_EQ(defaults.application.ToUtf8(), "Zelk PDF");
    EXPECT_TRUE(defaults.title.IsEmpty());
}

TEST(EmptyTemplate, IsTheDataFolderFileWhenThere)
{
    ScratchFolder folder("core-template");
    ScopedEnvironment data(kDataFolderVariable, folder.Path().string());
    EXPECT_EQ(GetEmptyTemplatePath(), "");
    fs::create_directories(folder / "Templates");
    WriteBytes(folder / "Templates" / "Empty.template", ReadBytes(kFourPages));
    EXPECT_EQ(GetEmptyTemplatePath(), (folder / "Templates" / "Empty.template").string());
}

// Non-ASCII passwords of files another writer encrypted with 128-bit keys, RC4 and AES alike:
// whether the writer stored them in PDFDocEncoding (qpdf, as the standard says) or a character had
// no such form, the typed text opens the file.
TEST(DocumentOpen, NonAsciiPasswordsOpenFilesOfEveryOlderRevision)
{
    ScratchFolder folder("core-non-ascii");
    const std::string passwords[] = {
        "p\u00E4ss",         // in Latin-1: one form everywhere
        "\u20ACuro",         // the euro sign: 0x80 in Windows-1252, 0xA0 in PDFDocEncoding
        "na\u00EFve\u2014x", // an em dash
        "\u2022b",           // a bullet
        "\u0153uvre",        // the oe ligature
        "\u03A9mega",        // no one-byte form at all
    };
    const std::vector<std::string> ciphers[] = {{"--use-aes=n"}, {"--use-aes=y"}};
    int index = 0;
    for (const std::string& password : passwords) {
        for (const std::vector<std::string>& cipher : ciphers) {
            SCOPED_TRACE(password + " " + cipher.front());
            const fs::path file = folder / ("f" + std::to_string(index++) + ".pdf");
            ASSERT_EQ(EncryptWithQpdf(kFourPages, file, password, "owner-of-it", "128", cipher), "");
            ScriptedPasswordPrompt prompt({password});
            DocumentCore core(&prompt, LoggingScriptHost::Shared(), &kNoResources);
            EXPECT_TRUE(core.OpenFile(file.string(), MakeDocumentInfoDefaults()));
            EXPECT_EQ(prompt.prompts.size(), 1u);
        }
    }
    EXPECT_EQ(PasswordCandidatesForRevision("\xE2\x82\xAC", 4), (std::vector<std::string>{"\x80", "\xA0"}));
    EXPECT_EQ(PasswordCandidatesForRevision("p\xC3\xA4ss", 3), (std::vector<std::string>{"p\xE4ss"}));
    EXPECT_EQ(PasswordCandidatesForRevision("\xE2\x82\xAC", 5), (std::vector<std::string>{"\xE2\x82\xAC"}));
}
