#pragma once

// ResourceContext: what a resource needs from the document it is loaded for, and all the object
// core and the font layer see of it: the file, its objects by reference, and the font ids. The
// content layer's Repository is the one implementation; it owns the resource caches and builds
// the resources, so loading goes one way: the content layer asks, and hands itself down.
#include <cstdint>
#include <memory>

namespace Zelk {

class CPDF_File;
class PDFObject;
class PDFObjectReference;

class ResourceContext
{
public:
    virtual ~ResourceContext() = default;

    // The document's file (not owned); null for resources made only of objects in memory.
    virtual CPDF_File* GetFile() const = 0;
    // The object of a reference, from the file (lent by its cache); the null object when there
    // is no file or the file lacks it. Never null.
    virtual std::shared_ptr<PDFObject> LoadObject(const PDFObjectReference& reference) const = 0;
    // Hands out the next id of a font of the document.
    virtual int32_t NextFontId() = 0;

protected:
    ResourceContext() = default;
    ResourceContext(const ResourceContext&) = default;
    ResourceContext& operator=(const ResourceContext&) = default;
};

} // namespace Zelk
