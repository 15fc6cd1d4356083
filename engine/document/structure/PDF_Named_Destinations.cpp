/*
 * Looks a name up in a destinations dictionary and builds a new destination object from what it
 * finds. The value may be an array or a dictionary holding the array under D.
 */
#include "engine/document/structure/PDF_Named_Destinations.h"

#include "engine/document/structure/PDF_Destination.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk {

std::unique_ptr<CPDF_Destination> CPDF_Named_Destinations::Find(const CAString& name) const
{
    const std::shared_ptr<PDFObjectDictionary> dests = m_dests.Get_Dictionary(*m_file);
    if (!dests)
        return nullptr;
    // An unknown name is an ordinary result and gives null, as does a document without the
    // dictionary.
    if (!dests->Get(name))
        return nullptr;
    const ResolvedObject held(dests->Get(name), *m_file);
    const PDFObject* value = held.object;
    if (ObjectCast<PDFObjectArray>(value))
        return std::make_unique<CPDF_Destination>(CPDF_Array(value, 38, "Bad Destination"), *m_file);
    if (const auto* dictionary = ObjectCast<PDFObjectDictionary>(value)) {
        const PDFObject* destination = dictionary->Get("D");
        // A dictionary without D raises, unlike a value of another kind, which ends in null below;
        // callers must handle both outcomes.
        if (!destination)
            ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedDestination,
                                                         "Destination Wrong Structure");
        return std::make_unique<CPDF_Destination>(CPDF_Array(destination, 38, "Bad Destination"), *m_file);
    }
    return nullptr;
}

} // namespace Zelk
