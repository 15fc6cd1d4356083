/*
 * Turns a locked bitmap into JPEG bytes in memory. EncodeJpeg locks the pixels as Rgb32, makes the
 * row buffer and the Compression record, and hands them to Compress, which drives the library from
 * creation to finish. An error in the library jumps back into Compress and comes out as false, and
 * the record then releases what was made. The bytes are copied to the caller only after a finished
 * run.
 */
#include "engine/content/images/encoding/JpegEncoder.h"

#include <cstdlib>

#include "engine/content/images/Image.h"
#include "engine/content/images/JpegErrors.h"
#include "engine/objects/filters/ImageSamples.h"

namespace Zelk {

namespace {

constexpr int32_t kQualities[] = {10, 20, 30, 60, 90};

// One compression into memory: the library's record, its error manager and the buffer
// jpeg_mem_dest grows (allocated by the library with malloc), released together.
class Compression
{
public:
    Compression()
    {
        // Set before the library's first call, since creating the compressor can already report an
        // error through it.
        info.err = errors.Install();
    }
    ~Compression()
    {
        if (created)
            jpeg_destroy_compress(&info);
        std::free(buffer);
    }
    Compression(const Compression&) = delete;
    Compression& operator=(const Compression&) = delete;

    jpeg_compress_struct info{};
    JpegErrorManager errors;
    bool created = false;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

// Everything that calls into the library, behind one jump target; nothing on this frame needs
// destroying, so the jump skips no destructor. rgb is one row of 3 x width bytes, reused.
bool Compress(Compression& jpeg, const ImageBitsLock& lock, int32_t width, int32_t height, int32_t quality,
              unsigned char* rgb)
{
    if (setjmp(jpeg.errors.jump))
        return false;
    jpeg_create_compress(&jpeg.info);
    jpeg.created = true;
    jpeg_mem_dest(&jpeg.info, &jpeg.buffer, &jpeg.size);
    jpeg.info.image_width = static_cast<JDIMENSION>(width);
    jpeg.info.image_height = static_cast<JDIMENSION>(height);
    jpeg.info.input_components = 3;
    jpeg.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&jpeg.info);
    // Without this call the quality chosen by jpeg_set_defaults stands.
    if (quality > 0)
        jpeg_set_quality(&jpeg.info, quality, TRUE);
    jpeg_start_compress(&jpeg.info, TRUE);
    // jpeg_write_scanlines advances next_scanline, so the loop has no counter of its own.
    while (jpeg.info.next_scanline < jpeg.info.image_height) {
        const uint32_t* pixels = lock.Pixels(static_cast<int32_t>(jpeg.info.next_scanline));
        unsigned char* out = rgb;
        for (int32_t x = 0; x < width; ++x) {
            *out++ = static_cast<unsigned char>(pixels[x] >> 16);
            *out++ = static_cast<unsigned char>(pixels[x] >> 8);
            *out++ = static_cast<unsigned char>(pixels[x]);
        }
        JSAMPROW row = rgb;
        jpeg_write_scanlines(&jpeg.info, &row, 1);
    }
    jpeg_finish_compress(&jpeg.info);
    return true;
}

} // namespace

int32_t JpegQualityOfLevel(int32_t level)
{
    // Level 3 gives 60; levels -1 and 5 fall outside the table and give 0.
    return level >= 0 && level < static_cast<int32_t>(std::size(kQualities)) ? kQualities[level] : 0;
}

bool EncodeJpeg(ImageSamples& samples, int32_t level, std::vector<uint8_t>& out)
{
    out.clear();
    const std::shared_ptr<Image> bitmap = samples.GetImage();
    if (!bitmap || !bitmap->HasBitmap())
        return false;
    const auto width = static_cast<int32_t>(bitmap->GetWidth());
    const auto height = static_cast<int32_t>(bitmap->GetHeight());
    ImageBitsLock lock(*bitmap, false, PixelFormat::Rgb32);
    if (!lock)
        return false;
    // Held here and not in Compress, where a jump would pass over the vector's destructor.
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    Compression jpeg;
    if (!Compress(jpeg, lock, width, height, JpegQualityOfLevel(level), row.data()) || !jpeg.buffer)
        return false;
    // Finishing the compression stores the final buffer and size, so both are read only after
    // Compress succeeds.
    out.assign(jpeg.buffer, jpeg.buffer + jpeg.size);
    return true;
}

} // namespace Zelk
