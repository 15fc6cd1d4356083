#pragma once

// How the font layer reaches the objects of the document's file without depending on the file
// reader's class: the reader (CPDF_File) supplies these as LoadObjByRef and Decode_Copy.
#include <functional>
#include <memory>

namespace Zelk {

class PDFObject;
class PDFObjectReference;
class PDFObjectStream;

// Resolves a reference to the object it names; null (or the null object) when the file has no
// such object.
using ReferenceResolver = std::function<std::shared_ptr<PDFObject>(const PDFObjectReference&)>;

// Brings a stream's data to the decoded state; false when it cannot.
using StreamDecoder = std::function<bool(PDFObjectStream&)>;

class CPDF_File;

// The pair the fonts read through: a resolver over the file (everything resolves to the null
// object without one) that hands out every stream as a private copy, and the decoder of those
// copies. Decoding a copy never changes a stream that other threads read at the same time.
ReferenceResolver CopyingResolver(CPDF_File* file);
StreamDecoder CopyDecoder(CPDF_File* file);

} // namespace Zelk
