/*
 * Turns one inline image operator into a page element that can be drawn, hit and written back.
 * Load copies the operator's entries into members, and Decode then runs the data through the
 * filters and builds the bitmap from those members, so they have to be set first. The outcome is
 * one of two states: m_samples holds a picture and m_asRead is null, or m_samples is null and
 * m_asRead holds a copy of the operator. Drawing needs the first state, while writing takes
 * m_asRead when it is there and otherwise encodes the bitmap anew.
 */
#include "engine/content/images/InlineImage.h"

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/ImageSamples_Bitmap.h"
#include "engine/content/images/PictureDrawing.h"
#include "engine/content/operators/GraphicsState_Operators.h"
#include "engine/content/operators/POP_BI.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/filters/Compressor.h"
#include "engine/objects/filters/ImageSamples.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

namespace {

// The colour-space name an inline image abbreviates.
CAString ExpandedSpaceName(const CAString& name)
{
    if (name.EqualsText("G"))
        return CAString("DeviceGray");
    if (name.EqualsText("RGB"))
        return CAString("DeviceRGB");
    if (name.EqualsText("CMYK"))
        return CAString("DeviceCMYK");
    // Full device names and names of page resources pass through unchanged, so the result can be
    // looked up or compared directly.
    return name;
}

// Expects an expanded name: "G" itself gives false, "DeviceGray" true. WriteContent uses this to
// tell names that need no resource entry from those that do.
bool IsDeviceSpaceName(const CAString& name)
{
    return name.EqualsText("DeviceGray") || name.EqualsText("DeviceRGB") || name.EqualsText("DeviceCMYK") ||
           name.EqualsText("Pattern");
}

template <class T> std::unique_ptr<T> CloneOf(const T* object)
{
    if (!object)
        return nullptr;
    std::unique_ptr<PDFObject> clone = object->Clone();
    // The cast comes before the release so that a clone of another type is still owned, and freed,
    // when null is returned. After the release the typed pointer is the sole owner.
    auto* typed = ObjectCast<T>(clone.get());
    if (!typed)
        return nullptr;
    clone.release();
    return std::unique_ptr<T>(typed);
}

// A copy of the operator, every entry and the data.
std::unique_ptr<CPOP_BI> CopyOf(const CPOP_BI& image)
{
    // This copy is what gets written back for an image without a picture, so an entry added to
    // CPOP_BI has to be copied here too or it is lost on writing.
    auto copy = std::make_unique<CPOP_BI>();
    copy->SetBitsPerComponent(image.GetBitsPerComponent());
    copy->SetWidth(image.GetWidth());
    copy->SetHeight(image.GetHeight());
    copy->SetImageMask(image.IsImageMask());
    copy->SetInterpolate(image.IsInterpolate());
    copy->SetIntent(image.GetIntent());
    copy->SetColorSpaceName(CloneOf(image.GetColorSpaceName()));
    copy->SetColorSpaceArray(CloneOf(image.GetColorSpaceArray()));
    copy->SetDecode(image.GetDecode() ? image.GetDecode()->Clone() : nullptr);
    copy->SetDecodeParms(CloneOf(image.GetDecodeParms()));
    copy->SetDecodeParmsArray(CloneOf(image.GetDecodeParmsArray()));
    copy->SetFilterName(CloneOf(image.GetFilterName()));
    copy->SetFilterArray(CloneOf(image.GetFilterArray()));
    copy->SetData(image.GetData());
    return copy;
}

} // namespace

InlineImage::InlineImage(const GraphicsState& state, const CPOP_BI& image, PageRepository& resources,
                         CPDF_File& file)
    : OwnStateObject(state, kElementInlineImage)
{
    Load(image, resources, file);
}

// Defined here because the header only forward-declares the types its unique_ptr members hold, and
// deleting them needs the full types.
InlineImage::~InlineImage() = default;

