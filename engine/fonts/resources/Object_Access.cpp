/*
 * Hands fonts a resolver and a decoder bound to one file, where streams come out as copies that
 * the decoder may change without touching the file's own.
 */
#include "engine/fonts/resources/Object_Access.h"

#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

ReferenceResolver CopyingResolver(CPDF_File* file)
{
    return [file](const PDFObjectReference& reference) -> std::shared_ptr<PDFObject> {
        if (!file)
            return CPDF_File::SharedNull();
        std::shared_ptr<PDFObject> object = file->LoadObjByRef(reference);
        if (const auto* stream = ObjectCast<PDFObjectStream>(object.get()))
            return file->Copy_Stream(*stream);
        // Objects other than streams go out as loaded, without a copy here.
        return object;
    };
}

StreamDecoder CopyDecoder(CPDF_File* file)
{
    return [file](PDFObjectStream& copy) { return file && file->Decode_Copy(copy); };
}

} // namespace Zelk
