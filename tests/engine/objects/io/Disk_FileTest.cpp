#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include <filesystem>

#include "engine/objects/io/Disk_File.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

TEST(Disk_File, OpenModesAndRefusedKinds)
{
    ScratchFolder folder("disk");
    const fs::path path = folder / "a.bin";
    CDisk_File file;

    // Read-only needs an existing file; read-write creates it.
    EXPECT_FALSE(file.Open(WidePath(path), true));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetPath(), WidePath(path));
    ASSERT_TRUE(file.Open(WidePath(path), false));
    EXPECT_TRUE(fs::exists(path));
    ASSERT_TRUE(file.Write("hello world", 11));
    EXPECT_EQ(file.GetSize(), 11);

    // Reopened read-only it reads but does not write.
    ASSERT_TRUE(file.Reopen(true));
    char got[16] = {};
    EXPECT_TRUE(file.Read(got, 5));
    EXPECT_EQ(std::string(got, 5), "hello");
    EXPECT_FALSE(file.Write("x", 1));

    // Read-write open keeps the content; Create empties it.
    ASSERT_TRUE(file.Open(WidePath(path), false));
    EXPECT_EQ(file.GetSize(), 11);
    ASSERT_TRUE(file.Create(WidePath(path)));
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());

    // A folder and a FIFO are not files to read: refused, and the FIFO open does not block.
    EXPECT_FALSE(file.Open(WidePath(folder.Path()), true));
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(file.Open(WidePath(fifo), true));
    EXPECT_FALSE(file.Open(CUString(), true));
}

TEST(Disk_File, ReadsAndWritesReportShortAndBadCalls)
{
    ScratchFolder folder("disk");
    WriteFile(folder / "f", PatternBytes(1000));
    CDisk_File file;
    char buffer[64];
    int64_t count = -1;

    // Not open: every call fails.
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.ReadAt(buffer, 4, 0, count));
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.GetPosition(), -1);

    ASSERT_TRUE(file.Open(WidePath(folder / "f"), false));
    EXPECT_FALSE(file.Write(nullptr, 1));
    EXPECT_FALSE(file.Write("x", -1));
    EXPECT_TRUE(file.Write("x", 0));

    // ReadAt leaves the position where it was (threads share one descriptor); a read across the
    // end succeeds with fewer bytes, at the end with none; Read wants every byte.
    const int64_t position = file.GetPosition();
    ASSERT_TRUE(file.ReadAt(buffer, 10, 990, count));
    EXPECT_EQ(count, 10);
    EXPECT_EQ(static_cast<uint8_t>(buffer[0]), 990 % 251);
    EXPECT_EQ(file.GetPosition(), position);
    ASSERT_TRUE(file.ReadAt(buffer, 64, 980, count));
    EXPECT_EQ(count, 20);
    ASSERT_TRUE(file.ReadAt(buffer, 64, 1000, count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(file.ReadAt(buffer, 4, -1, count));
    ASSERT_TRUE(file.Seek(995));
    EXPECT_FALSE(file.Read(buffer, 10));
    ASSERT_TRUE(file.Seek(995));
    EXPECT_TRUE(file.Read(buffer, 10, count));
    EXPECT_EQ(count, 5);

    // SetEnd cuts at the position.
    ASSERT_TRUE(file.Seek(300));
    ASSERT_TRUE(file.SetEnd());
    EXPECT_EQ(file.GetSize(), 300);
    int64_t end = 0;
    EXPECT_TRUE(file.SeekToEnd(end));
    EXPECT_EQ(end, 300);
}

TEST(Disk_File, OffsetsBeyondFourGigabytes)
{
    ScratchFolder folder("disk");
    CDisk_File file;
    ASSERT_TRUE(file.Create(WidePath(folder / "sparse")));
    const int64_t far = (int64_t{5} << 30) + 7; // past every 32-bit offset
    ASSERT_TRUE(file.Seek(far));
    ASSERT_TRUE(file.Write("tail", 4));
    EXPECT_EQ(file.GetSize(), far + 4);
    char got[4] = {};
    int64_t count = 0;
    ASSERT_TRUE(file.ReadAt(got, 4, far, count));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::string(got, 4), "tail");
}

