#pragma once

// XObjectImage: an image XObject, the resource an image stream becomes. It keeps the image
// dictionary's entries and the decoded picture (ImageSamples holding the bitmap, with the stencil
// or soft mask applied as alpha), draws the picture onto the unit square, and on save hands back
// its own reference when unchanged or writes the picture as a new image stream. The samples are
// owned; colour space, masks and colour-key colours are shared. Built empty by the XObject
// factory and loaded from the stream, or filled in memory by whoever makes a new picture.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/content/images/XObject.h"
#include "engine/objects/filters/FilterType.h"
#include "engine/objects/filters/ImageSamples.h"

namespace Zelk {

class Color;
class ColorSpace;
class PDFObjectArray;
class PDFObjectStream;

class XObjectImage : public XObject
{
public:
    // An empty image: no samples, no entries.
    XObjectImage();
    ~XObjectImage() override;

    // Nothing when stopped or without a picture. An image mask paints its black pixels in the
    // state's fill colour (nearest-neighbour, aliased); other pictures are sampled smoothly when
    // Interpolate asks for it or above 65,536 pixels, and their colour-key range is transparent.
    // The picture fills the unit square, its top row at y = 1.
    void Draw(const DrawContext& context, const GraphicsState& state) override;
    // The unit square.
    Rectangle GetBBox() const override;

    // 2 (bilevel) for one bit of one component, 1 (grey) for grey spaces and Indexed over one, 0
    // (colour) for every other space, also for none.
    ImageColorKind GetColorKind() const;
    // The filter of a stream that holds encoded (decrypted) data under a single Filter name.
    void SetFilterKindFromStream(const PDFObjectStream& stream);

    ImageSamples* GetSamples() const { return m_samples.get(); }
    // The samples become the picture (a new or edited one); width and height follow its bitmap.
    void SetSamples(std::unique_ptr<ImageSamples> samples);
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    const std::shared_ptr<ColorSpace>& GetColorSpace() const { return m_colorSpace; }
    void SetColorSpace(std::shared_ptr<ColorSpace> space) { m_colorSpace = std::move(space); }
    int32_t GetBitsPerComponent() const { return m_bitsPerComponent; }
    void SetBitsPerComponent(int32_t bits) { m_bitsPerComponent = bits; }
    bool IsImageMask() const { return m_imageMask; }
    bool IsInterpolate() const { return m_interpolate; }
    const std::vector<float>& GetDecode() const { return m_decode; }
    const std::shared_ptr<XObjectImage>& GetMaskImage() const { return m_maskImage; }
    const std::shared_ptr<XObjectImage>& GetSoftMask() const { return m_softMask; }
    void SetSoftMask(std::shared_ptr<XObjectImage> softMask) { m_softMask = std::move(softMask); }
    const std::shared_ptr<Color>& GetColorKeyLow() const { return m_colorKeyLow; }
    const std::shared_ptr<Color>& GetColorKeyHigh() const { return m_colorKeyHigh; }
    int32_t GetSMaskInData() const { return m_sMaskInData; }
    FilterType GetFilterKind() const { return m_filterKind; }
    // Set by an edit of the picture: the next save writes it anew.
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

protected:
    // Reads the image dictionary and decodes the stream's data into the picture (steps in the
    // source). A Decode entry that refers to anything but an array raises CObjects_Exception 21
    // "Reference is not Array"; colour-space and mask look-ups raise what the repository raises.
    // Data that cannot be decoded leaves the image without a picture.
    void DoLoad(PDFObject& object, Repository& repository) override;
    // An unchanged image read from the file: its own reference (its Metadata dropped when an
    // optimized save removes the metadata of images). A new or changed image: a reference to a
    // new image stream of its picture; when that cannot be made, its own reference or, without
    // one, the picture as Flate-compressed RGB; null without a picture and without a reference.
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;
    // Frees the picture and the Decode array; the other entries stay.
    void DoUnload() override;

    // The sample bytes of the picture compressed into a new stream (state Decrypted, Filter
    // set); null when they cannot be encoded.
    virtual std::unique_ptr<PDFObjectStream> EncodeSamples(std::span<const uint8_t> samples);

private:
    struct WrittenPicture;

    void LoadColorKey(const PDFObjectArray& mask);
    // The colour space an image without a ColorSpace entry takes.
    std::shared_ptr<ColorSpace> ImpliedColorSpace(Repository& repository) const;
    void DecodePicture(PDFObjectStream& stream, Repository& repository);
    // How the picture is written: its samples, their space and depth.
    WrittenPicture PictureToWrite();
    std::unique_ptr<PDFObject> SaveNew(Repository& repository);
    void RemoveMetadata(Repository& repository) const;

    std::unique_ptr<ImageSamples> m_samples;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::shared_ptr<ColorSpace> m_colorSpace;
    int32_t m_bitsPerComponent = 0;
    bool m_imageMask = false;
    std::shared_ptr<XObjectImage> m_maskImage;
    std::shared_ptr<Color> m_colorKeyLow;
    std::shared_ptr<Color> m_colorKeyHigh;
    std::vector<float> m_decode;
    bool m_interpolate = false;
    std::shared_ptr<XObjectImage> m_softMask;
    int32_t m_sMaskInData = 0;
    bool m_changed = false;
    FilterType m_filterKind = FilterType::None;
};

} // namespace Zelk
