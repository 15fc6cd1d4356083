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

} // namespace Zelk