TEST(Disk_File, SwapAndTimes)
{
    ScratchFolder folder("disk");
    CDisk_File a, b;
    ASSERT_TRUE(a.Create(WidePath(folder / "a")));
    ASSERT_TRUE(a.Write("12345", 5));
    a.Swap(b);
    EXPECT_FALSE(a.IsOpen());
    EXPECT_TRUE(a.GetPath().IsEmpty());
    EXPECT_EQ(b.GetSize(), 5);
    EXPECT_EQ(b.GetPath(), WidePath(folder / "a"));

    // File times count 100-nanosecond units since 1601: now is about 1.3e17 of them.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t nowFileTime =
        116444736000000000LL + std::chrono::duration_cast<std::chrono::seconds>(now).count() * 10000000LL;
    EXPECT_NEAR(static_cast<double>(b.GetLastWriteTime()), static_cast<double>(nowFileTime), 600e7);
    EXPECT_NEAR(static_cast<double>(b.GetCreationTime()), static_cast<double>(nowFileTime), 600e7);
    EXPECT_LE(b.GetCreationTime(), b.GetLastWriteTime());
    EXPECT_EQ(a.GetLastWriteTime(), 0);
}

TEST(Disk_File, CopyFromMakesAnExactCopy)
{
    ScratchFolder folder("disk");
    const std::string source = PatternBytes(5000);
    WriteFile(folder / "src", source);
    WriteFile(folder / "dst", PatternBytes(9000)); // longer: must be cut to the source's length
    CDisk_File from, to;
    ASSERT_TRUE(from.Open(WidePath(folder / "src"), true));
    ASSERT_TRUE(to.Open(WidePath(folder / "dst"), false));
    ASSERT_TRUE(to.Seek(4000)); // must be rewound
    ASSERT_TRUE(to.CopyFrom(from));
    ASSERT_TRUE(to.Close());
    EXPECT_EQ(ReadFile(folder / "dst"), source);

    CDisk_File closed;
    EXPECT_FALSE(closed.CopyFrom(from));
}

TEST(Disk_File, CopyRange)
{
    ScratchFolder folder("disk");
    const std::string source = PatternBytes(10000);
    WriteFile(folder / "src", source);
    const CUString src = WidePath(folder / "src");

    struct Case
    {
        int64_t destOffset, begin, end;
        bool ok;
    };
    const Case cases[] = {
        {0, 0, 0, true},         // empty range
        {3, 100, 5000, true},    // more than one 4096-byte piece
        {0, 9990, 10000, true},  // up to the end
        {0, 9990, 10001, false}, // past the end of the source
        {0, 10, 5, false},       // reversed
        {-1, 0, 5, false},       // bad destination
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.destOffset << " [" << c.begin << ", " << c.end << ")");
        CDisk_File dest;
        ASSERT_TRUE(dest.Create(WidePath(folder / "dst")));
        ASSERT_TRUE(dest.Write("abcdef", 6));
        EXPECT_EQ(dest.CopyRange(src, c.destOffset, c.begin, c.end), c.ok);
        ASSERT_TRUE(dest.Close());
        if (c.ok) {
            std::string expected = "abcdef";
            std::string piece = source.substr(c.begin, c.end - c.begin);
            expected.resize(std::max<size_t>(expected.size(), c.destOffset + piece.size()));
            expected.replace(c.destOffset, piece.size(), piece);
            EXPECT_EQ(ReadFile(folder / "dst"), expected);
        }
    }
    CDisk_File dest;
    ASSERT_TRUE(dest.Create(WidePath(folder / "dst")));
    EXPECT_FALSE(dest.CopyRange(WidePath(folder / "missing"), 0, 0, 0));
}

