/*
 * Draws an element through a soft mask, so that the alpha or luminosity of a rendered form decides
 * how much of the element shows. Load reads the mask dictionary into a Source that copies with
 * other matrices share, along with its kept masks. Draw first has Prepare render the group, and
 * MakeMask turn that bitmap into one byte per pixel. It then paints the element offscreen on the
 * same pixel grid, scales it by those bytes and composites it. What lies outside the group's
 * bitmap has a single mask value and is left to DrawBeyond.
 */
#include "engine/content/graphicsstate/SoftMask.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/PDF_Function.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/images/Image.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/geometry/Path.h"

namespace Zelk {

// Null when the object, or what its reference leads to, is not a dictionary. A group, backdrop or
// transfer function that cannot be had does not fail the load: a mask without a group is still
// returned, and Prepare then gives null for it.
std::shared_ptr<SoftMask> SoftMask::Load(const PDFObject& object, Repository& repository)
{
    auto source = std::make_shared<Source>();
    std::shared_ptr<PDFObject> held;
    const PDFObject* resolved = &object;
    if (const auto* reference = ObjectCast<PDFObjectReference>(&object)) {
        held = repository.LoadObject(*reference);
        resolved = held.get();
        // Kept so that Save hands back the object the mask was read from instead of adding a
        // second one to the file.
        source->reference = CloneAs(*reference);
    }
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(resolved);
    if (!dictionary)
        return nullptr;
    // The entries below are read from this copy, which does not depend on held once the function
    // returns.
    source->dictionary = CloneAs(*dictionary);
    const auto* kind = ObjectCast<PDFObjectName>(dictionary->Get("S"));
    // An S that is missing, not a name or any other name leaves this false, and the mask is then
    // made from the group's alpha.
    source->luminosity = kind && kind->GetName() == CAString("Luminosity");
    PDFObjectDictionary& own = *source->dictionary;
    // The group is taken from the cache without counting a use, as the pages count only names.
    if (const auto* group = ObjectCast<PDFObjectReference>(own.Get("G")))
        source->group =
            std::dynamic_pointer_cast<XObjectForm>(repository.GetXObjects().LoadByReference(group->GetObjectNumber()));
    if (PDFObject* backdrop = own.Get("BC"))
        source->backdrop = Color::FromArray(backdrop, repository);
    if (CPDF_File* file = repository.GetFile())
        source->transfer = CPDF_Function::Load(own.Get("TR"), *file);
    return std::shared_ptr<SoftMask>(new SoftMask(std::move(source)));
}

// The copy shares the source, so masks already made and the reference Save sets serve both; the
// matrix alone is its own.
std::shared_ptr<SoftMask> SoftMask::WithMatrix(const Matrix& matrix) const
{
    std::shared_ptr<SoftMask> copy(new SoftMask(m_source));
    copy->m_matrix = matrix;
    return copy;
}

std::unique_ptr<PDFObject> SoftMask::Save(CPDF_File& file) const
{
    // Checking for a reference and adding the object must be one step: two threads saving copies
    // of one mask would otherwise each add a dictionary.
    std::lock_guard<std::mutex> lock(m_source->saveMutex);
    if (!m_source->reference) {
        std::shared_ptr<PDFObjectReference> added = file.Add_Object(m_source->dictionary->Clone());
        m_source->reference = CloneAs(*added);
    }
    return m_source->reference->Clone();
}

// Kept masks are found by the identity of the group's bitmap, not by its content or origins. The
// bitmap must therefore not be changed after its mask is made, and has to come with the same
// origins each time. groupImage must not be null.
std::shared_ptr<const SoftMask::Mask> SoftMask::MakeMask(const std::shared_ptr<Image>& groupImage,
                                                         float originX, float originY) const
{
    if (std::shared_ptr<const Mask> kept =
            m_source->masks.Find([&](const Mask& mask) { return mask.groupImage.lock() == groupImage; }))
        return kept;

    // The transfer function applies to value / 255 of a byte, so a table of 256 levels holds it.
    std::array<uint8_t, 256> levels;
    std::vector<float> outputs;
    for (int value = 0; value < 256; ++value) {
        float v = static_cast<float>(value) / 255.0f;
        if (m_source->transfer) {
            const float input[1] = {v};
            m_source->transfer->Evaluate(input, outputs);
            // A function that yields nothing counts as 0, and outputs after the first are ignored.
            // The clamp keeps the conversion to a byte in range.
            v = outputs.empty() ? 0.0f : std::clamp(outputs[0], 0.0f, 1.0f);
        }
        // The fraction is cut off, not rounded: an output of 0.5 gives 127.5, stored as 127.
        levels[static_cast<size_t>(value)] = static_cast<uint8_t>(255.0f * v);
    }

    auto mask = std::make_shared<Mask>();
    mask->width = static_cast<int32_t>(groupImage->GetWidth());
    mask->height = static_cast<int32_t>(groupImage->GetHeight());
    // Held weakly, so that a kept mask does not keep the group's bitmap alive.
    mask->groupImage = groupImage;
    mask->originX = originX;
    mask->originY = originY;
    mask->samples.resize(static_cast<size_t>(mask->width) * static_cast<size_t>(mask->height));
    const CairoSurface surface = groupImage->GetSurface();
    if (!surface)
        return nullptr;
    cairo_surface_flush(surface.get());
    const uint8_t* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const bool luminosity = m_source->luminosity;
    // A luminosity mask sees the group composed over its backdrop colour (BC; black without
    // one), so that where the group paints nothing the mask takes the backdrop's luminosity.
    uint32_t backdropRed = 0, backdropGreen = 0, backdropBlue = 0;
    if (luminosity && m_source->backdrop) {
        const uint32_t argb = m_source->backdrop->ToARGB(1.0f);
        backdropRed = argb >> 16 & 0xFF;
        backdropGreen = argb >> 8 & 0xFF;
        backdropBlue = argb & 0xFF;
    }
    {
        // The same weights and rounding as for the pixels below, so the mask has no step at the
        // bitmap's edge. A pure red backdrop gives (255 * 30 + 50) / 100 = 77, looked up in
        // levels. An alpha mask takes level 0, which a transfer function may still map to
        // something above zero.
        const uint32_t beyond = (backdropRed * 30 + backdropGreen * 59 + backdropBlue * 11 + 50) / 100;
        mask->beyond = levels[luminosity ? std::min<uint32_t>(255u, beyond) : 0u];
    }
    for (int32_t y = 0; y < mask->height; ++y) {
        // Premultiplied pixels, bytes B, G, R, A.
        const uint8_t* row = data + static_cast<ptrdiff_t>(y) * stride;
        uint8_t* out = mask->samples.data() + static_cast<size_t>(y) * static_cast<size_t>(mask->width);
        for (int32_t x = 0; x < mask->width; ++x, row += 4) {
            int value = row[3];
            if (luminosity) {
                // The group's bytes are premultiplied, so the backdrop is added just for the
                // uncovered share. With alpha 128, red 128 and a backdrop red of 255, uncovered is
                // 127 and the sum is 128 + 127 = 255.
                const uint32_t uncovered = 255u - row[3];
                const uint32_t red = row[2] + (backdropRed * uncovered + 127) / 255;
                const uint32_t green = row[1] + (backdropGreen * uncovered + 127) / 255;
                const uint32_t blue = row[0] + (backdropBlue * uncovered + 127) / 255;
                // The luminosity PDF weighs the channels with: 0.30, 0.59 and 0.11.
                value = static_cast<int>(std::min<uint32_t>(255u, (red * 30 + green * 59 + blue * 11 + 50) / 100));
            }
            out[x] = levels[static_cast<size_t>(value)];
        }
    }

    // Masks whose group bitmap is gone are never found again.
    m_source->masks.RemoveIf([](const Mask& kept) { return kept.groupImage.expired(); });
    // Counted at one byte per pixel, the size of the samples.
    m_source->masks.Keep(mask, mask->samples.size());
    return mask;
}

// Renders the group under the canvas's present transform and gives its mask, or null when there is
// no group, no canvas or no image, or when drawing was stopped. The canvas state is restored on
// return, so Draw finds its own transform and opacities again.
std::shared_ptr<const SoftMask::Mask> SoftMask::Prepare(const DrawContext& context) const
{
    const std::shared_ptr<XObjectForm>& group = m_source->group;
    if (!group || !context.canvas || context.IsStopped())
        return nullptr;
    Canvas& canvas = *context.canvas;
    canvas.SaveState();
    CanvasStateGuard restore(&canvas);
    // The group in the placement of the state that applied the mask, opaque.
    Matrix::Multiply(m_matrix, canvas.GetMatrix(), canvas.MatrixRef());
    // The element's opacity and blend mode must not enter the mask: Draw applies the opacity to
    // the element itself, and it would count twice.
    canvas.strokeAlpha = 1.0f;
    canvas.fillAlpha = 1.0f;
    canvas.blendMode = 0;
    const XObjectForm::Rendered rendered = group->RenderCache(context);
    if (!rendered.image)
        return nullptr;
    return MakeMask(rendered.image, rendered.originX, rendered.originY);
}

void SoftMask::Draw(const DrawContext& context, GraphicsObject& element) const
{
    const std::shared_ptr<const Mask> mask = Prepare(context);
    if (!mask || context.IsStopped())
        return;
    Canvas& canvas = *context.canvas;
    const Matrix base = canvas.GetMatrix();
    const Matrix groupPlacement = m_matrix * base;
    // Where the group's bitmap lies on the device; the element is drawn offscreen in the same
    // geometry, so that mask and element pixels meet one to one.
    float a, b, c, d, e, f;
    (m_source->group->GetFormMatrix() * groupPlacement).GetValues(a, b, c, d, e, f);
    // The form's origin on the device plus the bitmap's offset from it: with e = 100 and originX =
    // -5 the bitmap's left edge is at 95.
    const float left = e + mask->originX;
    const float top = f + mask->originY;

    std::shared_ptr<Image> offscreen = Image::CreateBlank(mask->width, mask->height);
    if (!offscreen->HasBitmap())
        return;
    {
        CairoCanvas inner(offscreen);
        // An element that places itself applies its own CTM, so it gets the bare canvas transform;
        // for the others the CTM is put in front here.
        if (element.PlacesItself())
            inner.MatrixRef() = base;
        else
            Matrix::Multiply(element.GetCtm(), base, inner.MatrixRef());
        // Moves device pixel (left, top) to the offscreen bitmap's corner: with left = 95, device
        // x 100 falls on column 5.
        inner.MatrixRef().Translate(-left, -top, false);
        inner.strokeAlpha = canvas.strokeAlpha;
        inner.fillAlpha = canvas.fillAlpha;
        // The element meets its backdrop only when the masked pixels are composited below.
        DrawContext offscreenContext;
        // The cull rectangle is not handed on and keeps its default.
        offscreenContext.canvas = &inner;
        offscreenContext.stop = context.stop;
        offscreenContext.glyphColor = context.glyphColor;
        offscreenContext.textFill = context.textFill;
        offscreenContext.textStroke = context.textStroke;
        offscreenContext.unsetFill = context.unsetFill;
        offscreenContext.unsetStroke = context.unsetStroke;
        CanvasStopScope stopScope(offscreenContext);
        element.DrawInternal(offscreenContext);
    }
    // An element stopped halfway is dropped rather than composited in part.
    if (context.IsStopped())
        return;

    const CairoSurface surface = offscreen->GetSurface();
    if (!surface)
        return;
    cairo_surface_flush(surface.get());
    uint8_t* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int32_t y = 0; y < mask->height; ++y) {
        // Premultiplied: scaling every byte scales the opacity and keeps the colour.
        uint8_t* row = data + static_cast<ptrdiff_t>(y) * stride;
        const uint8_t* levels =
            mask->samples.data() + static_cast<size_t>(y) * static_cast<size_t>(mask->width);
        for (int32_t x = 0; x < mask->width; ++x, row += 4) {
            // A level of 128 turns a byte of 200 into 200 * 128 / 255 = 100; 255 would change
            // nothing and is skipped.
            const unsigned m = levels[x];
            if (m == 255)
                continue;
            row[0] = static_cast<uint8_t>(row[0] * m / 255u);
            row[1] = static_cast<uint8_t>(row[1] * m / 255u);
            row[2] = static_cast<uint8_t>(row[2] * m / 255u);
            row[3] = static_cast<uint8_t>(row[3] * m / 255u);
        }
    }
    // The bytes were written behind cairo's back, so it has to be told before the surface is used
    // as a source.
    cairo_surface_mark_dirty(surface.get());
    offscreen->NotePixelsChanged();

