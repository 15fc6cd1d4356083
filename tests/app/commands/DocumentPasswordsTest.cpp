// The active document's passwords against real files: files encrypted by qpdf opened through the
// engine and checked for owner access with a prompt that answers from a script, and new passwords
// handed to the engine and saved, then read back by qpdf and pdfinfo.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/security/DocumentPasswords.h"
#include "app/commands/core/services/CommandDialogs.h"
#include "app/commands/core/services/PermissionGate.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/security/SecuritySettings.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk::App;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

const fs::path kFourPages = fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf";

// Gives the bytes as upper-case hex pairs with one space between them, so the two bytes of a UTF-8
// é read "C3 A9"; no bytes give an empty text.
std::string Hex(const Zelk::CAString& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (const char byte : bytes.Str()) {
        if (!text.empty())
            text += ' ';
        // The cast comes first because char may be signed: 0xE9 would then be negative and index
        // before the digits. As unsigned it gives 14 and 9, the digits E and 9.
        text += digits[static_cast<uint8_t>(byte) >> 4];
        text += digits[static_cast<uint8_t>(byte) & 15];
    }
    return text;
}

// An engine document opened with the password (or none), under a view of the command side.
class OpenedDocument
{
public:
    // The load result is kept for the test to assert, as a constructor cannot hold a gtest ASSERT.
    // The fakes are wired to each other by pointers into this object, so a copy would still point
    // at the original's members.
    OpenedDocument(const fs::path& path, std::string password) : m_engine(std::move(password))
    {
        m_loaded = m_engine.Load(WidePath(path), Zelk::DocumentInfoDefaults{});
        document.engineDocument = &m_engine;
        document.firstView = &view;
        view.document = &document;
    }
    bool IsLoaded() const { return m_loaded; }
    Zelk::Document& Engine() { return m_engine; }

    FakePDFDocument document;
    FakeDocumentView view;

private:
    class PasswordDocument final : public Zelk::Document
    {
    public:
        explicit PasswordDocument(std::string password) : m_password(std::move(password)) {}
        // Tries the one password as the user's and, if that fails, as the owner's. A file can
        // therefore be opened either way, and which check succeeded decides whether a test starts
        // with owner access.
        bool RequestPassword() override
        {
            const Zelk::CAString password(m_password);
            return GetSecurity().CheckUserPassword(password) || GetSecurity().CheckOwnerPassword(password);
        }

    private:
        std::string m_password;
    };
    PasswordDocument m_engine;
    bool m_loaded = false;
};

// A prompt that gives the scripted answers in turn and counts what it was asked.
struct ScriptedPrompt
{
    // An entry without a value stands for a cancelled question.
    std::vector<std::optional<std::u16string>> answers;
    std::vector<std::u16string> asked;
    // The returned function holds a pointer to this object, which must outlive it and stay in
    // place.
    OwnerPasswordAsker Prompt()
    {
        return [this](std::u16string_view prompt) -> std::optional<std::u16string> {
            asked.emplace_back(prompt);
            // The question is recorded before its answer is looked up, so the third one reads
            // answers[2]. Past the end of the script the prompt cancels, which ends a caller that
            // keeps asking until the password is right.
            if (asked.size() > answers.size())
                return std::nullopt;
            return answers[asked.size() - 1];
        };
    }
};

// The encrypted files are made once and shared by the tests of this suite, so a test must not
// write to them; saved results go to a folder of the test's own.
class EncryptedFiles : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<ScratchFolder>("passwords");
        const std::string in = kFourPages.string();
        const auto encrypt = [&](const char* name, std::vector<std::string> options) {
            // qpdf wants the user password, the owner password and the key length in this order,
            // then the options of that key length, closed by "--". The weaker ciphers of the older
            // revisions need the explicit permission given here.
            std::vector<std::string> command{"qpdf", "--allow-weak-crypto", "--encrypt"};
            command.insert(command.end(), options.begin(), options.end());
            command.insert(command.end(), {"--", in, (*s_folder / name).string()});
            const ProcessResult made = RunProcess(command, 60);
            // A failure leaves only this lambda, so the files after it are still attempted.
            ASSERT_EQ(made.exitCode, 0) << made.output;
        };
        // Key length and options select the security revision in the file's name: 40 bits give
        // revision 2, 128 bits give 3 without AES and 4 with it. 256 bits give 5 only when forced,
        // as qpdf would otherwise write revision 6.
        encrypt("r2.pdf", {"user", "owner", "40"});
        encrypt("r3.pdf", {"user", "owner", "128", "--use-aes=n"});
        encrypt("r4.pdf", {"user", "owner", "128", "--use-aes=y"});
        encrypt("r5.pdf", {"user", "owner", "256", "--force-R5"});
        encrypt("r3-empty-owner.pdf", {"user", "", "128", "--use-aes=n"});
        // qpdf refuses a 256-bit file with a user password and an empty owner password unless told
        // to allow it.
        encrypt("r5-empty-owner.pdf", {"user", "", "256", "--force-R5", "--allow-insecure"});
    }
    static void TearDownTestSuite() { s_folder.reset(); }
    // Needs the folder that SetUpTestSuite makes, so call it from a test's body and not from a
    // static initialiser.
    static fs::path File(const char* name) { return *s_folder / name; }

    static std::unique_ptr<ScratchFolder> s_folder;
};

