#pragma once
// Drawing document pages at a resolution onto an image that is kept from page to page while the
// size stays (fresh pixels are slow to fault in), made white again only where the page before
// drew: zelktool render and the render benchmark. One renderer per thread; the document is the
// caller's and is shared by all of them.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/interactive/annotations/AnnotationsManager.h"

namespace Zelk {
class Document;
class Image;
} // namespace Zelk

namespace ZelkTool {

class PageRenderer
{
public:
    enum class Result
    {
        Failed,     // no picture: the page cannot be read, is too large, or no memory
        Incomplete, // the picture holds what could be drawn of a damaged page
        Drawn,
    };

    // Draws the page (0-based) at the resolution onto a white image of the crop box's size after
    // /Rotate, round(w·dpi/72) × round(h·dpi/72) pixels. The reason of a failure or an incomplete
    // page goes to error. Engine errors of the drawing pass through.
    // The annotations drawn are those the rule shows.
    Result Draw(Zelk::Document& document, int32_t index, float dpi, std::string& error,
                Zelk::AnnotationsManager::DrawRule annotations = Zelk::AnnotationsManager::DrawRule::View);
    // Draws the page (0-based) onto a white image of exactly width × height pixels, at the
    // resolution that makes the longer side of the crop box after /Rotate fill the longer side of
    // the image (a side whose rounding would vanish keeps its one pixel). As Draw otherwise.
    Result
    DrawAtSize(Zelk::Document& document, int32_t index, int32_t width, int32_t height, std::string& error,
               Zelk::AnnotationsManager::DrawRule annotations = Zelk::AnnotationsManager::DrawRule::View);
    // The picture of the last page drawn; null before the first. Its pixels are the next Draw's.
    Zelk::Image* GetImage() const { return m_image.get(); }

private:
    Result DrawInto(Zelk::Document& document, int32_t index, float dpi, double width, double height,
                    std::string& error, Zelk::AnnotationsManager::DrawRule annotations);

    std::shared_ptr<Zelk::Image> m_image;
    // Where the last page drew, row by row, outside which the image is white; none when that is
    // not known (a new image, a page whose drawing failed or cleared otherwise).
    std::optional<Zelk::DrawnRows> m_drawnLast;
};

// Runs the work on as many threads as there are jobs, but never more than there are pages to draw
// (each thread's image costs a page), on the calling thread alone when that makes one; returns the
// number of threads it started. The work takes its pages itself; every thread is joined before
// this returns.
size_t RunPageWorkers(size_t jobs, size_t pages, const std::function<void()>& work);

} // namespace ZelkTool