TEST(Disk_File, CopyFileToReplacesTheTargetWhole)
{
    ScratchFolder folder("disk");
    const std::string bytes = PatternBytes(70000);
    WriteFile(folder / "src", bytes);
    CDisk_File source;
    ASSERT_TRUE(source.Open(WidePath(folder / "src"), true));

    // Same path: nothing to do.
    EXPECT_TRUE(CopyFileTo(WidePath(folder / "src"), source));

    // A new target; then a read-only one, which is replaced and stays read-only.
    EXPECT_TRUE(CopyFileTo(WidePath(folder / "new"), source));
    EXPECT_EQ(ReadFile(folder / "new"), bytes);
    WriteFile(folder / "ro", "old content that is longer than nothing");
    fs::permissions(folder / "ro", fs::perms::owner_read);
    EXPECT_TRUE(CopyFileTo(WidePath(folder / "ro"), source));
    EXPECT_EQ(ReadFile(folder / "ro"), bytes);
    EXPECT_EQ(fs::status(folder / "ro").permissions() & fs::perms::all, fs::perms::owner_read);

    // A link as target: the file it points to is replaced, the link stays a link.
    WriteFile(folder / "real", "x");
    fs::create_symlink(folder / "real", folder / "link");
    EXPECT_TRUE(CopyFileTo(WidePath(folder / "link"), source));
    EXPECT_TRUE(fs::is_symlink(folder / "link"));
    EXPECT_EQ(ReadFile(folder / "real"), bytes);

    // A target in a missing folder fails and leaves no scratch file behind.
    EXPECT_FALSE(CopyFileTo(WidePath(folder / "no" / "t"), source));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.Path()))
        ++entries;
    EXPECT_EQ(entries, 5u); // src, new, ro, real, link
}

