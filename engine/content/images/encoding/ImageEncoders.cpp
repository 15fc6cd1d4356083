/*
 * Offers picture file encoders through a fixed table and implements the PNG one with libpng. A
 * caller looks up a MIME type to get an index and identifier, and calls the function stored in
 * that table entry. PNG data flow from the locked bitmap through libpng into the output vector by
 * a write callback. JPEG is passed on to EncodeJpeg at the default level.
 */
#include "engine/content/images/encoding/ImageEncoders.h"

#include <csetjmp>
#include <memory>

#include <png.h>

#include "engine/content/images/Image.h"
#include "engine/content/images/encoding/JpegEncoder.h"
#include "engine/objects/filters/ImageSamples.h"

namespace Zelk {

namespace {

// The library's default quality, as a picture file saved without options has it.
constexpr int32_t kDefaultJpegLevel = -1;

bool EncodeJpegFile(ImageSamples& samples, std::vector<uint8_t>& out)
{
    return EncodeJpeg(samples, kDefaultJpegLevel, out);
}

// GetEncoderClsid returns positions in this table, so reordering the entries changes the indices
// callers receive.
constexpr ImageEncoderInfo kEncoders[] = {
    {"image/png", "{BC0A7D6B-33CA-4108-B6B3-85D087484CE1}", EncodePng},
    {"image/jpeg", "{26CD3AC4-905A-4FF3-8ACE-0AED36F46485}", EncodeJpegFile},
};

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Given explicitly because libpng, when passed no flush function, may fall back to one that treats
// the io pointer as a C file.
void NoFlush(png_structp) {}

// libpng reports errors by jumping back to the setjmp of the step that called it; nothing on
// this frame needs destroying. Straight ARGB words are bytes B, G, R, A: png_set_bgr writes
// them as RGBA.
bool WritePng(png_structp png, png_infop info, const ImageBitsLock& lock, uint32_t width, uint32_t height,
              std::vector<uint8_t>& out)
{
    // This must be armed before the libpng calls below: an error in one of them lands here with a
    // nonzero value and ends in false.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The byte swap affects pixel rows only, so it is set after the header chunks and before the
    // first row.
    png_set_bgr(png);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, lock.Row(static_cast<int32_t>(y)));
    png_write_end(png, info);
    return true;
}

} // namespace

std::span<const ImageEncoderInfo> GetImageEncoders()
{
    return kEncoders;
}

int32_t GetEncoderClsid(std::string_view mimeType, std::string& identifier)
{
    const std::span<const ImageEncoderInfo> encoders = GetImageEncoders();
    for (size_t i = 0; i < encoders.size(); ++i) {
        if (mimeType == encoders[i].mimeType) {
            identifier = encoders[i].identifier;
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool EncodePng(ImageSamples& samples, std::vector<uint8_t>& out)
{
    out.clear();
    const std::shared_ptr<Image> bitmap = samples.GetImage();
    if (!bitmap || !bitmap->HasBitmap())
        return false;
    ImageBitsLock lock(*bitmap, false, PixelFormat::Argb32);
    if (!lock)
        return false;
    // With null handlers libpng uses its own error handling, which jumps to the point WritePng has
    // set.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    const bool ok = info && WritePng(png, info, lock, bitmap->GetWidth(), bitmap->GetHeight(), out);
    // Reached on success and failure alike, so the structures are freed once in either case; info
    // is passed only if it was created.
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // Rows written before an error are already in the vector, so they are dropped to keep a
    // partial file from the caller.
    if (!ok)
        out.clear();
    return ok;
}

} // namespace Zelk