std::unique_ptr<ScratchFolder> EncryptedFiles::s_folder;

} // namespace

// Revisions 2 to 4 take the password as single Windows-1252 bytes, where € is 80 and é is E9;
// revision 5 takes it as UTF-8. Text with no form in the revision's encoding, such as Ω at
// revision 3 or half a surrogate pair at revision 5, gives no value, which differs from the empty
// value of an empty password.
TEST(PasswordToBytes, EachRevisionGetsItsOwnBytes)
{
    const std::u16string manyE(200, u'é');
    const struct
    {
        std::u16string text;
        int32_t revision;
        std::optional<std::string> bytes;
    } cases[] = {
        {u"abc", 2, "61 62 63"},
        {u"é", 3, "E9"},
        {u"€‰", 4, "80 89"},
        {u"ABC", 5, "41 42 43"},
        {u"é", 5, "C3 A9"},
        {u"\U0001F600", 5, "F0 9F 98 80"},
        {u"ab\0cd", 2, "61 62"},
        {u"Ω", 3, std::nullopt},
        {u"\u0081", 2, std::nullopt},
        {u"a\xD800", 5, std::nullopt},
        {u"", 5, ""},
    };
    for (const auto& c : cases) {
        const std::optional<Zelk::CAString> bytes = PasswordToBytes(c.text, c.revision);
        EXPECT_EQ(bytes ? std::optional<std::string>(Hex(*bytes)) : std::nullopt, c.bytes)
            << "revision " << c.revision << ", " << c.text.size() << " units";
    }

    // Long passwords end at 127 bytes, before a character that would not fit whole.
    const struct
    {
        std::u16string text;
        int32_t revision;
        size_t size;
    } cuts[] = {
        {manyE, 5, 126}, {u"a" + manyE, 5, 127}, {manyE, 3, 127}, {std::u16string(200, u'€'), 5, 126}};
    // In UTF-8 an é takes two bytes, so 63 of them make 126 and the next would end at 128. A
    // leading "a" shifts that to 1 + 126 = 127. A € takes three bytes, and 42 of them make 126. At
    // revision 3 an é is one byte, so all 127 places are filled.
    for (const auto& c : cuts) {
        const std::optional<Zelk::CAString> bytes = PasswordToBytes(c.text, c.revision);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->Str().size(), c.size) << c.revision;
        // The cut is on a character boundary: the bytes are whole UTF-8 (or single bytes).
        EXPECT_EQ(PasswordToBytes(Zelk::CUString::FromUtf8(bytes->Str()).Str(), 5).has_value(), true);
    }
    // The 126 bytes begin and end with a whole é: the last pair sits at offsets 124 and 125.
    EXPECT_EQ(PasswordToBytes(manyE, 5)->Str().substr(0, 2), "\xC3\xA9");
    EXPECT_EQ(PasswordToBytes(manyE, 5)->Str().substr(124), "\xC3\xA9");
}

