#pragma once

// The destination a go-to action's D (or an outline item's Dest) names: an explicit destination
// array, a name of the catalog's Dests dictionary, or a string key of the Dests name tree.
#include <memory>

#include "engine/document/navigation/PDFAction.h"

namespace Zelk {

class CPDF_Destination;

// A new destination for the value (a reference is loaded first): an array is the destination; a
// string is looked up in the Dests name tree, whose value (loaded when a reference) is the
// destination when an array, or its D entry when a dictionary; a name is looked up through the
// catalog's Dests dictionary. Null when nothing is found or the value is of another kind.
// Raises CDocument_Exception 36 "Wrong Destination" when what should be a destination array is
// neither an array nor a reference, and what reading the destination raises.
std::unique_ptr<CPDF_Destination> ResolveActionDestination(const PDFObject* value,
                                                           const ActionCatalog& catalog);

// What the value names, read as far as it can be without reading an object the Dests name tree
// only refers to: a document's links name thousands of keys, whose destinations lie all over the
// file and are rarely followed. Either the destination as ResolveActionDestination makes it, or,
// for a key of the tree whose value is a reference, that value (treeValue) with no destination;
// DestinationOfTreeValue then makes the destination, when asked for, as ResolveActionDestination
// would have. Both null when nothing is found. Raises what ResolveActionDestination raises.
struct ActionDestinationLookup
{
    std::unique_ptr<CPDF_Destination> destination;
    std::shared_ptr<PDFObject> treeValue;
};
ActionDestinationLookup LookUpActionDestination(const PDFObject* value, const ActionCatalog& catalog);

// A new destination for a value of the Dests name tree (loaded when a reference): the value
// when an array, its D entry when a dictionary; null otherwise. Raises as
// ResolveActionDestination.
std::unique_ptr<CPDF_Destination> DestinationOfTreeValue(const PDFObject* value, CPDF_File& file);

} // namespace Zelk
