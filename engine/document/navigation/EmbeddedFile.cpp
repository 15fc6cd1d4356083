/*
 * Moves the bytes and file details of an embedded file between disk and document. SetSourceFile
 * records a path on disk, Load records a reference to a stream in the document, and Save turns the
 * path into such a stream and reference. CopyToFile works from either one and ends in
 * CopyIntoNewFile, going through a decoded scratch file when no plain file on disk holds the data.
 */
#include "engine/document/navigation/EmbeddedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "engine/document/structure/ResolvedObject.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/io/Disk_File.h"
#include "engine/objects/startup/PDFZelk.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "platform/tempdir/PrivateTempFolder.h"

namespace Zelk {
namespace {

constexpr int64_t kCopyBlock = 64 * 1024;
// Seconds between 1601-01-01 and 1970-01-01, the two epochs of file times and of time_t.
constexpr int64_t kFileTimeEpochSeconds = 11644473600LL;

// Writes all bytes to the descriptor.
bool WriteAll(int fd, const char* data, int64_t count)
{
    // A write may take fewer bytes than asked, so the rest is offered again; a result of 0 counts
    // as failure, which keeps the loop from spinning.
    while (count > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(count));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        count -= written;
    }
    return true;
}

// The stream's decoded bytes written to a new scratch file in the private temporary folder;
// empty when they cannot be had. The caller deletes the file.
CUString DecodeToScratch(CPDF_File& file, const PDFObjectReference& reference)
{
    auto stream = std::dynamic_pointer_cast<PDFObjectStream>(file.LoadObjByRef(reference));
    if (!stream)
        return CUString();
    CUString scratch;
    // The direct route comes first; both a false result and an exception lead on to decoding in
    // memory.
    try {
        scratch = PDFZelk::MakeTempFileName(u"tmp");
        if (file.Save_Stream_To_File(scratch, *stream))
            return scratch;
    } catch (const CZelk_Exception&) {
        // Streams the block decoder cannot take (several filters, other codecs) decode in memory.
    }
    // Still empty when making the temporary name was what raised, so there is nowhere to write.
    if (scratch.IsEmpty())
        return CUString();
    std::string data;
    CDisk_File out;
    const bool written = file.Read_Decoded_Data(*stream, data) && out.Create(scratch) &&
                         (data.empty() || out.Write(data.data(), static_cast<int64_t>(data.size())));
    // Close comes first in the test so that it runs after a failed write too, and its own failure
    // also discards the scratch file.
    if (out.Close() && written)
        return scratch;
    DeleteDiskFile(scratch);
    return CUString();
}

} // namespace

// Both dates start out present; an empty one means that a loaded stream gave no such date.
EmbeddedFile::EmbeddedFile()
{
    m_creationDate.emplace();
    m_modDate.emplace();
}

// File times count units of 100 nanoseconds from 1601: 116444736010000000 / 10000000 is
// 11644473601, less the epoch gap leaves 1, one second into 1970. Fractions of a second are
// dropped.
PDFDate EmbeddedFile::DateOfFileTime(int64_t fileTime)
{
    const std::time_t seconds = static_cast<std::time_t>(fileTime / 10000000 - kFileTimeEpochSeconds);
    ClockReading reading;
    ::localtime_r(&seconds, &reading.local);
    ::gmtime_r(&seconds, &reading.universal);
    PDFDate date;
    date.SetNow(reading);
    return date;
}

// The path is recorded before the file is opened, so after a false result it is still set, with
// size 0 and the dates as they were.
bool EmbeddedFile::SetSourceFile(const CUString& path)
{
    m_sourcePath = path;
    m_size = 0;
    CDisk_File disk;
    if (!disk.Open(path, true))
        return false;
    m_size = disk.GetSize();
    m_creationDate = DateOfFileTime(disk.GetCreationTime());
    m_modDate = DateOfFileTime(disk.GetLastWriteTime());
    return true;
}

// Both checks come before any member changes, so an entry that is no reference to a stream leaves
// the object as it was.
bool EmbeddedFile::Load(const PDFObject* entry, CPDF_File& file)
{
    const auto* reference = ObjectCast<PDFObjectReference>(entry);
    if (!reference)
        return false;
    auto stream = std::dynamic_pointer_cast<PDFObjectStream>(file.LoadObjByRef(*reference));
    if (!stream)
        return false;
    m_reference = std::make_shared<PDFObjectReference>(*reference);
    m_sourcePath = CUString();
    // The stream's own length stands unless Params gives a usable Size.
    m_size = stream->GetDL();
    m_creationDate.reset();
    m_modDate.reset();
    if (const PDFObject* params = stream->Get("Params"))
        LoadParams(params, file);
    return true;
}

