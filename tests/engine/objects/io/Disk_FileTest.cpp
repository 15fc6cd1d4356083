#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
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

    // A new target; then a read-only one, which is replaced and keeps its owner-writable mode.
    EXPECT_TRUE(CopyFileTo(WidePath(folder / "new"), source));
    EXPECT_EQ(ReadFile(folder / "new"), bytes);
    WriteFile(folder / "ro", "old content that is longer than nothing");
    fs::permissions(folder / "ro", fs::perms::owner_read);
    EXPECT_TRUE(CopyFileTo(WidePath(folder / "ro"), source));
    EXPECT_EQ(ReadFile(folder / "ro"), bytes);
    EXPECT_TRUE((fs::status(folder / "ro").permissions() & fs::perms::owner_write) != fs::perms::none);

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
