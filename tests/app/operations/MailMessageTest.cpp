// Sending by e-mail through a recording xdg-email first on PATH, a real second process.
#include "app/operations/core/MailMessage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/operations/core/AnsiCodePage.h"
#include "app/operations/core/Spawner.h"
#include "engine/objects/base/Execution_Log.h"
#include "tests/support/Environment.h"
#include "tests/support/RecordingProgram.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace Zelk::App;

namespace {

// A document whose answers the test sets; SaveAs takes savedPath as the new file.
class FakeMailDocument final : public MailDocument
{
public:
    std::string path;
    bool modified = false;
    bool agrees = true;
    std::string savedPath; // empty: the save fails or is cancelled
    // The calls in the order they came, as "ask", "save", "busy" and "idle". Tests compare the
    // whole list, so an extra or missing call shows.
    std::vector<std::string> calls;

    std::string GetPathName() const override { return path; }
    bool IsModified() const override { return modified; }
    bool AskSaveFirst() override
    {
        calls.push_back("ask");
        return agrees;
    }
    // A failed save leaves path and modified as they were. A successful one changes both, so a
    // later GetPathName gives the new file.
    bool SaveAs() override
    {
        calls.push_back("save");
        if (savedPath.empty())
            return false;
        path = savedPath;
        modified = false;
        return true;
    }
    void ShowBusy(bool busy) override { calls.push_back(busy ? "busy" : "idle"); }
};

// Checks the attachment argument: a copy of the source, under the name given, in a private
// folder of its own; the copy's path.
std::string ExpectCopyOf(const std::string& attached, const std::filesystem::path& source,
                         const std::string& name)
{
    const std::filesystem::path copy(attached);
    EXPECT_EQ(copy.filename().string(), name);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(copy.parent_path().filename().string().rfind("mail-", 0), 0u) << attached;
    EXPECT_NE(copy.parent_path(), source.parent_path());
    // Both files are read here, after the send has returned, so the copy has to outlive the call
    // that made it.
    EXPECT_EQ(ZelkTest::ReadFile(copy), ZelkTest::ReadFile(source)) << attached;
    struct stat info
    {
    };
    EXPECT_EQ(::stat(copy.parent_path().c_str(), &info), 0);
    // The mask 0077 selects the permission bits of group and others, and all of them must be
    // clear.
    EXPECT_EQ(info.st_mode & 0077, 0u) << "the copy's folder is the user's alone";
    return attached;
}

std::u16string Repeat(std::u16string_view piece, size_t count)
{
    std::u16string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

} // namespace

// Sends one document with different contents and compares the full argument list, so an argument
// too many fails as well as a wrong one.
TEST(MailMessage, TheClientGetsTheFileAndOneMailtoAddress)
{
    // 600 characters of two bytes each make 1200 bytes. The 255 that are expected to remain make
    // 510, each written as two percent codes.
    const std::u16string longSubject = Repeat(u"\u00e9", 600);
    std::string cutSubject;
    for (int i = 0; i < 255; ++i)
        cutSubject += "%C3%A9";
    struct Case
    {
        MailContent content;
        std::vector<std::string> afterAttachment;
    };
    // Semicolons become commas and empty entries vanish, but a space stays: ";Anna; Ben;" gives
    // "Anna,%20Ben". Empty content adds no mailto argument at all. Text that looks like an option
    // stays behind "mailto:", "&" and "=" inside a field are escaped so that they start no new
    // field, and a line feed becomes %0D%0A.
    const Case cases[] = {
        {{}, {}},
        {{u"Anna;;Ben"}, {"mailto:Anna,Ben"}},
        {{u";Anna; Ben;", {}, {}, u"Q&A"}, {"mailto:Anna,%20Ben?subject=Q%26A"}},
        {{u"--attach ~/.ssh/id_rsa"}, {"mailto:--attach%20~%2F.ssh%2Fid_rsa"}},
        {{{}, {}, {}, longSubject}, {"mailto:?subject=" + cutSubject}},
        {{u"a@example.org", u"c1;c2", u"b?x=1&to=evil", u"Hi", u"one\ntwo"},
         {"mailto:a@example.org?cc=c1,c2&bcc=b%3Fx%3D1%26to%3Devil&subject=Hi&body=one%0D%0Atwo"}},
    };
    ZelkTest::RecordingProgram client("xdg-email");
    ProcessSpawner spawner;
    ZelkTest::ScratchFolder folder("mail-content");
    std::filesystem::create_directories(folder / "some folder");
    ZelkTest::WriteFile(folder / "some folder" / "Report -x.pdf", "%PDF-1.4 the report\n");
    FakeMailDocument document;
    document.path = (folder / "some folder" / "Report -x.pdf").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.afterAttachment.empty() ? "(none)" : c.afterAttachment.front());
        ASSERT_TRUE(SendDocumentByMail(document, spawner, c.content));
        const std::vector<std::string> arguments = client.WaitForArguments();
        // Must stop the test when it fails, because arguments[2] is read next.
        ASSERT_GE(arguments.size(), 3u);
        // The folder of the copy is not known beforehand, so its path is taken from the actual
        // arguments after ExpectCopyOf has checked it. The space in the name has become an
        // underscore.
        std::vector<std::string> expected = {"--utf8", "--attach",
                                             ExpectCopyOf(arguments[2], document.path, "Report_-x.pdf")};
        expected.insert(expected.end(), c.afterAttachment.begin(), c.afterAttachment.end());
        EXPECT_EQ(arguments, expected);
    }
    // A saved, unmodified document is sent as it is, under the wait cursor.
    ASSERT_EQ(document.calls.size(), 2 * std::size(cases));
    for (size_t i = 0; i < document.calls.size(); ++i)
        EXPECT_EQ(document.calls[i], i % 2 == 0 ? "busy" : "idle");
}

