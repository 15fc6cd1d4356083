#pragma once

// For the image element tests: a one-page file that draws one image XObject (object 5, named
// Im0) over the whole page, opened with its Repository and the page's resource dictionary;
// drawing a page element onto an image canvas under the page's device matrix; the pixels of
// such a drawing.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/elements/PageElement.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "tests/engine/content/resources/ResourceTestSupport.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

// Catalog 1, pages 2, page 3 of the size with /Resources << /XObject << /Im0 5 0 R >> >>,
// content 4 drawing Im0 over the page; the test adds object 5 and whatever it refers to.
inline PdfBuilder ImagePage(int width, int height)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " +
                         std::to_string(height) +
                         "] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>");
    pdf.SetStream(4, "",
                  "q " + std::to_string(width) + " 0 0 " + std::to_string(height) + " 0 0 cm /Im0 Do Q");
    return pdf;
}

// The file written into the folder and opened, with the page's resources.
struct ImageDocument
{
    ImageDocument(const ScratchFolder& folder, const PdfBuilder& pdf, const std::string& name = "image.pdf")
        : path(folder / name), document((WriteFile(path, pdf.Build("/Root 1 0 R")), path.string())),
          resources(document.repository.get())
    {
        const auto* dictionary = Zelk::ObjectCast<Zelk::PDFObjectDictionary>(document.Object(3).get());
        if (dictionary)
            resources.Load(dictionary->Get("Resources"));
    }

    Zelk::Repository& Repository() { return *document.repository; }
    // The image of the object number, through the repository.
    std::shared_ptr<Zelk::XObjectImage> Image(uint32_t number = 5)
    {
        Zelk::PDFObjectReference reference(number, 0);
        return std::dynamic_pointer_cast<Zelk::XObjectImage>(
            document.repository->GetResource(&reference, Zelk::ERK_XObject, 0));
    }
    // A default state whose CTM is the matrix and whose fill colour is the RGB colour.
    Zelk::GraphicsState State(const Zelk::Matrix& ctm, float r = 0.0f, float g = 0.0f, float b = 0.0f)
    {
        Zelk::GraphicsState state(Repository());
        state.ctm = ctm;
        const std::shared_ptr<Zelk::ColorSpace>& rgb = Repository().GetColorSpaces().GetDeviceRGB();
        const float components[] = {r, g, b};
        state.fillColorSpace = rgb;
        state.fillColor = rgb->MakeColorFromComponents(components);
        return state;
    }

    std::filesystem::path path;
    TestDocument document;
    Zelk::PageRepository resources;
};

// Straight ARGB pixels, rows from the top.
struct Pixels
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;

    uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

inline Pixels PixelsOf(Zelk::Image& image)
{
    Pixels pixels{static_cast<int>(image.GetWidth()), static_cast<int>(image.GetHeight()), {}};
    Zelk::ImageBitsLock lock(image, false, Zelk::PixelFormat::Argb32);
    for (int y = 0; lock && y < pixels.height; ++y)
        pixels.argb.insert(pixels.argb.end(), lock.Pixels(y), lock.Pixels(y) + pixels.width);
    return pixels;
}

// An opaque white image canvas of the page's size in pixels at one pixel per point, under the
// page's device matrix (y up), with what the call draws on it.
template <class Drawing>
Pixels DrawPage(int width, int height, Drawing drawing, const std::atomic<bool>* stop = nullptr)
{
    auto image = Zelk::Image::Create(width, height, Zelk::PixelFormat::Argb32);
    {
        Zelk::CairoCanvas canvas(image);
        canvas.Clear(0xFFFFFFFFu);
        canvas.MatrixRef().SetValues(1, 0, 0, -1, 0, static_cast<float>(height));
        Zelk::DrawContext context;
        context.canvas = &canvas;
        context.stop = stop;
        drawing(context);
    }
    return PixelsOf(*image);
}

// Sample bytes of the values.
inline std::string SampleBytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

} // namespace ZelkTest
