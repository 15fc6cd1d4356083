#pragma once

// The content of a stream that carries its own resources (a form XObject, a tiling pattern's
// cell): its Resources dictionary as a new resource dictionary (an empty one when the stream has
// none) and its operators loaded into a new element sequence. Both are the caller's.
#include <memory>

namespace Zelk {

class PageElementSequence;
class PageRepository;
class PDFObjectStream;
class Repository;

struct StreamContent
{
    std::shared_ptr<PageRepository> resources;
    std::shared_ptr<PageElementSequence> content;
};

// Raises what reading the stream's data and loading its operators raise; without a file the
// sequence stays empty.
StreamContent LoadStreamContent(PDFObjectStream& stream, Repository& repository);

} // namespace Zelk
