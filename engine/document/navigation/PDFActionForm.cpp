/*
 * Turns ResetForm and ImportData action dictionaries into objects, carries them out through the
 * form services and writes them back. A field list travels as ActionFieldEntry values: the read
 * helpers fill them from Fields and Flags, ToFieldSelection turns them into what the form takes,
 * and the write helpers rebuild the array. Bit 0 of the flags decides whether the list names the
 * fields to act on or the ones to leave alone, so list and flags have to be read, used and written
 * as a pair.
 */
#include "engine/document/navigation/PDFActionForm.h"

#include "engine/document/forms/FdfDocument.h"
#include "engine/document/navigation/PDFFileSpecification.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {

bool ReadActionFields(const PDFObject* fields, CPDF_File& file, std::vector<ActionFieldEntry>& entries)
{
    const ResolvedObject held(fields, file);
    const auto* array = held.As<PDFObjectArray>();
    // False is kept apart from an empty array, which returns true with no entries: the caller
    // reads the first as every field and the second as an empty list.
    if (!array)
        return false;
    for (const auto& element : *array) {
        // Elements are tested as stored, without resolving them, so a reference stays a reference
        // and ToFieldSelection can still ask it for its object number.
        if (const auto* reference = ObjectCast<PDFObjectReference>(element.get()))
            entries.push_back(
                ActionFieldEntry{std::make_shared<PDFObjectReference>(*reference), CAString(), false});
        else if (const auto* name = ObjectCast<PDFObjectLiteral>(element.get()))
            entries.push_back(ActionFieldEntry{nullptr, name->GetBytes(), true});
    }
    return true;
}

std::unique_ptr<PDFObjectArray> WriteActionFields(const std::vector<ActionFieldEntry>& entries)
{
    auto array = std::make_unique<PDFObjectArray>();
    for (const ActionFieldEntry& entry : entries) {
        // An entry with neither a name nor a reference is skipped, so the array can be shorter
        // than the list.
        if (entry.byName)
            array->Add(std::make_unique<PDFObjectLiteral>(entry.name));
        else if (entry.reference)
            array->AddClone(*entry.reference);
    }
    return array;
}

void ReadActionFieldSelection(const PDFObjectDictionary& dictionary, CPDF_File& file,
                              std::vector<ActionFieldEntry>& entries, int32_t& flags)
{
    const ResolvedObject number(dictionary.Get("Flags"), file);
    // Without a numeric Flags the caller's value stays, so it has to be initialised beforehand;
    // ResetForm starts from 0.
    if (const auto* value = dynamic_cast<const PDFObjectNumber*>(number.object))
        flags = static_cast<int32_t>(value->GetInteger());
    // Has to follow the reading of Flags, whose assignment would wipe bit 0 again. Flags 2 without
    // a Fields array gives 3; neither key gives 1.
    if (!ReadActionFields(dictionary.Get("Fields"), file, entries))
        flags |= 1;
}

void WriteActionFieldSelection(PDFObjectDictionary& dictionary, const std::vector<ActionFieldEntry>& entries,
                               int32_t flags)
{
    // An empty list is written too while bit 0 is clear: read back without Fields, the action
    // would mean every field instead of none.
    if (!entries.empty() || (flags & 1) == 0)
        dictionary.Set("Fields", WriteActionFields(entries));
    if (flags != 0)
        dictionary.Set("Flags", std::make_unique<PDFObjectInt>(flags));
}

ActionFieldSelection ToFieldSelection(const std::vector<ActionFieldEntry>& entries)
{
    ActionFieldSelection selection;
    for (const ActionFieldEntry& entry : entries) {
        // The order between names and references is lost here: reference 12, name "a", reference 7
        // becomes names {a} and object numbers {12, 7}.
        if (entry.byName)
            selection.names.push_back(CUString::Create_Text_String(entry.name.View()));
        else if (entry.reference)
            selection.objectNumbers.push_back(entry.reference->GetObjectNumber());
    }
    return selection;
}

// ---- ResetForm ----

PDFActionResetForm::PDFActionResetForm(const CPDF_Dictionary& source, const ActionCatalog& catalog)
    : PDFAction(kActionResetForm, source, catalog)
{
    const std::shared_ptr<PDFObjectDictionary> dictionary = SourceDictionary();
    if (dictionary)
        ReadActionFieldSelection(*dictionary, File(), m_fields, m_flags);
}

std::unique_ptr<PDFObjectDictionary> PDFActionResetForm::Save(const PDFObjectReference* next) const
{
    std::unique_ptr<PDFObjectDictionary> dictionary = SaveBase(next);
    dictionary->Set("S", std::make_unique<PDFObjectName>("ResetForm"));
    WriteActionFieldSelection(*dictionary, m_fields, m_flags);
    return dictionary;
}

int32_t PDFActionResetForm::Reset(ActionFormServices& form) const
{
    // Read without Fields, the list is empty and the second argument false, so nothing is left out
    // of the reset. An empty Fields array with flags 0 passes true instead, and selects nothing.
    return form.ResetFields(ToFieldSelection(m_fields), ResetsListedFields());
}

// ---- ImportData ----

PDFActionImportData::PDFActionImportData(const CPDF_Dictionary& source, const ActionCatalog& catalog)
    : PDFAction(kActionImportData, source, catalog)
{
    const std::shared_ptr<PDFObjectDictionary> dictionary = SourceDictionary();
    if (dictionary && dictionary->Get("F"))
        m_specification = LoadActionFileSpecification(dictionary->Get("F"), File());
}

PDFActionImportData::~PDFActionImportData() = default;

CUString PDFActionImportData::GetFileName() const
{
    return m_specification ? m_specification->GetFileName(File()) : CUString();
}

bool PDFActionImportData::Import(ActionFormServices& form) const
{
    const CUString path = GetFileName();
    if (path.IsEmpty())
        return false;
    // The FDF document lives only until this method returns, so the form must not hold on to it
    // after ImportFdf.
    const std::unique_ptr<FdfDocument> data = FdfDocument::Open(path);
    if (!data)
        return false;
    form.ImportFdf(*data);
    return true;
}

std::unique_ptr<PDFObjectDictionary> PDFActionImportData::Save(const PDFObjectReference* next) const
{
    std::unique_ptr<PDFObjectDictionary> dictionary = SaveBase(next);
    dictionary->Set("S", std::make_unique<PDFObjectName>("ImportData"));
    if (m_specification)
        dictionary->Set("F", *m_specification->Save(File()));
    return dictionary;
}

} // namespace Zelk