// Params and each of its values may be direct or a reference, hence the resolving at every step. A
// missing or unusable value leaves its member untouched.
void EmbeddedFile::LoadParams(const PDFObject* params, CPDF_File& file)
{
    const ResolvedObject held(params, file);
    const auto* dictionary = held.As<PDFObjectDictionary>();
    if (!dictionary)
        return;
    const ResolvedObject size(dictionary->Get("Size"), file);
    if (const auto* number = dynamic_cast<const PDFObjectNumber*>(size.object);
        number && number->GetInteger() >= 0)
        m_size = number->GetInteger();
    for (auto [key, date] : {std::pair{"CreationDate", &m_creationDate}, std::pair{"ModDate", &m_modDate}}) {
        CAString text;
        if (ResolvedObject(dictionary->Get(key), file).GetStringBytes(text))
            date->emplace(text);
    }
}

// Adds at most one stream: once a reference is held, each call returns a fresh copy of it. Null
// when there is neither a reference nor a source path.
std::shared_ptr<PDFObjectReference> EmbeddedFile::Save(CPDF_File& file)
{
    if (m_reference)
        return std::make_shared<PDFObjectReference>(*m_reference);
    if (m_sourcePath.IsEmpty())
        return nullptr;
    auto params = std::make_unique<PDFObjectDictionary>();
    params->Set("Size", std::make_unique<PDFObjectInt>(m_size));
    if (m_creationDate)
        params->Set("CreationDate", *m_creationDate->ToPDFLiteral());
    if (m_modDate)
        params->Set("ModDate", *m_modDate->ToPDFLiteral());
    // The stream is made from the path, not from bytes read here, so the source file must stay in
    // place while the stream still draws on it.
    auto stream = std::make_shared<PDFObjectStream>(m_sourcePath);
    stream->Set("Params", std::move(params));
    std::shared_ptr<PDFObjectReference> reference = file.Add_Object(std::move(stream));
    m_reference = std::make_shared<PDFObjectReference>(*reference);
    // Cleared only after the stream is added; from here on CopyToFile goes through the reference.
    m_sourcePath = CUString();
    return reference;
}

bool EmbeddedFile::CopyToFile(CPDF_File& file, const CUString& targetPath) const
{
    if (!m_sourcePath.IsEmpty())
        return CopyIntoNewFile(m_sourcePath, targetPath);
    if (!m_reference)
        return false;
    // A stream written from a disk file by this session still reads its data from that file.
    auto stream = std::dynamic_pointer_cast<PDFObjectStream>(file.LoadObjByRef(*m_reference));
    if (stream && !stream->GetSourceFile().IsEmpty())
        return CopyIntoNewFile(stream->GetSourceFile(), targetPath);
    const CUString scratch = DecodeToScratch(file, *m_reference);
    if (scratch.IsEmpty())
        return false;
    // The result is held so that the scratch file is deleted whether or not the copy worked.
    const bool copied = CopyIntoNewFile(scratch, targetPath);
    DeleteDiskFile(scratch);
    return copied;
}

bool CopyIntoNewFile(const CUString& sourcePath, const CUString& targetPath)
{
    CDisk_File source;
    if (!source.Open(sourcePath, true))
        return false;
    const std::string target = targetPath.ToUtf8();
    // Creation is exclusive, so a target that already exists makes the copy fail and keeps its
    // content.
    const int fd = Platform::CreateExclusiveFile(target);
    if (fd < 0)
        return false;
    std::string block(static_cast<size_t>(kCopyBlock), '\0');
    bool copied = true;
    for (int64_t offset = 0;;) {
        int64_t got = 0;
        if (!source.ReadAt(block.data(), kCopyBlock, offset, got)) {
            copied = false;
            break;
        }
        // A read of no bytes marks the end: with full reads, 150000 bytes arrive as 65536, 65536,
        // 18928 and then 0.
        if (got == 0)
            break;
        if (!WriteAll(fd, block.data(), got)) {
            copied = false;
            break;
        }
        offset += got;
    }
    // The system calls stand before copied in each test so that they run after a failed copy too:
    // the descriptor is closed on each path, and an error reported only at this point still fails
    // the copy.
    copied = ::fsync(fd) == 0 && copied;
    copied = ::close(fd) == 0 && copied;
    if (!copied)
        ::unlink(target.c_str()); // ours alone: it was created exclusively above
    return copied;
}

} // namespace Zelk
