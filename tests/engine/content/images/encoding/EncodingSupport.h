#pragma once

// For the image encoding tests: RGB pictures as bitmaps, the PSNR of two pictures, JPEG 2000
// data's code-stream header read back through OpenJPEG, and coded data decoded by the peers'
// decoders (djpeg, opj_decompress) run as processes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include <openjpeg.h>

#include "engine/content/images/Image.h"
#include "engine/objects/filters/ImageSamples.h"
#include "tests/engine/content/images/CodecFixtures.h"

namespace ZelkTest {

// The picture (3 components) as a 32-bit RGB bitmap.
inline std::shared_ptr<Zelk::Image> BitmapOf(const Picture& picture)
{
    using namespace Zelk;
    auto bitmap = Image::Create(picture.width, picture.height, PixelFormat::Rgb32);
    ImageBitsLock lock(*bitmap, true);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = &picture.bytes[(static_cast<size_t>(y) * picture.width + x) * 3];
            lock.Pixels(y)[x] = 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        }
    return bitmap;
}

inline std::unique_ptr<Zelk::ImageSamples> SamplesOf(const Picture& picture)
{
    return std::make_unique<Zelk::ImageSamples>(BitmapOf(picture));
}

// The peak signal-to-noise ratio of b against a in decibels (99 for equal pictures).
inline double Psnr(std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    if (a.size() != b.size() || a.empty())
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        sum += d * d;
    }
    if (sum == 0.0)
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(a.size())));
}

// The code stream's tiling of JP2 data: tile width and height, tiles across and down.
struct Jpeg2000Header
{
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    uint32_t tilesAcross = 0;
    uint32_t tilesDown = 0;
    uint32_t components = 0;
    bool irreversible = false;
};

inline std::optional<Jpeg2000Header> ReadJpeg2000Header(const std::vector<uint8_t>& data)
{
    struct Reader
    {
        const std::vector<uint8_t>* data;
        size_t at = 0;
    } reader{&data};
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    opj_stream_set_user_data(stream, &reader, nullptr);
    opj_stream_set_user_data_length(stream, data.size());
    opj_stream_set_read_function(stream, [](void* buffer, OPJ_SIZE_T count, void* user) -> OPJ_SIZE_T {
        auto* r = static_cast<Reader*>(user);
        if (r->at >= r->data->size())
            return static_cast<OPJ_SIZE_T>(-1);
        const size_t taken = std::min(count, r->data->size() - r->at);
        std::memcpy(buffer, r->data->data() + r->at, taken);
        r->at += taken;
        return taken;
    });
    opj_stream_set_skip_function(stream, [](OPJ_OFF_T count, void* user) -> OPJ_OFF_T {
        static_cast<Reader*>(user)->at += static_cast<size_t>(count);
        return count;
    });
    opj_stream_set_seek_function(stream, [](OPJ_OFF_T position, void* user) -> OPJ_BOOL {
        static_cast<Reader*>(user)->at = static_cast<size_t>(position);
        return OPJ_TRUE;
    });
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_setup_decoder(codec, &parameters);
    opj_image_t* image = nullptr;
    std::optional<Jpeg2000Header> header;
    if (opj_read_header(stream, codec, &image)) {
        opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
        if (info) {
            header = Jpeg2000Header{info->tdx, info->tdy, info->tw, info->th, info->nbcomps,
                                    info->m_default_tile_info.tccp_info &&
                                        info->m_default_tile_info.tccp_info[0].qmfbid == 0};
            opj_destroy_cstr_info(&info);
        }
    }
    opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    return header;
}

// Coded data decoded by the peer's decoder into an RGB picture (djpeg for JPEG, opj_decompress
// for JPEG 2000); none when the peer could not read it.
inline std::optional<Picture> DecodedByPeer(const ScratchFolder& folder, const std::vector<uint8_t>& data,
                                            bool jpeg)
{
    const auto in = folder / (jpeg ? "coded.jpg" : "coded.jp2");
    const auto out = folder / "decoded.ppm";
    std::filesystem::remove(out);
    WriteFile(in, std::string(data.begin(), data.end()));
    const ProcessResult result = jpeg ? RunProcess({"djpeg", "-pnm", "-outfile", out.string(), in.string()}, 60)
                                      : RunProcess({"opj_decompress", "-i", in.string(), "-o", out.string()}, 60);
    if (result.exitCode != 0)
        return std::nullopt;
    return ReadPnm(ReadFile(out));
}

} // namespace ZelkTest
