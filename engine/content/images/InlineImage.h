#pragma once

// InlineImage: the page element of one inline image (BI ... ID ... EI). The picture is decoded
// when the element is made and kept only as its bitmap; the element draws it on the unit square
// under its state like an image XObject (without colour keys or masks), and writes itself back
// as a new inline image of Flate-compressed data: RGB for a picture, one bit for a stencil mask.
// The element owns its samples and copies of the filter entries; the colour space is shared.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/operators/POP_BI.h"
#include "engine/objects/filters/FilterType.h"

namespace Zelk {

class ColorSpace;
class CPDF_File;
class ImageSamples;
class PDFObjectArray;
class PDFObjectDictionary;
class PDFObjectName;

class InlineImage : public OwnStateObject
{
public:
    // A copy of the state, then Load of the operator.
    InlineImage(const GraphicsState& state, const CPOP_BI& image, PageRepository& resources, CPDF_File& file);
    ~InlineImage() override;

    // Reads the operator's entries (the abbreviated colour-space names G, RGB and CMYK as the
    // device spaces, other names from the resources, an array through the document's
    // repository, DeviceGray without one) and decodes its data through its filters (abbreviated
    // names included) into the bitmap. Data that cannot be decoded, and a colour space that
    // cannot be read or cannot convert the samples, leave the element without a picture.
    void Load(const CPOP_BI& image, PageRepository& resources, CPDF_File& file);

    // Counts a hit test; a hit inside the closed unit square under the CTM.
    bool HitTest(const Point& point, PageElement*& hit, int32_t& stamp) override;
    // The state's operators, q and cm of the CTM unless it is the identity, the inline image, Q.
    // A stencil mask is written as one bit per pixel with its Decode; any other picture as 8-bit
    // RGB; the data Flate-compressed at level 6. An image whose data could not be decoded, or
    // whose colour space could not be read, is written as the content gave it, a space of the
    // resources with its entry; none is written only when there is neither.
    void WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                      CPDF_File& file) override;
    // While selected: the placed unit square inverted.
    void DrawHighlight(const DrawContext& context) override;
    // The unit square mapped through the CTM.
    Rectangle GetBoundingRect() const override;
    // The picture on the unit square; a stencil mask in the state's fill colour.
    void DrawInternal(const DrawContext& context) override;

    // 1 while the element belongs to the view's multi-selection, 0 otherwise.
    void SetSelected(int32_t selected) { m_selected = selected; }
    bool IsSelected() const { return m_selected != 0; }

    ImageSamples* GetSamples() const { return m_samples.get(); }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetBitsPerComponent() const { return m_bitsPerComponent; }
    const std::shared_ptr<ColorSpace>& GetColorSpace() const { return m_colorSpace; }
    const std::vector<float>& GetDecode() const { return m_decode; }
    bool IsImageMask() const { return m_imageMask; }
    bool IsInterpolate() const { return m_interpolate; }
    FilterType GetFilterKind() const { return m_filterKind; }

private:
    void Decode(const std::string& data, CPDF_File& file);
    // The picture as a new inline image of Flate-compressed data; without one, a copy of the
    // image as read when it was kept, else null.
    std::unique_ptr<CPOP_BI> MakeOperator() const;

    std::unique_ptr<ImageSamples> m_samples;
    // The image as the content gave it, kept when its data do not decode into a picture or its
    // colour space cannot be read, so that the content written again holds it as read.
    std::unique_ptr<CPOP_BI> m_asRead;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bitsPerComponent = 0;
    std::shared_ptr<ColorSpace> m_colorSpace;
    std::vector<float> m_decode;
    std::unique_ptr<PDFObjectName> m_filterName;
    std::unique_ptr<PDFObjectArray> m_filterArray;
    std::unique_ptr<PDFObjectDictionary> m_decodeParmsDict;
    std::unique_ptr<PDFObjectArray> m_decodeParmsArray;
    bool m_imageMask = false;
    bool m_interpolate = false;
    FilterType m_filterKind = FilterType::None;
    int32_t m_selected = 0;
};

} // namespace Zelk
