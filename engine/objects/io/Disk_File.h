#pragma once

// CDisk_File: owner of one open file descriptor and the path it was opened from, with 64-bit
// positions. Every buffer that reads or writes a file works over one of these; the buffers
// borrow it, the CDisk_File closes its descriptor when destroyed. Operations report failure
// by their result and never raise.
#include <cstdint>
#include <string>

#include "engine/objects/base/UString.h"

namespace Zelk {

// Where a test may make the disk fail on purpose, to show that a failure in the middle of a save
// loses nothing: a write, the rename that puts a replacement in place, and an open. The hook is
// asked with the point and the path concerned and returns true to make that call fail. None is
// installed outside tests.
enum class DiskFault
{
    Write,
    Rename,
    Open
};
using DiskFaultHook = bool (*)(DiskFault point, const std::string& path);
// Installs the hook (null removes it); returns the one installed before.
DiskFaultHook SetDiskFaultHook(DiskFaultHook hook);

class CDisk_File
{
public:
    CDisk_File() = default;
    ~CDisk_File();
    CDisk_File(const CDisk_File&) = delete;
    CDisk_File& operator=(const CDisk_File&) = delete;

    void Swap(CDisk_File& other) noexcept;

    // Opens an existing regular file for reading (readOnly), or opens it for reading and
    // writing, creating it when absent. Any descriptor held before is closed first; the path is
    // kept even when the open fails. Other kinds of file (folders, pipes, devices) are refused,
    // so that a read never waits for data that does not come.
    bool Open(const CUString& path, bool readOnly);
    bool Open(const char16_t* path, bool readOnly);
    // As Open, but creates the file or empties it, for reading and writing.
    bool Create(const CUString& path);
    bool Create(const char16_t* path);
    // Opens the kept path again in the given mode.
    bool Reopen(bool readOnly);
    // Flushes written data to the disk (unless flush is false) and closes the descriptor. False
    // when the flush or the close reported an error (data written before may then be lost).
    bool Close(bool flush = true);

    bool IsOpen() const { return m_fd >= 0; }
    // True when both are open on one and the same file, whatever the paths they were opened by
    // (a path may have been replaced since the other was opened).
    bool IsSameFile(const CDisk_File& other) const;
    const CUString& GetPath() const { return m_path; }
    // The path as the system takes it (UTF-8).
    std::string GetPathUtf8() const { return m_path.ToUtf8(); }
    int GetDescriptor() const { return m_fd; }

    // The file's size in bytes; 0 when the file is not open or cannot be measured. A file opened
    // read-only is measured once, when it is opened.
    int64_t GetSize() const;

    // Reads up to count bytes at the offset from the file's start, leaving the current position
    // where it was, so that several threads may read one open file at once. True when reading
    // succeeded; countRead may then be smaller than count, 0 at the end.
    bool ReadAt(void* buffer, int64_t count, int64_t offset, int64_t& countRead);
    // Reads at the current position; true only when all count bytes were read.
    bool Read(void* buffer, int64_t count);
    bool Read(void* buffer, int64_t count, int64_t& countRead);
    // Writes at the current position; true only when all count bytes were written. False for a
    // null buffer, a negative count or a file that is not open.
    bool Write(const void* buffer, int64_t count);
    bool Write(const void* buffer, int64_t count, int64_t& countWritten);

    // Moves to the offset from the start.
    bool Seek(int64_t offset);
    // Moves to the end; the new position is stored in position.
    bool SeekToEnd(int64_t& position);
    // The current position, -1 when the file is not open.
    int64_t GetPosition() const;
    // Cuts the file at the current position.
    bool SetEnd();

    // File times in 100-nanosecond units since 1601-01-01 UTC; 0 when unknown. The creation
    // time is the file's birth time where the file system keeps one, else its last write time.
    int64_t GetLastWriteTime() const;
    int64_t GetCreationTime() const;

