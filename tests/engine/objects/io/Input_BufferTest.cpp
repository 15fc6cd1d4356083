/*
 * Tests the memory and file input buffers, mostly through their shared base CInput_Buffer, so that
 * both are held to the same results for reads, marks and line ends. Small fixed cases pin down the
 * edges: the end of the data, the limit on marks, block borders and a closed file. A long random
 * walk then compares each buffer with a simple model made of a position, a list of marks and a
 * flag. File-backed cases get their open file from FileWith.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "engine/objects/io/Input_Buffer.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// An open file holding the given bytes, kept for one test.
class FileWith
{
public:
    explicit FileWith(std::string_view bytes) : m_folder("input")
    {
        WriteFile(m_folder / "data", bytes);
        // The fatal ASSERT macros cannot be used in a constructor, so a failed open is recorded
        // and the test runs on.
        EXPECT_TRUE(m_file.Open(WidePath(m_folder / "data"), true));
    }
    CDisk_File& File() { return m_file; }

private:
    // Declared before m_file so that it is built first and destroyed last; the file object is gone
    // before its folder.
    ScratchFolder m_folder;
    CDisk_File m_file;
};

} // namespace

TEST(Input_Buffer, MemoryBufferReadsToItsEndAndBackThroughAMark)
{
    const std::string bytes = "0123456789";
    CMemory_Input_Buffer buffer(static_cast<int64_t>(bytes.size()), bytes.data());
    buffer.GetChar();
    buffer.PushMark(); // at 1
    for (size_t i = 1; i < bytes.size(); ++i)
        EXPECT_EQ(buffer.GetChar(), bytes[i]);
    // Ten of ten bytes are read: exhausted, but not yet empty. Only a read past the end makes the
    // buffer empty, and since that read returns 0, just like a zero byte in the data, callers need
    // IsEmpty to tell them apart.
    EXPECT_FALSE(buffer.IsEmpty());
    EXPECT_TRUE(buffer.IsExhausted());
    EXPECT_EQ(buffer.GetChar(), 0); // the eleventh
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(buffer.PeekChar(), 0xFF);
    EXPECT_FALSE(buffer.SkipEndOfLine());

    // Going back to a mark also revives a buffer that had become empty.
    buffer.PopMark();
    EXPECT_FALSE(buffer.IsEmpty());
    EXPECT_EQ(buffer.Tell(), 1);
    EXPECT_EQ(buffer.PeekChar(), '1');

    // Without a mark PopMark does nothing.
    buffer.PopMark();
    EXPECT_EQ(buffer.Tell(), 1);

    // An empty buffer stays empty through a PopMark.
    CMemory_Input_Buffer empty(0, nullptr);
    EXPECT_TRUE(empty.IsEmpty());
    empty.PushMark();
    empty.PopMark();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetChar(), 0);
}

TEST(Input_Buffer, ThirtySecondMarkIsIgnored)
{
    FileWith file(PatternBytes(200));
    CFile_Input_Buffer fromFile(10, file.File(), 16);
    CMemory_Input_Buffer inMemory(PatternBytes(200));
    for (CInput_Buffer* buffer :
         {static_cast<CInput_Buffer*>(&fromFile), static_cast<CInput_Buffer*>(&inMemory)}) {
        const int64_t start = buffer->Tell();
        // Mark i is taken at start + i, so the 31 marks kept stand at start to start + 30 and the
        // push at start + 31 changes nothing. The 32 reads also cross the file buffer's 16-byte
        // blocks.
        for (int i = 0; i < 32; ++i) {
            buffer->PushMark();
            buffer->GetChar();
        }
        EXPECT_EQ(buffer->GetMarkCount(), 31);
        buffer->PopMark(); // back to the 31st mark, taken after 30 bytes
        EXPECT_EQ(buffer->Tell(), start + 30);
        // Discards the mark at start + 29, so the next PopMark lands on start + 28 and leaves 28
        // marks.
        buffer->DropMark();
        buffer->PopMark();
        EXPECT_EQ(buffer->Tell(), start + 28);
        EXPECT_EQ(buffer->GetMarkCount(), 28);
    }
}

TEST(Input_Buffer, FilePopMarkWithoutMarksReturnsToTheStart)
{
    FileWith file(PatternBytes(10000));
    CFile_Input_Buffer buffer(100, file.File(), 64);
    EXPECT_EQ(buffer.Tell(), 100);
    std::string skipped(5000, '\0');
    EXPECT_EQ(buffer.Read(skipped.data(), 5000), 5000);
    EXPECT_EQ(buffer.Tell(), 5100);
    // With no mark, a file buffer returns to the offset it was constructed with, here 100, not to
    // the start of the file.
    buffer.PopMark();
    EXPECT_EQ(buffer.Tell(), 100);
    // The pattern holds i % 251 at offset i, so this shows that the data follows the position
    // back.
    EXPECT_EQ(buffer.GetChar(), 100 % 251);
    EXPECT_EQ(buffer.GetMarkCount(), 0);
}

TEST(Input_Buffer, BackwardBlockEndsAtThePosition)
{
    const std::string bytes = PatternBytes(6000);
    FileWith file(bytes);
    CFile_Input_Buffer buffer(5000, file.File(), 4096);
    EXPECT_EQ(buffer.GetBlockStart(), 5000);
    // Only 1000 bytes lie between 5000 and the end of the file, so the block is shorter than 4096.
    EXPECT_EQ(buffer.GetBlockLength(), 1000);
    EXPECT_EQ(buffer.GetPrevChar(), static_cast<uint8_t>(bytes[5000]));
    // GetPrevChar returns the byte at the position and then steps back. Byte 4999 is outside the
    // first block, so a new one is loaded that ends with it: 4999 - 4096 + 1 = 904.
    EXPECT_EQ(buffer.GetPrevChar(), static_cast<uint8_t>(bytes[4999]));
    EXPECT_EQ(buffer.GetBlockStart(), 904);
    EXPECT_EQ(buffer.GetBlockLength(), 4096);
    EXPECT_EQ(buffer.Tell(), 4998);

    // Stepping on back to the start of the file, then past it.
    for (int64_t at = 4998; at >= 0; --at)
        ASSERT_EQ(buffer.GetPrevChar(), static_cast<uint8_t>(bytes[at])) << at;
    // The loop leaves the position at -1 and this call moves it to -2, so it takes two GetChar
    // calls, each returning 0, to come back to offset 0.
    EXPECT_EQ(buffer.GetPrevChar(), 0);
    EXPECT_TRUE(buffer.IsEmpty());
    // ... and forwards again into the data.
    EXPECT_EQ(buffer.GetChar(), 0);
    EXPECT_EQ(buffer.GetChar(), 0);
    EXPECT_EQ(buffer.Tell(), 0);
    EXPECT_EQ(buffer.GetChar(), static_cast<uint8_t>(bytes[0]));
}

// Any sequence of forward, backward, peeking, bulk and mark operations reads what a plain
// position over the bytes reads: outside the data a file buffer reads 0 (peek 0xFF); a memory
// buffer that stepped outside stays without data until a PopMark.
TEST(Input_Buffer, RandomWalkMatchesAPlainPosition)
{
    const std::string bytes = PatternBytes(1500);
    FileWith file(bytes);
    // A fixed seed makes every run take the same walk, so a failure can be repeated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 40; ++round) {
        const bool inMemory = round % 2 == 1;
        // Blocks of 1 to 200 bytes are far smaller than the data, and often smaller than one bulk
        // read, so steps keep crossing block borders.
        const int32_t blockSize = 1 + static_cast<int32_t>(random() % 200);
        const int64_t start = inMemory ? 0 : static_cast<int64_t>(random() % 1500);
        std::unique_ptr<CInput_Buffer> buffer;
        if (inMemory)
            buffer = std::make_unique<CMemory_Input_Buffer>(bytes);
        else
            buffer = std::make_unique<CFile_Input_Buffer>(start, file.File(), blockSize);
        SCOPED_TRACE(testing::Message() << "round " << round << " block " << blockSize);

        int64_t position = start;
        bool dead = false; // memory buffer went outside its data
        std::vector<int64_t> marks;
        // Gives the value expected at a position and, for a memory buffer, records that it stepped
        // outside. Call it once for each access, before the model's position moves.
        auto byteAt = [&](int64_t at, int outside) -> int {
            if (at < 0 || at >= static_cast<int64_t>(bytes.size())) {
                if (inMemory)
                    dead = true;
                return outside;
            }
            // A dead memory buffer still counts its position, so it can step back into range and
            // yet give the outside value.
            return dead ? outside : static_cast<uint8_t>(bytes[static_cast<size_t>(at)]);
        };
        for (int step = 0; step < 3000; ++step) {
            switch (random() % 8) {
            case 0:
            case 1:
                ASSERT_EQ(buffer->GetChar(), byteAt(position, 0)) << "at " << position;
                ++position;
                break;
            case 2:
            case 3:
                ASSERT_EQ(buffer->GetPrevChar(), byteAt(position, 0)) << "at " << position;
                --position;
                break;
            case 4:
                ASSERT_EQ(buffer->PeekChar(), byteAt(position, 0xFF)) << "at " << position;
                break;
            case 5: {
                char got[300];
                const int64_t want = static_cast<int64_t>(random() % 300);
                const int64_t n = buffer->Read(got, want);
                int64_t expected = 0;
                // A bulk read from a negative position yields nothing, even if it would reach
                // offset 0. Near the end it is cut short: at 1400 with 250 wanted, 100 bytes come.
                if (!dead && position >= 0)
                    expected = std::clamp<int64_t>(static_cast<int64_t>(bytes.size()) - position, 0, want);
                ASSERT_EQ(n, expected) << "at " << position;
                if (n > 0) {
                    ASSERT_EQ(std::string(got, static_cast<size_t>(n)),
                              bytes.substr(static_cast<size_t>(position), static_cast<size_t>(n)));
                }
                position += n;
                // A short bulk read counts as stepping outside, just like a GetChar past the end.
                if (inMemory && n < want)
                    dead = true;
                break;
            }
            case 6:
                // The model stops at 31 marks as the buffer does, while PushMark is still called
                // so that the ignored push is tested too.
                if (marks.size() < 31)
                    marks.push_back(position);
                buffer->PushMark();
                break;
            case 7:
                buffer->PopMark();
                if (!marks.empty()) {
                    position = marks.back();
                    marks.pop_back();
                    // The mark itself may lie outside the data; the next access there sets the
                    // flag again.
                    dead = false;
                } else if (!inMemory) {
                    position = start;
                }
                break;
            }
            ASSERT_EQ(buffer->Tell(), position);
        }
    }
}

TEST(Input_Buffer, SkipEndOfLine)
{
    struct Case
    {
        std::string bytes;
        int64_t consumed;
    };
    // At most one space is skipped, then at most one line end. CR LF counts as one, but LF CR does
    // not, so "\n\rx" stops before the CR. In "  \nx" the second space stops the skip after 1
    // byte.
    const Case cases[] = {
        {" \r\nx", 3}, {"\n\rx", 1}, {"\r\nx", 2}, {" x", 1}, {"  \nx", 1}, {"\rx", 1}, {"x", 0}, {"\r\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        CMemory_Input_Buffer inMemory(c.bytes);
        // True even when nothing was skipped, as for "x".
        EXPECT_TRUE(inMemory.SkipEndOfLine());
        EXPECT_EQ(inMemory.Tell(), c.consumed);
        // The same across block borders of a one-byte-block file buffer.
        FileWith file(c.bytes);
        CFile_Input_Buffer fromFile(0, file.File(), 1);
        EXPECT_TRUE(fromFile.SkipEndOfLine());
        EXPECT_EQ(fromFile.Tell(), c.consumed);
    }
}

TEST(Input_Buffer, FileBufferEdges)
{
    // A start offset past the end, and a file that is closed: no data, nothing to read.
    FileWith file("abc");
    CFile_Input_Buffer past(10, file.File(), 0);
    EXPECT_TRUE(past.IsEmpty());
    EXPECT_TRUE(past.IsExhausted());
    EXPECT_EQ(past.PeekChar(), 0xFF);
    EXPECT_FALSE(past.SkipEndOfLine());

    // A block size of 0 is accepted, and the data can still be read through the buffer.
    CFile_Input_Buffer buffer(0, file.File(), 0);
    EXPECT_FALSE(buffer.IsExhausted());
    char got[8];
    // Asking for 8 bytes of a 3-byte file returns the 3 there are.
    EXPECT_EQ(buffer.Read(got, 8), 3);
    EXPECT_TRUE(buffer.IsExhausted());

    CDisk_File closed;
    CFile_Input_Buffer none(0, closed, 0);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(none.IsExhausted());
    EXPECT_EQ(none.GetChar(), 0);
}
