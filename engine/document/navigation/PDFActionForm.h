#pragma once

// The form actions that act on the document's own form: resetting fields (ResetForm) and
// importing field values from an FDF file (ImportData), with the field list that reset and
// submit actions share.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/document/navigation/ActionFormServices.h"
#include "engine/document/navigation/PDFAction.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

class PDFFileSpecification;

// One element of a Fields array: a field dictionary's reference, or a field's fully qualified
// name (partial names joined by ".").
struct ActionFieldEntry
{
    std::shared_ptr<PDFObjectReference> reference; // null for a name
    CAString name;                                 // the name's bytes, a PDF text string
    bool byName = false;
};

// The entries of a Fields value (a reference is loaded): references and literal strings, in
// order; other elements are dropped. False, with no entries, when the value is no array.
bool ReadActionFields(const PDFObject* fields, CPDF_File& file, std::vector<ActionFieldEntry>& entries);
// The Fields array of the entries: literal strings of the names and copies of the references.
std::unique_ptr<PDFObjectArray> WriteActionFields(const std::vector<ActionFieldEntry>& entries);
// Flags (when a number) and Fields of a reset or submit action's dictionary; without a Fields
// array the flags get bit 0, so that the action means every field.
void ReadActionFieldSelection(const PDFObjectDictionary& dictionary, CPDF_File& file,
                              std::vector<ActionFieldEntry>& entries, int32_t& flags);
// Fields when the entries are not empty or bit 0 of the flags is clear (so that an empty list
// still means no field), and Flags when not 0, into the action's dictionary.
void WriteActionFieldSelection(PDFObjectDictionary& dictionary, const std::vector<ActionFieldEntry>& entries,
                               int32_t flags);
// The entries as the form takes them: names as text, references by object number.
ActionFieldSelection ToFieldSelection(const std::vector<ActionFieldEntry>& entries);

class PDFActionResetForm : public PDFAction
{
public:
    // Bit 0 of the flags: the listed fields are the ones left alone rather than the ones reset.
    static constexpr int32_t kExclude = 1;

    // Reads Flags (when a number) and Fields (when an array); without Fields the flags get bit 0,
    // so that every field is meant.
    PDFActionResetForm(const CPDF_Dictionary& source, const ActionCatalog& catalog);

    const std::vector<ActionFieldEntry>& GetFields() const { return m_fields; }
    int32_t GetFlags() const { return m_flags; }
    // True when the listed fields are the ones reset, false when they are the ones left alone.
    bool ResetsListedFields() const { return (m_flags & kExclude) == 0; }
    // Resets the fields of the document's form that the action selects; how many were reset.
    int32_t Reset(ActionFormServices& form) const;
    // S ResetForm, Fields and Flags as WriteActionFieldSelection writes them.
    std::unique_ptr<PDFObjectDictionary> Save(const PDFObjectReference* next) const override;

private:
    std::vector<ActionFieldEntry> m_fields;
    int32_t m_flags = 0;
};

class PDFActionImportData : public PDFAction
{
public:
    // Reads F, when present, as the file specification of the FDF file.
    PDFActionImportData(const CPDF_Dictionary& source, const ActionCatalog& catalog);
    ~PDFActionImportData() override;

    std::shared_ptr<PDFFileSpecification> GetFileSpecification() const { return m_specification; }
    // The path of the FDF file, resolved against the document's own file; empty without a file
    // specification. The user interface shows it when it asks before importing.
    CUString GetFileName() const;
    // Sets the form's fields to the values of the FDF file; false, with the form untouched, when
    // the action names no file or the file is not an FDF file (no other kind of file is read).
    bool Import(ActionFormServices& form) const;
    // S ImportData, F when there is a file specification.
    std::unique_ptr<PDFObjectDictionary> Save(const PDFObjectReference* next) const override;

private:
    std::shared_ptr<PDFFileSpecification> m_specification;
};

} // namespace Zelk
