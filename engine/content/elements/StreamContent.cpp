#include "engine/content/elements/StreamContent.h"

#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/operators/Content_Stream.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/resources/PageRepository.h"
#include "engine/objects/resources/Repository.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

StreamContent LoadStreamContent(PDFObjectStream& stream, Repository& repository)
{
    StreamContent loaded;
    loaded.resources = std::make_shared<PageRepository>(&repository);
    PDFObject* dictionary = stream.Get("Resources");
    std::shared_ptr<PDFObject> holder;
    if (const auto* reference = ObjectCast<PDFObjectReference>(dictionary)) {
        holder = repository.LoadObject(*reference);
        dictionary = holder.get();
    }
    if (dictionary)
        loaded.resources->Load(dictionary);
    loaded.content = std::make_shared<PageElementSequence>();
    if (CPDF_File* file = repository.GetFile()) {
        OperatorList operators;
        CPDF_Content_Stream::ReadStream(*file, stream, operators);
        int32_t index = 0;
        loaded.content->LoadContent(operators, *loaded.resources, *file, index);
    }
    return loaded;
}

} // namespace Zelk