void InlineImage::Load(const CPOP_BI& image, PageRepository& resources, CPDF_File& file)
{
    m_bitsPerComponent = image.GetBitsPerComponent();
    // Cleared first: when a lookup throws, the assignment never happens and the null set here is
    // what marks the space as unread. An object that is not a ColorSpace ends as null as well.
    m_colorSpace.reset();
    try {
        if (const PDFObjectName* name = image.GetColorSpaceName()) {
            m_colorSpace = std::dynamic_pointer_cast<ColorSpace>(
                resources.GetResource(ExpandedSpaceName(name->GetName()), ERK_ColorSpace));
        } else if (const PDFObjectArray* array = image.GetColorSpaceArray()) {
            std::unique_ptr<PDFObjectArray> copy = CloneOf(array);
            m_colorSpace = std::dynamic_pointer_cast<ColorSpace>(
                resources.GetRepository()->GetResource(copy.get(), ERK_ColorSpace, 0));
        } else {
            m_colorSpace = resources.GetRepository()->GetColorSpaces().GetDeviceGray();
        }
    } catch (const CZelk_Exception&) {
        // A space that cannot be read: the image draws nothing and is written back as read.
    }
    // Taken before the stencil mask case below puts DeviceGray into m_colorSpace; afterwards a
    // null test could no longer tell whether the image's own space was read.
    const bool spaceRead = m_colorSpace != nullptr;
    m_decode.clear();
    if (const auto* decode = ObjectCast<PDFObjectArray>(image.GetDecode())) {
        // Elements that are not numbers are passed over, so m_decode can be shorter than the
        // array.
        for (const auto& element : *decode)
            if (const auto* number = dynamic_cast<const PDFObjectNumber*>(element.get()))
                m_decode.push_back(number->GetReal());
    }
    m_filterName = CloneOf(image.GetFilterName());
    // A single name wins over an array, and likewise a parameter dictionary below, so at most one
    // of each pair is set.
    m_filterArray = m_filterName ? nullptr : CloneOf(image.GetFilterArray());
    m_decodeParmsDict = CloneOf(image.GetDecodeParms());
    m_decodeParmsArray = m_decodeParmsDict ? nullptr : CloneOf(image.GetDecodeParmsArray());
    m_width = image.GetWidth();
    m_height = image.GetHeight();
    m_imageMask = image.IsImageMask();
    m_interpolate = image.IsInterpolate();
    if (m_imageMask) {
        // A mask has no colours of its own, so an unreadable space does not stop it from decoding.
        // A missing bit depth, 0 or less, becomes 1.
        m_colorSpace = resources.GetRepository()->GetColorSpaces().GetDeviceGray();
        if (m_bitsPerComponent <= 0)
            m_bitsPerComponent = 1;
    }
    if (spaceRead || m_imageMask)
        Decode(image.GetData(), file);
    else
        m_samples.reset();
    // Has to follow Decode, whose result decides it. A readable space with broken data still
    // leaves m_samples null, and the operator is kept.
    m_asRead = m_samples && (spaceRead || m_imageMask) ? nullptr : CopyOf(image);
}

void InlineImage::Decode(const std::string& data, CPDF_File&)
{
    m_samples.reset();
    // A stream of its own for the filters, the data already in the clear.
    PDFObjectDictionary entries;
    if (m_filterName)
        entries.Set(CAString("Filter"), *m_filterName);
    else if (m_filterArray)
        entries.Set(CAString("Filter"), *m_filterArray);
    if (m_decodeParmsDict)
        entries.Set(CAString("DecodeParms"), *m_decodeParmsDict);
    else if (m_decodeParmsArray)
        entries.Set(CAString("DecodeParms"), *m_decodeParmsArray);
    std::unique_ptr<ImageSamples> samples;
    try {
        PDFObjectStream stream(entries);
        stream.SetData(data);
        stream.SetDataState(StreamDataState::Decrypted);
        if (!CCompressor::Decode(stream, {}, &samples, &m_filterKind))
            return;
    } catch (const CZelk_Exception&) {
        return; // filter entries the filters cannot take: no picture
    }
    if (!samples)
        return;
    try {
        BuildBitmap(*samples, m_width, m_height, m_bitsPerComponent, m_decode, m_colorSpace);
    } catch (const CZelk_Exception&) {
        return; // samples the space cannot convert (a tint transform of too few outputs): no picture
    }
    // The member is set only in this last step, so each earlier return leaves it null, which the
    // other methods take as "no picture".
    if (samples->GetImage() && samples->GetImage()->HasBitmap())
        m_samples = std::move(samples);
}

