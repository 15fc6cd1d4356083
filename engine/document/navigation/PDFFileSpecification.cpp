/*
 * Converts between a PDF file specification and a local path or URL, and keeps enough of what it
 * read to write back only the changes. Load fills the model, then stores a copy of the dictionary
 * and a snapshot of the values; Save starts from that copy and compares the model with the
 * snapshot key by key. Path questions all start from the preferred name, which GetFileName
 * completes with the document's folder. Size and dates come from an embedded file first and from
 * the disk file at that path otherwise. The form steers both path handling and disk access, so it
 * must be set before SetPath.
 */
#include "engine/document/navigation/PDFFileSpecification.h"

#include "engine/document/navigation/EmbeddedFile.h"
#include "engine/document/structure/PdfTextString.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/io/Disk_File.h"

namespace Zelk {
namespace {

// Indexed by EmbeddedKey when reading and writing EF, so the order here must match the enum; a
// swapped pair would store files under the wrong key.
constexpr const char* kEmbeddedKeys[PDFFileSpecification::kEmbeddedKeyCount] = {"F", "UF", "DOS", "Mac",
                                                                                "Unix"};

// The components between separators, empty ones dropped, joined by "/"; a leading "/" kept.
CUString NormalizedPath(const CUString& path)
{
    // Only empty components vanish: "/a//b/" becomes "/a/b", losing the doubled and the trailing
    // separator. Components "." and ".." are kept like ordinary names.
    const std::u16string_view units = path.View();
    std::u16string out;
    if (!units.empty() && units.front() == u'/')
        out.push_back(u'/');
    size_t begin = 0;
    // begin may equal the size after a trailing separator; that pass finds an empty component, and
    // begin then moves past the size and ends the loop.
    while (begin <= units.size()) {
        size_t end = units.find(u'/', begin);
        if (end == std::u16string_view::npos)
            end = units.size();
        if (end > begin) {
            // The check on out.back() keeps the leading "/" from being doubled before the first
            // component.
            if (!out.empty() && out.back() != u'/')
                out.push_back(u'/');
            out.append(units.substr(begin, end - begin));
        }
        begin = end + 1;
    }
    return CUString(std::move(out));
}

// A text value (a reference resolved); raises CObjects_Exception 15 when it is no string.
CUString TextOf(const PDFObject* value, CPDF_File& file)
{
    const ResolvedObject held(value, file);
    return CUString::Create_Text_String(*held.object);
}

bool HasUnit(const CAString& bytes, char unit)
{
    return bytes.View().find(unit) != std::string_view::npos;
}

} // namespace

void PDFFileSpecification::Load(const PDFObject* object, CPDF_File& file)
{
    const ResolvedObject held(object, file);
    CAString bytes;
    // A plain string sets only F and the form. m_read stays null, so a later Save builds a new
    // dictionary instead of editing one.
    if (held.GetStringBytes(bytes)) {
        m_f = bytes;
        m_form = HasUnit(m_f, '@') ? kURLForm : kFileForm;
        return;
    }
    const auto* dictionary = held.As<PDFObjectDictionary>();
    if (!dictionary)
        return;
    const ResolvedObject fs(dictionary->Get("FS"), file);
    const auto* fsName = fs.As<PDFObjectName>();
    // A missing FS, one that is not a name, or any name other than URL means the file form.
    m_form = fsName && fsName->GetName().EqualsText("URL") ? kURLForm : kFileForm;
    if (ResolvedObject(dictionary->Get("F"), file).GetStringBytes(bytes))
        m_f = bytes;
    if (dictionary->Get("UF"))
        m_uf = TextOf(dictionary->Get("UF"), file);
    if (dictionary->Get("EF"))
        LoadEmbeddedFiles(dictionary->Get("EF"), file);
    if (dictionary->Get("Desc"))
        m_desc = TextOf(dictionary->Get("Desc"), file);
    m_read = CloneAs(*dictionary);
    // Taken only after every value has been read. A snapshot made earlier would differ from the
    // model, and Save would rewrite entries nobody changed.
    m_readValues = ReadValues{m_form, m_f, m_uf, m_desc};
    // Tests the object as passed in, before resolving. A dictionary held directly has no number to
    // write back to, so its first Save adds a new object.
    if (const auto* reference = ObjectCast<PDFObjectReference>(object))
        m_reference = std::make_shared<PDFObjectReference>(*reference);
}

void PDFFileSpecification::LoadEmbeddedFiles(const PDFObject* ef, CPDF_File& file)
{
    const ResolvedObject held(ef, file);
    const auto* dictionary = held.As<PDFObjectDictionary>();
    if (!dictionary)
        return;
    for (int32_t key = 0; key < kEmbeddedKeyCount; ++key) {
        const PDFObject* entry = dictionary->Get(kEmbeddedKeys[key]);
        if (!entry)
            continue;
        auto embedded = std::make_shared<EmbeddedFile>();
        // An entry that fails to load leaves its slot null, yet it remains in the dictionary copy,
        // from which Save can carry it over.
        if (embedded->Load(entry, file))
            m_embedded[static_cast<size_t>(key)] = std::move(embedded);
    }
}

std::shared_ptr<PDFObjectReference> PDFFileSpecification::Save(CPDF_File& file)
{
    // What was read stays (AFRelationship, CI, Thumb, RF and the like); only what the program
    // changed is written anew, so that an entry it never touched keeps its exact bytes.
    auto dictionary = m_read ? std::shared_ptr<PDFObjectDictionary>(CloneAs(*m_read))
                             : std::make_shared<PDFObjectDictionary>();
    // A new specification has no earlier keys, so every key goes through the writer below even
    // when its value equals the snapshot's defaults.
    const bool fresh = !m_read;
    // A key the program changed is written from the model, or dropped when the model has none.
    const auto write = [&](const char* key, bool changed, bool present, auto make) {
        // For a dictionary that was read, an unchanged key returns here and keeps the copied
        // entry. Clearing Desc counts as changed but not present, so the key is removed.
        if (!fresh && !changed)
            return;
        if (present)
            dictionary->Set(key, make());
        else
            dictionary->Detach(key);
    };
    write("FS", m_form != m_readValues.form, m_form == kURLForm,
          [] { return std::make_unique<PDFObjectName>("URL"); });
    write("F", m_f != m_readValues.f, !m_f.IsEmpty(), [&] { return std::make_unique<PDFObjectLiteral>(m_f); });
    write("UF", m_uf != m_readValues.uf, !m_uf.IsEmpty(),
          [&] { return std::make_unique<PDFObjectLiteral>(m_uf); });
    write("Desc", m_desc != m_readValues.desc, !m_desc.IsEmpty(),
          [&] { return std::make_unique<PDFObjectLiteral>(m_desc); });
    // A null result means no embedded file was written, and an EF copied from the dictionary read
    // then stays as it was.
    if (std::unique_ptr<PDFObjectDictionary> ef = SaveEmbeddedFiles(file)) {
        // Keys of the EF read that no embedded file stands for stay beside the written ones.
        const ResolvedObject readEf(m_read ? m_read->Get("EF") : nullptr, file);
        if (const auto* read = readEf.As<PDFObjectDictionary>())
            for (const auto& [key, value] : *read)
                if (!ef->Get(key) && value)
                    ef->Set(key, *value);
        // A specification that embeds its file must name its type, or readers refuse to treat
        // it as an attachment (and warn); without embedded files it stays out, as before.
        if (!dictionary->Get("Type"))
            dictionary->Set("Type", std::make_unique<PDFObjectName>("Filespec"));
        dictionary->Set("EF", std::move(ef));
    }
    if (m_reference) {
        // Replacing the object under its old number keeps other references to it valid. The caller
        // gets its own copy of the reference, so m_reference is not shared.
        file.Replace_Object(m_reference->GetObjectNumber(), std::move(dictionary));
        return std::make_shared<PDFObjectReference>(*m_reference);
    }
    // The reference is remembered so that the next Save replaces this object instead of adding
    // another. m_read stays as it was, so a new specification is again built from the model alone.
    m_reference = file.Add_Object(std::move(dictionary));
    return std::make_shared<PDFObjectReference>(*m_reference);
}

std::unique_ptr<PDFObjectDictionary> PDFFileSpecification::SaveEmbeddedFiles(CPDF_File& file) const
{
    std::unique_ptr<PDFObjectDictionary> ef;
    for (int32_t key = 0; key < kEmbeddedKeyCount; ++key) {
        const std::shared_ptr<EmbeddedFile>& embedded = m_embedded[static_cast<size_t>(key)];
        if (!embedded)
            continue;
        std::shared_ptr<PDFObjectReference> reference = embedded->Save(file);
        if (!reference)
            continue;
        // Created with the first reference obtained, so that null, not an empty dictionary, tells
        // Save there is nothing to write.
        if (!ef)
            ef = std::make_unique<PDFObjectDictionary>();
        ef->Set(kEmbeddedKeys[key], *reference);
    }
    return ef;
}

void PDFFileSpecification::SetPath(const CUString& path)
{
    // A URL skips normalizing because dropping empty components would turn its "://" into ":/".
    // The form is read at this moment; calling SetForm afterwards does not convert the path again.
    m_uf = m_form == kURLForm ? path : ToPDFPath(path);
    m_f = EncodePdfTextString(m_uf);
}

CUString PDFFileSpecification::GetPreferredName() const
{
    // F holds raw PDF string bytes, so they are decoded to text before they can stand in for UF.
    return m_uf.IsEmpty() ? CUString::Create_Text_String(m_f.View()) : m_uf;
}

CUString PDFFileSpecification::GetName() const
{
    return SafeFileName(GetPreferredName());
}

CUString PDFFileSpecification::SafeFileName(const CUString& name)
{
    std::u16string_view units = name.View();
    // Both separators count here, whichever system wrote the name: "dir\a.pdf" and "dir/a.pdf"
    // both give "a.pdf".
    const size_t separator = units.find_last_of(u"/\\");
    if (separator != std::u16string_view::npos)
        units.remove_prefix(separator + 1);
    // A drive prefix ("C:") names a place, not a file.
    if (units.size() >= 2 && units[1] == u':' &&
        ((units[0] >= u'A' && units[0] <= u'Z') || (units[0] >= u'a' && units[0] <= u'z')))
        units.remove_prefix(2);
    // Checked after both prefixes are gone, since removing them can expose such a name: "C:.." is
    // reduced to ".." and gives an empty result.
    if (units.empty() || units == u"." || units == u"..")
        return CUString();
    for (char16_t unit : units) {
        // One control character rejects the whole name; removing just that character would produce
        // a name the document never held.
        if (unit < 0x20 || unit == 0x7F)
            return CUString();
    }
    return CUString(units);
}

bool PDFFileSpecification::IsAbsolute() const
{
    if (m_form == kURLForm)
        return true;
    const CUString name = GetPreferredName();
    return !name.IsEmpty() && name[0] == u'/';
}

CUString PDFFileSpecification::GetWindowsPath() const
{
    if (m_form == kURLForm)
        return GetPreferredName();
    return ToWindowsPath(GetPreferredName());
}

CUString PDFFileSpecification::GetFileName(const CUString& documentPath) const
{
    // Absolute names and URLs are settled first, so they resolve even when the document's path has
    // no folder.
    if (IsAbsolute())
        return GetWindowsPath();
    const CUString name = GetWindowsPath();
    if (name.IsEmpty())
        return CUString(); // a specification that names nothing resolves to nothing
    int32_t separator = -1;
    if (!documentPath.FindLast(u'/', separator))
        return CUString();
    // The count is separator + 1 so that the "/" itself is kept: for "/home/u/a.pdf" the last one
    // is at index 7, and Mid(0, 8) gives "/home/u/", to which "b.pdf" is added.
    return documentPath.Mid(0, separator + 1) + name;
}

CUString PDFFileSpecification::GetFileName(CPDF_File& file) const
{
    return GetFileName(file.GetDiskFile().GetPath());
}

std::shared_ptr<EmbeddedFile> PDFFileSpecification::GetEmbeddedFile() const
{
    // Files held under Mac and Unix are read and saved but not considered here, so with only those
    // present the size and dates come from the disk.
    for (EmbeddedKey key : {kEF_F, kEF_UF, kEF_DOS}) {
        if (m_embedded[key])
            return m_embedded[key];
    }
    return nullptr;
}

std::optional<int64_t> PDFFileSpecification::GetSize(CPDF_File& file) const
{
    // An embedded file decides alone: whatever it answers is returned, and the disk is not
    // consulted as a second choice.
    if (std::shared_ptr<EmbeddedFile> embedded = GetEmbeddedFile())
        return embedded->GetSize();
    CDisk_File disk;
    // The form is tested first so that a URL is not opened as if it were a local path.
    if (m_form == kURLForm || !disk.Open(GetFileName(file), true))
        return std::nullopt;
    return disk.GetSize();
}

std::optional<PDFDate> PDFFileSpecification::GetCreationDate(CPDF_File& file) const
{
    if (std::shared_ptr<EmbeddedFile> embedded = GetEmbeddedFile())
        return embedded->GetCreationDate();
    // The member function passed in selects which time is read; opening the file and handling
    // failure are the same for both dates.
    return DiskFileDate(file, &CDisk_File::GetCreationTime);
}

std::optional<PDFDate> PDFFileSpecification::GetModDate(CPDF_File& file) const
{
    if (std::shared_ptr<EmbeddedFile> embedded = GetEmbeddedFile())
        return embedded->GetModDate();
    return DiskFileDate(file, &CDisk_File::GetLastWriteTime);
}

std::optional<PDFDate> PDFFileSpecification::DiskFileDate(CPDF_File& file,
                                                          int64_t (CDisk_File::*fileTime)() const) const
{
    CDisk_File disk;
    // A time of 0 is taken as unknown and gives no date, just as a file that cannot be opened
    // does.
    if (m_form == kURLForm || !disk.Open(GetFileName(file), true) || (disk.*fileTime)() == 0)
        return std::nullopt;
    return EmbeddedFile::DateOfFileTime((disk.*fileTime)());
}

CUString PDFFileSpecification::ToPDFPath(const CUString& path)
{
    return NormalizedPath(path);
}

CUString PDFFileSpecification::ToWindowsPath(const CUString& name)
{
    return NormalizedPath(name);
}

} // namespace Zelk
