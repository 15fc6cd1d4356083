/*
 * Walks the chosen page ranges and puts each page on a sheet of the sink. PrintJob decides the
 * order, the paper, the rotation and the resolution; EnginePrintPages draws the page, first as
 * vectors on the sink's own surface if it offers one, otherwise as a picture. Begin has to come
 * before Run, because it opens the sink with the quality and the paper of the job. Run then ends
 * the sink after the last page, or aborts it when the user stops or a page fails.
 */
#include "app/operations/core/PrintJob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/encoding/JpegEncoder.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Page_Labels.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/filters/DecodeLimit.h"
#include "engine/objects/filters/ImageSamples.h"

namespace Zelk::App {

namespace {

// An A4 width of 210 mm gives about 595.3 points.
constexpr double kPointsPerMM = 72.0 / 25.4;

int32_t QuarterTurns(int32_t degrees)
{
    // Adding 4 before the second remainder brings negative angles into 0 to 3: -90 gives -1, then
    // 3, and 450 gives 5, then 1. An angle between quarter turns is cut towards zero.
    return ((degrees / 90) % 4 + 4) % 4;
}

} // namespace

// ---- The engine's pages ----

bool EnginePrintPages::IsLoaded() const
{
    return m_document.GetPageCount() > 0;
}

std::string EnginePrintPages::GetPageLabel(int32_t pageNumber) const
{
    const auto labels = m_document.GetPageLabels();
    if (!labels || !labels->HasLabels())
        return {};
    return labels->GetLabel(pageNumber).ToUtf8();
}

bool EnginePrintPages::GetPageInfo(int32_t index, PrintPageInfo& info)
{
    if (index < 0 || index >= m_document.GetPageCount())
        return false;
    const Page* page = m_document.GetPageList().PageAt(index);
    if (!page)
        return false;
    const Extent box = page->GetPageBoxSize();
    info.width = box.width;
    info.height = box.height;
    info.rotation = page->GetRotation();
    return true;
}

// The dpi is both asked for and answered: it is lowered when the page would be too large, and the
// caller must place the picture with the value it finds afterwards. A null surface means that the
// page could not be drawn.
CairoSurface EnginePrintPages::DrawPage(int32_t index, double& dpi, int32_t extraRotation, bool grey)
{
    Page* page =
        index >= 0 && index < m_document.GetPageCount() ? m_document.GetPageList().PageAt(index) : nullptr;
    if (!page)
        return nullptr;
    Extent size = page->GetTurnedPageBoxSize();
    // An odd number of quarter turns lays the page on its side, so the picture needs its width and
    // height exchanged.
    if (QuarterTurns(extraRotation) % 2 == 1)
        std::swap(size.width, size.height);
    // A page too large for one picture at the resolution is drawn at the highest one that fits
    // the engine's bounds on a picture's side and bytes.
    const double inchesWide = size.width / 72.0;
    const double inchesHigh = size.height / 72.0;
    // A pixel takes four bytes, so the byte limit is divided by four.
    const double budgetPixels = static_cast<double>(GetMaxDecodedSize()) / 4.0;
    if (inchesWide > 0.0 && inchesHigh > 0.0) {
        // Pixels grow with the square of the resolution, hence the root: 100 square inches with a
        // budget of 1,000,000 pixels allow 100 dpi, less the margin 99.9, rounded down to 99. The
        // margins leave room for the rounding of width and height below.
        const double fitting =
            std::min({(Image::kMaxSide - 1) / inchesWide, (Image::kMaxSide - 1) / inchesHigh,
                      std::sqrt(budgetPixels / (inchesWide * inchesHigh)) * 0.999});
        dpi = std::min(dpi, std::floor(fitting));
    }
    const double width = std::round(static_cast<double>(size.width) * dpi / 72.0);
    const double height = std::round(static_cast<double>(size.height) * dpi / 72.0);
    // Written as a negated test so that a size that is not a number is refused too. A resolution
    // rounded down to 0 above also ends here, as a width of 0.
    if (!(width >= 1.0 && height >= 1.0 && width <= Image::kMaxSide && height <= Image::kMaxSide))
        return nullptr;
    auto image = Image::CreateBlank(static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (!image || !image->HasBitmap())
        return nullptr;
    {
        CairoCanvas canvas(image);
        // Opaque white is the paper; without it the untouched parts of the picture would not be
        // white sheet.
        canvas.Clear(0xFFFFFFFFu);
        const float zoom = Document::ZoomAtResolution(*page, static_cast<float>(dpi));
        if (!m_document.DrawForExport(index, &canvas, zoom,
                                      static_cast<float>(QuarterTurns(extraRotation) * 90), nullptr,
                                      AnnotationsManager::DrawRule::Print))
            return nullptr;
    }
    CairoSurface surface = image->GetSurface();
    if (!surface)
        return surface;
    cairo_surface_flush(surface.get());
    // The greys must be made before the JPEG is encoded below: a PDF surface may embed the
    // attached JPEG in place of the pixels, so both have to show the same page.
    if (grey) {
        PrintJob::TurnGrey(surface.get());
        image->NotePixelsChanged();
    }
    // A photograph goes into the spool as JPEG, a fraction of its pixels' size.
    constexpr int32_t kJpegLevel90 = 4;
    std::vector<uint8_t> jpeg;
    if (PrintJob::IsMostlyPhotograph(surface.get())) {
        ImageSamples samples(image);
        if (EncodeJpeg(samples, kJpegLevel90, jpeg)) {
            auto owned = std::make_unique<std::vector<uint8_t>>(std::move(jpeg));
            // Cairo calls the deleter when it drops the data, but not when attaching fails;
            // ownership is therefore released only on success, and otherwise the vector is freed
            // here. The picture is still usable without its JPEG.
            if (cairo_surface_set_mime_data(
                    surface.get(), CAIRO_MIME_TYPE_JPEG, owned->data(), owned->size(),
                    [](void* bytes) { delete static_cast<std::vector<uint8_t>*>(bytes); },
                    owned.get()) == CAIRO_STATUS_SUCCESS)
                owned.release(); // cairo owns it now
        }
    }
    return surface;
}

// Returning false lets the caller fall back to a picture, even when part of the page has already
// reached the surface.
bool EnginePrintPages::DrawPageOnto(int32_t index, const VectorSheet& sheet, double dpi,
                                    int32_t extraRotation, bool grey)
{
    Page* page =
        index >= 0 && index < m_document.GetPageCount() ? m_document.GetPageList().PageAt(index) : nullptr;
    if (!page || !sheet.surface || !sheet.fonts || !(dpi > 0.0))
        return false;
    Extent size = page->GetTurnedPageBoxSize();
    if (QuarterTurns(extraRotation) % 2 == 1)
        std::swap(size.width, size.height);
    // The canvas is measured in pixels of the given resolution although it records vectors: 612 by
    // 792 points at 300 dpi make 2550 by 3300.
    const auto width = static_cast<float>(size.width * dpi / 72.0);
    const auto height = static_cast<float>(size.height * dpi / 72.0);
    if (!(width >= 1.0f && height >= 1.0f))
        return false;
    CairoCanvas canvas(sheet.surface, width, height, dpi, sheet.fonts);
    const float zoom = Document::ZoomAtResolution(*page, static_cast<float>(dpi));
    const bool drawn =
        m_document.DrawForExport(index, &canvas, zoom, static_cast<float>(QuarterTurns(extraRotation) * 90),
                                 nullptr, AnnotationsManager::DrawRule::Print);
    if (drawn && grey) {
        // White over the whole page in the saturation blend mode leaves every colour beneath at
        // its luminosity (0.30 R + 0.59 G + 0.11 B, the greys of DrawPage) without saturation:
        // paths, text, shadings and pictures alike, all staying what they are in the job.
        CairoContext context(cairo_create(sheet.surface));
        cairo_set_operator(context.get(), CAIRO_OPERATOR_HSL_SATURATION);
        cairo_set_source_rgb(context.get(), 1.0, 1.0, 1.0);
        cairo_paint(context.get());
    }
    // Cairo keeps errors on the surface instead of throwing them, so a drawing that seemed to
    // succeed counts only if the surface is still in order.
    return drawn && cairo_surface_status(sheet.surface) == CAIRO_STATUS_SUCCESS;
}

// ---- The job ----

PrintJob::PrintJob(PrintPages& pages, PrintSink& sink, PrintOptions options, PrintSettings settings,
                   double resolution)
    : m_pages(pages), m_sink(sink), m_options(std::move(options)), m_settings(std::move(settings)),
      m_resolution(resolution > 0.0 ? resolution : kDefaultResolution)
{
    // Black printing overrides whatever colour setting came in, so that the queue and the drawn
    // pages agree.
    m_settings.colour = !m_options.printAsBlack;
}

int32_t PrintJob::ExtraRotation(int32_t pageRotation, bool autoRotate, bool landscape)
{
    if (!autoRotate)
        return 0;
    // The sum is not brought below 360: a page turned by 270 in landscape gives 360, which
    // QuarterTurns later reads as no turn.
    return pageRotation + (landscape ? 90 : 0);
}

int32_t PrintJob::GetTotal() const
{
    int32_t total = 0;
    // Counts the pages of the ranges before the odd or even choice; Run counts the pages it skips
    // as well, so both numbers fit together. A range from 3 to 7 counts 5, and one whose last page
    // lies before its first counts 0.
    for (const PageRange& range : m_options.ranges)
        total += std::max(0, range.last - range.first + 1);
    return total;
}

bool PrintJob::Begin(const std::string& title, bool highQualityPermitted)
{
    // A refused high-quality print prints at low quality: the queue is told so with the job.
    if (!highQualityPermitted)
        m_settings.quality = PrintQuality::Draft;
    // The queue takes one medium for the whole job and fits every page onto it: with paper by
    // page size that medium is the first printed page's own, never the dialog's paper. Each sheet
    // keeps its page's size as well.
    PrintPageInfo first;
    if (const int32_t index = FirstPrintedPage();
        m_options.paperByPageSize && index >= 0 && m_pages.IsLoaded() && m_pages.GetPageInfo(index, first))
        UsePageAsPaper(first);
    return m_sink.Begin(title, m_settings);
}

// Must follow the same order and the same subset rule as Run, or the job's paper would come from
// another page. With indexes 0 to 3 and 6 to 7, reversed and odd pages only, index 7 is page 8 and
// is passed over, so the answer is 6. It is -1 when no page qualifies.
int32_t PrintJob::FirstPrintedPage() const
{
    const auto& ranges = m_options.ranges;
    const bool reverse = m_options.reversePages;
    for (size_t r = 0; r < ranges.size(); ++r) {
        const PageRange& range = ranges[reverse ? ranges.size() - 1 - r : r];
        const int32_t pages = std::max(0, range.last - range.first + 1);
        for (int32_t i = 0; i < pages; ++i) {
            const int32_t index = reverse ? range.last - i : range.first + i;
            const int32_t number = index + 1;
            if (m_options.pageSubset == 0 || (m_options.pageSubset == 1 && number % 2 == 1) ||
                (m_options.pageSubset == 2 && number % 2 == 0))
                return index;
        }
    }
    return -1;
}

void PrintJob::UsePageAsPaper(const PrintPageInfo& info)
{
    // The paper is the page: its size in tenths of a millimetre.
    m_settings.paperCode = 0;
    m_settings.mediaName.clear();
    // The fraction is cut off: 595 points are 209.90 mm and are stored as 2099.
    m_settings.paperWidth = static_cast<int32_t>(info.width / kPointsPerMM * 10.0);
    m_settings.paperLength = static_cast<int32_t>(info.height / kPointsPerMM * 10.0);
}

PrintOutcome PrintJob::Run(PrintMonitor& monitor, std::string_view pageWord, std::string_view ofWord)
{
    monitor.SetTitle("Printing");
    if (!m_pages.IsLoaded()) {
        m_sink.Abort();
        return PrintOutcome::NotLoaded;
    }
    if (!monitor.AskHighQuality()) {
        m_settings.quality = PrintQuality::Draft;
        // The lower of the two is taken, so a resolution already below the limit is not raised.
        m_resolution = std::min(m_resolution, kLowResolution);
    }
    // PrintPage reads this member for the rotation and the sheet, so it has to be set before the
    // first page.
    m_landscape = m_settings.orientation == PrintOrientation::Landscape;
    const int32_t total = GetTotal();
    int32_t done = 0;
    const auto& ranges = m_options.ranges;
    const bool reverse = m_options.reversePages;
    const size_t count = ranges.size();
    for (size_t r = 0; r < count; ++r) {
        const PageRange& range = ranges[reverse ? count - 1 - r : r];
        const int32_t pages = std::max(0, range.last - range.first + 1);
        for (int32_t i = 0; i < pages; ++i) {
            const int32_t index = reverse ? range.last - i : range.first + i;
            // Asked before each page of the ranges, also one the subset leaves out; a page already
            // being printed is finished first.
            if (monitor.IsStopRequested()) {
                m_sink.Abort();
                return PrintOutcome::Stopped;
            }
            // Indexes start at 0 and page numbers at 1; odd and even are judged by the number, not
            // by the label.
            const int32_t number = index + 1;
            const bool inSubset = m_options.pageSubset == 0 ||
                                  (m_options.pageSubset == 1 && number % 2 == 1) ||
                                  (m_options.pageSubset == 2 && number % 2 == 0);
            if (inSubset) {
                std::string label = m_pages.GetPageLabel(number);
                if (label.empty())
                    label = std::to_string(number);
                monitor.SetStatus("\"" + label + "\" (" + std::string(pageWord) + std::to_string(done + 1) +
                                  std::string(ofWord) + std::to_string(total) + ") ");
                // Shows the share finished before this page: the third of four gives 100 * 2 / 4 =
                // 50. It therefore stays below 100 here.
                monitor.SetProgress(total > 0 ? 100 * done / total : 0);
                // PrintPage has already aborted the sink when it returns false, so nothing is
                // aborted again.
                if (!PrintPage(index))
                    return PrintOutcome::Failed;
            }
            // Counted outside the subset test, so that skipped pages also move the progress
            // towards the total.
            ++done;
        }
    }
    return m_sink.End() ? PrintOutcome::Ended : PrintOutcome::Failed;
}

// Prints one page from sheet to finished page. Each path that returns false aborts the sink first,
// and Run relies on that.
bool PrintJob::PrintPage(int32_t index)
{
    PrintPageInfo info;
    if (!m_pages.GetPageInfo(index, info)) {
        m_sink.Abort();
        return false;
    }
    const int32_t rotation = ExtraRotation(info.rotation, m_options.autoRotateAndCenter, m_landscape);
    double sheetWidth = 0.0;
    double sheetHeight = 0.0;
    if (m_options.paperByPageSize) {
        // The paper is the page, and the sheet the page's box.
        UsePageAsPaper(info);
        sheetWidth = info.width;
        sheetHeight = info.height;
    } else {
        // The chosen paper is in millimetres and the sink takes points.
        const PaperSizeMM paper = m_settings.GetPaperSizeMM();
        sheetWidth = paper.width * kPointsPerMM;
        sheetHeight = paper.length * kPointsPerMM;
    }
    // Landscape turns the paper, as the extra rotation turns the page onto it.
    if (m_landscape)
        std::swap(sheetWidth, sheetHeight);
    if (!m_sink.StartPage(sheetWidth, sheetHeight)) {
        m_sink.Abort();
        return false;
    }
    // The page goes onto the sheet as vectors where the sink offers them (in greys for black);
    // a page the vector drawing refuses goes as a picture, over whatever it left.
    if (const std::optional<VectorSheet> sheet = m_sink.GetVectorSheet()) {
        bool drawn = false;
        // An engine exception ends the whole job, whereas a plain false from the vector drawing
        // only sends the page on to the picture path below.
        try {
            drawn = m_pages.DrawPageOnto(index, *sheet, m_resolution, rotation, m_options.printAsBlack);
        } catch (const CZelk_Exception&) {
            m_sink.Abort();
            return false;
        }
        if (drawn) {
            if (!m_sink.EndPage()) {
                m_sink.Abort();
                return false;
            }
            return true;
        }
        std::fprintf(stderr, "printing: page %d goes as a picture\n", index + 1);
        ++m_picturePages;
    }
    CairoSurface picture;
    // A copy for this page alone: DrawPage may lower it for a huge page, and the pages after it
    // must still start from the job's resolution.
    double dpi = m_resolution;
    try {
        picture = m_pages.DrawPage(index, dpi, rotation, m_options.printAsBlack);
    } catch (const CZelk_Exception&) {
        m_sink.Abort();
        return false;
    }
    // A page the engine cannot draw is not printed as a blank sheet: the job gives up.
    if (!picture) {
        m_sink.Abort();
        return false;
    }
    // The sink scales by the dpi that DrawPage left behind. If 600 was asked for and 400 used,
    // passing 600 would print the page at two thirds of its size.
    if (!m_sink.DrawPage({picture.get(), 0.0, 0.0, dpi})) {
        m_sink.Abort();
        return false;
    }
    if (!m_sink.EndPage()) {
        m_sink.Abort();
        return false;
    }
    return true;
}

// Decides whether a JPEG is worth attaching: at least half of the sampled pixels must be inked,
// and they must show many tones. Text and flat drawings fail one test or the other and stay
// without it.
bool PrintJob::IsMostlyPhotograph(cairo_surface_t* image)
{
    if (!image || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    const cairo_format_t format = cairo_image_surface_get_format(image);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
        return false;
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    // Every fourth pixel of every fourth row; colours told apart by their top five bits, greys
    // (a picture printed in black) by their whole level.
    constexpr int kStep = 4;
    constexpr uint32_t kWhiteLevel = 240;
    constexpr size_t kManyColours = 1024;
    constexpr size_t kManyGreys = 160;
    // Five bits for each of three channels give 2^15 = 32768 possible colours, one flag each.
    std::vector<bool> seen(size_t{1} << 15);
    std::vector<bool> greys(256);
    size_t samples = 0;
    size_t inked = 0;
    size_t colours = 0;
    size_t greyLevels = 0;
    bool allGrey = true;
    for (int y = 0; y < height; y += kStep) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; x += kStep) {
            const uint32_t pixel = row[x];
            const uint32_t r = (pixel >> 16) & 0xFF;
            const uint32_t g = (pixel >> 8) & 0xFF;
            const uint32_t b = pixel & 0xFF;
            ++samples;
            // Near-white pixels count as bare paper: they add to the samples but not to the ink or
            // the tones.
            if (r >= kWhiteLevel && g >= kWhiteLevel && b >= kWhiteLevel)
                continue;
            ++inked;
            allGrey = allGrey && r == g && g == b;
            // Packs the top five bits of each channel: 200, 100, 50 become 25, 12, 6, and the key
            // is 25600 + 384 + 6 = 25990.
            const size_t key = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
            if (!seen[key]) {
                seen[key] = true;
                ++colours;
            }
            if (r == g && g == b && !greys[r]) {
                greys[r] = true;
                ++greyLevels;
            }
        }
    }
    // Greys reduced to five bits could give only 32 different keys and never reach the colour
    // limit, so a picture without colour is judged by its full levels. One coloured pixel among
    // the inked samples is enough to apply the colour rule.
    const bool manyTones = allGrey ? greyLevels >= kManyGreys : colours >= kManyColours;
    // A picture of 2550 by 3300 gives 638 * 825 = 526350 samples and needs 263175 inked ones. An
    // empty picture has no samples and is refused.
    return samples > 0 && inked * 2 >= samples && manyTones;
}

// Changes the pixels in place; a surface that is not an image of one of the two 32-bit formats is
// left as it is.
void PrintJob::TurnGrey(cairo_surface_t* image)
{
    if (!image || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE)
        return;
    const cairo_format_t format = cairo_image_surface_get_format(image);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
        return;
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            // The weights 77, 150 and 29 add up to 256 and 128 rounds, so white stays 255 and pure
            // red becomes 77. The top byte is kept as it was.
            const uint32_t pixel = row[x];
            // Premultiplied channels stay premultiplied: a weighted sum of them is.
            const uint32_t grey =
                (((pixel >> 16) & 0xFF) * 77 + ((pixel >> 8) & 0xFF) * 150 + (pixel & 0xFF) * 29 + 128) >> 8;
            row[x] = (pixel & 0xFF000000u) | (grey << 16) | (grey << 8) | grey;
        }
    }
    // Cairo must be told of pixels written behind its back, just as it was flushed before they
    // were read.
    cairo_surface_mark_dirty(image);
}

} // namespace Zelk::App
