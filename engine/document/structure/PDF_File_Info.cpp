/*
 * Keeps the document information as editable text beside a dictionary of entries it could not or
 * need not interpret. Reading first copies every entry into that dictionary, then removes each one
 * that converts to a field, so an entry lives in one place or the other. Setting a field removes
 * its kept entry too. Saving starts from a clone of the kept entries, lays the fields over it and
 * puts the result into the file as the Info object.
 */
#include "engine/document/structure/PDF_File_Info.h"

#include "engine/document/structure/PdfTextString.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {
namespace {

CUString NowAsPdfDate(const ClockReading& now)
{
    PDFDate date;
    date.SetNow(now);
    return CUString::ConstructFromAString(date.ToPDFString());
}

CUString LongDateText(const CUString& date)
{
    // An empty date gives empty text and never reaches the date parser.
    if (date.IsEmpty())
        return CUString();
    return CUString::ConstructFromAString(PDFDate(CAString::ConstructFromWide(date)).ToLongDisplayString());
}

std::unique_ptr<PDFObject> TextObject(const CUString& text)
{
    return std::make_unique<PDFObjectLiteral>(EncodePdfTextString(text));
}

} // namespace

FileInfo::FileInfo(CPDF_File& file, const DocumentInfoDefaults& defaults) : m_file(&file)
{
    ApplyDefaults(defaults);
}

FileInfo::FileInfo(CPDF_File& file, const PDFObject* info, const DocumentInfoDefaults& defaults)
    : m_file(&file)
{
    const ResolvedObject held(info, file);
    if (const auto* dictionary = held.As<PDFObjectDictionary>()) {
        const std::pair<const char*, CUString*> strings[] = {{"Title", &m_title},
                                                             {"Author", &m_author},
                                                             {"Subject", &m_subject},
                                                             {"Keywords", &m_keywords},
                                                             {"Creator", &m_creator},
                                                             {"Producer", &m_producer},
                                                             {"CreationDate", &m_creationDate},
                                                             {"ModDate", &m_modDate}};
        // Everything is kept at first; the loops below take out what they can read. What remains
        // is foreign keys and values of the wrong kind.
        for (const auto& [key, entry] : *dictionary)
            m_kept.Set(key, *entry);
        // A value of the wrong kind stays empty; its error has been logged as it was raised.
        for (const auto& [key, field] : strings) {
            if (const PDFObject* value = dictionary->Get(key)) {
                try {
                    *field = Create_String(*value, file);
                    // Reached only when the conversion succeeded. For a Title stored as a number,
                    // Create_String raises, m_title stays empty and the number stays in m_kept, to
                    // be written back by Save unless a title is set.
                    m_kept.Detach(key);
                } catch (const CZelk_Exception&) {
                }
            }
        }
        if (const PDFObject* value = dictionary->Get("Trapped")) {
            try {
                // Trapped is read apart from the others because it must be a name, not a string; a
                // failure likewise leaves the entry kept.
                m_trapped = Create_Name(*value, file);
                m_kept.Detach("Trapped");
            } catch (const CZelk_Exception&) {
            }
        }
    }
    // Applied after reading so that non-empty defaults win over the file's values; in the other
    // order the file would overwrite them.
    ApplyDefaults(defaults);
}

CUString FileInfo::Create_String(const PDFObject& value, CPDF_File& file)
{
    // A reference is loaded and its target checked here, because the text conversion needs the
    // string object itself. The two branches raise the same code with different messages.
    if (const auto* reference = ObjectCast<PDFObjectReference>(&value)) {
        const std::shared_ptr<PDFObject> target = file.LoadObjByRef(*reference);
        if (!ObjectCast<PDFObjectLiteral>(target.get()) && !ObjectCast<PDFObjectHexString>(target.get()))
            ThrowDecorated<CObjects_Exception>(kErrorWrongObjectType, "Object type is not string");
        return CUString::Create_Text_String(*target);
    }
    if (!ObjectCast<PDFObjectLiteral>(&value) && !ObjectCast<PDFObjectHexString>(&value))
        ThrowDecorated<CObjects_Exception>(kErrorWrongObjectType, "Object type is not refence");
    return CUString::Create_Text_String(value);
}

CUString FileInfo::Create_Name(const PDFObject& value, CPDF_File& file)
{
    const ResolvedObject held(&value, file);
    const auto* trapped = held.As<PDFObjectName>();
    if (!trapped)
        ThrowDecorated<CObjects_Exception>(kErrorWrongObjectType, "Object type is not name");
    return CUString::ConstructFromAString(trapped->GetName());
}

void FileInfo::ApplyDefaults(const DocumentInfoDefaults& defaults)
{
    ApplyDefaults(defaults, PDFDate::ReadSystemClock());
}

