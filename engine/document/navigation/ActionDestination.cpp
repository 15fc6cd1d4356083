#include "engine/document/navigation/ActionDestination.h"

#include "engine/document/structure/PDF_Destination.h"
#include "engine/document/structure/PDF_Name_Tree.h"
#include "engine/document/structure/PDF_Named_Destinations.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {
namespace {

std::unique_ptr<CPDF_Destination> DestinationOf(const PDFObject* value, CPDF_File& file)
{
    return std::make_unique<CPDF_Destination>(CPDF_Array(value, 36, "Wrong Destination"), file);
}

} // namespace

std::unique_ptr<CPDF_Destination> ResolveActionDestination(const PDFObject* value,
                                                           const ActionCatalog& catalog)
{
    // The destination copies what it reads: the arrays of a document's many links stay out of
    // the file's object cache.
    CPDF_File& file = *catalog.file;
    const ResolvedObject held = ResolvedObject::ReadOnce(value, file);
    if (ObjectCast<PDFObjectArray>(held.object))
        return DestinationOf(held.object, file);
    if (const auto* name = ObjectCast<PDFObjectName>(held.object)) {
        if (!catalog.namedDestinations)
            return nullptr;
        return catalog.namedDestinations->Find(name->GetName());
    }
    const auto* key = dynamic_cast<const PDFObjectString*>(held.object);
    if (!key || !catalog.dests)
        return nullptr;
    const std::shared_ptr<PDFObject> entry = catalog.dests->Find(key->GetString());
    if (!entry)
        return nullptr;
    const ResolvedObject target = ResolvedObject::ReadOnce(entry.get(), file);
    if (ObjectCast<PDFObjectArray>(target.object))
        return DestinationOf(target.object, file);
    if (const auto* dictionary = ObjectCast<PDFObjectDictionary>(target.object))
        return dictionary->Get("D") ? DestinationOf(dictionary->Get("D"), file) : nullptr;
    return nullptr;
}

} // namespace Zelk
