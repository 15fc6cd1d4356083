#pragma once

// CPDF_Named_Destinations: the destinations the catalog's Dests dictionary names (the older
// form of named destinations, before the Dests name tree). Owned by the catalog; it holds its
// own copy of the Dests entry and borrows the file, which must outlive it.
#include <memory>

#include "engine/objects/syntax/Advanced_PDF_Objects.h"

namespace Zelk {

class CPDF_Destination;
class CPDF_File;

class CPDF_Named_Destinations
{
public:
    // dests is the catalog's Dests entry (a dictionary or a reference to one); an empty wrapper
    // names nothing.
    CPDF_Named_Destinations(CPDF_File& file, const CPDF_Dictionary& dests) : m_file(&file), m_dests(dests) {}

    // The destination of the name (a reference value is resolved): an array is read as a
    // destination, a dictionary through its D entry. Null when there is no Dests dictionary, no
    // such name, or a value of another kind. Raises COutline_Hierarchy_Exception 38 "Destination
    // Wrong Structure" for a dictionary without D, CDocument_Exception 38 "Bad Destination"
    // when the destination is not an array, and what reading the destination raises.
    std::unique_ptr<CPDF_Destination> Find(const CAString& name) const;

private:
    CPDF_File* m_file;
    CPDF_Dictionary m_dests;
};

} // namespace Zelk