    {
        canvas.SaveState();
        CanvasStateGuard restore(&canvas);
        // The placement and origins are those of the group's own bitmap, so the masked pixels land
        // where the mask was measured.
        canvas.MatrixRef() = groupPlacement;
        // The element's opacity is in the offscreen pixels already.
        canvas.fillAlpha = 1.0f;
        canvas.strokeAlpha = 1.0f;
        XObjectForm::Rendered masked;
        masked.image = std::move(offscreen);
        masked.originX = mask->originX;
        masked.originY = mask->originY;
        m_source->group->DrawCached(context, masked);
    }
    // At zero the element is invisible outside the bitmap, and the second drawing is spared.
    if (mask->beyond > 0 && !context.IsStopped())
        DrawBeyond(context, element, *mask, left, top);
}

void SoftMask::DrawBeyond(const DrawContext& context, GraphicsObject& element, const Mask& mask, float left,
                          float top) const
{
    // Where the group paints nothing the mask is one value: the element is drawn there straight,
    // at its opacity times that value, clipped to all but the group's bitmap (device pixels).
    Canvas& canvas = *context.canvas;
    canvas.SaveState();
    CanvasStateGuard restore(&canvas);
    const Matrix base = canvas.GetMatrix();
    constexpr float kFar = 1e6f;
    // With the alternate rule a point inside both rectangles is crossed twice and counts as
    // outside, which cuts the bitmap's area out of the large one.
    Path beyond(Path::kFillAlternate);
    beyond.AddRectangle(-kFar, -kFar, kFar, kFar);
    beyond.AddRectangle(left, top, left + static_cast<float>(mask.width), top + static_cast<float>(mask.height));
    // The rectangles are in device pixels, so the clip is set under the identity; the element then
    // needs the former transform back.
    canvas.MatrixRef() = Matrix();
    canvas.SetClipPath(beyond, kClipIntersect);
    canvas.MatrixRef() = base;
    // A value of 51 gives 0.2, so an element at opacity 0.5 is drawn here at 0.1.
    const float share = static_cast<float>(mask.beyond) / 255.0f;
    canvas.fillAlpha *= share;
    canvas.strokeAlpha *= share;
    if (!element.PlacesItself())
        Matrix::Multiply(element.GetCtm(), base, canvas.MatrixRef());
    // Drawn whole: the cull rectangle is not in the element's space here.
    DrawContext whole = context;
    whole.cull = Rectangle::ConstructFromValues(0.0f, 0.0f, 0.0f, 0.0f);
    element.DrawInternal(whole);
}

} // namespace Zelk