// Access comes without a question when the file is not encrypted, was opened as owner, or has an
// empty owner password. Otherwise the question repeats until the owner password is given or the
// user cancels. The user password counts as a wrong answer here, although it opens the file.
TEST_F(EncryptedFiles, OwnerAccessIsGrantedOrAskedFor)
{
    const std::u16string prompt = u"Document is protected. Please enter a Document Owner Password";
    const struct
    {
        const char* name;
        fs::path file;
        const char* openedWith;
        std::vector<std::optional<std::u16string>> answers;
        bool granted;
        size_t prompts;
    } cases[] = {
        {"not encrypted", kFourPages, "", {}, true, 0},
        {"opened as owner, R3", File("r3.pdf"), "owner", {}, true, 0},
        {"opened as owner, R5", File("r5.pdf"), "owner", {}, true, 0},
        {"empty owner password, R3", File("r3-empty-owner.pdf"), "user", {}, true, 0},
        {"empty owner password, R5", File("r5-empty-owner.pdf"), "user", {}, true, 0},
        {"wrong twice, then right, R3", File("r3.pdf"), "user", {u"nope", u"user", u"owner"}, true, 3},
        {"wrong twice, then right, R5", File("r5.pdf"), "user", {u"ownerr", u"user", u"owner"}, true, 3},
        {"cancelled, R3", File("r3.pdf"), "user", {std::nullopt}, false, 1},
        {"wrong, then cancelled, R5", File("r5.pdf"), "user", {u"x", std::nullopt}, false, 2},
    };
    for (const auto& c : cases) {
        // Opened afresh for each case, because an accepted owner password stays with the document
        // and would let the next case through unasked.
        OpenedDocument opened(c.file, c.openedWith);
        ASSERT_TRUE(opened.IsLoaded()) << c.name;
        ScriptedPrompt script{c.answers, {}};
        EXPECT_EQ(EnsureOwnerAccess(&opened.view, script.Prompt()), c.granted) << c.name;
        EXPECT_EQ(script.asked.size(), c.prompts) << c.name;
        for (const std::u16string& asked : script.asked)
            EXPECT_EQ(asked, prompt) << c.name;
        // A granted access is remembered: no second question.
        if (c.granted) {
            // This prompt has no answers, so a second question would both be recorded and be
            // cancelled.
            ScriptedPrompt again;
            EXPECT_TRUE(EnsureOwnerAccess(&opened.view, again.Prompt())) << c.name;
            EXPECT_TRUE(again.asked.empty()) << c.name;
        }
    }

    // The commands' password dialog asks the same question.
    OpenedDocument asked(File("r5.pdf"), "user");
    FakeCommandDialogs dialogs;
    dialogs.password = u"owner";
    // The overload for the dialogs must put the question through AskPassword and take its answer
    // as the scripted prompt's was taken.
    EXPECT_TRUE(EnsureOwnerAccess(&asked.view, dialogs));
    EXPECT_EQ(dialogs.calls,
              std::vector<std::string>{
                  "AskPassword(Document is protected. Please enter a Document Owner Password)"});

    // Without a view, or with a document that is not loaded: false, nothing asked.
    ScriptedPrompt none;
    EXPECT_FALSE(EnsureOwnerAccess(nullptr, none.Prompt()));
    OpenedDocument unloaded(File("r3.pdf"), "user");
    // The engine did open this file, as user and not as owner. If the document's own loaded flag
    // were ignored, the check would go on to ask, and the question would show up in the script.
    unloaded.document.loaded = false;
    EXPECT_FALSE(EnsureOwnerAccess(&unloaded.view, none.Prompt()));
    EXPECT_TRUE(none.asked.empty());
}

