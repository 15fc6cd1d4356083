#pragma once

// Reading and writing the entries of a structure dictionary (the catalog, a page) that are held
// as wrappers: a dictionary or an array, either direct or by reference. A value of another kind is
// kept as read among the structure's other entries, with a line in the execution log, so that a
// file with an odd entry still opens and loses nothing.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/objects/base/Execution_Log.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

// Stores a copy of the entry among the kept entries and says so in the log ("Catalog", "Page 7").
inline void KeepEntryAsRead(PDFObjectDictionary& kept, std::string_view owner, const CAString& key,
                            const PDFObject& value)
{
    CAString text(std::string(owner) + ": /");
    text.Append(key);
    text.AppendText(" of an unexpected kind is kept as read");
    WriteExecutionLog(text);
    kept.Set(key, value);
}

// Says in the log that an entry the document cannot read ("Named script", its name, the error's
// code) is left out of its model and kept as read.
inline void LogEntryKeptAsRead(std::string_view what, const CAString& name, int32_t code)
{
    CAString text(std::string(what) + " ");
    text.Append(name);
    text.AppendText(" cannot be read (error ");
    text.Append(CAString::ConstructFromInt64(code));
    text.AppendText(") and is kept as read");
    WriteExecutionLog(text);
}

inline bool IsDictionaryOrReference(const PDFObject& value)
{
    return value.GetType() == EPOT_Dictionary || value.GetType() == EPOT_Reference;
}

inline bool IsArrayOrReference(const PDFObject& value)
{
    return value.GetType() == EPOT_Array || value.GetType() == EPOT_Reference;
}

// When the key is one of the keys, reads its value into the wrapper at the same index (raising
// with the code and "prefix" followed by the key when the wrapper refuses it) or keeps it as read;
// false when the key is none of them.
template <class Wrapper, size_t N>
bool ReadWrapperEntry(const char* const (&keys)[N], std::unique_ptr<Wrapper> (&fields)[N],
                      const CAString& key, const PDFObject& value, int32_t code, std::string_view prefix,
                      PDFObjectDictionary& kept, std::string_view owner)
{
    for (size_t i = 0; i < N; ++i) {
        if (key.Str() != keys[i])
            continue;
        const bool accepted =
            std::is_same_v<Wrapper, CPDF_Array> ? IsArrayOrReference(value) : IsDictionaryOrReference(value);
        if (accepted)
            fields[i] = std::make_unique<Wrapper>(&value, code, std::string(prefix) + keys[i]);
        else
            KeepEntryAsRead(kept, owner, key, value);
        return true;
    }
    return false;
}

// Writes the reference of each wrapper present under its key, first making a directly held value
// a new object of the file (the wrapper then holds its reference).
template <class Wrapper, size_t N>
void WriteIndirectEntries(PDFObjectDictionary& out, const char* const (&keys)[N],
                          const std::unique_ptr<Wrapper> (&fields)[N], CPDF_File& file)
{
    for (size_t i = 0; i < N; ++i)
        if (fields[i])
            if (const PDFObjectReference* reference = fields[i]->MakeIndirect(file))
                out.Set(CAString(keys[i]), *reference);
}

// Writes each dictionary present under its key as it was read: a dictionary held directly stays
// direct (readers take some entries, a page's AA among them, only as direct dictionaries), a
// reference stays a reference.
template <size_t N>
void WriteDictionaryEntries(PDFObjectDictionary& out, const char* const (&keys)[N],
                            const std::unique_ptr<CPDF_Dictionary> (&fields)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (fields[i] && (fields[i]->GetReference() || fields[i]->HoldsDictionary()))
            out.Set(CAString(keys[i]), *fields[i]->Save());
}

} // namespace Zelk
