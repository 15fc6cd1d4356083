/*
 * Decides whether pieces of page content look the same: clips, text runs, text objects and image
 * elements. Text is compared run by run through its values; images are compared by matrix and clip
 * first and then by picture, for which both are turned into BMP bytes. ImageComparison keeps those
 * bytes in m_bytes under the address of the samples, so comparing one image with many serialises
 * it once. The address is only borrowed: an ImageComparison must not be used after its samples are
 * freed or changed. The free ImageElementsEqual makes one for a single pair.
 */
#include "engine/editing/headers/ElementEquality.h"

#include <list>

#include "engine/content/colour/Color.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/images/InlineImage.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/images/encoding/BitmapBuffers.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/fonts/resources/Font_Resource.h"

namespace Zelk {

namespace {

// Red, green and blue of the run's fill at its own fill opacity; a run without a fill colour
// paints in the initial black.
uint32_t FillRgb(const CPhrase& run)
{
    const GraphicsState& state = run.GetPaintState();
    const uint32_t argb = state.fillColor ? state.fillColor->ToARGB(state.fillAlpha) : 0u;
    // The mask removes the top byte, the alpha of an ARGB value: 0x80FF0000 and 0xFFFF0000 both
    // give 0x00FF0000.
    return argb & 0x00FFFFFFu;
}

CAString DisplayNameOf(const CPhrase& run)
{
    const std::shared_ptr<FontResource>& font = run.GetTextState().GetFont().GetFont();
    // Runs without a font resource share one default name, so they can still be equal to each
    // other.
    return font ? font->GetDisplayName() : CAString();
}

// The image XObject the element draws; null for any other element, or one drawing a form.
XObjectImage* ImageXObjectOf(const PageElement& element)
{
    if (element.GetKind() != kElementRasterImage)
        return nullptr;
    return dynamic_cast<XObjectImage*>(static_cast<const RasterImage&>(element).GetXObject().get());
}

// The samples of an inline image or of the image XObject the element draws.
ImageSamples* SamplesOf(const PageElement& element)
{
    if (element.GetKind() == kElementInlineImage)
        return static_cast<const InlineImage&>(element).GetSamples();
    XObjectImage* image = ImageXObjectOf(element);
    return image ? image->GetSamples() : nullptr;
}

bool IsImageElement(const PageElement& element)
{
    return element.GetKind() == kElementInlineImage || element.GetKind() == kElementRasterImage;
}

} // namespace

bool ClipListsEqual(const ClipList* first, const ClipList* second)
{
    return ClipList::IsEqual(first, second);
}

bool RunFontsEqual(const CPhrase& first, const CPhrase& second)
{
    return first.GetScaledFontSize() == second.GetScaledFontSize() &&
           DisplayNameOf(first) == DisplayNameOf(second) && FillRgb(first) == FillRgb(second);
}

bool RunsEqual(const CPhrase& first, const CPhrase& second)
{
    if (first.GetText() != second.GetText() || first.GetBoundingRect() != second.GetBoundingRect() ||
        !RunFontsEqual(first, second))
        return false;
    // Only mirroring and rotation are taken from the matrices; place and size are already covered
    // by the bounding rectangle and the scaled font size.
    const MatrixDecomposition a = first.GetCtm().Decompose();
    const MatrixDecomposition b = second.GetCtm().Decompose();
    return a.mirrored == b.mirrored && a.rotation == b.rotation;
}

bool TextObjectsEqual(const TextObject& first, const TextObject& second)
{
    if (!ClipListsEqual(first.GetClipList().get(), second.GetClipList().get()) ||
        first.Count() != second.Count())
        return false;
    // Runs are paired regardless of their order, and each can be used once. A, A, B against A, B,
    // B fails, because the second B finds only an A left.
    std::list<const CPhrase*> unused;
    for (const std::unique_ptr<CPhrase>& run : first.GetPhrases())
        unused.push_back(run.get());
    for (const std::unique_ptr<CPhrase>& run : second.GetPhrases()) {
        auto partner = unused.begin();
        while (partner != unused.end() && !RunsEqual(**partner, *run))
            ++partner;
        if (partner == unused.end())
            return false;
        unused.erase(partner);
    }
    return unused.empty();
}

bool ImageElementsEqual(const PageElement& first, const PageElement& second)
{
    ImageComparison pass;
    return pass.ImageElementsEqual(first, second);
}

bool ImageComparison::ImageElementsEqual(const PageElement& first, const PageElement& second)
{
    // The kinds must agree, so an inline image never equals an image XObject, even with the same
    // picture. The check also makes the casts to GraphicsObject below valid.
    if (first.GetKind() != second.GetKind() || !IsImageElement(first))
        return false;
    const GraphicsState& a = static_cast<const GraphicsObject&>(first).GetState();
    const GraphicsState& b = static_cast<const GraphicsObject&>(second).GetState();
    // The matrices and clips are cheap; the pictures are compared last.
    return a.ctm == b.ctm && ClipListsEqual(a.clipList.get(), b.clipList.get()) && SamePicture(first, second);
}

bool ImageComparison::SamePicture(const PageElement& first, const PageElement& second)
{
    if (first.GetKind() != second.GetKind() || !IsImageElement(first))
        return false;
    if (first.GetKind() == kElementRasterImage) {
        XObjectImage* a = ImageXObjectOf(first);
        XObjectImage* b = ImageXObjectOf(second);
        if (!a || !b)
            return false;
        // One image object drawn twice is one picture.
        if (a == b)
            return true;
    }
    // Two different objects can still hold the same picture, so from here the samples decide.
    ImageSamples* a = SamplesOf(first);
    ImageSamples* b = SamplesOf(second);
    if (!a || !b)
        return false;
    const std::vector<uint8_t>* aBytes = BmpBytes(a);
    // The second image is serialised only when the first succeeded. aBytes has to survive the
    // insertion of the second entry, so m_bytes needs a container that keeps its elements in
    // place, as std::map and std::unordered_map do.
    const std::vector<uint8_t>* bBytes = aBytes ? BmpBytes(b) : nullptr;
    return aBytes && bBytes && *aBytes == *bBytes;
}

const std::vector<uint8_t>* ImageComparison::BmpBytes(ImageSamples* samples)
{
    // An entry is made only for samples not seen before. A failed attempt keeps its entry too, so
    // it is not tried again.
    auto [entry, made] = m_bytes.try_emplace(samples);
    if (made)
        GdiplusBitmapToBmpBuffer(*samples, entry->second);
    // A failed serialisation leaves the bytes empty; a real BMP file never is.
    return entry->second.empty() ? nullptr : &entry->second;
}

} // namespace Zelk
