/*
 * Makes a new destination from the value a link or action carries. The lookup sorts the loaded
 * value by kind and hands back a finished destination, an unread reference from the name tree, or
 * nothing. DestinationOfTreeValue finishes such a reference, and resolving runs both steps in one
 * go.
 */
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
    ActionDestinationLookup found = LookUpActionDestination(value, catalog);
    // At most one member of the result is set, so without a treeValue the destination is final,
    // null included.
    if (found.treeValue)
        return DestinationOfTreeValue(found.treeValue.get(), *catalog.file);
    return std::move(found.destination);
}

ActionDestinationLookup LookUpActionDestination(const PDFObject* value, const ActionCatalog& catalog)
{
    // The destination copies what it reads: the arrays of a document's many links stay out of
    // the file's object cache.
    CPDF_File& file = *catalog.file;
    ActionDestinationLookup found;
    const ResolvedObject held = ResolvedObject::ReadOnce(value, file);
    if (ObjectCast<PDFObjectArray>(held.object)) {
        found.destination = DestinationOf(held.object, file);
        return found;
    }
    if (const auto* name = ObjectCast<PDFObjectName>(held.object)) {
        // A name never falls through to the tree; without the dictionary the result stays empty.
        if (catalog.namedDestinations)
            found.destination = catalog.namedDestinations->Find(name->GetName());
        return found;
    }
    const auto* key = dynamic_cast<const PDFObjectString*>(held.object);
    if (!key || !catalog.dests)
        return found;
    std::shared_ptr<PDFObject> entry = catalog.dests->Find(key->GetString());
    // Tested before loading: an entry 12 0 R comes back as treeValue with object 12 unread, while
    // a direct value is converted at once.
    if (ObjectCast<PDFObjectReference>(entry.get()))
        found.treeValue = std::move(entry);
    else if (entry)
        found.destination = DestinationOfTreeValue(entry.get(), file);
    return found;
}

std::unique_ptr<CPDF_Destination> DestinationOfTreeValue(const PDFObject* value, CPDF_File& file)
{
    const ResolvedObject target = ResolvedObject::ReadOnce(value, file);
    if (ObjectCast<PDFObjectArray>(target.object))
        return DestinationOf(target.object, file);
    // A missing D gives null, but a D of the wrong kind raises, since DestinationOf takes only an
    // array or a reference.
    if (const auto* dictionary = ObjectCast<PDFObjectDictionary>(target.object))
        return dictionary->Get("D") ? DestinationOf(dictionary->Get("D"), file) : nullptr;
    return nullptr;
}

} // namespace Zelk
