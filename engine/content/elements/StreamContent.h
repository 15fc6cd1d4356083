#pragma once

// The content of a stream that carries its own resources (a form XObject, a tiling pattern's
// cell): its Resources dictionary as a new resource dictionary (an empty one when the stream has
// none) that holds a use of the XObjects, patterns and shadings its names enter, and its
// operators loaded into a new element sequence. Both are the caller's, who gives the held uses
// back (PageRepository::ReleaseHeld) when it unloads.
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

// Content that cannot be read gives an empty sequence, content that fails to load the elements
// loaded before the error (both logged); without a file the sequence stays empty. Raises
// CDocument_Exception 21 for a stream the thread is already loading (content that refers to
// itself) or one nested past ContentNesting::kMaxDepth, before building anything.
StreamContent LoadStreamContent(PDFObjectStream& stream, Repository& repository);

} // namespace Zelk