bool InlineImage::HitTest(const Point& point, PageElement*& hit, int32_t& stamp)
{
    return HitTestUnitSquare(point, hit, stamp);
}

void InlineImage::DrawInternal(const DrawContext& context)
{
    if (context.IsStopped() || !context.canvas || !m_samples || !m_samples->GetImage())
        return;
    PictureDrawing drawing;
    drawing.imageMask = m_imageMask;
    drawing.interpolate = m_interpolate;
    // The fill colour matters to a mask alone, and its paint has to be in place before DrawPicture
    // runs.
    if (const std::shared_ptr<Color>& fill = context.PaintColor(GetState().fillColor); m_imageMask && fill)
        SetStencilPaint(*context.canvas, fill, GetState().ctm, drawing);
    DrawPicture(*context.canvas, *m_samples->GetImage(), drawing);
}

void InlineImage::WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                               CPDF_File& file)
{
    std::unique_ptr<CPOP_BI> image = MakeOperator();
    // An image written as read names its colour space as read: a space of the resources keeps
    // its entry (under the name the page's resources give it, or as read when it did not load).
    const PDFObjectName* space = image && m_asRead ? image->GetColorSpaceName() : nullptr;
    if (space && !IsDeviceSpaceName(ExpandedSpaceName(space->GetName()))) {
        // For a mask m_colorSpace is the substituted DeviceGray, so its name must not replace the
        // one read. The space pointer belongs to the operator and must not be used once a new name
        // is set.
        if (m_colorSpace && !m_imageMask)
            image->SetColorSpaceName(std::make_unique<PDFObjectName>(resources.GetName(m_colorSpace)));
        else
            resources.KeepAsRead(space->GetName(), ERK_ColorSpace);
    }
    WriteUnderCtm(operators, resources, stack, file, std::move(image));
}

std::unique_ptr<CPOP_BI> InlineImage::MakeOperator() const
{
    const std::shared_ptr<Image> bitmap = m_samples ? m_samples->GetImage() : nullptr;
    // Hands out a copy, so m_asRead stays in place and the element can be written again.
    if (m_asRead || !bitmap || !bitmap->HasBitmap())
        return m_asRead ? CopyOf(*m_asRead) : nullptr;
    auto image = std::make_unique<CPOP_BI>();
    // Size, filter and depth describe the newly encoded data, not the operator that was read; the
    // old filter entries are therefore left out.
    image->SetWidth(static_cast<int32_t>(bitmap->GetWidth()));
    image->SetHeight(static_cast<int32_t>(bitmap->GetHeight()));
    image->SetFilterName(std::make_unique<PDFObjectName>("Fl"));
    image->SetInterpolate(m_interpolate);
    image->SetImageMask(m_imageMask);
    std::vector<uint8_t> data;
    if (m_imageMask) {
        bool inverted = false;
        data = StencilBits(*bitmap, inverted);
        image->SetBitsPerComponent(1);
        // Decode [1 0] swaps the meaning of the bits, so that 1 paints instead of 0; without
        // inversion the default [0 1] holds and no entry is needed.
        if (inverted) {
            auto decode = std::make_unique<PDFObjectArray>();
            decode->Add(std::make_unique<PDFObjectInt>(1));
            decode->Add(std::make_unique<PDFObjectInt>(0));
            image->SetDecode(std::move(decode));
        }
    } else {
        data = BitmapToRgb24(*bitmap);
        // Three bytes a pixel: a picture of 10 by 4 gives 120 bytes before compression.
        image->SetBitsPerComponent(8);
        image->SetColorSpaceName(std::make_unique<PDFObjectName>("RGB"));
    }
    std::string compressed;
    if (!FlateEncodeBytes(data, compressed))
        return nullptr;
    image->SetData(std::move(compressed));
    return image;
}

void InlineImage::DrawHighlight(const DrawContext& context)
{
    if (m_selected)
        InvertUnitSquare(context);
}

Rectangle InlineImage::GetBoundingRect() const
{
    // Pixel size plays no part. With a CTM of [200 0 0 100 50 60] the result spans x 50 to 250 and
    // y 60 to 160.
    return MapThroughCtm(Rectangle::ConstructFromValues(0.0f, 0.0f, 1.0f, 1.0f));
}

} // namespace Zelk
