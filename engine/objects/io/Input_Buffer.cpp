#include "engine/objects/io/Input_Buffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Zelk {
namespace {

// Blocks of finished block buffers, kept per thread for the next buffer: the reader makes one
// short-lived buffer per object (read from the file or from an object stream's data), and a
// fresh block for each costs more than the read itself.
constexpr size_t kSpareBlockCount = 8;
constexpr size_t kLargestSpareBlock = 64 * 1024;
thread_local std::vector<std::string> t_spareBlocks;

} // namespace

CInput_Buffer::CInput_Buffer(int64_t startPosition, int64_t blockSize)
    : m_blockSize(blockSize > 0 ? blockSize : kDefaultBlockSize)
{
    m_positions[0] = startPosition;
}

void CInput_Buffer::PushMark()
{
    if (m_markCount >= kMaxMarks)
        return;
    m_positions[++m_markCount] = Tell();
}

void CInput_Buffer::DropMark()
{
    if (m_markCount > 0)
        --m_markCount;
}

uint8_t CInput_Buffer::GetCharOutsideBlock()
{
    // The index can stand outside the block after a step backwards past its start or a read
    // past its end; either way the block that holds the current position is loaded.
    if (!HasByteAtIndex())
        ReadNext();
    if (!HasByteAtIndex()) {
        ++m_index;
        return 0;
    }
    return static_cast<uint8_t>(m_block[static_cast<size_t>(m_index++)]);
}

uint8_t CInput_Buffer::GetPrevChar()
{
    if (!HasByteAtIndex())
        ReadPrev();
    if (!HasByteAtIndex()) {
        --m_index;
        return 0;
    }
    return static_cast<uint8_t>(m_block[static_cast<size_t>(m_index--)]);
}

uint8_t CInput_Buffer::PeekCharOutsideBlock()
{
    if (!HasByteAtIndex())
        ReadNext();
    if (!HasByteAtIndex())
        return 0xFF;
    return static_cast<uint8_t>(m_block[static_cast<size_t>(m_index)]);
}

int64_t CInput_Buffer::Read(void* buffer, int64_t count)
{
    if (!buffer || count <= 0)
        return 0;
    auto* out = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        if (!HasByteAtIndex() && !ReadNext())
            break;
        if (!HasByteAtIndex())
            break;
        int64_t piece = std::min(count - done, m_size - m_index);
        std::memcpy(out + done, m_block.data() + m_index, static_cast<size_t>(piece));
        done += piece;
        m_index += piece;
    }
    return done;
}

bool CInput_Buffer::SkipEndOfLine()
{
    if (IsEmpty())
        return false;
    if (PeekChar() == ' ')
        GetChar();
    if (PeekChar() == '\r')
        GetChar();
    if (PeekChar() == '\n')
        GetChar();
    return true;
}

// --- file variant ---

CBlock_Input_Buffer::CBlock_Input_Buffer(int64_t startOffset, int32_t blockSize)
    : CInput_Buffer(startOffset, blockSize), m_blockStart(startOffset)
{
    if (!t_spareBlocks.empty()) {
        m_block = std::move(t_spareBlocks.back());
        t_spareBlocks.pop_back();
    }
}

CBlock_Input_Buffer::~CBlock_Input_Buffer()
{
    if (t_spareBlocks.size() < kSpareBlockCount && m_block.capacity() <= kLargestSpareBlock)
        t_spareBlocks.push_back(std::move(m_block));
}

CFile_Input_Buffer::CFile_Input_Buffer(int64_t startOffset, CDisk_File& file, int32_t blockSize)
    : CBlock_Input_Buffer(startOffset, blockSize), m_file(file)
{
    ReadNext();
}

bool CFile_Input_Buffer::LoadBlock(int64_t start, int64_t length)
{
    m_blockStart = start;
    m_size = 0;
    if (start < 0 || length <= 0 || !m_file.IsOpen() || start >= m_file.GetSize())
        return false;
    if (m_block.size() < static_cast<size_t>(m_blockSize))
        m_block.resize(static_cast<size_t>(m_blockSize));
    int64_t got = 0;
    if (!m_file.ReadAt(m_block.data(), std::min(length, m_blockSize), start, got))
        return false;
    m_size = got;
    return got > 0;
}

bool CBlock_Input_Buffer::ReadNext()
{
    int64_t position = m_blockStart + m_index;
    m_index = 0;
    return LoadBlock(position, m_blockSize);
}

bool CBlock_Input_Buffer::ReadPrev()
{
    // The new block ends with the byte at the current position, so that stepping backwards
    // continues without a gap; it starts at most one block earlier and never before 0.
    const int64_t position = m_blockStart + m_index;
    if (position >= 0 && position < SourceSize()) {
        const int64_t start = std::max<int64_t>(0, position + 1 - m_blockSize);
        if (LoadBlock(start, position + 1 - start) && position - start < m_size) {
            m_index = position - start;
            return true;
        }
    }
    // No byte here: keep the position, with no data.
    m_blockStart = position;
    m_index = 0;
    m_size = 0;
    return false;
}

void CBlock_Input_Buffer::PopMark()
{
    int64_t target = m_positions[0];
    if (m_markCount > 0)
        target = m_positions[m_markCount--];
    if (m_size > 0 && target >= m_blockStart && target < m_blockStart + m_size) {
        m_index = target - m_blockStart;
        return;
    }
    m_index = 0;
    LoadBlock(target, m_blockSize);
}

bool CBlock_Input_Buffer::IsExhausted() const
{
    const int64_t size = SourceSize();
    if (size < 0)
        return true;
    if (HasByteAtIndex())
        return false;
    return Tell() >= size;
}

int64_t CFile_Input_Buffer::SourceSize() const
{
    return m_file.IsOpen() ? m_file.GetSize() : -1;
}

// --- memory variant ---

CMemory_Input_Buffer::CMemory_Input_Buffer(int64_t length, const void* data)
    : CMemory_Input_Buffer(length > 0 && data
                               ? std::string(static_cast<const char*>(data), static_cast<size_t>(length))
                               : std::string())
{
}

CMemory_Input_Buffer::CMemory_Input_Buffer(std::string data)
    : CInput_Buffer(0, static_cast<int64_t>(data.size()))
{
    m_block = std::move(data);
    m_blockSize = static_cast<int64_t>(m_block.size());
    m_size = m_blockSize;
}

// Past either end of the data there is nothing to load; the position is kept, so that Tell
// stays true and a PopMark finds the data again.
bool CMemory_Input_Buffer::ReadNext()
{
    m_size = 0;
    return false;
}

bool CMemory_Input_Buffer::ReadPrev()
{
    m_size = 0;
    return false;
}

void CMemory_Input_Buffer::PopMark()
{
    if (m_markCount == 0)
        return;
    m_index = m_positions[m_markCount--];
    if (m_size == 0)
        m_size = m_blockSize;
}

} // namespace Zelk