// Takes new passwords through their whole way: pending settings on the document,
// ApplySecuritySettings to hand them to the engine, and a save that writes them. Other programs
// then read the file, so a mistake shared by the engine's writer and reader cannot hide.
TEST_F(EncryptedFiles, NewPasswordsReachTheSavedFile)
{
    ScratchFolder out("saved");
    // The two bits are added to -3904, which makes -3884, the number qpdf must report as P.
    const int32_t permissions = -3904 | 0x4 | 0x10; // print and copy only
    const struct
    {
        int32_t revision;
        const char* user;
        const char* owner;
        size_t keyBytes;
        // Null leaves the method unchecked for this revision.
        const char* method;
    } cases[] = {
        {2, "user", "owner", 5, nullptr},
        {3, "user", "owner", 16, nullptr},
        {4, "user", "owner", 16, "AESv2"},
        {5, "user", "owner", 32, "AESv3"},
    };
    for (const auto& c : cases) {
        const std::string label = "revision " + std::to_string(c.revision);
        // The source is the revision 3 file throughout, so the cases for 2, 4 and 5 also change
        // the revision.
        OpenedDocument opened(File("r3.pdf"), "owner");
        ASSERT_TRUE(opened.IsLoaded());
        Zelk::PendingSecuritySettings& settings = opened.document.GetPasswordSettings();
        // The values are user password, owner password, revision, permissions and the changed
        // mark. Without the mark ApplySecuritySettings leaves the document alone.
        settings = {Zelk::CUString::FromUtf8(c.user), Zelk::CUString::FromUtf8(c.owner), c.revision,
                    permissions, true};
        ApplySecuritySettings(&opened.view);
        // The gate follows the new settings at once, before any save: even a document opened as
        // owner loses its full access.
        EXPECT_EQ(opened.view.gate.GetPermissions(), permissions) << label;
        EXPECT_FALSE(opened.view.gate.HasFullAccess()) << label;
        const fs::path saved = out / ("r" + std::to_string(c.revision) + ".pdf");
        ASSERT_EQ(opened.Engine().Save(WidePath(saved), Zelk::DocumentInfoDefaults{}), Zelk::Document::kSaved)
            << label;

        // The owner password is supplied so that qpdf can also say which of the two passwords it
        // recognised.
        const ProcessResult shown = RunProcess(
            {"qpdf", "--show-encryption", "--show-encryption-key", "--password=owner", saved.string()}, 60);
        EXPECT_NE(shown.output.find("R = " + std::to_string(c.revision) + "\n"), std::string::npos)
            << label << shown.output;
        EXPECT_NE(shown.output.find("P = " + std::to_string(permissions) + "\n"), std::string::npos)
            << label << shown.output;
        EXPECT_NE(shown.output.find("Supplied password is owner password"), std::string::npos) << label;
        if (c.method) {
            EXPECT_NE(shown.output.find("stream encryption method: " + std::string(c.method)),
                      std::string::npos)
                << label << shown.output;
        }
        const size_t key = shown.output.find("Encryption key = ");
        ASSERT_NE(key, std::string::npos) << label;
        const size_t keyEnd = shown.output.find('\n', key);
        // 17 is the length of "Encryption key = ", and the rest of the line is the key in hex, two
        // digits a byte: 10 digits for revision 2, 64 for revision 5.
        EXPECT_EQ(keyEnd - key - 17, 2 * c.keyBytes) << label << shown.output;
        EXPECT_EQ(RunProcess({"pdfinfo", "-upw", c.user, saved.string()}, 60).exitCode, 0) << label;
        // A wrong password has to fail as well, since a file saved without encryption would pass
        // the check above.
        EXPECT_NE(RunProcess({"pdfinfo", "-upw", "wrong", saved.string()}, 60).exitCode, 0) << label;
        // The check also decodes the streams, so data encrypted with another key than the one
        // announced would be noticed.
        const ProcessResult checked = RunProcess({"qpdf", "--check", "--password=user", saved.string()}, 60);
        EXPECT_EQ(checked.exitCode, 0) << label << checked.output;
    }

    // Two empty passwords: the next save is not encrypted. Upper-case letters of revision 5 stay
    // as typed: other readers open the file with exactly them.
    const struct
    {
        const char* name;
        int32_t revision;
        const char* user;
        const char* owner;
    } plain[] = {{"no-passwords.pdf", 3, "", ""}, {"upper-case.pdf", 5, "ABC", "DEF"}};
    for (const auto& c : plain) {
        // The source is encrypted, so the case without passwords shows the encryption being
        // removed and not merely left out.
        OpenedDocument opened(File("r5.pdf"), "owner");
        ASSERT_TRUE(opened.IsLoaded());
        opened.document.GetPasswordSettings() = {Zelk::CUString::FromUtf8(c.user),
                                                 Zelk::CUString::FromUtf8(c.owner), c.revision, -4, true};
        ApplySecuritySettings(&opened.view);
        ASSERT_EQ(opened.Engine().Save(WidePath(out / c.name), Zelk::DocumentInfoDefaults{}),
                  Zelk::Document::kSaved);
    }
    EXPECT_NE(RunProcess({"qpdf", "--show-encryption", (out / "no-passwords.pdf").string()}, 60)
                  .output.find("File is not encrypted"),
              std::string::npos);
    EXPECT_EQ(RunProcess({"pdfinfo", "-upw", "ABC", (out / "upper-case.pdf").string()}, 60).exitCode, 0);
    // The lower-case form must fail, or the check above would also pass for a file whose password
    // had lost its case.
    EXPECT_NE(RunProcess({"pdfinfo", "-upw", "abc", (out / "upper-case.pdf").string()}, 60).exitCode, 0);
}

