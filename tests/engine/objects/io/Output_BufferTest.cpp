#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <memory>

#include "engine/objects/base/Exceptions.h"
#include "engine/objects/io/Output_Buffer.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Counts the blocks handed on, keeping the memory buffer's own behaviour.
class CountingBuffer : public CMemory_Output_Buffer
{
public:
    using CMemory_Output_Buffer::CMemory_Output_Buffer;
    void WriteBlock() override
    {
        ++blocks;
        CMemory_Output_Buffer::WriteBlock();
    }
    int blocks = 0;
};

// Lowers the file size limit of this process for one scope, as a full disk would stop writes:
// a write past the limit fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

} // namespace

TEST(Output_Buffer, WriteHandsOnFullBlocksOnly)
{
    CountingBuffer buffer(1024);
    const std::string bytes = PatternBytes(3000);
    buffer.Write(bytes.data(), 3000);
    EXPECT_EQ(buffer.blocks, 2);
    EXPECT_EQ(buffer.GetPendingCount(), 952);
    EXPECT_EQ(buffer.Tell(), 3000);
    EXPECT_EQ(buffer.GetData(), bytes);

    // Filling the block exactly hands it on at once; PutChar hands a full block on only when
    // the next byte comes.
    CountingBuffer exact(8);
    exact.Write("12345678", 8);
    EXPECT_EQ(exact.blocks, 1);
    EXPECT_EQ(exact.GetPendingCount(), 0);
    for (char c : std::string("abcdefgh"))
        exact.PutChar(c);
    EXPECT_EQ(exact.blocks, 1);
    EXPECT_EQ(exact.GetPendingCount(), 8);
    exact.PutChar('i');
    EXPECT_EQ(exact.blocks, 2);
    EXPECT_EQ(exact.GetData(), "12345678abcdefghi");
    EXPECT_EQ(exact.Tell(), 17);

    CMemory_Output_Buffer defaults;
    EXPECT_EQ(defaults.GetBlockSize(), 1024);
    EXPECT_EQ(defaults.GetData(), "");
}

// Pieces of every size against the block size (none, one short, exact, one over, several
// blocks) reach both kinds of buffer intact and in order.
TEST(Output_Buffer, PiecesOfAnySizeArriveInOrder)
{
    const int32_t block = 64;
    const int64_t sizes[] = {0, 1, 63, 64, 65, 0, 200, 7, 128, 1, 64, 500};
    std::string expected;
    ScratchFolder folder("output");
    WriteFile(folder / "out", "");
    CDisk_File file;
    ASSERT_TRUE(file.Open(WidePath(folder / "out"), false));
    CMemory_Output_Buffer inMemory(block);
    {
        CFile_Output_Buffer toFile(file, block);
        int64_t offset = 0;
        for (int64_t size : sizes) {
            std::string piece =
                PatternBytes(static_cast<size_t>(size + offset)).substr(static_cast<size_t>(offset));
            offset += 3;
            expected += piece;
            inMemory.Write(piece);
            toFile.Write(piece);
            toFile.PutChar('|');
            inMemory.PutChar('|');
            expected += '|';
            ASSERT_EQ(toFile.Tell(), static_cast<int64_t>(expected.size()));
        }
        toFile.FlushToFile();
        EXPECT_FALSE(toFile.HasFailed());
    }
    EXPECT_EQ(inMemory.GetData(), expected);
    EXPECT_EQ(inMemory.Tell(), static_cast<int64_t>(expected.size()));
    EXPECT_EQ(ReadFile(folder / "out"), expected);
}