// What a save may replace: a regular file (keeping its mode, less set-id bits) or nothing yet;
// a link is followed to its regular file. Anything else is refused before a byte is written,
// and nothing is left beside it.
TEST(Disk_File, ReplacementTargets)
{
    ScratchFolder folder("replace");
    struct Case
    {
        const char* name;
        std::function<fs::path()> make; // makes the target, returns the path whose file gets the bytes
        fs::perms mode;                 // of the replaced file; none when refused
    };
    const auto regular = [&](const char* name, unsigned mode) {
        WriteFile(folder / name, "old");
        ::chmod((folder / name).c_str(), mode);
        return folder / name;
    };
    const std::vector<Case> cases = {
        {"read-only", [&] { return regular("ro.pdf", 0444); }, fs::perms(0444)},
        {"set-user-id", [&] { return regular("suid.pdf", 04755); }, fs::perms(0755)},
        {"set-group-id", [&] { return regular("sgid.pdf", 02640); }, fs::perms(0640)},
        {"new", [&] { return folder / "new.pdf"; }, fs::perms(0640)},
        {"link to a file",
         [&] {
             regular("real.pdf", 0600);
             fs::create_symlink(folder / "real.pdf", folder / "link.pdf");
             return folder / "link.pdf";
         },
         fs::perms(0600)},
        {"folder", [&] { fs::create_directory(folder / "dir.pdf"); return folder / "dir.pdf"; }, fs::perms::none},
        {"pipe", [&] { ::mkfifo((folder / "fifo.pdf").c_str(), 0644); return folder / "fifo.pdf"; },
         fs::perms::none},
        {"link to a device",
         [&] { fs::create_symlink("/dev/null", folder / "null.pdf"); return folder / "null.pdf"; },
         fs::perms::none},
        {"link to nothing",
         [&] { fs::create_symlink(folder / "gone" / "x.pdf", folder / "nowhere.pdf"); return folder / "nowhere.pdf"; },
         fs::perms::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = c.make();
        std::set<std::string> before;
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            before.insert(entry.path().filename().string());
        CReplacement_File replacement(WidePath(target), 0640);
        const bool refused = c.mode == fs::perms::none;
        EXPECT_EQ(replacement.IsOpen(), !refused);
        EXPECT_EQ(replacement.GetError().empty(), !refused) << replacement.GetError();
        if (!refused) {
            ASSERT_TRUE(replacement.GetFile().Write("new", 3));
            ASSERT_TRUE(replacement.Commit());
            const fs::path written = fs::is_symlink(target) ? fs::read_symlink(target) : target;
            EXPECT_EQ(ReadFile(written), "new");
            EXPECT_EQ(fs::status(written).permissions() & fs::perms::mask, c.mode);
            before.insert(target.filename().string());
        }
        std::set<std::string> after;
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            after.insert(entry.path().filename().string());
        EXPECT_EQ(after, before);
    }
    EXPECT_TRUE(fs::is_directory(folder / "dir.pdf"));
    EXPECT_TRUE(fs::is_fifo(folder / "fifo.pdf"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// Without the waits for the disk, a replacement still puts the whole new file in the target's
// place with its permissions, and leaves nothing beside it; a failed one leaves the target.
TEST(Disk_File, ReplacementsThatDoNotWaitForTheDisk)
{
    ScratchFolder folder("replace-fast");
    WriteFile(folder / "old.png", "old");
    ::chmod((folder / "old.png").c_str(), 0600);
    for (const char* name : {"old.png", "new.png"}) {
        SCOPED_TRACE(name);
        CReplacement_File replacement(WidePath(folder / name), 0644);
        replacement.SetDurable(false);
        ASSERT_TRUE(replacement.IsOpen());
        ASSERT_TRUE(replacement.GetFile().Write("new", 3));
        ASSERT_TRUE(replacement.Commit());
        EXPECT_EQ(ReadFile(folder / name), "new");
        EXPECT_EQ(fs::status(folder / name).permissions() & fs::perms::mask,
                  fs::perms(std::string_view(name) == "old.png" ? 0600 : 0644));
    }
    {
        CReplacement_File unfinished(WidePath(folder / "old.png"), 0644);
        unfinished.SetDurable(false);
        ASSERT_TRUE(unfinished.GetFile().Write("partial", 7));
    }
    EXPECT_EQ(ReadFile(folder / "old.png"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 2);
}

// A save that was killed leaves its scratch file; the next save of the same target removes it,
// but never the scratch file of a save still writing (which holds its lock).
TEST(Disk_File, ScratchFilesOfKilledSavesAreRemoved)
{
    ScratchFolder folder("scratch");
    WriteFile(folder / "doc.pdf", "old");
    WriteFile(folder / "doc.pdf.zelk-save-Ab12Cd", "left by a killed save");
    WriteFile(folder / "other.pdf.zelk-save-Ab12Cd", "another target's");
    WriteFile(folder / "doc.pdf.zelk-save-x", "not a scratch name");
    CReplacement_File writing(WidePath(folder / "doc.pdf"), 0644);
    ASSERT_TRUE(writing.IsOpen());
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names.count("doc.pdf.zelk-save-Ab12Cd"), 0u);
    EXPECT_EQ(names.count("other.pdf.zelk-save-Ab12Cd"), 1u);
    EXPECT_EQ(names.count("doc.pdf.zelk-save-x"), 1u);
    EXPECT_EQ(names.size(), 4u); // doc.pdf, the other target's, the bad name, the one being written

    CReplacement_File second(WidePath(folder / "doc.pdf"), 0644);
    ASSERT_TRUE(second.IsOpen());
    ASSERT_TRUE(writing.GetFile().Write("first", 5));
    EXPECT_TRUE(writing.Commit()); // its scratch file was left alone
    EXPECT_EQ(ReadFile(folder / "doc.pdf"), "first");
}

TEST(Disk_File, ExistsAndDelete)
{
    ScratchFolder folder("disk");
    WriteFile(folder / "f", "x");
    EXPECT_TRUE(FileExists(WidePath(folder / "f")));
    EXPECT_TRUE(DeleteDiskFile(WidePath(folder / "f")));
    EXPECT_FALSE(FileExists(WidePath(folder / "f")));
    EXPECT_FALSE(DeleteDiskFile(WidePath(folder / "f")));
    EXPECT_FALSE(FileExists(CUString()));
}
