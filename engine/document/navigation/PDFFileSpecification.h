#pragma once

// PDFFileSpecification: a file outside the document (a path or a URL) as a PDF file
// specification names it, with the files embedded under its EF entry. Actions and the document's
// attachments share it by pointer; it owns its embedded-file records (shared with whoever asks).
// Paths here are POSIX paths: the PDF form of a path is the path itself, with empty components
// dropped, so a name written elsewhere as /C/dir/a.pdf is the local path /C/dir/a.pdf.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/syntax/PDFDate.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CDisk_File;
class CPDF_File;
class EmbeddedFile;

class PDFFileSpecification
{
public:
    enum Form : int32_t
    {
        kFileForm = 0,
        kURLForm = 1,
    };
    // The EF keys, in the order they are read and written.
    enum EmbeddedKey : int32_t
    {
        kEF_F,
        kEF_UF,
        kEF_DOS,
        kEF_Mac,
        kEF_Unix,
        kEmbeddedKeyCount
    };

    // Empty: file form, no names, no embedded files.
    PDFFileSpecification() = default;
    // The specification of a path, as SetPath makes it.
    explicit PDFFileSpecification(const CUString& path) { SetPath(path); }

    // Reads a string (a literal or a hex string: F, the URL form when it holds "@") or a
    // dictionary, also behind a reference: FS, F, UF, EF and Desc. Anything else leaves the
    // specification empty. Raises CObjects_Exception 15 when UF or Desc is not a string. A
    // dictionary is kept, with its reference when it was read through one, for Save.
    void Load(const PDFObject* object, CPDF_File& file);
    // Writes the specification's dictionary and returns its reference. A dictionary that was read
    // is written again under its own number (so that whatever else refers to it, such as the
    // catalog's AF, still does) with every key it had; of FS, F, UF and Desc only those the
    // program changed are written anew. Otherwise a new object: FS URL in the URL form, F and UF
    // when not empty, Desc when not empty; later saves write it again under the same number.
    // EF holds each embedded file written (EmbeddedFile::Save), with Type Filespec beside it.
    std::shared_ptr<PDFObjectReference> Save(CPDF_File& file);

    // In the URL form UF is the path unchanged; otherwise the path in its PDF form. F is then
    // UF's bytes as a PDF string (PDFDocEncoding when every character fits, else UTF-16BE).
    void SetPath(const CUString& path);

    // The last component of the name (UF, else F), reduced to a name that is safe to create in a
    // folder: the part after the last "/" or "\", without a drive prefix ("C:"); empty when that
    // is "", "." or ".." or holds a control character, so that the caller falls back to a name
    // of its own. A document-supplied name never chooses where a file lands.
    CUString GetName() const;
    // The URL form, or a name beginning with "/".
    bool IsAbsolute() const;
    // The name as a local path (the URL unchanged in the URL form).
    CUString GetWindowsPath() const;
    // The local path of the file: absolute names as they are; relative ones after the folder of
    // the document's own file (its path up to and including the last "/"); empty when the
    // document's path has no folder or the specification names nothing.
    CUString GetFileName(const CUString& documentPath) const;
    CUString GetFileName(CPDF_File& file) const;

    // The first embedded file held under F, UF or DOS, in that order; null when none.
    std::shared_ptr<EmbeddedFile> GetEmbeddedFile() const;
    // Sets the one under F.
    void SetEmbeddedFile(std::shared_ptr<EmbeddedFile> embedded) { m_embedded[kEF_F] = std::move(embedded); }
    const std::shared_ptr<EmbeddedFile>& GetEmbeddedFile(EmbeddedKey key) const { return m_embedded[key]; }

    // From the first embedded file when there is one; otherwise from the disk file GetFileName
    // names (its birth time, else its last write time, as the creation date). None when neither
    // tells.
    std::optional<int64_t> GetSize(CPDF_File& file) const;
    std::optional<PDFDate> GetCreationDate(CPDF_File& file) const;
    std::optional<PDFDate> GetModDate(CPDF_File& file) const;

    // The PDF form of a local path: empty components dropped, joined by "/", with a leading "/"
    // when the path had one.
    static CUString ToPDFPath(const CUString& path);
    // The local path of a PDF-form name: the same, since the two forms agree here.
    static CUString ToWindowsPath(const CUString& name);
    // The name reduced as GetName reduces it; empty when nothing safe is left.
    static CUString SafeFileName(const CUString& name);

    int32_t GetForm() const { return m_form; }
    void SetForm(int32_t form) { m_form = form; }
    const CAString& GetF() const { return m_f; }
    const CUString& GetUF() const { return m_uf; }
    const CUString& GetDesc() const { return m_desc; }
    void SetDesc(const CUString& desc) { m_desc = desc; }

private:
    // UF, else F read as a PDF string.
    CUString GetPreferredName() const;
    void LoadEmbeddedFiles(const PDFObject* ef, CPDF_File& file);
    std::unique_ptr<PDFObjectDictionary> SaveEmbeddedFiles(CPDF_File& file) const;
    // A time of the disk file GetFileName names, as a date; none when it cannot be read.
    std::optional<PDFDate> DiskFileDate(CPDF_File& file, int64_t (CDisk_File::*fileTime)() const) const;

    // The names and description as read, to tell which of them the program changed.
    struct ReadValues
    {
        int32_t form = kFileForm;
        CAString f;
        CUString uf;
        CUString desc;
    };

    int32_t m_form = kFileForm;
    CAString m_f;
    CUString m_uf;
    std::array<std::shared_ptr<EmbeddedFile>, kEmbeddedKeyCount> m_embedded;
    CUString m_desc;
    // The dictionary read (null for a string or a new specification) and what it held.
    std::shared_ptr<const PDFObjectDictionary> m_read;
    ReadValues m_readValues;
    // The object the specification lives in: the one it was read from, or the one a save made.
    std::shared_ptr<PDFObjectReference> m_reference;
};

} // namespace Zelk
