/*
 * Clones the dictionary on load and again on save, so the stored one stays separate.
 */
#include "engine/content/resources/PropertyList.h"

namespace Zelk {

void PropertyList::DoLoad(PDFObject& object, ResourceContext&)
{
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(&object);
    m_dictionary = dictionary ? CloneAs(*dictionary) : nullptr;
}

std::unique_ptr<PDFObject> PropertyList::DoSave(ResourceContext&)
{
    // Comes first, so that an indirect entry is not written out inline.
    if (std::unique_ptr<PDFObject> reference = CloneReference())
        return reference;
    if (m_dictionary)
        return m_dictionary->Clone();
    return nullptr;
}

} // namespace Zelk
