#pragma once

// CInput_Buffer: block-buffered reading forwards and backwards, with a stack of saved
// positions for looking ahead and stepping back. CFile_Input_Buffer reads a CDisk_File that
// it borrows (the file must outlive the buffer); CMemory_Input_Buffer owns a copy of its bytes.
// Reading never raises: outside the data, bytes read as 0 (PeekChar: 0xFF) and IsEmpty holds.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/objects/io/Disk_File.h"

namespace Zelk {

class CInput_Buffer
{
public:
    static constexpr int32_t kDefaultBlockSize = 4096;
    // Saved positions a buffer holds at most; a further PushMark is ignored.
    static constexpr int32_t kMaxMarks = 31;

    CInput_Buffer(const CInput_Buffer&) = delete;
    CInput_Buffer& operator=(const CInput_Buffer&) = delete;
    virtual ~CInput_Buffer() = default;

    // Saves the current position (ignored when kMaxMarks positions are held).
    virtual void PushMark();
    // Returns to the last saved position and drops it; see the variants for no saved position.
    virtual void PopMark() = 0;
    // Drops the last saved position without moving.
    void DropMark();
    // The current position from the start of the data (of the file for a file buffer).
    virtual int64_t Tell() const = 0;

    // Loads the data that follows the current position; false (and IsEmpty) when there is none.
    virtual bool ReadNext() = 0;
    // Loads the data that ends with the byte at the current position, leaving the position on
    // it; false (and IsEmpty) when there is none.
    virtual bool ReadPrev() = 0;
    // True when nothing is left to read from the current position on.
    virtual bool IsExhausted() const = 0;

    // The byte at the current position, which then moves forward one; 0 outside the data (the
    // position still moves). Inside the current block it is read in place: the lexer asks for
    // every byte.
    uint8_t GetChar()
    {
        if (HasByteAtIndex()) [[likely]]
            return static_cast<uint8_t>(m_block[static_cast<size_t>(m_index++)]);
        return GetCharOutsideBlock();
    }
    // The byte at the current position, which then moves back one; 0 outside the data (the
    // position still moves).
    uint8_t GetPrevChar();
    // The byte at the current position without moving; 0xFF outside the data.
    uint8_t PeekChar()
    {
        if (HasByteAtIndex()) [[likely]]
            return static_cast<uint8_t>(m_block[static_cast<size_t>(m_index)]);
        return PeekCharOutsideBlock();
    }
    // The bytes from the current position to the end of the current block, read in place; none
    // when the position lies outside the block. The lexer scans a whole token there and moves
    // past it with Advance, falling back to byte reads only where a token crosses the block's end.
    std::string_view BlockAhead() const
    {
        if (!HasByteAtIndex())
            return {};
        return {m_block.data() + m_index, static_cast<size_t>(m_size - m_index)};
    }
    // Moves forward count bytes, at most BlockAhead's size, as count GetChar calls would.
    void Advance(int64_t count) { m_index += count; }
    // Copies up to count bytes from the current position and moves past them. Returns the
    // number copied, smaller than count only when the data ended.
    int64_t Read(void* buffer, int64_t count);
    // Skips at most one blank, then at most one CR, then at most one LF. False when the buffer
    // holds no data.
    bool SkipEndOfLine();
    // True in the "no data" state: the end (or the start) of the data was passed.
    bool IsEmpty() const { return m_size == 0; }

    int32_t GetMarkCount() const { return m_markCount; }

protected:
    CInput_Buffer(int64_t startPosition, int64_t blockSize);

    // The current block holds a byte at the index.
    bool HasByteAtIndex() const { return m_index >= 0 && m_index < m_size; }
    // GetChar and PeekChar when the position lies outside the current block.
    uint8_t GetCharOutsideBlock();
    uint8_t PeekCharOutsideBlock();

    int64_t m_blockSize;
    int64_t m_size = 0;  // valid bytes in the block; 0 means "no data"
    int64_t m_index = 0; // next byte within the block; may stand outside [0, m_size)
    std::string m_block;
    // Entry 0: the start position; entries 1 to kMaxMarks: the saved positions.
    std::array<int64_t, kMaxMarks + 1> m_positions{};
    uint8_t m_markCount = 0;
};

// CBlock_Input_Buffer: reads a source a block at a time, forwards and backwards; the kinds of
// source supply their size and how a block is loaded.
class CBlock_Input_Buffer : public CInput_Buffer
{
public:
    // With no saved position, returns to the start offset.
    void PopMark() override;
    int64_t Tell() const override { return m_blockStart + m_index; }
    bool ReadNext() override;
    bool ReadPrev() override;
    // True when the source cannot be read or the position has reached its present size.
    bool IsExhausted() const override;

    // The source offset of the current block and the bytes it holds (for inspection).
    int64_t GetBlockStart() const { return m_blockStart; }
    int64_t GetBlockLength() const { return m_size; }

protected:
    // The block's memory is reused from buffers the thread finished before, and given back for
    // the next one when this one ends.
    CBlock_Input_Buffer(int64_t startOffset, int32_t blockSize);
    ~CBlock_Input_Buffer() override;

    // Makes the block [start, start + length) of the source the current one, as far as it
    // exists: sets m_blockStart, m_block and m_size, and tells whether any byte was loaded.
    virtual bool LoadBlock(int64_t start, int64_t length) = 0;
    // The source's present size; negative when it cannot be read.
    virtual int64_t SourceSize() const = 0;

    int64_t m_blockStart;
};

class CFile_Input_Buffer : public CBlock_Input_Buffer
{
public:
    // Reads the file from startOffset in blocks of blockSize bytes (4096 when 0 or less) and
    // loads the first block at once.
    CFile_Input_Buffer(int64_t startOffset, CDisk_File& file, int32_t blockSize = 0);

private:
    bool LoadBlock(int64_t start, int64_t length) override;
    int64_t SourceSize() const override;

    CDisk_File& m_file;
};

class CMemory_Input_Buffer : public CInput_Buffer
{
public:
    // Copies length bytes from data (none when length is not positive or data is null).
    CMemory_Input_Buffer(int64_t length, const void* data);
    // Takes the bytes over without copying.
    explicit CMemory_Input_Buffer(std::string data);

    // With no saved position does nothing; otherwise returns and makes the data readable again.
    void PopMark() override;
    int64_t Tell() const override { return m_index; }
    // The data is one block: there is nothing after or before it.
    bool ReadNext() override;
    bool ReadPrev() override;
    bool IsExhausted() const override { return m_index >= m_size; }
};

} // namespace Zelk
