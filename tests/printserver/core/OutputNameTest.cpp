// The output-name rules of the print server, the search for a writable name against files that
// another open file holds flock'ed, and the display formats.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "printserver/core/OutputName.h"
#include "printserver/core/SpoolFolder.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::PrintServer;
using ZelkTest::ScratchFolder;
using ZelkTest::WriteFile;

namespace {

// An flock held on the file for as long as the object lives.
class HeldLock
{
public:
    // The file is created if missing, so holding a name also makes it exist. An flock belongs to
    // the open file, not to the process, so a second open in this same test program meets the lock
    // as a stranger would. LOCK_NB makes a lock already held fail the test instead of hanging it.
    explicit HeldLock(const std::filesystem::path& path)
    {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
        EXPECT_GE(m_fd, 0);
        EXPECT_EQ(0, ::flock(m_fd, LOCK_EX | LOCK_NB));
    }
    // Closing the only descriptor releases the lock; the file itself stays on disk.
    ~HeldLock() { ::close(m_fd); }
    // A copy would close the same descriptor twice and drop the lock early.
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace

TEST(OutputNameTest, DefaultRuleDialogNamesAndTildes)
{
    // An empty name becomes Output.pdf in the default folder, a relative one is joined to that
    // folder with its subfolders, and an absolute one ignores it.
    EXPECT_EQ("/d/Zelk PDF Files/Output.pdf", CompleteOutputName("", "/d/Zelk PDF Files"));
    EXPECT_EQ("/d/F/report.pdf", CompleteOutputName("report.pdf", "/d/F"));
    EXPECT_EQ("/d/F/sub/r.pdf", CompleteOutputName("sub/r.pdf", "/d/F"));
    EXPECT_EQ("/x/y/a.pdf", CompleteOutputName("/x/y/a.pdf", "/d/F"));
    // Without a default folder only an absolute name works.
    EXPECT_EQ("/x/a.pdf", CompleteOutputName("/x/a.pdf", ""));
    EXPECT_FALSE(CompleteOutputName("a.pdf", ""));
    EXPECT_FALSE(CompleteOutputName("", ""));

    // Only an absolute name loses its folder; a relative one keeps its subfolder.
    EXPECT_EQ("a.pdf", InitialDialogName("/x/y/a.pdf"));
    EXPECT_EQ("sub/a.pdf", InitialDialogName("sub/a.pdf"));
    // Cut to 255 bytes, never inside a character: 127 "é" are 254 bytes, the 128th would end at 256.
    std::string accents;
    for (int i = 0; i < 130; ++i)
        accents += "\xC3\xA9";
    EXPECT_EQ(254u, InitialDialogName(accents).size());

    // An extension counts in either case, and only as a whole: ".pdfx" and ".txt" get ".pdf"
    // added. The dot in "/d.v" belongs to a folder and is not taken for an extension.
    const std::vector<std::pair<std::string, std::string>> chosen = {
        {"/d/summary.txt", "/d/summary.txt.pdf"}, {"/d/summary.PDF", "/d/summary.PDF"},
        {"/d/summary", "/d/summary.pdf"},         {"/d.v/summary", "/d.v/summary.pdf"},
        {"/d/a.pdfx", "/d/a.pdfx.pdf"},           {"/d/a.pdf", "/d/a.pdf"},
    };
    for (const auto& [answer, expected] : chosen)
        EXPECT_EQ(expected, WithPdfExtension(answer)) << answer;

    // The tilde goes before the last dot of the file name, or at the end when the name has none,
    // even if a folder above has a dot.
    EXPECT_EQ("/d/Output~.pdf", WithTilde("/d/Output.pdf"));
    EXPECT_EQ("/d/Output~~.pdf", WithTilde(WithTilde("/d/Output.pdf")));
    EXPECT_EQ("/d/my.docs/report~", WithTilde("/d/my.docs/report"));
    EXPECT_EQ("/d/a.b~.c", WithTilde("/d/a.b.c"));
}

TEST(OutputNameTest, WritableNameAvoidsLockedNamesAndMakesFolders)
{
    ScratchFolder scratch("outputname");
    const std::filesystem::path out = scratch / "Output.pdf";
    {
        HeldLock held(out);
        EXPECT_EQ((scratch / "Output~.pdf").string(), FindWritableName(out.string()).path);
        HeldLock second(scratch / "Output~.pdf");
        // With the first two names held, the search goes on to the third, adding one tilde at a
        // time.
        EXPECT_EQ((scratch / "Output~~.pdf").string(), FindWritableName(out.string()).path);
    }
    // Free again: the existing file is the name.
    EXPECT_EQ(out.string(), FindWritableName(out.string()).path);

    // A folder where the file should be.
    std::filesystem::create_directories(scratch / "folder.pdf");
    // A folder cannot be written as a file, so its name is passed over like a locked one.
    EXPECT_EQ((scratch / "folder~.pdf").string(), FindWritableName((scratch / "folder.pdf").string()).path);

    std::filesystem::create_directories(scratch / "my.docs");
    {
        HeldLock held(scratch / "my.docs" / "report");
        EXPECT_EQ((scratch / "my.docs" / "report~").string(),
                  FindWritableName((scratch / "my.docs" / "report").string()).path);
    }

    // Missing folders are made from the top down.
    const std::filesystem::path deep = scratch / "x" / "y" / "a.pdf";
    const WritableName made = FindWritableName(deep.string());
    EXPECT_TRUE(made.Found()) << made.reason;
    EXPECT_EQ(deep.string(), made.path);
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "x" / "y"));

