// The canvas drawing a 3000 × 2000 RGB picture across an A4 page at 150 dpi, as page rendering
// draws it (nearest sampling, no antialiasing): plain, with colour keys (prepared anew each time,
// and found prepared in the image's cache), and with Multiply over coloured stripes; and a page of
// 2,000 short strings. With --write-pdf FOLDER it writes the same pages as PDF files instead
// (image-plain.pdf, image-keys.pdf, image-multiply.pdf, text.pdf), which scripts/bench draws with
// mutool at the same resolution for the ratio of the two.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPdf.h"
#include "bench/ScreenDevice.h"
#include "engine/content/canvas/BlendModes.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/ImageAttributes.h"
#include "engine/objects/geometry/Rectangle.h"

using namespace Zelk;

namespace {

constexpr float kPageWidth = 595.276f, kPageHeight = 841.89f, kDpi = 150.0f, kScale = kDpi / 72.0f;
constexpr int kImageWidth = 3000, kImageHeight = 2000;
// Where the picture lies on the page, in points: the page's width, its own proportions.
constexpr float kImageBottom = 200.0f, kImageHeightPt = kPageWidth * kImageHeight / kImageWidth;
// Colour keys: every channel from 0 to 64.
constexpr uint32_t kKeyLow = 0x00000000u, kKeyHigh = 0x00404040u;
constexpr int kStrings = 2000, kColumns = 20;
constexpr float kFontSize = 6.0f, kLineStep = 8.0f, kColumnStep = 29.0f;

// The picture's pixel: smooth gradients, with a band of dark pixels the colour keys take out.
uint32_t PixelOf(int x, int y)
{
    const uint32_t r = static_cast<uint32_t>(x * 255 / kImageWidth);
    const uint32_t g = static_cast<uint32_t>(y * 255 / kImageHeight);
    const uint32_t b = static_cast<uint32_t>(((x ^ y) >> 3) & 0xFF);
    if ((x / 100 + y / 100) % 3 == 0)
        return 0xFF000000u | (r / 5) << 16 | (g / 5) << 8 | b / 5;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

std::shared_ptr<Image> Picture()
{
    std::shared_ptr<Image> image = Image::Create(kImageWidth, kImageHeight, PixelFormat::Rgb32);
    ImageBitsLock lock(*image, true);
    for (int y = 0; y < kImageHeight; ++y)
        for (int x = 0; x < kImageWidth; ++x)
            lock.Pixels(y)[x] = PixelOf(x, y);
    return image;
}

const uint32_t kStripes[] = {0xFFFF8080u, 0xFF80FF80u, 0xFF8080FFu, 0xFFFFFF80u};

enum class Case
{
    Plain,
    ColourKeys,
    ColourKeysKept,
    Multiply,
};

// A page canvas made compatible with a screen of the resolution, as page rendering makes it.
struct PageCanvas
{
    ZelkBench::ScreenDevice device{static_cast<int>(kDpi)};
    CairoCanvas screen{device, 1, 1};
    std::unique_ptr<Canvas> page = screen.CreateCompatible(kPageWidth * kScale, kPageHeight* kScale);
};

void StartPage(Canvas& page, Canvas& screen)
{
    page.Reset(kPageWidth * kScale, kPageHeight * kScale, &screen);
    page.SetAntialias(false);
    page.SetHighQualityInterpolation(false);
    page.Clear(0xFFFFFFFFu);
    page.MatrixRef().SetValues(kScale, 0, 0, -kScale, 0, kPageHeight * kScale);
}

void BM_Image(benchmark::State& state, Case which)
{
    const std::shared_ptr<Image> image = Picture();
    ImageAttributes keys;
    keys.SetColorKeys(kKeyLow, kKeyHigh);
    PageCanvas canvas;
    Canvas* page = canvas.page.get();
    if (!page) {
        state.SkipWithError("no memory canvas");
        return;
    }
    for (auto _ : state) {
        if (which == Case::ColourKeys) {
            state.PauseTiming();
            image->NotePixelsChanged(); // nothing prepared is kept
            state.ResumeTiming();
        }
        StartPage(*page, canvas.screen);
        if (which == Case::Multiply) {
            for (int i = 0; i < 4; ++i)
                page->FillRectangle(Rectangle::ConstructFromValues(kPageWidth * i / 4, 0,
                                                                   kPageWidth * (i + 1) / 4, kPageHeight),
                                    Brush(kStripes[i]), Matrix());
            page->blendMode = kBlendMultiply;
        }
        // The picture's pixel rows downward from its top-left corner, one unit per pixel.
        Matrix::Multiply(Matrix(kPageWidth / kImageWidth, 0, 0, -kImageHeightPt / kImageHeight, 0,
                                kImageBottom + kImageHeightPt),
                         page->MatrixRef(), page->MatrixRef());
        if (which == Case::ColourKeys || which == Case::ColourKeysKept)
            page->DrawImageWithAttributes(*image, keys);
        else
            page->DrawImage(*image);
        page->blendMode = kBlendNormal;
        cairo_surface_flush(static_cast<CairoCanvas&>(*page).GetSurface());
    }
    state.SetItemsProcessed(state.iterations() * kImageWidth * kImageHeight);
}

std::string Word(int i)
{
    char text[16];
    std::snprintf(text, sizeof text, "w%d", 1000 + i);
    return text;
}

void BM_Text_Strings(benchmark::State& state)
{
    PageCanvas canvas;
    Canvas* page = canvas.page.get();
    if (!page) {
        state.SkipWithError("no memory canvas");
        return;
    }
    std::vector<CUString> words;
    for (int i = 0; i < kStrings; ++i)
        words.push_back(CUString::FromUtf8(Word(i)));
    for (auto _ : state) {
        StartPage(*page, canvas.screen);
        page->SetBrush(0xFF000000u);
        page->SetFont(CUString::FromUtf8("Helvetica"), kFontSize);
        for (int i = 0; i < kStrings; ++i) {
            // The string's top-left corner; the canvas draws text upright in its own space.
            const float x = 10.0f + kColumnStep * (i % kColumns);
            const float top = kPageHeight - 10.0f - kLineStep * (i / kColumns);
            page->MatrixRef().SetValues(kScale, 0, 0, kScale, x * kScale, (kPageHeight - top) * kScale);
            page->DrawText(words[static_cast<size_t>(i)]);
        }
        cairo_surface_flush(static_cast<CairoCanvas&>(*page).GetSurface());
    }
    state.SetItemsProcessed(state.iterations() * kStrings);
}

std::string Fill(uint32_t argb)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f %.4f %.4f rg ", ((argb >> 16) & 0xFF) / 255.0,
                  ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0);
    return text;
}