void FileInfo::ApplyDefaults(const DocumentInfoDefaults& defaults, const ClockReading& now)
{
    if (!defaults.author.IsEmpty())
        Replace(m_author, "Author", defaults.author);
    if (!defaults.application.IsEmpty()) {
        Replace(m_producer, "Producer", defaults.application);
        Replace(m_creator, "Creator", defaults.application);
    }
    // The dates change only when both defaults are given. With an author alone, the author is
    // replaced and both dates stay as read.
    if (!defaults.author.IsEmpty() && !defaults.application.IsEmpty()) {
        // One text serves both fields, so the creation and modification dates come out identical,
        // even where the file already had a creation date.
        const CUString date = NowAsPdfDate(now);
        Replace(m_modDate, "ModDate", date);
        Replace(m_creationDate, "CreationDate", date);
    }
}

void FileInfo::Replace(CUString& field, const char* key, const CUString& value)
{
    field = value;
    // Needed above all when the new value is empty: Save writes nothing for an empty field, so a
    // kept entry of the wrong kind would otherwise reappear in the file after the user cleared it.
    m_kept.Detach(key);
    m_changed = true;
}

void FileInfo::SetTitle(const CUString& value)
{
    Replace(m_title, "Title", value);
}

void FileInfo::SetAuthor(const CUString& value)
{
    Replace(m_author, "Author", value);
}

void FileInfo::SetSubject(const CUString& value)
{
    Replace(m_subject, "Subject", value);
}

void FileInfo::SetKeywords(const CUString& value)
{
    Replace(m_keywords, "Keywords", value);
}

void FileInfo::SetCreator(const CUString& value)
{
    Replace(m_creator, "Creator", value);
}

void FileInfo::SetProducer(const CUString& value)
{
    Replace(m_producer, "Producer", value);
}

CUString FileInfo::GetCreationDateText() const
{
    return LongDateText(m_creationDate);
}

CUString FileInfo::GetModDateText() const
{
    return LongDateText(m_modDate);
}

uint16_t FileInfo::GetVersion() const
{
    // Version 1.7 gives 1 << 8 | 7, which is 263 or 0x0107, so versions compare in order as plain
    // numbers while the minor number fits in a byte.
    return static_cast<uint16_t>(m_file->GetMajorVersion() << 8 | m_file->GetMinorVersion());
}

int64_t FileInfo::GetFileSize() const
{
    return m_file->GetDiskFile().GetSize();
}

void FileInfo::Save(const DocumentInfoDefaults& defaults)
{
    Save(defaults, PDFDate::ReadSystemClock());
}

void FileInfo::Save(const DocumentInfoDefaults& defaults, const ClockReading& now)
{
    // A clone, because the dictionary is handed over to the file below while m_kept must remain
    // for later saves.
    auto info = CloneAs(m_kept);
    auto text = [&](const char* key, const CUString& value) {
        // An empty field leaves the clone as it is, so a kept entry under the same key survives.
        if (!value.IsEmpty())
            info->Set(CAString(key), TextObject(value));
    };
    // Replace detaches the key from m_kept, not from the clone already made. The clone is still
    // right, since the default is not empty and the next call overwrites its entry.
    if (!defaults.title.IsEmpty())
        Replace(m_title, "Title", defaults.title);
    text("Title", m_title);
    if (!defaults.author.IsEmpty())
        Replace(m_author, "Author", defaults.author);
    text("Author", m_author);
    text("Subject", m_subject);
    text("Keywords", m_keywords);
    if (!defaults.application.IsEmpty()) {
        Replace(m_creator, "Creator", defaults.application);
        Replace(m_producer, "Producer", defaults.application);
    }
    text("Creator", m_creator);
    text("Producer", m_producer);
    // A creation date that could not be read also counts as empty here, so its kept entry in the
    // clone is overwritten with the current time. The field keeps that time, and later saves write
    // the same creation date.
    if (m_creationDate.IsEmpty())
        m_creationDate = NowAsPdfDate(now);
    info->Set(CAString("CreationDate"), TextObject(m_creationDate));
    m_modDate = NowAsPdfDate(now);
    info->Set(CAString("ModDate"), TextObject(m_modDate));
    if (!m_trapped.IsEmpty())
        info->Set(CAString("Trapped"),
                  std::make_unique<PDFObjectName>(CAString::ConstructFromWide(m_trapped)));

    m_file->SetVersion(1, 7);
    CPDF_Xref_Table* table = m_file->GetXrefTable();
    if (const auto* reference = table ? ObjectCast<PDFObjectReference>(table->GetInfo()) : nullptr) {
        // The object number is reused, so the trailer's Info reference stays valid without being
        // changed. Both branches move info away; nothing may use it afterwards.
        m_file->Replace_Object(reference->GetObjectNumber(), std::move(info));
    } else {
        const std::shared_ptr<PDFObjectReference> added = m_file->Add_Object(std::move(info));
        if (table)
            table->SetInfo(added.get());
    }
}

} // namespace Zelk