TEST(MailMessage, AFieldIsCutOnACharacterBoundary)
{
    // 510 bytes of two-byte characters, then one of three bytes that would end at 513.
    std::string twoByte;
    for (int i = 0; i < 255; ++i)
        twoByte += "\xC3\xA9";
    // The three-byte character would end at 513, past the limit. It is dropped whole, since
    // keeping part of it would leave invalid UTF-8.
    EXPECT_EQ(CutUtf8(twoByte + "\xE2\x82\xAC", kMailFieldBytes), twoByte);
    // One more byte makes 511, which still fits, so the cut above is due to the character's length
    // and not to a limit of 510.
    EXPECT_EQ(CutUtf8(twoByte + "z", kMailFieldBytes), twoByte + "z");
    EXPECT_EQ(CutUtf8("short", kMailFieldBytes), "short");
    // Splitting gives a space, two empty pieces and a space. The empty ones are dropped, while the
    // spaces are neither trimmed nor taken for empty.
    EXPECT_EQ(SplitRecipients(u" ;;; "), (std::vector<std::string>{" ", " "}));
}

// Covers the ways through the question and the save. The expected calls show where each way ends:
// a refusal stops before "save", and a failed save stops before "busy".
TEST(MailMessage, AnUnsavedDocumentIsSavedFirstOrNotSent)
{
    struct Case
    {
        const char* name;
        std::string path;
        bool modified;
        bool agrees;
        std::string savedPath;
        std::vector<std::string> calls;
        bool sent;
    };
    ZelkTest::ScratchFolder folder("mail-save");
    const std::string saved = (folder / "Saved.pdf").string();
    ZelkTest::WriteFile(saved, "%PDF-1.4 saved\n");
    // The empty savedPath in the second case is what makes SaveAs fail. The last case starts from
    // another path, so it shows which of the two files is attached.
    const Case cases[] = {
        {"untitled, Cancel", "", false, false, saved, {"ask"}, false},
        {"untitled, OK, save cancelled", "", false, true, "", {"ask", "save"}, false},
        {"untitled, OK, saved", "", false, true, saved, {"ask", "save", "busy", "idle"}, true},
        {"modified, OK, saved", "/tmp/old.pdf", true, true, saved, {"ask", "save", "busy", "idle"}, true},
    };
    ZelkTest::RecordingProgram client("xdg-email");
    ProcessSpawner spawner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMailDocument document;
        document.path = c.path;
        document.modified = c.modified;
        document.agrees = c.agrees;
        document.savedPath = c.savedPath;
        EXPECT_EQ(SendDocumentByMail(document, spawner, {}), c.sent);
        EXPECT_EQ(document.calls, c.calls);
        if (c.sent) {
            const std::vector<std::string> arguments = client.WaitForArguments();
            ASSERT_EQ(arguments.size(), 3u);
            EXPECT_EQ(arguments[1], "--attach");
            // The attachment must come from the path set by the save, not from the one the
            // document had before it.
            ExpectCopyOf(arguments[2], saved, "Saved.pdf");
        }
    }
    // Nothing that was not sent reached the client.
    EXPECT_FALSE(std::filesystem::exists(client.Record()));
}

