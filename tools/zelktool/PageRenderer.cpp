/*
 * Rasterises document pages into one reusable pixel image and spreads such work over threads. Draw
 * derives the pixel size from a resolution, DrawAtSize the resolution from a pixel size; both
 * refuse an index outside the document and then meet in DrawInto, which checks the size, prepares
 * the white image and draws. The image and the rows last drawn on it carry over between calls, so
 * one renderer cannot serve two threads at once.
 */
#include "tools/zelktool/PageRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/images/Image.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Document.h"

namespace ZelkTool {

using namespace Zelk;

PageRenderer::Result PageRenderer::Draw(Document& document, int32_t index, float dpi, std::string& error,
                                        AnnotationsManager::DrawRule annotations)
{
    const std::string number = std::to_string(index + 1);
    // The page as it is: the drawing loads it, and gives it up again once drawn.
    Page* page =
        index >= 0 && index < document.GetPageCount() ? document.GetPageList().PageAt(index) : nullptr;
    if (!page) {
        error = "page " + number + " cannot be read";
        return Result::Failed;
    }
    const Extent size = page->GetTurnedPageBoxSize();
    // A 612 × 792 box at 150 dpi gives 1275 × 1650. The sizes stay doubles so that DrawInto can
    // refuse an oversized one before it is narrowed to int32_t.
    const double width = std::round(static_cast<double>(size.width) * dpi / 72.0);
    const double height = std::round(static_cast<double>(size.height) * dpi / 72.0);
    return DrawInto(document, index, dpi, width, height, error, annotations);
}

PageRenderer::Result PageRenderer::DrawAtSize(Document& document, int32_t index, int32_t width,
                                              int32_t height, std::string& error,
                                              AnnotationsManager::DrawRule annotations)
{
    Page* page =
        index >= 0 && index < document.GetPageCount() ? document.GetPageList().PageAt(index) : nullptr;
    if (!page) {
        error = "page " + std::to_string(index + 1) + " cannot be read";
        return Result::Failed;
    }
    const Extent size = page->GetTurnedPageBoxSize();
    const double longer = std::max<double>(size.width, size.height);
    // A 612 × 792 box asked for at 77 × 100 gets 100 · 72 / 792, about 9.09 dpi. A box without
    // extent gets 0, which DrawInto refuses.
    const float dpi = longer > 0 ? static_cast<float>(std::max(width, height) * 72.0 / longer) : 0.0f;
    return DrawInto(document, index, dpi, width, height, error, annotations);
}

PageRenderer::Result PageRenderer::DrawInto(Document& document, int32_t index, float dpi, double width,
                                            double height, std::string& error,
                                            AnnotationsManager::DrawRule annotations)
{
    const std::string number = std::to_string(index + 1);
    // Written as a negated conjunction so that a NaN, which fails every comparison, is refused
    // too.
    if (!(dpi > 0.0f && width >= 1.0 && height >= 1.0 && width <= Image::kMaxSide &&
          height <= Image::kMaxSide)) {
        error = "page " + number + " is too large or too small to draw at " +
                std::to_string(static_cast<int>(dpi)) + " dpi";
        return Result::Failed;
    }
    // Taken now: a page that fails or throws leaves the next one to clear the whole image.
    std::optional<DrawnRows> drawnLast = std::exchange(m_drawnLast, std::nullopt);
    // Rows noted for the old bitmap say nothing about a new one, so they go with it and the new
    // image is cleared whole.
    if (!m_image || m_image->GetWidth() != width || m_image->GetHeight() != height) {
        m_image.reset();
        drawnLast.reset();
        m_image = Image::CreateBlank(static_cast<int32_t>(width), static_cast<int32_t>(height));
    }
    if (!m_image->HasBitmap()) {
        m_image.reset();
        error = "no memory for page " + number;
        return Result::Failed;
    }
    bool drawn;
    bool incomplete = false;
    {
        constexpr uint32_t kWhite = 0xFFFFFFFFu;
        CairoCanvas canvas(m_image);
        if (drawnLast)
            canvas.ClearWithin(kWhite, *drawnLast);
        else
            canvas.Clear(kWhite);
        drawnLast.reset(); // the canvas keeps its own rows while it draws
        // As a printout goes: the page is given up once drawn, so that memory stays bounded over a
        // long document.
        drawn = document.DrawAtResolution(index, &canvas, dpi, true, &incomplete, annotations);
        // Must be read while the canvas lives; the next call clears just these rows if the size is
        // unchanged.
        m_drawnLast = canvas.GetDrawnRowsSinceClear(kWhite);
    }
    if (!drawn || incomplete) {
        error = "page " + number + " could not be drawn completely";
        return Result::Incomplete;
    }
    return Result::Drawn;
}

size_t RunPageWorkers(size_t jobs, size_t pages, const std::function<void()>& work)
{
    const size_t threads = std::min(jobs, pages);
    // With no jobs or no pages the work still runs once, here, so it must cope with finding
    // nothing to do.
    if (threads <= 1) {
        work();
        return 0;
    }
    std::vector<std::jthread> pool;
    for (size_t i = 0; i < threads; ++i)
        pool.emplace_back(work);
    // Leaving the scope destroys the jthreads, which joins them. Each runs its own copy of work,
    // so a shared page counter has to be captured by reference, and an exception escaping on one
    // of them ends the program.
    return threads;
}

} // namespace ZelkTool