    // A file where a folder should be ends the search.
    WriteFile(scratch / "plain", "x");
    // Another tilde would not help here, as each candidate would lie below the same plain file; so
    // the result is no name at all.
    EXPECT_FALSE(FindWritableName((scratch / "plain" / "a.pdf").string()).Found());
    EXPECT_FALSE(FindWritableName((scratch / "plain" / "more" / "a.pdf").string()).Found());
}

TEST(OutputNameTest, TheSearchStopsAfterAHundredNames)
{
    ScratchFolder scratch("outputname");
    std::vector<std::unique_ptr<HeldLock>> held;
    std::string name = (scratch / "Output.pdf").string();
    // Each turn locks the current name and then adds a tilde, so after the loop name is the first
    // one beyond the search's limit.
    for (int i = 0; i < kWritableCandidates; ++i) {
        held.push_back(std::make_unique<HeldLock>(name));
        name = WithTilde(name);
    }
    const WritableName none = FindWritableName((scratch / "Output.pdf").string());
    EXPECT_FALSE(none.Found());
    EXPECT_FALSE(std::filesystem::exists(name)); // the 101st name was never made
    // Frees the candidate with the most tildes, the last one the search tries, which shows that
    // the limit is not one too low.
    held.pop_back();
    // With the last candidate free it is found.
    EXPECT_TRUE(FindWritableName((scratch / "Output.pdf").string()).Found());
}

TEST(OutputNameTest, DisplayFormats)
{
    // Depths can share a format: 24 and 15 both give 198660, 7 and 4 both give 197633.
    const std::vector<std::pair<int, uint32_t>> table = {{32, 198788}, {16, 204801}, {24, 198660},
                                                         {15, 198660}, {8, 198657},  {7, 197633},
                                                         {4, 197633},  {1, 196865}};
    for (const auto& [depth, format] : table)
        EXPECT_EQ(format, DisplayFormatForDepth(depth)) << depth;
}

TEST(OutputNameTest, SpoolNames)
{
    struct Case
    {
        const char* name;
        bool valid;
        SpoolEntryKind kind;
        uint64_t id;
    };
    // The whole name must match: a letter after the digits, a sign, a missing number or a trailing
    // tilde makes it invalid. The long id is larger than 18446744073709551615, the most a uint64_t
    // holds, and must be refused rather than wrapped.
    const std::vector<Case> cases = {
        {".job-12.part", true, SpoolEntryKind::Part, 12},
        {"job-3.ps", true, SpoolEntryKind::PostScript, 3},
        {"job-9.pdf", true, SpoolEntryKind::Pdf, 9},
        {"job-.ps", false, {}, 0},
        {"job-1x.ps", false, {}, 0},
        {".job-4.part~", false, {}, 0},
        {"job-4.txt", false, {}, 0},
        {"job--1.ps", false, {}, 0},
        {"job-99999999999999999999.ps", false, {}, 0},
    };
    for (const Case& c : cases) {
        const auto entry = ParseSpoolName(c.name);
        // Stops at a wrong verdict; the kind and id of invalid cases are fillers and are not
        // compared.
        ASSERT_EQ(c.valid, entry.has_value()) << c.name;
        if (entry) {
            EXPECT_EQ(c.kind, entry->kind) << c.name;
            EXPECT_EQ(c.id, entry->id) << c.name;
        }
    }
    EXPECT_EQ(".job-7.part", PartName(7));
    EXPECT_EQ("job-7.pdf", CompleteName(7, true));
}