    // Makes this file a copy of the other open file, which must stand at its start: this file
    // is cut to the other's length, rewound and filled in pieces of 1024 bytes.
    bool CopyFrom(CDisk_File& other);
    // Copies the bytes [begin, end) of the file at sourcePath to destOffset of this file, in
    // pieces of 4096 bytes. False when a seek, the open, a read or a write fails, when the
    // range is reversed or negative, or when the source ends before end.
    bool CopyRange(const CUString& sourcePath, int64_t destOffset, int64_t begin, int64_t end);

private:
    bool OpenWith(const CUString& path, int flags);

    int m_fd = -1;
    bool m_writable = false;
    // The size measured at opening for a read-only file; -1 otherwise.
    int64_t m_readOnlySize = -1;
    CUString m_path;
};

// A file written beside a target and put in its place only once complete, so that a failed
// write never leaves a damaged file where the target was. The bytes go to a new file in the
// target's folder, named after the target with ".zelk-save-" and six random characters (the
// final rename is then atomic); Commit gives it the target's permissions, makes it durable and
// renames it over the target. Destroyed without a successful Commit, it deletes the new file
// and the target stays as it was. Only a regular file is replaced, or a new one made; a target
// that is a symbolic link has the file it points to replaced. Scratch files of the same target
// that a killed save left behind are removed when the next one starts.
class CReplacement_File
{
public:
    // Creates the new file beside the target; newFileMode gives the permissions when the target
    // does not exist yet. IsOpen tells whether that worked, GetError why not.
    CReplacement_File(const CUString& targetPath, uint32_t newFileMode);
    ~CReplacement_File();
    CReplacement_File(const CReplacement_File&) = delete;
    CReplacement_File& operator=(const CReplacement_File&) = delete;

    bool IsOpen() const { return m_file.IsOpen(); }
    // Whether Commit waits for the new file and the rename to reach the disk (the default). A
    // file that is cheaply made again (a drawn page) may skip the waits: the rename still never
    // puts an incomplete file in the target's place while the system runs.
    void SetDurable(bool durable) { m_durable = durable; }
    // Why the target cannot be replaced ("it is not a regular file", ...); empty while all is well.
    const std::string& GetError() const { return m_error; }
    // Whether the new file could not be made because its folder takes no new file (no write
    // permission, a read-only file system).
    bool IsFolderNotWritable() const { return m_folderNotWritable; }
    // The new file, open for reading and writing. Commit closes it.
    CDisk_File& GetFile() { return m_file; }
    // Puts the new file in the target's place and makes the rename durable (the folder is
    // flushed too); false (the new file deleted, the target unchanged) when it cannot be made
    // durable or renamed. With keepWhenNotRenamed, a complete new file that could not take the
    // target's place stays where it is (IsKept, GetScratchPath), for a caller that reads from it.
    bool Commit(bool keepWhenNotRenamed = false);
    // Whether the last Commit left the complete new file beside the target.
    bool IsKept() const { return m_kept; }
    // The new file's path while it exists.
    const std::string& GetScratchPath() const { return m_scratch; }

private:
    void Discard();
    void ReleaseLock();

    std::string m_target;
    std::string m_scratch;
    std::string m_error;
    uint32_t m_mode = 0644;
    bool m_kept = false;
    bool m_durable = true;
    bool m_folderNotWritable = false;
    int m_lock = -1; // holds the scratch file's lock while it is written
    CDisk_File m_file;
};

// Copies the source file to the target path, replacing the target. The copy is written beside
// the target and renamed over it (CReplacement_File), so a failure leaves the old target whole;
// a read-only target is replaced all the same and stays read-only. True at once when the
// source's path is the target path.
bool CopyFileTo(const CUString& targetPath, CDisk_File& source);
// True when something exists at the path.
bool FileExists(const CUString& path);
// True when the file was deleted.
bool DeleteDiskFile(const CUString& path);

} // namespace Zelk
