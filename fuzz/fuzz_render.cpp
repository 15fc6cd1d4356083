// Feeds arbitrary bytes to the document and draws its first page: opens them as a PDF file
// (without a password) and draws page 1 onto a picture of at most about a million pixels, at 72
// dpi or lower to fit. A watchdog sets the drawing's stop flag after a budget, so a slow page
// ends early; a loop that never looks at the flag still shows as a libFuzzer timeout. Engine
// errors are the expected outcome of bad input and are ignored.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/images/Image.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/objects/base/Exceptions.h"
#include "fuzz/FuzzFile.h"

using namespace Zelk;

namespace {

constexpr double kMostPixels = 1'000'000.0;
constexpr auto kBudget = std::chrono::seconds(3);

// Sets the flag when the budget runs out before the watchdog is destroyed.
class Watchdog
{
public:
    explicit Watchdog(std::atomic<bool>& stop)
        : m_thread([this, &stop] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, kBudget, [this] { return m_finished; }))
                  stop = true;
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::jthread m_thread; // last: joined first, while the rest still stands
};

void DrawFirstPage(const std::string& path)
{
    Document document;
    if (!document.Load(CUString::FromUtf8(path), DocumentInfoDefaults{}) || document.GetPageCount() < 1)
        return;
    Page* page = document.GetPage(0);
    if (!page)
        return;
    const Extent size = page->GetTurnedPageBoxSize();
    const double width = static_cast<double>(size.width);
    const double height = static_cast<double>(size.height);
    if (!(width > 0.0 && height > 0.0))
        return;
    // 72 dpi, lowered so that the picture holds at most about a million pixels.
    const double dpi = std::min(72.0, 72.0 * std::sqrt(kMostPixels / (width * height)));
    const double pixelsWide = std::round(width * dpi / 72.0);
    const double pixelsHigh = std::round(height * dpi / 72.0);
    if (!(pixelsWide >= 1.0 && pixelsHigh >= 1.0 && pixelsWide <= 4096.0 && pixelsHigh <= 4096.0))
        return;
    auto image = Image::Create(static_cast<int32_t>(pixelsWide), static_cast<int32_t>(pixelsHigh),
                               PixelFormat::Argb32);
    if (!image->HasBitmap())
        return;
    // Drawn by the page itself rather than DrawAtResolution, to stop it from the watchdog.
    const float zoom = Document::ZoomAtResolution(*page, static_cast<float>(dpi));
    CairoCanvas canvas(image);
    canvas.Clear(0xFFFFFFFFu);
    std::atomic<bool> stop{false};
    Watchdog watchdog(stop);
    page->DrawPage(canvas, zoom, 0.0f, &stop);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ZelkFuzz::RunOnFile("render", data, size, DrawFirstPage);
}
