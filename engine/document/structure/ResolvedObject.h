#pragma once

// The object a document structure reads in place of a value that may be a reference: the value
// itself, or the file's object of the reference, kept alive for as long as the record lives.
#include <memory>

#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

struct ResolvedObject
{
    // Null for a null value; the file's shared null for a reference to no object.
    ResolvedObject(const PDFObject* value, CPDF_File& file)
    {
        if (const auto* reference = ObjectCast<PDFObjectReference>(value)) {
            held = file.LoadObjByRef(*reference);
            object = held.get();
        } else {
            object = value;
        }
    }
    ResolvedObject() = default;
    // As the constructor, but an object the file's cache does not hold yet is read for this
    // record alone: for a value read once and copied, which the cache need not keep.
    static ResolvedObject ReadOnce(const PDFObject* value, CPDF_File& file)
    {
        ResolvedObject resolved;
        if (const auto* reference = ObjectCast<PDFObjectReference>(value)) {
            bool cached = false;
            resolved.held = file.LoadObjUncached(*reference, cached);
            resolved.object = resolved.held.get();
        } else {
            resolved.object = value;
        }
        return resolved;
    }

    template <class T> const T* As() const { return ObjectCast<T>(object); }
    // The bytes of a literal or hex string; false, leaving bytes alone, for anything else.
    bool GetStringBytes(CAString& bytes) const
    {
        const auto* text = dynamic_cast<const PDFObjectString*>(object);
        if (text)
            bytes = text->GetString();
        return text != nullptr;
    }

    std::shared_ptr<PDFObject> held;
    const PDFObject* object = nullptr;
};

} // namespace Zelk
