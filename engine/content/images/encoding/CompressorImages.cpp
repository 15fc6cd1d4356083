/*
 * Encodes pictures into PDF streams, either with a filter the caller names or with one chosen from
 * the bitmap itself. The named route sends DCT and JPX to the picture encoders and leaves the
 * remaining filters to CCompressor. The default route picks the coding by pixel format, size and
 * colour kind, and then writes the colour space and depth that match the bytes it produced. A
 * failed encoder shows as a null stream on both routes.
 */
#include "engine/content/images/encoding/CompressorImages.h"

#include <string>
#include <vector>

#include "engine/content/images/Image.h"
#include "engine/content/images/ImageSamples_Bitmap.h"
#include "engine/content/images/PictureDrawing.h"
#include "engine/content/images/encoding/BitmapBuffers.h"
#include "engine/content/images/encoding/Jpeg2000Encoder.h"
#include "engine/content/images/encoding/JpegEncoder.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/filters/Compressor.h"
#include "engine/objects/filters/ImageSamples.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

// New pictures with both sides above this many pixels are written as JPEG 2000.
constexpr uint32_t kJpeg2000Above = 256;
constexpr int32_t kDefaultLevel = 3;

std::unique_ptr<PDFObjectStream> Coded(const std::vector<uint8_t>& bytes, FilterType filter)
{
    return CCompressor::MakeEncodedStream(std::string(bytes.begin(), bytes.end()), filter);
}

// Compresses first and then wraps the result, so the stream is given data already in Flate form.
// The span is only read during the call, which lets EncodeDefault pass a temporary vector.
std::unique_ptr<PDFObjectStream> FlateOf(std::span<const uint8_t> bytes)
{
    std::string compressed;
    if (!FlateEncodeBytes(bytes, compressed))
        return nullptr;
    return CCompressor::MakeEncodedStream(std::move(compressed), FilterType::FlateDecode);
}

bool HasBitmap(const ImageSamples* image)
{
    return image && image->GetImage() && image->GetImage()->HasBitmap();
}

} // namespace

std::unique_ptr<PDFObjectStream> EncodeImage(ImageSamples* image, int32_t level, FilterType filter,
                                             int32_t tileSize)
{
    // The number is checked before the switch because the default branch would otherwise hand an
    // unknown filter to CCompressor.
    const auto number = static_cast<int32_t>(filter);
    if (!image || number < 1 || number > 9)
        return nullptr;
    std::vector<uint8_t> coded;
    switch (filter) {
    case FilterType::DCTDecode:
        return EncodeJpeg(*image, level, coded) ? Coded(coded, FilterType::DCTDecode) : nullptr;
    case FilterType::JPXDecode:
        return EncodeJpeg2000(*image, level, tileSize, coded) ? Coded(coded, FilterType::JPXDecode) : nullptr;
    default:
        // The bytes the colour kind makes of the bitmap; samples without one keep their bytes.
        if (HasBitmap(image))
            GetSamples(*image);
        return CCompressor::Encode(*image, filter);
    }
}

// Unlike EncodeImage, it refuses samples that have no bitmap, and it sets the dictionary entries
// itself.
std::unique_ptr<PDFObjectStream> EncodeDefault(ImageSamples* image)
{
    if (!HasBitmap(image))
        return nullptr;
    Image& bitmap = *image->GetImage();
    std::unique_ptr<PDFObjectStream> stream;
    const char* space = "DeviceRGB";
    int32_t bits = 8;
    // Indexed bitmaps are handled before the size test, so even a large one is written as Flate
    // and its few exact colours escape lossy coding.
    if (IsIndexedFormat(bitmap.GetPixelFormat())) {
        // Grey levels only when the palette holds nothing but greys: a coloured palette keeps
        // its colours.
        if (IsGreyPalette(bitmap.GetPalette())) {
            // The palette is resolved to one grey byte per pixel, so the data are 8 bits deep even
            // when the indices were narrower.
            stream = FlateOf(BitmapToGray8(*image));
            space = "DeviceGray";
        } else {
            stream = FlateOf(BitmapToRgb24(bitmap));
        }
    } else if (bitmap.GetWidth() > kJpeg2000Above && bitmap.GetHeight() > kJpeg2000Above) {
        // Both sides must exceed the bound: 257 x 257 comes here, 256 x 1000 goes to Flate. A
        // failed encoder leaves the stream null for the test below; there is no fallback to Flate.
        std::vector<uint8_t> coded;
        if (EncodeJpeg2000(*image, kDefaultLevel, 0, coded))
            stream = Coded(coded, FilterType::JPXDecode);
    } else {
        // The kind decides what the entries say: Color stays DeviceRGB at 8 bits, Bilevel becomes
        // DeviceGray at 1 bit, and other kinds DeviceGray at 8. They must agree with the layout
        // GetSamples makes, or a reader would misread the rows.
        const ImageColorKind kind = image->GetColorKind();
        stream = FlateOf(GetSamples(*image));
        if (kind != ImageColorKind::Color)
            space = "DeviceGray";
        if (kind == ImageColorKind::Bilevel)
            bits = 1;
    }
    if (!stream)
        return nullptr;
    stream->Set(CAString("ColorSpace"), std::make_unique<PDFObjectName>(space));
    stream->Set(CAString("BitsPerComponent"), std::make_unique<PDFObjectInt>(bits));
    return stream;
}

} // namespace Zelk
