#pragma once

// StandInResource: the common behaviour of the content layer's resource classes while they are
// small stand-ins: loading keeps a copy of the object read, saving hands over the resource's
// reference or else writes that copy back, unloading drops the copy. The content layer's full
// classes replace this base with their own reading and writing.
#include <memory>

#include "engine/objects/resources/Resource.h"

namespace Zelk {

class StandInResource : public Resource
{
public:
    using Resource::Resource;

    // The copy of the object last read (lent); null when not loaded.
    const PDFObject* GetLoadedObject() const { return m_object.get(); }

protected:
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
    void DoUnload() override;

private:
    std::unique_ptr<PDFObject> m_object;
};

} // namespace Zelk
