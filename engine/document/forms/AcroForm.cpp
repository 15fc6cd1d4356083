/*
 * Keeps a copy of the catalog's AcroForm entry for saving and, separately, runs export, import and
 * reset over an in-memory field list. Load stores the entry and borrows the file, which Save needs
 * later to turn the dictionary into a reference. The field services read and change only m_fields,
 * so their results do not reach the stored dictionary.
 */
#include "engine/document/forms/AcroForm.h"

#include <algorithm>
#include <string>

#include "engine/objects/file/PDF_File.h"
#include "engine/objects/startup/FormTransfer.h"

namespace Zelk {
namespace {

bool IsListed(const FormFieldEntry& field, const FormFieldList& list)
{
    if (std::find(list.names.begin(), list.names.end(), field.name) != list.names.end())
        return true;
    // Zero means the field has no dictionary, so it is ruled out first; otherwise a 0 in the list
    // would match each such field.
    return field.objectNumber != 0 && std::find(list.objectNumbers.begin(), list.objectNumbers.end(),
                                                field.objectNumber) != list.objectNumbers.end();
}

} // namespace

void AcroForm::Load(const CPDF_Dictionary& acroForm, CPDF_File& file)
{
    m_file = &file;
    if (acroForm.GetReference() || acroForm.Get_Dictionary(file))
        m_acroForm = std::make_unique<CPDF_Dictionary>(acroForm);
    else
        m_acroForm.reset();
}

std::shared_ptr<PDFObjectReference> AcroForm::Save()
{
    if (!m_acroForm || !m_file)
        return nullptr;
    const PDFObjectReference* reference = m_acroForm->MakeIndirect(*m_file);
    if (!reference)
        return nullptr;
    return std::make_shared<PDFObjectReference>(reference->GetObjectNumber(), reference->GetGeneration());
}

CAString AcroForm::ExportUrlEncoded(const FormFieldList& fields, bool include) const
{
    std::string text;
    for (const FormFieldEntry& field : m_fields) {
        // With fields A and B and a list naming A, include true writes A and include false writes
        // B.
        if (IsListed(field, fields) != include)
            continue;
        text += EscapeUrlText(field.name.ToUtf8()).View();
        text += '=';
        text += EscapeUrlText(field.value.ToUtf8()).View();
        text += '&';
    }
    return CAString(std::move(text));
}

FormFieldValues AcroForm::ExportFdf(const FormFieldList& fields, bool include) const
{
    FormFieldValues values;
    for (const FormFieldEntry& field : m_fields) {
        // Unlike ExportUrlEncoded, which writes "name=&" for an empty value, this leaves the field
        // out.
        if (IsListed(field, fields) == include && !field.value.IsEmpty())
            values.emplace_back(field.name, field.value);
    }
    return values;
}

int32_t AcroForm::ImportFdf(const FormFieldValues& values)
{
    int32_t set = 0;
    for (const auto& [name, value] : values) {
        for (FormFieldEntry& field : m_fields) {
            // The search goes on after a match, so one pair that fits two fields of the same name
            // sets both and counts 2.
            if (field.name == name) {
                field.value = value;
                ++set;
            }
        }
    }
    return set;
}

int32_t AcroForm::ResetFields(const FormFieldList& fields, bool include)
{
    int32_t reset = 0;
    for (FormFieldEntry& field : m_fields) {
        if (IsListed(field, fields) == include) {
            field.value = field.defaultValue;
            ++reset;
        }
    }
    return reset;
}

} // namespace Zelk
