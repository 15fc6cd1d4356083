#pragma once

// FileInfo: the document information dictionary (the trailer's Info) as its nine values in wide
// text, read when the document opens, shown and changed by the document properties, and written
// anew on every save. Entries other than the nine, and any of the nine whose value was of the
// wrong kind, are kept as read and written back unchanged unless the value was set. The document
// holds it by shared pointer; the file is borrowed and must outlive it.
#include <cstdint>

#include "engine/objects/base/UString.h"
#include "engine/objects/syntax/PDFDate.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CPDF_File;

// What the program puts into the information when a document is opened or saved; an empty
// value gives no default.
struct DocumentInfoDefaults
{
    CUString author;      // the user's name
    CUString application; // the product's name, for Creator and Producer
    CUString title;
};

class FileInfo
{
public:
    // Every value empty, then the defaults applied.
    FileInfo(CPDF_File& file, const DocumentInfoDefaults& defaults);
    // The values read from the Info dictionary (or a reference to it; anything else holds no
    // values), then the defaults applied. A value of the wrong kind is left empty, its error
    // written to the execution log.
    FileInfo(CPDF_File& file, const PDFObject* info, const DocumentInfoDefaults& defaults);

    // A non-empty author replaces the author, a non-empty application the creator and the
    // producer; with both, the modification date and the creation date become now. Each
    // replacement marks the information changed. The title default is used only by Save.
    void ApplyDefaults(const DocumentInfoDefaults& defaults);
    void ApplyDefaults(const DocumentInfoDefaults& defaults, const ClockReading& now);

    CUString GetTitle() const { return m_title; }
    CUString GetAuthor() const { return m_author; }
    CUString GetSubject() const { return m_subject; }
    CUString GetKeywords() const { return m_keywords; }
    CUString GetCreator() const { return m_creator; }
    CUString GetProducer() const { return m_producer; }
    // The dates as their PDF date text ("D:20240102030405+01'00'"), Trapped as the name's text.
    CUString GetCreationDate() const { return m_creationDate; }
    CUString GetModDate() const { return m_modDate; }
    CUString GetTrapped() const { return m_trapped; }

    void SetTitle(const CUString& value);
    void SetAuthor(const CUString& value);
    void SetSubject(const CUString& value);
    void SetKeywords(const CUString& value);
    void SetCreator(const CUString& value);
    void SetProducer(const CUString& value);
    bool IsChanged() const { return m_changed; }

    // The dates as "DD.MM.YYYY HH:mm:SS"; empty when there is no date.
    CUString GetCreationDateText() const;
    CUString GetModDateText() const;
    // The header version of the open file: major number in the high byte, minor in the low.
    uint16_t GetVersion() const;
    // The size of the open file in bytes.
    int64_t GetFileSize() const;

    // Writes a fresh Info dictionary: the kept entries, then the title, author, creator and
    // producer (each replaced by its non-empty default first), subject, keywords and Trapped when
    // not empty, CreationDate (now when there was none) and ModDate (always now). The dictionary
    // replaces the object the trailer's Info refers to, or becomes a new object that Info then
    // refers to. The file's next save is written as version 1.7. Raises what the file raises.
    void Save(const DocumentInfoDefaults& defaults);
    void Save(const DocumentInfoDefaults& defaults, const ClockReading& now);

private:
    // The text of a string value (a reference is resolved); raises CObjects_Exception 15 for
    // anything else.
    static CUString Create_String(const PDFObject& value, CPDF_File& file);
    // The text of a name value (a reference is resolved); raises CObjects_Exception 15 for
    // anything else.
    static CUString Create_Name(const PDFObject& value, CPDF_File& file);

    // Stores a value the program set: it replaces any kept entry of its key.
    void Replace(CUString& field, const char* key, const CUString& value);

    CPDF_File* m_file;
    CUString m_title;
    CUString m_author;
    CUString m_subject;
    CUString m_keywords;
    CUString m_creator;
    CUString m_producer;
    CUString m_creationDate;
    CUString m_modDate;
    CUString m_trapped;
    bool m_changed = false;
    // The entries read that are none of the values above, written back as they were.
    PDFObjectDictionary m_kept;
};

} // namespace Zelk
