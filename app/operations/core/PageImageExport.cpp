/*
 * Exports the pages of a document as one image file per page into a newly made folder.
 * PlanImageExport derives folder, name prefix and extension from the chosen path; ExportPageImages
 * makes the folder, hands the plan to the host and opens the folder if at least one image was
 * written. WritePageImages does the page loop: it names, draws and encodes one page at a time and
 * reports progress after it. A page that cannot be drawn or written is left out and the loop goes
 * on.
 */
#include "app/operations/core/PageImageExport.h"

#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/operations/core/AnsiCodePage.h"
#include "app/operations/core/SaveAsChoices.h"
#include "app/operations/core/SaveController.h"
#include "app/operations/core/Spawner.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/encoding/ImageEncoders.h"
#include "engine/content/images/encoding/JpegEncoder.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Page_Labels.h"
#include "engine/objects/filters/ImageSamples.h"

namespace Zelk::App {

namespace {

// Pages are drawn as the screen shows them at zoom 100.
constexpr float kExportDpi = 96.0f;
// The JPEG encoder's level for quality 90.
constexpr int32_t kJpegLevel90 = 4;

std::string Lowered(std::string_view text)
{
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

bool HasWriter(std::string_view extension)
{
    const std::string lowered = Lowered(extension);
    return lowered == "png" || lowered == "jpeg" || lowered == "jpg" || lowered == "gif" || lowered == "bmp";
}

// Writes the bytes as the whole file; a failed write removes what it began.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // own result matters too, because buffered bytes may fail to reach the disk only then.
    if (std::fclose(file) != 0 || !written) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

// Appends the lowest bytes first: 0x0102 in 2 bytes becomes 02 01.
void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A BMP file of 32-bit rows (blue, green, red, alpha), top-down.
std::vector<uint8_t> EncodeBmp32(const Image& image)
{
    const uint32_t width = image.GetWidth();
    const uint32_t height = image.GetHeight();
    const uint32_t pixelBytes = width * height * 4;
    std::vector<uint8_t> out;
    // 54 is the 14-byte file header plus the 40-byte info header, and also the offset of the
    // pixels. An image of 10 by 5 has 200 pixel bytes and makes a file of 254.
    out.reserve(54 + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    PutLittleEndian(out, 54 + pixelBytes, 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 54, 4);
    PutLittleEndian(out, 40, 4);
    PutLittleEndian(out, width, 4);
    // A negative height marks the rows as stored from the top down, matching the order of the loop
    // below.
    PutLittleEndian(out, static_cast<uint32_t>(-static_cast<int32_t>(height)), 4);
    PutLittleEndian(out, 1, 2);
    PutLittleEndian(out, 32, 2);
    for (int i = 0; i < 6; ++i)
        PutLittleEndian(out, 0, 4); // no compression, size and resolutions left to the reader
    std::vector<uint32_t> row(width);
    for (uint32_t y = 0; y < height; ++y) {
        image.CopyRow(static_cast<int32_t>(y), row);
        // An ARGB value written lowest byte first comes out as blue, green, red, alpha. Four bytes
        // per pixel keep rows at a multiple of 4, so no padding is needed.
        for (const uint32_t argb : row)
            PutLittleEndian(out, argb, 4);
    }
    return out;
}

// A GIF file through the library's colour quantizer (256 colours).
bool WriteGif(const Image& image, const std::string& path)
{
    const int width = static_cast<int>(image.GetWidth());
    const int height = static_cast<int>(image.GetHeight());
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The quantizer takes the colours as three separate planes and fills indices with one palette
    // index per pixel. Alpha is dropped here.
    std::vector<GifByteType> red(count), green(count), blue(count), indices(count);
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        image.CopyRow(y, row);
        for (int x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            red[at] = static_cast<GifByteType>(row[static_cast<size_t>(x)] >> 16);
            green[at] = static_cast<GifByteType>(row[static_cast<size_t>(x)] >> 8);
            blue[at] = static_cast<GifByteType>(row[static_cast<size_t>(x)]);
        }
    }
    int colours = 256;
    std::vector<GifColorType> palette(256);
    if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &colours, red.data(),
                          green.data(), blue.data(), indices.data(), palette.data()) == GIF_ERROR)
        return false;
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif)
        return false;
    // The map takes the full 256 entries whatever number the quantizer used, since giflib accepts
    // only powers of two as a map size.
    ColorMapObject* map = GifMakeMapObject(256, palette.data());
    bool written = map && EGifPutScreenDesc(gif, width, height, 8, 0, map) != GIF_ERROR &&
                   EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_ERROR;
    // The written flag stops the rows at the first failure, but the code still runs on to free the
    // map and close the file.
    for (int y = 0; written && y < height; ++y)
        written = EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                              width) != GIF_ERROR;
    // giflib copies the map into the screen description, so this one remains ours to free.
    GifFreeMapObject(map);
    // The close stands before written in the expression, so that it also runs after an earlier
    // failure.
    written = EGifCloseFile(gif, &error) != GIF_ERROR && written;
    if (!written)
        std::remove(path.c_str());
    return written;
}

} // namespace

