/*
 * Writes actions back as dictionaries and reads the values that action kinds share. SaveIndirect
 * calls the virtual Save, so a derived kind decides its entries, while the base class copies its
 * source through SaveKept. The catalog's file resolves references and receives the new objects.
 */
#include "engine/document/navigation/PDFAction.h"

#include "engine/document/navigation/PDFFileSpecification.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {

std::shared_ptr<PDFObjectDictionary> PDFAction::SourceDictionary() const
{
    if (!m_catalog.file)
        return nullptr;
    return m_source.Get_Dictionary(*m_catalog.file);
}

std::unique_ptr<PDFObjectDictionary> PDFAction::SaveBase(const PDFObjectReference* next)
{
    auto dictionary = std::make_unique<PDFObjectDictionary>();
    dictionary->Set("Type", std::make_unique<PDFObjectName>("Action"));
    if (next)
        dictionary->Set("Next", *next);
    return dictionary;
}

std::unique_ptr<PDFObjectDictionary> PDFAction::SaveKept(const PDFObjectReference* next) const
{
    std::unique_ptr<PDFObjectDictionary> dictionary;
    if (const std::shared_ptr<PDFObjectDictionary> source = SourceDictionary())
        dictionary = CloneAs(*source);
    else
        dictionary = std::make_unique<PDFObjectDictionary>();
    // Removed even when no next action is given; otherwise the old Next would be written and bring
    // back a chain that no longer exists.
    dictionary->Detach("Next");
    dictionary->Set("Type", std::make_unique<PDFObjectName>("Action"));
    if (next)
        dictionary->Set("Next", *next);
    return dictionary;
}

std::unique_ptr<PDFObjectDictionary> PDFAction::Save(const PDFObjectReference* next) const
{
    return SaveKept(next);
}

std::shared_ptr<PDFObjectReference> PDFAction::SaveIndirect(const PDFObjectReference* next) const
{
    // Needs a catalog with a file, unlike SourceDictionary, which accepts one without.
    std::shared_ptr<PDFObjectDictionary> dictionary = Save(next);
    std::shared_ptr<PDFObjectReference> reference = File().Add_Object(std::move(dictionary));
    return std::make_shared<PDFObjectReference>(*reference);
}

bool ActionStringBytes(const PDFObject* value, CPDF_File& file, CAString& bytes)
{
    return ResolvedObject(value, file).GetStringBytes(bytes);
}

std::shared_ptr<PDFFileSpecification> LoadActionFileSpecification(const PDFObject* value, CPDF_File& file)
{
    const ResolvedObject held(value, file);
    if (!ObjectCast<PDFObjectDictionary>(held.object) && !dynamic_cast<const PDFObjectString*>(held.object))
        return nullptr;
    auto specification = std::make_shared<PDFFileSpecification>();
    // Errors raised while reading the specification pass on to the caller; null stands only for a
    // value of the wrong type.
    specification->Load(held.object, file);
    return specification;
}

} // namespace Zelk
