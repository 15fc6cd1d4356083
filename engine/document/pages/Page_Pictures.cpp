// The page's pictures: picture files and bitmaps inserted as new image XObjects, and image
// elements drawn back into bitmaps (the picture copies of the editor).
#include <algorithm>
#include <cmath>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/ImageSamples_Bitmap.h"
#include "engine/content/images/InlineImage.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/images/pictures/PictureFile.h"
#include "engine/content/images/pictures/PictureImage.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/document/pages/Page.h"

namespace Zelk {

namespace {

// The pixel size of an image element's picture; (0, 0) for any other element.
void OwnSize(PageElement& element, int32_t& width, int32_t& height)
{
    width = height = 0;
    if (element.GetKind() == kElementRasterImage) {
        const auto* image =
            dynamic_cast<const XObjectImage*>(static_cast<RasterImage&>(element).GetXObject().get());
        if (image && image->GetSamples() && image->GetSamples()->GetImage()) {
            width = GetWidth(*image->GetSamples());
            height = GetHeight(*image->GetSamples());
        }
    } else if (element.GetKind() == kElementInlineImage) {
        const auto& image = static_cast<const InlineImage&>(element);
        if (image.GetSamples() && image.GetSamples()->GetImage()) {
            width = GetWidth(*image.GetSamples());
            height = GetHeight(*image.GetSamples());
        }
    }
}

// An opaque white picture of the size with a canvas on it; null when it cannot be made.
std::shared_ptr<Image> WhitePicture(int32_t width, int32_t height, std::unique_ptr<CairoCanvas>& canvas)
{
    std::shared_ptr<Image> picture = Image::Create(width, height, PixelFormat::Argb32);
    if (!picture || !picture->HasBitmap())
        return nullptr;
    canvas = std::make_unique<CairoCanvas>(picture);
    canvas->Clear(0xFFFFFFFFu);
    canvas->SetAntialias(true);
    canvas->SetHighQualityInterpolation(true);
    return picture;
}

} // namespace

std::unique_ptr<RasterImage> Page::InsertImageFile(const CUString& path, std::string* error)
{
    PictureLoad picture = LoadPictureFile(path);
    if (!picture) {
        if (error)
            *error = picture.error;
        return nullptr;
    }
    return InsertImageBitmap(*picture.image);
}

std::unique_ptr<RasterImage> Page::InsertImageBitmap(const Image& bitmap)
{
    Repository* repository = m_resources->GetRepository();
    std::shared_ptr<XObjectImage> image = MakePictureImage(bitmap.Clone(), *repository);
    if (!image)
        return nullptr;
    Locker lock(m_pageLock);
    const CAString name = m_resources->GetName(image);
    SetModified(true);
    return std::make_unique<RasterImage>(name, std::move(image), GraphicsState(*repository));
}

std::shared_ptr<Image> Page::CopyImageAtOwnSize(PageElement& element)
{
    int32_t width = 0, height = 0;
    OwnSize(element, width, height);
    std::unique_ptr<CairoCanvas> canvas;
    std::shared_ptr<Image> picture = width > 0 && height > 0 ? WhitePicture(width, height, canvas) : nullptr;
    if (!picture)
        return nullptr;
    // The unit square covers the picture upright: its top edge (y = 1) on the first row.
    canvas->MatrixRef() = Matrix(static_cast<float>(width), 0.0f, 0.0f, -static_cast<float>(height), 0.0f,
                                 static_cast<float>(height));
    DrawContext context;
    context.canvas = canvas.get();
    // The element's own painting, without its placement on the page.
    static_cast<GraphicsObject&>(element).DrawInternal(context);
    return picture;
}

std::shared_ptr<Image> Page::CopyImageAsShown(PageElement& element)
{
    int32_t width = 0, height = 0;
    OwnSize(element, width, height);
    if (width <= 0 || height <= 0)
        return nullptr;
    Rectangle box = element.GetBoundingRect();
    m_transformation.TransformRect(box);
    const float left = std::min(box.x1, box.x2), right = std::max(box.x1, box.x2);
    const float bottom = std::min(box.y1, box.y2), top = std::max(box.y1, box.y2);
    std::unique_ptr<CairoCanvas> canvas;
    // Whole pixels, cut; a hair of float error in the box does not cost a pixel.
    constexpr float kHair = 1e-3f;
    std::shared_ptr<Image> picture = WhitePicture(static_cast<int32_t>(right - left + kHair),
                                                  static_cast<int32_t>(top - bottom + kHair), canvas);
    if (!picture)
        return nullptr;
    // Page space onto the picture: the box's top-left corner at the origin, y turned down.
    Matrix placement;
    Matrix::Multiply(m_transformation, Matrix(1.0f, 0.0f, 0.0f, -1.0f, -left, top), placement);
    canvas->MatrixRef() = placement;
    DrawContext context;
    context.canvas = canvas.get();
    element.Draw(context);
    return picture;
}

} // namespace Zelk
