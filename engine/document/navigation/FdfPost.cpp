#include <string>

#include "engine/document/navigation/FormTransfer.h"
#include "engine/objects/io/Disk_File.h"
#include "engine/objects/io/Input_Buffer.h"

namespace Zelk {
namespace {

// The whole file, read through a file input buffer; false when it cannot be opened, is empty
// or does not read whole.
bool ReadWholeFile(const CUString& path, std::string& bytes)
{
    CDisk_File file;
    if (!file.Open(path, true))
        return false;
    const int64_t size = file.GetSize();
    if (size <= 0)
        return false;
    bytes.resize(static_cast<size_t>(size));
    CFile_Input_Buffer input(0, file, 4096);
    return input.Read(bytes.data(), size) == size;
}

} // namespace

bool PdfFilePostFdf(const CAString& url, const CUString& filePath, std::string_view contentType)
{
    std::string body;
    if (url.IsEmpty() || !ReadWholeFile(filePath, body))
        return false;
    FormRequest request;
    request.url = url;
    request.body = body;
    request.contentType = contentType;
    return SendFormRequest(request);
}

} // namespace Zelk