TEST(Output_Buffer, MemoryStringsAndFlushToAPath)
{
    CMemory_Output_Buffer buffer(1024);
    const std::string bytes = PatternBytes(2500);
    buffer.Write(bytes);
    EXPECT_EQ(buffer.GetPartCount(), 2);
    EXPECT_EQ(buffer.PeekAString().Str(), bytes);
    EXPECT_EQ(buffer.GetPendingCount(), 452);

    // Flush writes everything to the file's start and cuts what was there after it.
    ScratchFolder folder("output");
    WriteFile(folder / "f", PatternBytes(9000));
    buffer.Flush(WidePath(folder / "f"));
    EXPECT_EQ(ReadFile(folder / "f"), bytes);
    EXPECT_EQ(buffer.GetPendingCount(), 0);
    buffer.Flush(WidePath(folder / "new")); // created when absent
    EXPECT_EQ(ReadFile(folder / "new"), bytes.substr(0, 2048));

    // GetAString clears the pending bytes; the count of bytes written stays.
    CMemory_Output_Buffer small;
    small.WriteAString(CAString("<< /A 1 >>"));
    EXPECT_EQ(small.GetAString().Str(), "<< /A 1 >>");
    EXPECT_EQ(small.GetPendingCount(), 0);
    EXPECT_EQ(small.Tell(), 10);
    EXPECT_EQ(small.GetData(), "");

    try {
        small.Flush(WidePath(folder / "missing" / "f"));
        FAIL() << "no exception";
    } catch (const CBuffer_Exception& e) {
        EXPECT_EQ(e.GetCode(), 5);
        const std::string text = e.GetText().Str();
        EXPECT_NE(text.find("Message: Flush buffer. Cannot open file.\nIn file: Output_Buffer\n"
                            "In function: Zelk::OutputBuffer::Flush\n"),
                  std::string::npos)
            << text;
    }
}

TEST(Output_Buffer, FileBufferAppendsFromTheFilesSize)
{
    ScratchFolder folder("output");
    const std::string head = PatternBytes(100);
    WriteFile(folder / "f", head);
    CDisk_File file;
    ASSERT_TRUE(file.Open(WidePath(folder / "f"), false));
    ASSERT_TRUE(file.Seek(0)); // blocks go to the end whatever the position
    const std::string tail = PatternBytes(3000);
    {
        CFile_Output_Buffer buffer(file, 1024);
        EXPECT_EQ(buffer.Tell(), 100);
        buffer.Write(tail);
        EXPECT_EQ(buffer.Tell(), 3100);
        EXPECT_EQ(file.GetSize(), 100 + 2048);
        EXPECT_EQ(buffer.GetData(), tail.substr(2048)); // only the pending bytes
        EXPECT_EQ(buffer.PeekAString().Str(), tail.substr(2048));
    } // the destructor hands the pending bytes on and leaves the file open
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetSize(), 3100);
    EXPECT_EQ(ReadFile(folder / "f"), head + tail);
}

// A block that cannot reach the file is remembered, and FlushToFile reports it: a file cut
// short is never taken for a finished one.
TEST(Output_Buffer, FailedWritesAreReported)
{
    ScratchFolder folder("output");
    const std::string bytes = PatternBytes(5000);
    enum class Fault
    {
        ReadOnlyDescriptor,
        ClosedFile,
        DiskFull
    };
    for (Fault fault : {Fault::ReadOnlyDescriptor, Fault::ClosedFile, Fault::DiskFull}) {
        SCOPED_TRACE(static_cast<int>(fault));
        WriteFile(folder / "f", "");
        CDisk_File file;
        ASSERT_TRUE(file.Open(WidePath(folder / "f"), fault == Fault::ReadOnlyDescriptor));
        CFile_Output_Buffer buffer(file, 1024);
        std::unique_ptr<FileSizeLimit> limit;
        if (fault == Fault::ClosedFile)
            file.Close();
        if (fault == Fault::DiskFull)
            limit = std::make_unique<FileSizeLimit>(1500);
        buffer.Write(bytes);
        EXPECT_TRUE(buffer.HasFailed());
        try {
            buffer.FlushToFile();
            FAIL() << "no exception";
        } catch (const CBuffer_Exception& e) {
            EXPECT_EQ(e.GetCode(), 5);
            EXPECT_NE(e.GetText().Str().find("Message: Flush buffer. Cannot write to the file\n"),
                      std::string::npos);
        }
        limit.reset();
        EXPECT_LT(fs::file_size(folder / "f"), bytes.size());
    }

    // Flush to a path reports the short write too.
    CMemory_Output_Buffer buffer;
    buffer.Write(bytes);
    FileSizeLimit limit(1500);
    EXPECT_THROW(buffer.Flush(WidePath(folder / "g")), CBuffer_Exception);
}
