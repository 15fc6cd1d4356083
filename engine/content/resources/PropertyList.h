#pragma once

// PropertyList: a marked-content property list named in a resource dictionary's Properties, as
// the BDC and DP elements that name it hold it. It keeps the entry as read (a reference stays a
// reference, a direct dictionary is copied) and writes it back unchanged, so that content written
// anew still finds the optional-content group or other properties its blocks name. Held by shared
// pointer, by the elements and by the dictionaries that name it.
#include <memory>

#include "engine/objects/resources/Resource.h"

namespace Zelk {

class PropertyList : public Resource
{
public:
    PropertyList() : Resource(ERK_Properties, 0) {}

    // The entry as it was read: a direct dictionary (null for a reference, until loaded).
    const PDFObjectDictionary* GetDictionary() const { return m_dictionary.get(); }

protected:
    // Keeps a copy of the object when it is a dictionary; anything else is kept as nothing.
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    // The reference it came through, else a copy of the dictionary; null for neither.
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
    void DoUnload() override { m_dictionary.reset(); }

private:
    std::unique_ptr<PDFObjectDictionary> m_dictionary;
};

} // namespace Zelk
