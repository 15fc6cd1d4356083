/*
 * Gathers written bytes in one fixed-size block and hands a full block to the virtual WriteBlock,
 * which appends it to a borrowed file or stores it in a list in memory. Write and PutChar fill the
 * block, with m_count as the number of pending bytes and m_total as the running length. A file
 * buffer needs FlushToFile at the end for a failed write to be reported, since WriteBlock just
 * records it.
 */
#include "engine/objects/io/Output_Buffer.h"

#include <algorithm>
#include <cstring>

#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk {

OutputBuffer::OutputBuffer(int32_t blockSize)
    : m_blockSize(blockSize > 0 ? blockSize : kDefaultBlockSize),
      m_block(std::make_unique_for_overwrite<char[]>(static_cast<size_t>(m_blockSize)))
{
}

std::string OutputBuffer::GetData() const
{
    std::string data;
    CopyData(data);
    return data;
}

void OutputBuffer::CopyData(std::string& data) const
{
    if (m_count > 0)
        data.append(m_block.get(), static_cast<size_t>(m_count));
}

// With a block size of 4 and 3 bytes pending, writing 6 bytes makes pieces of 1, 4 and 1, calls
// WriteBlock twice and leaves 1 pending. WriteBlock must reset m_count, or room would stay 0 and
// the loop would never end.
void OutputBuffer::Write(const void* data, int64_t n)
{
    if (!data || n <= 0)
        return;
    const auto* in = static_cast<const char*>(data);
    m_total += n;
    // The pending bytes and the new ones are handed on block by block; a block that becomes
    // exactly full goes at once, so the pending count stays below the block size.
    while (n > 0) {
        const int64_t room = m_blockSize - m_count;
        const int64_t piece = std::min(n, room);
        // The piece is 0 when PutChar left the block full; this pass then just empties it.
        if (piece > 0)
            std::memcpy(m_block.get() + m_count, in, static_cast<size_t>(piece));
        m_count += static_cast<int32_t>(piece);
        in += piece;
        n -= piece;
        if (m_count == m_blockSize)
            WriteBlock();
    }
}

void OutputBuffer::PutChar(char byte)
{
    // A full block is written out when the next byte arrives, not when it fills.
    if (m_count >= m_blockSize) {
        WriteBlock();
        m_count = 0;
    }
    m_block[static_cast<size_t>(m_count++)] = byte;
    ++m_total;
}

CAString OutputBuffer::GetAString()
{
    CAString text(GetData());
    m_count = 0;
    return text;
}

void OutputBuffer::Flush(const CUString& path)
{
    CDisk_File file;
    if (!file.Open(path, false) && !file.Create(path))
        ThrowDecorated<CBuffer_Exception>(kErrorBufferCannotReachFile, "Flush buffer. Cannot open file.");
    const std::string data = GetData();
    // SetEnd cuts off what remains of a longer old file: 40 bytes over 100 leave 40. Close comes
    // last because its flush can still fail; on any failure m_count keeps its value.
    if (!file.Seek(0) || !file.Write(data.data(), static_cast<int64_t>(data.size())) || !file.SetEnd() ||
        !file.Close())
        ThrowDecorated<CBuffer_Exception>(kErrorBufferCannotReachFile,
                                          "Flush buffer. Cannot write to the file");
    m_count = 0;
}

// --- file variant ---

CFile_Output_Buffer::CFile_Output_Buffer(CDisk_File& file, int32_t blockSize)
    : OutputBuffer(blockSize), m_file(file)
{
    // Counting starts at the existing length, as blocks are appended: 100 bytes in the file plus
    // 20 written give 120.
    m_total = file.GetSize();
}

CFile_Output_Buffer::~CFile_Output_Buffer()
{
    // An error here goes unreported, because nobody can read m_failed afterwards.
    if (m_count > 0)
        WriteBlock();
}

void CFile_Output_Buffer::WriteBlock()
{
    if (m_count > 0) {
        int64_t end = 0;
        // Seeking before each block keeps it an append even if other code moved the shared file's
        // position.
        if (!m_file.IsOpen() || !m_file.SeekToEnd(end) || !m_file.Write(m_block.get(), m_count))
            m_failed = true;
    }
    // The pending bytes are dropped even after a failure; m_failed stays set, so a later
    // FlushToFile still throws.
    m_count = 0;
}

void CFile_Output_Buffer::FlushToFile()
{
    WriteBlock();
    if (m_failed)
        ThrowDecorated<CBuffer_Exception>(kErrorBufferCannotReachFile,
                                          "Flush buffer. Cannot write to the file");
}

// --- memory variant ---

CMemory_Output_Buffer::CMemory_Output_Buffer(int32_t blockSize) : OutputBuffer(blockSize) {}

void CMemory_Output_Buffer::WriteBlock()
{
    if (m_count > 0) {
        m_parts.Add(SBuf_Part{std::move(m_block), m_count});
        // The old block now belongs to the part, so the next bytes need a new one.
        m_block = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(m_blockSize));
    }
    m_count = 0;
}

void CMemory_Output_Buffer::CopyData(std::string& data) const
{
    size_t size = static_cast<size_t>(m_count);
    for (const SBuf_Part& part : m_parts)
        size += static_cast<size_t>(part.length);
    data.reserve(data.size() + size);
    for (const SBuf_Part& part : m_parts)
        data.append(part.block.get(), static_cast<size_t>(part.length));
    // The pending bytes are the newest, so they follow the stored parts.
    OutputBuffer::CopyData(data);
}

} // namespace Zelk