// A typed extension that has a writer wins over the type chosen in the list. With the path
// "/out/Report.png", the file name "/docs/Paper.pdf" and type BMP, the folder is "/out/Report",
// the extension "png" and the prefix "/out/Report/Paper_". An index outside the image types gives
// no plan.
std::optional<ImageExportPlan> PlanImageExport(std::string_view path, std::string_view fileName,
                                               int32_t typeIndex)
{
    // The order must follow the type indexes from kSaveAsBmp to kSaveAsPng.
    static constexpr const char* kTypeExtensions[] = {"bmp", "jpeg", "gif", "png"};
    if (typeIndex < kSaveAsBmp || typeIndex > kSaveAsPng)
        return std::nullopt;
    // Finds where the extension starts, or the end of the name if there is none. A dot before the
    // last slash belongs to a folder: "/a.b/c" is not cut.
    const auto splitAtDot = [](std::string_view name) {
        const size_t slash = name.rfind('/');
        const size_t dot = name.rfind('.');
        return dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) ? name.size()
                                                                                                 : dot;
    };
    const size_t dot = splitAtDot(path);
    ImageExportPlan plan;
    plan.folder = std::string(path.substr(0, dot));
    const std::string_view typed = dot < path.size() ? path.substr(dot + 1) : std::string_view();
    // The typed extension keeps its letter case in the file names; WritePageImage lowers it before
    // picking the encoder.
    plan.extension = Lowered(typed) != "pdf" && HasWriter(typed) ? std::string(typed)
                                                                 : kTypeExtensions[typeIndex - kSaveAsBmp];
    const std::string_view name = fileName.substr(fileName.rfind('/') + 1);
    plan.prefix = plan.folder + '/' + std::string(name.substr(0, splitAtDot(name))) + '_';
    return plan;
}

