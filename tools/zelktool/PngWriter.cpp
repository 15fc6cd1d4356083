#include "tools/zelktool/PngWriter.h"

#include <cairo.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "engine/content/images/Image.h"
#include "engine/objects/io/Disk_File.h"

namespace ZelkTool {

namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Deflated bytes per IDAT chunk.
constexpr size_t kChunkData = 256 * 1024;

void PutBigEndian(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

// A deflate stream ended however the encoding ends.
class Deflater
{
public:
    Deflater()
    {
        // Level 3 matches greedily (no lazy evaluation, which costs most on the long runs of
        // white of a page), and the tuning lets it look further for long matches: on text pages
        // this is about twice as fast as the default level 6 and writes files no larger.
        m_ready = deflateInit2(&m_stream, 3, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK &&
                  deflateTune(&m_stream, 4, 8, 258, 16) == Z_OK;
    }
    ~Deflater()
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool IsReady() const { return m_ready; }
    z_stream& Stream() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

// Chunks written to the file, the deflated pixels as IDAT chunks of kChunkData bytes.
class ChunkWriter
{
public:
    explicit ChunkWriter(Zelk::CDisk_File& file) : m_file(file), m_chunk(8 + kChunkData + 4) {}

    bool WriteSignature() { return Write(kSignature.data(), kSignature.size()); }

    // A chunk of the type and data in one write.
    bool WriteChunk(const char (&type)[5], std::span<const uint8_t> data)
    {
        std::vector<uint8_t> chunk(8 + data.size() + 4);
        std::memcpy(chunk.data() + 4, type, 4);
        if (!data.empty())
            std::memcpy(chunk.data() + 8, data.data(), data.size());
        return Write(Seal(chunk.data(), data.size()), chunk.size());
    }

    // Where deflate puts the data of the next IDAT chunk.
    uint8_t* IdatData() { return m_chunk.data() + 8; }
    // Writes the IDAT chunk of the first length bytes at IdatData.
    bool WriteIdat(size_t length)
    {
        std::memcpy(m_chunk.data() + 4, "IDAT", 4);
        return length == 0 || Write(Seal(m_chunk.data(), length), 8 + length + 4);
    }

private:
    // Fills in the length and the CRC of a chunk laid out as length, type, data, CRC.
    static const uint8_t* Seal(uint8_t* chunk, size_t length)
    {
        PutBigEndian(chunk, static_cast<uint32_t>(length));
        const uLong crc = crc32(crc32(0, nullptr, 0), chunk + 4, static_cast<uInt>(4 + length));
        PutBigEndian(chunk + 8 + length, static_cast<uint32_t>(crc));
        return chunk;
    }
    bool Write(const uint8_t* bytes, size_t length)
    {
        return m_file.Write(bytes, static_cast<int64_t>(length));
    }

    Zelk::CDisk_File& m_file;
    std::vector<uint8_t> m_chunk;
};

// Premultiplied 32-bit pixels (cairo's ARGB32) over white as RGB: a colour value already
// multiplied by its alpha gains what the white shows through, 255 - alpha. An opaque pixel's
// bytes are its colour unchanged. The RGB24 pixels of an image without alpha pass with
// alphaMask 0xFF000000, which makes every pixel opaque.
void PremultipliedOverWhite(const uint32_t* pixels, uint32_t width, uint32_t alphaMask, uint8_t* rgb)
{
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t pixel = pixels[x] | alphaMask;
        const uint32_t through = 255 - (pixel >> 24);
        // A well-formed premultiplied value is at most its alpha; the bound keeps a stray one
        // from wrapping.
        rgb[0] = static_cast<uint8_t>(std::min<uint32_t>(((pixel >> 16) & 0xFF) + through, 255));
        rgb[1] = static_cast<uint8_t>(std::min<uint32_t>(((pixel >> 8) & 0xFF) + through, 255));
        rgb[2] = static_cast<uint8_t>(std::min<uint32_t>((pixel & 0xFF) + through, 255));
        rgb += 3;
    }
}

// Straight ARGB over white as RGB (the rows of an indexed image).
void StraightOverWhite(const uint32_t* argb, uint32_t width, uint8_t* rgb)
{
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t pixel = argb[x];
        const uint32_t alpha = pixel >> 24;
        for (int shift = 16; shift >= 0; shift -= 8) {
            const uint32_t value = (pixel >> shift) & 0xFF;
            *rgb++ = static_cast<uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
        }
    }
}

// The image's rows, one at a time, as PNG scanlines: the filter byte (none) and RGB.
class RowSource
{
public:
    explicit RowSource(const Zelk::Image& image)
        : m_image(image), m_width(image.GetWidth()), m_scanline(1 + static_cast<size_t>(m_width) * 3)
    {
        if (!Zelk::IsIndexedFormat(image.GetPixelFormat()))
            m_surface = image.GetSurface();
        if (m_surface) {
            // The page's own rows are read in place: no copy of the picture is made.
            cairo_surface_flush(m_surface.get());
            m_data = cairo_image_surface_get_data(m_surface.get());
            m_stride = static_cast<size_t>(cairo_image_surface_get_stride(m_surface.get()));
            m_alphaMask =
                cairo_image_surface_get_format(m_surface.get()) == CAIRO_FORMAT_ARGB32 ? 0 : 0xFF000000u;
        } else {
            m_argb.resize(m_width);
        }
    }

    // Scanline y, valid until the next call.
    std::span<const uint8_t> Scanline(uint32_t y)
    {
        uint8_t* rgb = m_scanline.data() + 1;
        if (m_data) {
            const auto* pixels = reinterpret_cast<const uint32_t*>(m_data + y * m_stride);
            PremultipliedOverWhite(pixels, m_width, m_alphaMask, rgb);
        } else {
            m_image.CopyRow(static_cast<int32_t>(y), m_argb);
            StraightOverWhite(m_argb.data(), m_width, rgb);
        }
        return m_scanline;
    }

private:
    const Zelk::Image& m_image;
    uint32_t m_width;
    Zelk::CairoSurface m_surface;
    const uint8_t* m_data = nullptr;
    size_t m_stride = 0;
    uint32_t m_alphaMask = 0;
    std::vector<uint32_t> m_argb;
    std::vector<uint8_t> m_scanline; // the filter byte 0 stays
};

bool Encode(Zelk::CDisk_File& file, const Zelk::Image& image)
{
    const uint32_t width = image.GetWidth();
    const uint32_t height = image.GetHeight();
    Deflater deflater;
    if (!deflater.IsReady())
        return false;
    ChunkWriter writer(file);
    std::array<uint8_t, 13> header{};
    PutBigEndian(header.data(), width);
    PutBigEndian(header.data() + 4, height);
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB; compression, filter method and interlacing stay 0
    if (!writer.WriteSignature() || !writer.WriteChunk("IHDR", header))
        return false;

    RowSource rows(image);
    z_stream& stream = deflater.Stream();
    stream.next_out = writer.IdatData();
    stream.avail_out = kChunkData;
    for (uint32_t y = 0; y < height; ++y) {
        const std::span<const uint8_t> scanline = rows.Scanline(y);
        stream.next_in = const_cast<Bytef*>(scanline.data());
        stream.avail_in = static_cast<uInt>(scanline.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        while (true) {
            const int result = deflate(&stream, flush);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                return false;
            if (stream.avail_out == 0) {
                if (!writer.WriteIdat(kChunkData))
                    return false;
                stream.next_out = writer.IdatData();
                stream.avail_out = kChunkData;
                continue;
            }
            if (flush == Z_FINISH ? result == Z_STREAM_END : stream.avail_in == 0)
                break;
        }
    }
    return writer.WriteIdat(kChunkData - stream.avail_out) && writer.WriteChunk("IEND", {});
}

} // namespace

PngReplacement::PngReplacement(const std::string& path)
    : m_path(path), m_output(std::make_unique<Zelk::CReplacement_File>(Zelk::CUString::FromUtf8(path), 0644))
{
    // A page picture is made again by running the tool again: the rename alone keeps a failed
    // write from replacing the target, without waiting for each page to reach the disk.
    m_output->SetDurable(false);
}

PngReplacement::~PngReplacement() = default;

bool PngReplacement::IsOpen(std::string& error) const
{
    if (m_output->IsOpen())
        return true;
    error = "cannot replace " + m_path + ": " + m_output->GetError();
    return false;
}

const std::string& PngReplacement::GetScratchPath() const
{
    return m_output->GetScratchPath();
}

bool PngReplacement::Write(const Zelk::Image& image, std::string& error)
{
    if (!image.HasBitmap()) {
        error = "the page image has no pixels";
        return false;
    }
    if (!IsOpen(error))
        return false;
    if (!Encode(m_output->GetFile(), image)) {
        error = "cannot write " + m_path;
        return false;
    }
    return true;
}

bool PngReplacement::Commit(std::string& error)
{
    if (!IsOpen(error))
        return false;
    if (!m_output->Commit()) {
        error = "cannot write " + m_path;
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const Zelk::Image& image, std::string& error)
{
    if (!image.HasBitmap()) {
        error = "the page image has no pixels";
        return false;
    }
    PngReplacement output(path);
    return output.Write(image, error) && output.Commit(error);
}

} // namespace ZelkTool
