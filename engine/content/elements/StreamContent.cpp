#include "engine/content/elements/StreamContent.h"

#include "engine/content/elements/ContentNesting.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/Execution_Log.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

namespace {

constexpr std::string_view kSourceFile = "StreamContent.cpp";

// The error itself is logged where it is raised; this says what became of the content.
void LogContentError(const PDFObjectStream& stream, const char* what)
{
    WriteExecutionLog(CAString("Content of object ") + CAString(std::to_string(stream.GetObjectNumber())) + what);
}

} // namespace

StreamContent LoadStreamContent(PDFObjectStream& stream, Repository& repository)
{
    // Refused before anything is built, so that no inner copy of the stream's resource reaches
    // the cache ahead of the one being loaded further out.
    const ContentNesting nesting(ContentNesting::Stage::Loading, stream.GetObjectNumber());
    if (!nesting.Entered())
        ThrowDecoratedIn<CDocument_Exception>(kSourceFile, kErrorObjectCannotLoad,
                                              "Content refers to itself or nests too deep");

    StreamContent loaded;
    loaded.resources = std::make_shared<PageRepository>(&repository, PageRepository::Uses::Held);
    PDFObject* dictionary = stream.Get("Resources");
    std::shared_ptr<PDFObject> holder;
    if (const auto* reference = ObjectCast<PDFObjectReference>(dictionary)) {
        holder = repository.LoadObject(*reference);
        dictionary = holder.get();
    }
    if (dictionary)
        loaded.resources->Load(dictionary);
    loaded.content = std::make_shared<PageElementSequence>();
    CPDF_File* file = repository.GetFile();
    if (!file)
        return loaded;
    // Content that cannot be decoded gives no elements; damaged operators are left out and the
    // rest loads; content that fails to load keeps the elements loaded before the error: one
    // broken form or cell must not stop the page that places it.
    OperatorList operators;
    try {
        CPDF_Content_Stream::ReadStream(*file, stream, operators);
    } catch (const CZelk_Exception&) {
        LogContentError(stream, operators.IsEmpty() ? " not read" : " read without its damaged operators");
    }
    try {
        int32_t index = 0;
        loaded.content->LoadContent(std::move(operators), *loaded.resources, *file, index);
    } catch (const CZelk_Exception&) {
        LogContentError(stream, " loaded up to an error");
    } catch (...) {
        // Nobody will own the dictionary: the uses its names took go back with it.
        loaded.resources->ReleaseHeld();
        throw;
    }
    return loaded;
}

} // namespace Zelk