std::string CleanPageLabel(std::string_view label)
{
    std::string cleaned;
    for (const char c : label) {
        // Dropping the slash keeps a label from leading into another folder: "A/1" becomes "A1".
        // The unsigned cast lets the bytes of UTF-8 characters, which are 0x80 and above, through.
        if (std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos &&
            static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            cleaned += c;
    }
    return cleaned;
}

// Gives a path not given before by this namer, so pages with equal labels do not overwrite each
// other. Two pages labelled "1" get "Paper_1.png" and "Paper_1_2.png"; a later label "1_2" finds
// that name taken and gets "Paper_1_2_2.png".
std::string PageFileNamer::NameFor(std::string_view label, int32_t index)
{
    // The label gets what the file system's name limit leaves after the base name, a "_n" and
    // the extension, cut on a character boundary; one that leaves nothing is the index.
    const size_t base = m_plan.prefix.size() - (m_plan.prefix.rfind('/') + 1);
    const size_t reserved = base + kUniqueSuffixBytes + 1 + m_plan.extension.size();
    const std::string cleaned = CleanPageLabel(label);
    std::string part =
        reserved < kMaxFileNameBytes ? CutUtf8(cleaned, kMaxFileNameBytes - reserved) : std::string();
    // The index counts from 0, so a first page without a label is named "0". A label made up of
    // dropped characters alone leaves the part empty instead.
    if (label.empty() || (part.empty() && !cleaned.empty()))
        part = std::to_string(index);
    const std::string stem = m_plan.prefix + part;
    std::string path = stem + '.' + m_plan.extension;
    for (int32_t n = 2; !m_given.insert(path).second; ++n)
        path = stem + '_' + std::to_string(n) + '.' + m_plan.extension;
    return path;
}

// Except for GIF, the image is encoded in memory first, so a failed encoding creates no file. An
// unknown extension returns false.
bool WritePageImage(const std::shared_ptr<Image>& image, const std::string& path, std::string_view extension)
{
    if (!image || !image->HasBitmap())
        return false;
    const std::string kind = Lowered(extension);
    if (kind == "gif")
        return WriteGif(*image, path);
    std::vector<uint8_t> bytes;
    if (kind == "bmp") {
        bytes = EncodeBmp32(*image);
    } else {
        ImageSamples samples(image);
        const bool encoded = kind == "png"                     ? EncodePng(samples, bytes)
                             : kind == "jpeg" || kind == "jpg" ? EncodeJpeg(samples, kJpegLevel90, bytes)
                                                               : false;
        if (!encoded)
            return false;
    }
    return WriteFile(path, bytes);
}

ImageExportResult WritePageImages(Document& document, const ImageExportPlan& plan,
                                  ImageExportProgress& progress)
{
    ImageExportResult result;
    result.pages = document.GetPageCount();
    const std::shared_ptr<PDFPageLabels> labels = document.GetPageLabels();
    PageFileNamer namer(plan);
    for (int32_t index = 0; index < result.pages; ++index) {
        Page* page = document.GetPageList().PageAt(index);
        if (page) {
            // Sizes are in points of 1/72 inch: 595 by 842 points becomes 793 by 1123 pixels at 96
            // dpi.
            const Extent size = page->GetTurnedPageBoxSize();
            const double width = std::round(static_cast<double>(size.width) * kExportDpi / 72.0);
            const double height = std::round(static_cast<double>(size.height) * kExportDpi / 72.0);
            // Labels are asked for by page number from 1, while the loop counts from 0.
            const std::string label = labels ? labels->GetLabel(index + 1).ToUtf8() : std::string();
            // The name is taken before the page is known to be drawable, so a page that is left
            // out still uses up its name and later duplicates keep their numbers.
            const std::string path = namer.NameFor(label, index);
            // The limits are tested on the doubles, before the casts, because converting a value
            // outside the integer's range is undefined.
            if (width >= 1.0 && height >= 1.0 && width <= Image::kMaxSide && height <= Image::kMaxSide) {
                auto image = Image::CreateBlank(static_cast<int32_t>(width), static_cast<int32_t>(height));
                bool drawn = false;
                if (image && image->HasBitmap()) {
                    CairoCanvas canvas(image);
                    // Opaque white is the paper; without it, areas the page does not paint would
                    // keep the blank image's content.
                    canvas.Clear(0xFFFFFFFFu);
                    try {
                        drawn = document.DrawAtResolution(index, &canvas, kExportDpi, true);
                    } catch (const std::exception&) {
                        drawn = false; // a page that cannot be drawn is left out
                    }
                }
                if (drawn && WritePageImage(image, path, plan.extension))
                    ++result.written;
            }
        }
        progress.PageDone(100.0f * static_cast<float>(index + 1) / static_cast<float>(result.pages));
        if (progress.IsStopRequested()) {
            // A stop requested during the last page leaves nothing undone and is not reported:
            // with 4 pages, index 1 gives stopped, index 3 does not.
            result.stopped = index + 1 < result.pages;
            break;
        }
    }
    return result;
}

// False means that there was no plan or the folder could not be made. Once the folder exists the
// answer is true, even if no image was written, since the host has then shown the message or the
// user stopped the export.
bool ExportPageImages(Document& document, std::string_view path, std::string_view fileName, int32_t typeIndex,
                      ImageExportHost& host, Spawner& spawner)
{
    const std::optional<ImageExportPlan> plan = PlanImageExport(path, fileName, typeIndex);
    // mkdir fails for a folder that already exists, so an export does not mix its files with older
    // ones. It makes one level only; the parent has to be there.
    if (!plan || plan->folder.empty() || ::mkdir(plan->folder.c_str(), 0777) != 0)
        return false;
    if (document.GetPageCount() == 0)
        return true;
    const ImageExportResult result = host.RunExport(*plan);
    if (result.written == 0) {
        if (!result.stopped)
            host.ShowMessage(kSaveFailedText);
        return true;
    }
    // A stopped export that wrote some pages also opens its folder.
    spawner.Spawn({"xdg-open", plan->folder});
    return true;
}

} // namespace Zelk::App
