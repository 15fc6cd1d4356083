#include "tools/zelktool/PngWriter.h"

#include <png.h>

#include <cstdint>
#include <vector>

#include "engine/content/images/Image.h"
#include "engine/objects/io/Disk_File.h"

namespace ZelkTool {

namespace {

struct Sink
{
    Zelk::CDisk_File* file;
    bool failed = false;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (!sink->failed && !sink->file->Write(data, static_cast<int64_t>(length)))
        sink->failed = true;
}

void Flush(png_structp) {}

// libpng reports errors by long jump; this one turns them into a flag the caller reads.
void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Straight ARGB over white, as 8-bit RGB.
void ToRgb(const uint32_t* argb, uint32_t width, uint8_t* rgb)
{
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t pixel = argb[x];
        const uint32_t alpha = pixel >> 24;
        for (int shift = 16, channel = 0; shift >= 0; shift -= 8, ++channel) {
            const uint32_t value = (pixel >> shift) & 0xFF;
            rgb[x * 3 + static_cast<uint32_t>(channel)] =
                static_cast<uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
        }
    }
}

// Writes the rows; false on any libpng or write error. Kept apart from the objects with
// destructors, which a long jump must not cross.
bool Encode(Sink& sink, const Zelk::ImageBitsLock& bits, uint32_t width, uint32_t height, std::vector<uint8_t>& row)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, WriteBytes, Flush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y) {
        ToRgb(bits.Pixels(static_cast<int32_t>(y)), width, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return !sink.failed;
}

} // namespace

bool WritePng(const std::string& path, Zelk::Image& image, std::string& error)
{
    Zelk::ImageBitsLock bits(image, false, Zelk::PixelFormat::Argb32);
    if (!bits) {
        error = "the page image has no pixels";
        return false;
    }
    Zelk::CReplacement_File output(Zelk::CUString::FromUtf8(path), 0644);
    if (!output.IsOpen()) {
        error = "cannot replace " + path + ": " + output.GetError();
        return false;
    }
    Sink sink{&output.GetFile()};
    std::vector<uint8_t> row(static_cast<size_t>(image.GetWidth()) * 3);
    if (!Encode(sink, bits, image.GetWidth(), image.GetHeight(), row) || !output.Commit()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace ZelkTool
