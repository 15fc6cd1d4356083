#pragma once

// EmbeddedFile: one embedded file stream with its parameters (size, creation and modification
// dates). A file read from the document refers to its stream; a file added from disk carries
// its path until the next save writes the stream, and from then on refers to that stream, so a
// second save writes it no more. Shared by the file specifications that hold it.
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/objects/base/UString.h"
#include "engine/objects/syntax/PDFDate.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CPDF_File;

class EmbeddedFile
{
public:
    // Size 0, both dates now, no source and no stream.
    EmbeddedFile();

    // Keeps the path and takes the file's size, its birth time (else its last write time) as
    // the creation date and its last write time as the modification date. False, with the size
    // 0 and the dates as they were, when the file cannot be opened.
    bool SetSourceFile(const CUString& path);

    // Keeps the entry (the reference of the stream) when it leads to a stream, and reads the
    // stream's Params; the dates are then only those Params gives. False, keeping nothing, for
    // an entry that is no reference to a stream.
    bool Load(const PDFObject* entry, CPDF_File& file);
    // Size (a 64-bit integer; the stream's DL when Params has none), CreationDate and ModDate.
    void LoadParams(const PDFObject* params, CPDF_File& file);

    // The stream's reference: the one read or written before; otherwise a new stream whose data
    // the writer reads from the source file, with Params, added to the file (the source path is
    // then cleared). Null for a file with neither a stream nor a source.
    std::shared_ptr<PDFObjectReference> Save(CPDF_File& file);

    // Writes the file's bytes (the pending source file, or the stream's decoded data) to a new
    // file at the target path, which must not exist yet and is created exclusively (an existing
    // file or a link there is never written through). False, leaving no file, when that fails.
    bool CopyToFile(CPDF_File& file, const CUString& targetPath) const;

    int64_t GetSize() const { return m_size; }
    const std::optional<PDFDate>& GetCreationDate() const { return m_creationDate; }
    const std::optional<PDFDate>& GetModDate() const { return m_modDate; }
    const CUString& GetSourcePath() const { return m_sourcePath; }
    const std::shared_ptr<PDFObjectReference>& GetReference() const { return m_reference; }

    // A file time (100-nanosecond units since 1601 UTC) as a date of the local time zone.
    static PDFDate DateOfFileTime(int64_t fileTime);

private:
    int64_t m_size = 0;
    std::optional<PDFDate> m_creationDate;
    std::optional<PDFDate> m_modDate;
    CUString m_sourcePath;
    std::shared_ptr<PDFObjectReference> m_reference;
};

// Copies the file at sourcePath into a new file at targetPath, created exclusively (O_EXCL,
// O_NOFOLLOW, mode 0600). False, with no target left behind, when either fails.
bool CopyIntoNewFile(const CUString& sourcePath, const CUString& targetPath);

} // namespace Zelk
