#pragma once

// OutputBuffer: block-buffered writing with a 64-bit count of the bytes written, which is the
// offset of the next byte. CFile_Output_Buffer appends its blocks to a CDisk_File that it
// borrows (the file must outlive the buffer); CMemory_Output_Buffer keeps every block it
// filled. The PDF objects write themselves into one of these.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/objects/base/AString.h"
#include "engine/objects/io/Disk_File.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/base/ZelkList.h"

namespace Zelk {

class OutputBuffer
{
public:
    static constexpr int32_t kDefaultBlockSize = 1024;

    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;
    virtual ~OutputBuffer() = default;

    // Every byte this buffer can still hand out (see CopyData); empty when there is none.
    virtual std::string GetData() const;
    // Writes what GetData gives to the start of the file at the path, cuts the file there and
    // closes it; the pending bytes are then cleared. Raises CBuffer_Exception 5 when the file
    // cannot be opened or created, or the bytes do not all reach it.
    virtual void Flush(const CUString& path);
    // Hands the pending block on (to the file, or to the kept blocks) and clears it.
    virtual void WriteBlock() = 0;
    // Appends to data the bytes the buffer holds: the pending bytes, and for the memory variant
    // every block written before them.
    virtual void CopyData(std::string& data) const;
    // True when bytes handed on did not reach their destination (a file variant whose write
    // failed); a writer checks it to stop early rather than write on into a lost file.
    virtual bool HasFailed() const { return false; }

    // Appends n bytes; each block that fills is handed to WriteBlock at once.
    void Write(const void* data, int64_t n);
    void Write(std::string_view bytes) { Write(bytes.data(), static_cast<int64_t>(bytes.size())); }
    // Appends one byte; a block already full is handed on first.
    void PutChar(char byte);
    void WriteAString(const CAString& text) { Write(text.View()); }

    // The number of bytes written so far: the offset at which the next byte lands.
    int64_t Tell() const { return m_total; }
    // GetData as a string; the pending bytes are then cleared (the count of bytes written stays).
    CAString GetAString();
    // GetData as a string, changing nothing.
    CAString PeekAString() const { return CAString(GetData()); }

    int32_t GetBlockSize() const { return m_blockSize; }
    int32_t GetPendingCount() const { return m_count; }

protected:
    explicit OutputBuffer(int32_t blockSize);

    int32_t m_blockSize;
    int64_t m_total = 0;
    std::unique_ptr<char[]> m_block;
    int32_t m_count = 0;
};

class CFile_Output_Buffer : public OutputBuffer
{
public:
    // Appends to the file; the byte count starts at the file's present size.
    explicit CFile_Output_Buffer(CDisk_File& file, int32_t blockSize = 0);
    // Hands the pending bytes to the file (a failure here can no longer be reported: call
    // FlushToFile before to learn whether everything arrived). Does not close the file.
    ~CFile_Output_Buffer() override;

    // Appends the pending bytes at the end of the file. A block that does not reach the file
    // (a full disk, a file that is not open) is dropped, and the failure is kept.
    void WriteBlock() override;

    // True when a block of this buffer did not reach the file.
    bool HasFailed() const override { return m_failed; }
    // Hands the pending bytes to the file; raises CBuffer_Exception 5 "Flush buffer. Cannot
    // write to the file" when any block of this buffer failed to arrive, so that a file cut
    // short is never taken for a finished one.
    void FlushToFile();

private:
    CDisk_File& m_file;
    bool m_failed = false;
};

class CMemory_Output_Buffer : public OutputBuffer
{
public:
    // One handed-on block, in the order written: full, unless WriteBlock was called early.
    struct SBuf_Part
    {
        std::unique_ptr<char[]> block;
        int32_t length = 0;
    };

    explicit CMemory_Output_Buffer(int32_t blockSize = 0);

    // Keeps the full block and starts a new one.
    void WriteBlock() override;
    // Every kept block in order, then the pending bytes.
    void CopyData(std::string& data) const override;

    int32_t GetPartCount() const { return m_parts.Count(); }

private:
    ZelkList<SBuf_Part> m_parts;
};

} // namespace Zelk