// A password that cannot be turned into bytes makes ApplySecuritySettings throw, and it must do so
// before it touches anything: the encryption's state, its key and the gate are compared with what
// they were.
TEST_F(EncryptedFiles, ARefusedPasswordChangesNothing)
{
    const struct
    {
        const char* name;
        int32_t revision;
        // U+0007 has a UTF-8 form, so at revision 5 it is turned down for being a control
        // character, while Ω at revision 3 fails for want of a byte.
        std::u16string user;
    } cases[] = {
        {"not in the code page", 3, u"Ω"},
        {"refused by the preparation", 5, u"bell\u0007"},
    };
    for (const auto& c : cases) {
        OpenedDocument opened(File("r3.pdf"), "owner");
        ASSERT_TRUE(opened.IsLoaded());
        const Zelk::SecurityState before = opened.Engine().GetFileEncryption().GetState();
        const Zelk::CAString keyBefore = opened.Engine().GetFileEncryption().GetKey();
        // Full access is set first because a successful apply takes it away; finding it still
        // there shows that the gate was not reached.
        opened.view.gate.Init(-4, true);
        opened.document.GetPasswordSettings() = {Zelk::CUString(c.user), Zelk::CUString(u"owner"), c.revision,
                                                 -3904, true};
        EXPECT_THROW(ApplySecuritySettings(&opened.view), Zelk::CFile_Exception) << c.name;
        EXPECT_EQ(opened.Engine().GetFileEncryption().GetState(), before) << c.name;
        EXPECT_EQ(opened.Engine().GetFileEncryption().GetKey(), keyBefore) << c.name;
        EXPECT_TRUE(opened.view.gate.HasFullAccess()) << c.name;
    }

    // Settings not marked changed are not applied.
    OpenedDocument opened(File("r3.pdf"), "owner");
    // The last value is the changed mark. The settings are otherwise complete and would be applied
    // if it were true.
    opened.document.GetPasswordSettings() = {Zelk::CUString(u"a"), Zelk::CUString(u"b"), 2, -4, false};
    const Zelk::SecurityState before = opened.Engine().GetFileEncryption().GetState();
    ApplySecuritySettings(&opened.view);
    EXPECT_EQ(opened.Engine().GetFileEncryption().GetState(), before);
    // The save encryption is the engine's own object, not a copy. Without a view the lookups give
    // null and an empty id.
    EXPECT_EQ(GetActiveSaveEncryption(&opened.view), &opened.Engine().GetFileEncryption());
    EXPECT_EQ(GetActiveDocumentFileId(&opened.view), opened.Engine().GetFileID());
    EXPECT_FALSE(GetActiveDocumentFileId(&opened.view).IsEmpty());
    EXPECT_EQ(GetActiveSaveEncryption(nullptr), nullptr);
    EXPECT_TRUE(GetActiveDocumentFileId(nullptr).IsEmpty());
}

// The way back from PasswordToBytes: Windows-1252 for revisions 2 to 4, UTF-8 for 5. The revision
// has to come along because the bytes alone are ambiguous: E9 80 89 is three characters at
// revision 2 but would be the single U+9009 as UTF-8.
TEST(PasswordFromBytes, GivesBackTheTextOfEachRevisionsBytes)
{
    const struct
    {
        std::string bytes;
        int32_t revision;
        std::u16string text;
        bool backToTheSameBytes;
    } cases[] = {
        {"user", 3, u"user", true},
        {"\xE9\x80\x89", 2, u"é€‰", true},
        // A byte Windows-1252 leaves out: shown, but no password typed can give it.
        {"\x81", 4, u"\u0081", false},
        {"\xC3\xA9\xF0\x9F\x98\x80", 5, u"é\U0001F600", true},
        {"", 5, u"", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PasswordFromBytes(Zelk::CAString(c.bytes), c.revision), c.text) << c.revision;
        // What the dialogs show goes back to the same bytes.
        const std::optional<Zelk::CAString> again = PasswordToBytes(c.text, c.revision);
        // No value counts as not the same, while the empty password must come back as a value that
        // is empty.
        EXPECT_EQ(again && again->Str() == c.bytes, c.backToTheSameBytes) << c.revision;
    }
}