void WritePicturePdf(const std::string& path, Case which)
{
    std::string samples;
    samples.reserve(static_cast<size_t>(kImageWidth) * kImageHeight * 3);
    for (int y = 0; y < kImageHeight; ++y)
        for (int x = 0; x < kImageWidth; ++x) {
            const uint32_t p = PixelOf(x, y);
            samples += {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
        }
    std::string entries = "/Type /XObject /Subtype /Image /Width " + std::to_string(kImageWidth) +
                          " /Height " + std::to_string(kImageHeight) +
                          " /ColorSpace /DeviceRGB /BitsPerComponent 8";
    if (which == Case::ColourKeys)
        entries += " /Mask [0 64 0 64 0 64]";
    std::string content;
    if (which == Case::Multiply) {
        char text[128];
        for (int i = 0; i < 4; ++i) {
            std::snprintf(text, sizeof text, "%.3f 0 %.3f %.3f re f ", kPageWidth * i / 4, kPageWidth / 4,
                          kPageHeight);
            content += Fill(kStripes[i]) + text;
        }
        content += "/GS1 gs ";
    }
    char placement[128];
    std::snprintf(placement, sizeof placement, "q %.4f 0 0 %.4f 0 %.4f cm /Im1 Do Q", kPageWidth,
                  kImageHeightPt, kImageBottom);
    content += placement;
    ZelkBench::WriteOnePagePdf(path, kPageWidth, kPageHeight, content,
                               "<< /XObject << /Im1 5 0 R >> /ExtGState << /GS1 6 0 R >> >>",
                               {"<< " + entries + " /Length " + std::to_string(samples.size()) +
                                    " >>\nstream\n" + samples + "\nendstream",
                                "<< /Type /ExtGState /BM /Multiply >>"});
}

void WriteTextPdf(const std::string& path)
{
    std::string content = "0 g BT /F1 " + std::to_string(kFontSize) + " Tf ";
    char text[128];
    for (int i = 0; i < kStrings; ++i) {
        // The baseline about one ascent below the top-left corner the canvas is given.
        const float x = 10.0f + kColumnStep * (i % kColumns);
        const float baseline = kPageHeight - 10.0f - kLineStep * (i / kColumns) - kFontSize * 0.95f;
        std::snprintf(text, sizeof text, "1 0 0 1 %.3f %.3f Tm (%s) Tj\n", x, baseline, Word(i).c_str());
        content += text;
    }
    content += "ET";
    ZelkBench::WriteOnePagePdf(path, kPageWidth, kPageHeight, content, "<< /Font << /F1 5 0 R >> >>",
                               {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

} // namespace

BENCHMARK_CAPTURE(BM_Image, Plain, Case::Plain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Image, ColourKeys, Case::ColourKeys)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Image, ColourKeysKept, Case::ColourKeysKept)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Image, Multiply, Case::Multiply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text_Strings)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ZelkBench::BenchMain(argc, argv, [](const std::string& folder) {
        WritePicturePdf(folder + "/image-plain.pdf", Case::Plain);
        WritePicturePdf(folder + "/image-keys.pdf", Case::ColourKeys);
        WritePicturePdf(folder + "/image-multiply.pdf", Case::Multiply);
        WriteTextPdf(folder + "/text.pdf");
    });
}
