// XObjectImage: the optimised save, which downsamples and re-encodes an image by the group of
// the optimize settings for its colour kind.
#include <string>

#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/ImageSamples_Bitmap.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/images/edit/ImageSamples_Edit.h"
#include "engine/content/images/encoding/CompressorImages.h"
#include "engine/content/resources/Repository.h"
#include "engine/objects/file/OptimizeSettings.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/filters/Compressor.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

namespace {

// The tile size and quality level of "keep the image's own encoding" for JPEG 2000 and JPEG.
constexpr int32_t kKeptTileSize = 256;
constexpr int32_t kKeptLevel = 4;

ImageOptimizeGroup GroupOf(ImageColorKind kind)
{
    return ImageOptimizeSettings::Instance().GetGroup(static_cast<int32_t>(kind));
}

bool IsCodedPicture(FilterType filter)
{
    return filter == FilterType::DCTDecode || filter == FilterType::JPXDecode;
}

// The colour kind the samples are read as for a while (a keyed picture is written as RGB).
class ColorKindScope
{
public:
    ColorKindScope(ImageSamples& samples, ImageColorKind kind)
        : m_samples(samples), m_kind(samples.GetColorKind())
    {
        m_samples.SetColorKind(kind);
    }
    ~ColorKindScope() { m_samples.SetColorKind(m_kind); }
    ColorKindScope(const ColorKindScope&) = delete;
    ColorKindScope& operator=(const ColorKindScope&) = delete;

private:
    ImageSamples& m_samples;
    ImageColorKind m_kind;
};

} // namespace

bool XObjectImage::NeedsOptimizing() const
{
    const ImageOptimizeSettings& settings = ImageOptimizeSettings::Instance();
    if (!OptimizeSettingsBase::IsActive(settings))
        return false;
    const ImageOptimizeGroup group = settings.GetGroup(static_cast<int32_t>(GetColorKind()));
    return group.downsampling != 0 || group.compression != 0;
}

void XObjectImage::DownsampleForSave()
{
    KeepDecoded();
    const ImageOptimizeGroup group = GroupOf(GetColorKind());
    if (group.downsampling == 0 || group.targetResolution >= group.thresholdResolution || !m_samples)
        return;
    // A drawing of the image on another thread sees the old picture or the new one, never half.
    const ResourceStateLock lock = LockLoaded();
    if (m_samples &&
        Downsample(*m_samples, group.downsampling, group.targetResolution, group.thresholdResolution)) {
        m_width = Zelk::GetWidth(*m_samples);
        m_height = Zelk::GetHeight(*m_samples);
    }
}

std::unique_ptr<PDFObjectStream> XObjectImage::EncodeOptimized()
{
    KeepDecoded();
    if (!m_samples)
        return nullptr;
    const ImageColorKind kind = GetColorKind();
    const ImageOptimizeGroup group = GroupOf(kind);
    // Data without a filter kept as it is are written as Flate, as every filter without an
    // encoder is.
    const FilterType own = m_filterKind == FilterType::None ? FilterType::FlateDecode : m_filterKind;
    // A mask holds grey levels or a stencil: never RGB JPEG or JPEG 2000 data.
    auto forMask = [&](FilterType filter) {
        return m_isMask && IsCodedPicture(filter) ? FilterType::FlateDecode : filter;
    };
    if (kind == ImageColorKind::Bilevel) {
        FilterType filter;
        switch (group.compression) {
        case 0:
            // Only the filters with an encoder are kept: CCITT, JBIG2, LZW, DCT and JPX data
            // become Flate.
            if (m_samples->GetImage())
                Zelk::GetSamples(*m_samples);
            return CCompressor::Encode(*m_samples, own);
        case 1:
            filter = FilterType::ASCII85Decode;
            break;
        case 2:
            filter = FilterType::ASCIIHexDecode;
            break;
        case 3:
            filter = FilterType::FlateDecode;
            break;
        case 4:
            filter = FilterType::RunLengthDecode;
            break;
        default:
            return nullptr;
        }
        return EncodeImage(m_samples.get(), 0, filter, 0);
    }
    switch (group.compression) {
    case 0:
        return EncodeImage(m_samples.get(), kKeptLevel, forMask(own), kKeptTileSize);
    case 1:
        return EncodeImage(m_samples.get(), group.quality, forMask(FilterType::JPXDecode), group.tileSize);
    case 2:
        return EncodeImage(m_samples.get(), group.quality, forMask(FilterType::DCTDecode), 0);
    case 3:
        return EncodeImage(m_samples.get(), 0, FilterType::FlateDecode, 0);
    default:
        return nullptr;
    }
}

std::unique_ptr<PDFObject> XObjectImage::SaveOptimized(Repository& repository)
{
    KeepDecoded();
    // Whatever cannot be written optimised is written as a new or changed image is, or stays
    // what the file holds: a resource the content names never goes missing.
    auto fallBack = [&]() -> std::unique_ptr<PDFObject> {
        if (!GetReference() || m_changed)
            return SaveNew(repository);
        RemoveMetadata(repository);
        return CloneReference();
    };
    const std::shared_ptr<Image> bitmap = m_samples ? m_samples->GetImage() : nullptr;
    if (!repository.GetFile() || !bitmap || !bitmap->HasBitmap())
        return fallBack();
    // A picture too large to hold is held reduced: written from those samples it would lose its
    // resolution, so the file's own stream stays.
    if (!m_changed && (Zelk::GetWidth(*m_samples) < m_width || Zelk::GetHeight(*m_samples) < m_height))
        return fallBack();

    DownsampleForSave();
    const std::shared_ptr<Image> picture = m_samples->GetImage();
    const ImageColorKind kind = GetColorKind();
    const bool keyed = m_colorKeyLow && m_colorKeyHigh;
    std::unique_ptr<PDFObjectStream> stream;
    {
        // A keyed picture is written as RGB samples, in which its key is given.
        ColorKindScope samplesKind(*m_samples, keyed ? ImageColorKind::Color : m_samples->GetColorKind());
        stream = RunEncoder([&] { return EncodeOptimized(); });
    }
    if (!stream)
        return fallBack();
    SetFilterKindFromStream(*stream);
    const bool coded = IsCodedPicture(m_filterKind);

    BeginImageEntries(*stream, *picture);
    const char* space = nullptr;
    int32_t bits = 8;
    std::unique_ptr<PDFObject> ownSpace;
    if (keyed || kind == ImageColorKind::Color || coded) {
        // JPEG and JPEG 2000 data are always RGB, grey pictures too.
        space = "DeviceRGB";
    } else if (kind == ImageColorKind::Gray) {
        space = "DeviceGray";
    } else {
        bits = 1;
        // A 1-bit bitmap gave its own indices, which the two-colour space it recorded colours;
        // any other was read as black 0 and white 1.
        const std::shared_ptr<ColorSpace> recorded = m_samples->GetColorSpace();
        if (recorded && picture->GetPixelFormat() == PixelFormat::Indexed1)
            ownSpace = recorded->Save(repository);
        if (!ownSpace)
            space = "DeviceGray";
    }
    stream->Set(CAString("ColorSpace"),
                ownSpace ? std::move(ownSpace) : std::make_unique<PDFObjectName>(space));
    stream->Set(CAString("BitsPerComponent"), std::make_unique<PDFObjectInt>(bits));
    if (keyed)
        stream->Set(CAString("Mask"), ColorKeyArray(*m_colorKeyLow, *m_colorKeyHigh));
    else
        SaveStencilMask(*stream, repository);
    return FinishImageStream(std::move(stream), repository);
}

} // namespace Zelk