// The security commands fill the document's pending settings from the file's own security and
// hand them to their dialog: "Password Security" after the gate allows changing the contents,
// "Secure Permissions" after the frame grants owner access.
TEST_F(EncryptedFiles, TheSecurityCommandsOpenTheirDialogsOnTheDocumentsOwnSettings)
{
    constexpr uint32_t kPasswordSecurity = 2365;
    constexpr uint32_t kPermissions = 2410;
    ActionStore store(GetCommandTable());
    FakeCommandHost host;
    FakeCommandDialogs dialogs;
    SetCommandDialogs(&dialogs);
    // Activates the view, empties both records, then refreshes before executing, so that the
    // command's enabled state belongs to this document and not to the previous case's.
    const auto run = [&](OpenedDocument& opened, uint32_t id) {
        host.Activate(&opened.view);
        dialogs.calls.clear();
        host.frame.calls.clear();
        store.Refresh(id);
        store.Get(id)->Execute(DefaultParams());
    };

    const struct
    {
        const char* name;
        fs::path file;
        const char* openedWith;
        uint32_t command;
        // 0 lets the file's revision through, as 3 for r3.pdf. A preset 2 wins over the file's, so
        // r5.pdf is shown with 2.
        int32_t presetRevision;
        bool allowed;
        const char* dialog; // null: not shown
    } cases[] = {
        {"password, R3", File("r3.pdf"), "user", kPasswordSecurity, 0, true, "RunPasswordSecurity(user,3)"},
        {"password, R5", File("r5.pdf"), "user", kPasswordSecurity, 0, true, "RunPasswordSecurity(user,5)"},
        {"password, revision 2 kept", File("r3.pdf"), "user", kPasswordSecurity, 2, true,
         "RunPasswordSecurity(user,2)"},
        {"password, not encrypted", kFourPages, "", kPasswordSecurity, 0, true, "RunPasswordSecurity(,0)"},
        {"password, refused by the gate", File("r3.pdf"), "user", kPasswordSecurity, 0, false, nullptr},
        {"permissions, R3", File("r3.pdf"), "owner", kPermissions, 0, true,
         "RunPermissionsPassword(owner,3,"},
        {"permissions, R5, revision 2 kept", File("r5.pdf"), "owner", kPermissions, 2, true,
         "RunPermissionsPassword(owner,2,"},
        {"permissions, owner access refused", File("r3.pdf"), "user", kPermissions, 0, false, nullptr},
    };
    for (const auto& c : cases) {
        OpenedDocument opened(c.file, c.openedWith);
        ASSERT_TRUE(opened.IsLoaded()) << c.name;
        opened.document.GetPasswordSettings().revision = c.presetRevision;
        // One flag drives both guards: the gate that the password command asks first, and the fake
        // frame's answer about owner access, which needs no password here.
        opened.view.GetPermissionGate().Init(c.allowed ? -1 : 0, c.allowed);
        host.frame.ownerAccess = c.allowed;
        run(opened, c.command);
        if (!c.dialog) {
            EXPECT_TRUE(dialogs.calls.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(dialogs.calls.size(), 1u) << c.name;
        // The permissions entries of the table stop after the last comma; the file's bits and the
        // closing bracket are added below.
        std::string expected = c.dialog;
        // The permission bits are the file's own.
        if (c.command == kPermissions)
            expected += std::to_string(opened.Engine().GetSecurity().GetPermissions()) + ")";
        EXPECT_EQ(dialogs.calls[0], expected) << c.name;
        // Both commands ask the frame for owner access; the password command once the gate allowed.
        EXPECT_EQ(host.frame.Called("EnsureOwnerAccess"), c.command == kPermissions || c.allowed) << c.name;
    }

    // Permissions without a loaded document ask nothing; both commands are off without a view.
    OpenedDocument unloaded(File("r3.pdf"), "owner");
    // The view is still active, so it is the document's loaded flag that stops the command, ahead
    // of the frame's check.
    unloaded.document.loaded = false;
    run(unloaded, kPermissions);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_FALSE(host.frame.Called("EnsureOwnerAccess"));
    host.Activate(nullptr);
    for (const uint32_t id : {kPasswordSecurity, kPermissions}) {
        store.Refresh(id);
        EXPECT_FALSE(store.Get(id)->IsEnabled()) << id;
    }
    // The setting outlives this test while the fake is a local, so it is cleared before the fake
    // goes away.
    SetCommandDialogs(nullptr);
}

// The document properties open read-only when the gate refuses their change; the optimized save
// runs on the active view.
TEST_F(EncryptedFiles, PropertiesAndOptimizedSaveOpenOnTheActiveDocument)
{
    ActionStore store(GetCommandTable());
    FakeCommandHost host;
    FakeCommandDialogs dialogs;
    SetCommandDialogs(&dialogs);
    OpenedDocument opened(kFourPages, "");
    host.Activate(&opened.view);
    for (const bool allowed : {true, false}) {
        dialogs.calls.clear();
        // The refusal changes just the argument of the properties dialog; both commands stay
        // enabled and the optimized save runs in either round.
        opened.view.GetPermissionGate().Init(allowed ? -1 : 0, allowed);
        store.Refresh(2403);
        store.Refresh(2575);
        EXPECT_TRUE(store.Get(2403)->IsEnabled());
        store.Get(2403)->Execute(DefaultParams());
        store.Get(2575)->Execute(DefaultParams());
        EXPECT_EQ(dialogs.calls, (std::vector<std::string>{std::string("RunDocumentProperties(") +
                                                               (allowed ? "true" : "false") + ")",
                                                           "RunOptimizedSave"}));
    }
    host.Activate(nullptr);
    dialogs.calls.clear();
    for (const uint32_t id : {2403u, 2575u}) {
        store.Refresh(id);
        EXPECT_FALSE(store.Get(id)->IsEnabled()) << id;
        // Run in spite of being disabled, as a key might do it: no dialog may open.
        store.Get(id)->Execute(DefaultParams());
    }
    EXPECT_TRUE(dialogs.calls.empty());
    SetCommandDialogs(nullptr);
}

// The frame's owner check as the program's frame does it: the real check on the active view's
// document, asking through the commands' password dialog.
class OwnerCheckingFrame final : public FakeMainFrame
{
public:
    // The call is recorded before the check, so a refusal shows too. Without dialogs access is
    // refused. The namespace must be spelled out, because the plain name finds this member, which
    // takes no arguments.
    bool EnsureOwnerAccess() override
    {
        Record("EnsureOwnerAccess");
        return dialogs && Zelk::App::EnsureOwnerAccess(activeView, *dialogs);
    }

    // Not owned; the test points it at its own fake before running a command.
    CommandDialogs* dialogs = nullptr;
};

// Commands that look for the main frame get the checking one instead of the base's frame, so a
// test sets the active view and reads the calls on that member.
class OwnerCheckingHost final : public FakeCommandHost
{
public:
    MainFrame* FindMainFrame() const override { return &checking; }

    // Mutable because the const lookup hands out a pointer through which the frame can be changed.
    mutable OwnerCheckingFrame checking;
};

// Both security commands start from the passwords and permissions the document has: the open
// password it was opened with (learnt from the owner password where the revision keeps it), the
// owner password once it was accepted, the file's permission bits and its revision (2 stays 2).
// "Password Security" asks for the owner password first, as "Secure Permissions" does; a
// cancelled question opens no dialog and leaves the settings as they were.
TEST_F(EncryptedFiles, TheSecurityCommandsStartFromTheDocumentsPasswordsOnceTheOwnerIsKnown)
{
    constexpr uint32_t kPasswordSecurity = 2365;
    constexpr uint32_t kPermissions = 2410;
    // Put into the settings before each run, to tell bits taken from the file from bits left as
    // they were.
    constexpr int32_t kPendingBits = -3904;
    ActionStore store(GetCommandTable());
    OwnerCheckingHost host;
    FakeCommandDialogs dialogs;
    host.checking.dialogs = &dialogs;
    SetCommandDialogs(&dialogs);

    const struct
    {
        const char* name;
        fs::path file;
        const char* openedWith;
        uint32_t command;
        int32_t presetRevision;
        // True stands for permissions already changed but not saved. The command then fills in the
        // open password but keeps the pending bits and leaves the owner password empty.
        bool presetChanged;
        std::optional<std::u16string> ownerAnswer;
        // Tells the two cases without an answer apart: 1 is a question that was cancelled, 0 is no
        // question at all.
        size_t asked;
        // The dialog shown (null: none), then the settings it was given.
        const char* dialog;
        const char* user;
        const char* owner;
        bool fileBits;
    } cases[] = {
        {"password, R2, owner given", File("r2.pdf"), "user", kPasswordSecurity, 0, false, u"owner", 1,
         "RunPasswordSecurity(user,2)", "user", "owner", true},
        {"password, R3, owner given", File("r3.pdf"), "user", kPasswordSecurity, 0, false, u"owner", 1,
         "RunPasswordSecurity(user,3)", "user", "owner", true},
        {"password, R4, revision 2 kept", File("r4.pdf"), "user", kPasswordSecurity, 2, false, u"owner", 1,
         "RunPasswordSecurity(user,2)", "user", "owner", true},
        {"password, R5, owner given", File("r5.pdf"), "user", kPasswordSecurity, 0, false, u"owner", 1,
         "RunPasswordSecurity(user,5)", "user", "owner", true},
        {"password, R4, opened as owner", File("r4.pdf"), "owner", kPasswordSecurity, 0, false, std::nullopt, 0,
         "RunPasswordSecurity(user,4)", "user", "owner", true},
        {"password, R3, permissions changed before", File("r3.pdf"), "owner", kPasswordSecurity, 0, true,
         std::nullopt, 0, "RunPasswordSecurity(user,3)", "user", "", false},
        {"password, R3, owner question cancelled", File("r3.pdf"), "user", kPasswordSecurity, 0, false,
         std::nullopt, 1, nullptr, "", "", false},
        {"password, not encrypted", kFourPages, "", kPasswordSecurity, 0, false, std::nullopt, 0,
         "RunPasswordSecurity(,0)", "", "", false},
        {"permissions, R2, opened as owner", File("r2.pdf"), "owner", kPermissions, 0, false, std::nullopt, 0,
         "RunPermissionsPassword(owner,2,", "user", "owner", true},
        {"permissions, R5, owner given", File("r5.pdf"), "user", kPermissions, 0, false, u"owner", 1,
         "RunPermissionsPassword(owner,5,", "user", "owner", true},
        {"permissions, R4, owner question cancelled", File("r4.pdf"), "user", kPermissions, 0, false,
         std::nullopt, 1, nullptr, "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedDocument opened(c.file, c.openedWith);
        ASSERT_TRUE(opened.IsLoaded());
        // A reference into the document, so the checks below see what the command wrote.
        Zelk::PendingSecuritySettings& settings = opened.document.GetPasswordSettings();
        settings.revision = c.presetRevision;
        settings.changed = c.presetChanged;
        settings.permissions = kPendingBits;
        host.checking.activeView = &opened.view;
        host.checking.calls.clear();
        dialogs.calls.clear();
        dialogs.password = c.ownerAnswer;
        store.Refresh(c.command);
        ASSERT_TRUE(store.Get(c.command)->IsEnabled());
        store.Get(c.command)->Execute(DefaultParams());

        // The frame is consulted once in every case, even for a file without encryption; whether
        // the user is then asked is up to the check behind it.
        EXPECT_EQ(host.checking.calls, std::vector<std::string>{"EnsureOwnerAccess"});
        // Holds the question zero or one times. The dialog's call is appended after it, so the
        // comparison also proves that the question came first.
        std::vector<std::string> expected(c.asked,
                                          "AskPassword(Document is protected. Please enter a Document Owner Password)");
        const int32_t bits = c.fileBits ? opened.Engine().GetSecurity().GetPermissions() : kPendingBits;
        if (c.dialog) {
            expected.emplace_back(c.dialog);
            if (c.command == kPermissions)
                expected.back() += std::to_string(bits) + ")";
        }
        EXPECT_EQ(dialogs.calls, expected);
        // After a cancelled question these are still empty, although the file was opened with a
        // known password: nothing is filled in until access is granted.
        EXPECT_EQ(settings.userPassword.ToUtf8(), c.user);
        EXPECT_EQ(settings.ownerPassword.ToUtf8(), c.owner);
        EXPECT_EQ(settings.permissions, bits);
        if (!c.dialog) {
            // Checked here because no dialog text shows the revision in this case.
            EXPECT_EQ(settings.revision, c.presetRevision);
        }
    }
    SetCommandDialogs(nullptr);
}