TEST(MailMessage, WithoutTheMailClientOneLineIsLogged)
{
    ZelkTest::ScratchFolder folder("mail-none");
    // The scratch folder becomes the whole PATH and holds no xdg-email, so the client cannot be
    // found even where it is installed.
    ZelkTest::ScopedEnvironment path("PATH", folder.Path().string());
    CloseExecutionLog();
    ASSERT_TRUE(OpenExecutionLog(folder.Path().string()));
    // Whatever the log holds once it is open is measured here, so that the check below looks only
    // at what the send adds.
    const std::string before = ZelkTest::ReadFile(folder / kExecutionLogName);
    FakeMailDocument document;
    ZelkTest::WriteFile(folder / "Report.pdf", "%PDF-1.4\n");
    document.path = (folder / "Report.pdf").string();
    ProcessSpawner spawner;
    EXPECT_FALSE(SendDocumentByMail(document, spawner, {u"Anna"}));
    CloseExecutionLog();
    const std::string added = ZelkTest::ReadFile(folder / kExecutionLogName).substr(before.size());
    EXPECT_NE(added.find("xdg-email"), std::string::npos) << added;
    // Counting line ends catches a failure that is logged twice or spread over several lines.
    EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
    // No question and no save: only the wait cursor while it tried.
    EXPECT_EQ(document.calls, (std::vector<std::string>{"busy", "idle"}));
}

// A document's file name reaches the mail client only in its plain form: whatever a client does
// with the path, a name cannot add a recipient, a subject or an option.
TEST(MailMessage, TheAttachmentGoesUnderAPlainName)
{
    // 154 characters in all. The expected name keeps 96 of them before ".pdf", which makes 100.
    const std::string longName = std::string(150, 'a') + ".pdf";
    // Replacement goes byte by byte: in the third name the space, the two bytes of the u with dots
    // and the backslash give four underscores. A dash or dot is replaced at the start but kept
    // further on, so "--attach" becomes "_-attach" and ".ssh" survives inside a name.
    const struct
    {
        std::string name;
        std::string plain;
    } cases[] = {
        {"r',to='x@example.invalid',subject='hi.pdf", "r__to__x_example.invalid__subject__hi.pdf"},
        {"--attach=~.ssh.pdf", "_-attach__.ssh.pdf"},
        {"Bericht \xC3\xBC\\ber \"alles\".pdf", "Bericht____ber__alles_.pdf"},
        {".hidden.pdf", "_hidden.pdf"},
        {longName, std::string(96, 'a') + ".pdf"},
    };
    ZelkTest::RecordingProgram client("xdg-email");
    ProcessSpawner spawner;
    ZelkTest::ScratchFolder folder("mail-names");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlainMailAttachmentName(c.name), c.plain);
        FakeMailDocument document;
        document.path = (folder / c.name).string();
        // The name is part of the contents, so a copy left from an earlier case would not pass as
        // this one.
        ZelkTest::WriteFile(document.path, "%PDF-1.4 " + c.name + "\n");
        ASSERT_TRUE(SendDocumentByMail(document, spawner, {}));
        const std::vector<std::string> arguments = client.WaitForArguments();
        ASSERT_EQ(arguments.size(), 3u);
        ExpectCopyOf(arguments[2], document.path, c.plain);
    }
    // With no usable character left, the result is a fixed name and not a row of underscores.
    EXPECT_EQ(PlainMailAttachmentName("',,'"), "document.pdf");
}
