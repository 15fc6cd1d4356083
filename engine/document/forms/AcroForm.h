#pragma once

// AcroForm: the document's interactive form as the document model sees it. Until the form layer
// reads fields, this form keeps the catalog's AcroForm entry exactly as read and gives it back on
// save, so that no form data is lost, and the field services (reset, export, import) work over a
// plain list of fields that its owner fills (none are read from the file). The document owns the
// form; the file is borrowed.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/document/navigation/ActionFormServices.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"

namespace Zelk {

class CPDF_File;
class Repository;

// The fields an action names, and field values as FDF data carries them.
using FormFieldList = ActionFieldSelection;
using FormFieldValues = ActionFieldValues;

// One field as the field services see it: its fully qualified name (partial names joined by
// "."), the object number of its dictionary (0 for none), its value and the value a reset gives
// back.
struct FormFieldEntry
{
    CUString name;
    uint32_t objectNumber = 0;
    CUString value;
    CUString defaultValue;
};

class AcroForm : public ActionFormServices
{
public:
    // An empty form: no AcroForm entry, nothing to save.
    AcroForm() = default;
    // An empty form whose default resources come from the document's resource cache.
    explicit AcroForm(Repository& repository) : m_repository(&repository) {}

    // Takes the catalog's AcroForm entry (a reference or a direct dictionary; an empty wrapper
    // leaves the form empty).
    void Load(const CPDF_Dictionary& acroForm, CPDF_File& file);

    // The reference of the AcroForm dictionary to write into the catalog: the one read, unchanged;
    // a direct dictionary is first added to the file as a new object. Null when the document has
    // no form.
    std::shared_ptr<PDFObjectReference> Save();

    // Recomputes the status of the signature fields after a save: none are known yet.
    void ValidateSignatures() {}

    // Appends a field to the form's field list.
    void AddField(FormFieldEntry field) { m_fields.push_back(std::move(field)); }
    const std::vector<FormFieldEntry>& GetFields() const { return m_fields; }

    // name=value& for every selected field (a field is selected when its being named in the list,
    // by name or object number, equals include), in field order, the name and the value (UTF-8)
    // URL-escaped; empty when none is selected.
    CAString ExportUrlEncoded(const FormFieldList& fields, bool include) const override;
    // The selected fields that have a value (not empty), for an FDF document.
    FormFieldValues ExportFdf(const FormFieldList& fields, bool include) const;
    FormFieldValues ExportFieldValues(const FormFieldList& fields, bool include) const override
    {
        return ExportFdf(fields, include);
    }
    // Sets each named field that exists to its value; returns how many were set.
    int32_t ImportFdf(const FormFieldValues& values);
    // Resets every selected field to its default value; returns how many were reset.
    int32_t ResetFields(const FormFieldList& fields, bool include) override;
    // What the import-data action asks: the same as ImportFdf.
    int32_t ImportFieldValues(const FormFieldValues& values) override { return ImportFdf(values); }

    bool HasForm() const { return m_acroForm != nullptr; }

private:
    Repository* m_repository = nullptr;
    CPDF_File* m_file = nullptr;
    std::unique_ptr<CPDF_Dictionary> m_acroForm;
    std::vector<FormFieldEntry> m_fields;
};

} // namespace Zelk
