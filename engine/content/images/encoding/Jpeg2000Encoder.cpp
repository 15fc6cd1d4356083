/*
 * Encodes a bitmap as a JP2 file in memory with OpenJPEG. The pixels are split into three 8-bit
 * planes, the level and tile size are turned into library parameters, and the codec then writes
 * through callbacks into a growing byte vector. The callbacks share a writer that holds the vector
 * and the current position, which the library may move back and forth. The stream has to be closed
 * before the bytes are taken, and the output stays empty if a step fails.
 */
#include "engine/content/images/encoding/Jpeg2000Encoder.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <openjpeg.h>

#include "engine/content/images/Image.h"
#include "engine/content/images/OpenJpegHandles.h"
#include "engine/objects/filters/ImageSamples.h"

namespace Zelk {

namespace {

// Indexed by quality level, as a share of the raw size: level 3 is 0.09, a compression ratio of
// about 11 to 1.
constexpr float kRates[] = {0.024f, 0.04f, 0.06f, 0.09f, 0.107f};
constexpr int32_t kMinTile = 128;
constexpr int32_t kMaxTile = 2048;
// OpenJPEG's default number of resolution levels; fewer for pictures (or tiles) too small for
// them, which the library would refuse.
constexpr int32_t kResolutions = 6;

// The JP2 file in memory, written, skipped and sought over by the library (it comes back to
// fill in box lengths).
struct MemoryWriter
{
    // Not owned; the vector must outlive the stream that writes through this struct.
    std::vector<uint8_t>* bytes;
    size_t at = 0;
};

OPJ_SIZE_T WriteBytes(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* writer = static_cast<MemoryWriter*>(user);
    std::vector<uint8_t>& bytes = *writer->bytes;
    // Grows the vector only when the write passes its end; otherwise bytes are overwritten in
    // place. In a file of 100 bytes, 4 bytes at position 20 leave the size at 100, while 4 at
    // position 98 make it 102.
    if (writer->at + count > bytes.size())
        bytes.resize(writer->at + count);
    std::memcpy(bytes.data() + writer->at, buffer, count);
    writer->at += count;
    return count;
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void* user)
{
    auto* writer = static_cast<MemoryWriter*>(user);
    // A backward skip may reach the start but not pass it: from position 10, a skip of -10 works
    // and one of -12 returns -1, the library's sign of failure.
    if (count < 0 && static_cast<size_t>(-count) > writer->at)
        return -1;
    writer->at = static_cast<size_t>(static_cast<OPJ_OFF_T>(writer->at) + count);
    if (writer->at > writer->bytes->size())
        writer->bytes->resize(writer->at);
    return count;
}

OPJ_BOOL SeekTo(OPJ_OFF_T position, void* user)
{
    auto* writer = static_cast<MemoryWriter*>(user);
    if (position < 0)
        return OPJ_FALSE;
    // Seeking past the end fills the gap with zeros, so the position never lies beyond the vector.
    writer->at = static_cast<size_t>(position);
    if (writer->at > writer->bytes->size())
        writer->bytes->resize(writer->at);
    return OPJ_TRUE;
}

// The most resolution levels the smaller side allows: the lowest one must keep a pixel.
int32_t ResolutionsFor(int32_t side)
{
    // Each further level halves the side. A side of 20 shrinks to 10, 5, 2 and 1, giving 5 levels;
    // 32 reaches the limit of 6, and a side of 1 keeps a single level.
    int32_t levels = 1;
    while (levels < kResolutions && (side >> levels) > 0)
        ++levels;
    return levels;
}

// The bitmap as three OpenJPEG planes, one pass over its rows; null when it cannot be read.
OpjImage MakePlanes(Image& bitmap)
{
    const auto width = static_cast<int32_t>(bitmap.GetWidth());
    const auto height = static_cast<int32_t>(bitmap.GetHeight());
    opj_image_cmptparm_t parameters[3];
    std::memset(parameters, 0, sizeof parameters);
    for (opj_image_cmptparm_t& component : parameters) {
        // A step of 1 in both directions means no subsampling: the three planes have the full size
        // of the picture.
        component.dx = component.dy = 1;
        component.w = static_cast<OPJ_UINT32>(width);
        component.h = static_cast<OPJ_UINT32>(height);
        component.prec = 8;
        component.sgnd = 0;
    }
    OpjImage image(opj_image_create(3, parameters, OPJ_CLRSPC_SRGB));
    if (!image)
        return nullptr;
    image->x0 = image->y0 = 0;
    // The image area is set by hand from the same size as the planes, because the create call
    // takes only the component sizes.
    image->x1 = static_cast<OPJ_UINT32>(width);
    image->y1 = static_cast<OPJ_UINT32>(height);
    ImageBitsLock lock(bitmap, false, PixelFormat::Rgb32);
    if (!lock)
        return nullptr;
    OPJ_INT32* red = image->comps[0].data;
    OPJ_INT32* green = image->comps[1].data;
    OPJ_INT32* blue = image->comps[2].data;
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* pixels = lock.Pixels(y);
        for (int32_t x = 0; x < width; ++x) {
            // Alpha is dropped, so transparency has to travel separately from this picture.
            const uint32_t pixel = pixels[x];
            *red++ = static_cast<OPJ_INT32>((pixel >> 16) & 0xFF);
            *green++ = static_cast<OPJ_INT32>((pixel >> 8) & 0xFF);
            *blue++ = static_cast<OPJ_INT32>(pixel & 0xFF);
        }
    }
    return image;
}

} // namespace

// A level or tile size out of range is not an error: the field keeps the default that
// Jpeg2000Options gives it. Tile sizes of 128 and 2048 themselves are accepted.
Jpeg2000Options Jpeg2000OptionsOf(int32_t level, int32_t tileSize)
{
    Jpeg2000Options options;
    if (level >= 0 && level < static_cast<int32_t>(std::size(kRates)))
        options.rate = kRates[level];
    if (tileSize >= kMinTile && tileSize <= kMaxTile)
        options.tileSize = tileSize;
    return options;
}

bool EncodeJpeg2000(ImageSamples& samples, int32_t level, int32_t tileSize, std::vector<uint8_t>& out)
{
    out.clear();
    const std::shared_ptr<Image> bitmap = samples.GetImage();
    if (!bitmap || !bitmap->HasBitmap())
        return false;
    OpjImage image = MakePlanes(*bitmap);
    if (!image)
        return false;

    const Jpeg2000Options options = Jpeg2000OptionsOf(level, tileSize);
    opj_cparameters_t parameters;
    // Has to run before the assignments below, which override single fields of the defaults it
    // fills in.
    opj_set_default_encoder_parameters(&parameters);
    parameters.irreversible = options.irreversible ? 1 : 0;
    // Turns on the colour transform across the three components, which needs planes of equal size,
    // as MakePlanes produces.
    parameters.tcp_mct = 1;
    parameters.tcp_numlayers = 1;
    // A rate r of the raw size is a compression ratio of 1 / r; 0 leaves the layer unlimited.
    parameters.tcp_rates[0] = options.rate > 0.0f ? 1.0f / options.rate : 0.0f;
    // Makes the library divide its bits by the rate set above.
    parameters.cp_disto_alloc = 1;
    int32_t smallest = static_cast<int32_t>(std::min(bitmap->GetWidth(), bitmap->GetHeight()));
    if (options.tileSize > 0) {
        parameters.tile_size_on = OPJ_TRUE;
        parameters.cp_tx0 = parameters.cp_ty0 = 0;
        parameters.cp_tdx = parameters.cp_tdy = options.tileSize;
        // The last row or column of tiles may be narrow; each must still hold every level.
        const auto width = static_cast<int32_t>(bitmap->GetWidth());
        const auto height = static_cast<int32_t>(bitmap->GetHeight());
        // For 1000 x 520 with tiles of 256, the remainders are 232 and 8, so the smallest side is
        // 8 and 4 levels fit. A remainder of 0 means the last tile is whole and is skipped.
        for (int32_t rest : {width % options.tileSize, height % options.tileSize, options.tileSize})
            if (rest > 0)
                smallest = std::min(smallest, rest);
    }
    parameters.numresolution = ResolutionsFor(smallest);

    OpjCodec codec(opj_create_compress(OPJ_CODEC_JP2));
    if (!codec)
        return false;
    // The handlers are set before the encoder is set up, so messages from the setup go to them
    // too.
    opj_set_info_handler(codec.get(), DropOpjMessage, nullptr);
    opj_set_warning_handler(codec.get(), DropOpjMessage, nullptr);
    opj_set_error_handler(codec.get(), DropOpjMessage, nullptr);
    if (!opj_setup_encoder(codec.get(), &parameters, image.get()))
        return false;

    // The bytes and the writer are declared before the stream, so on an early return the stream is
    // destroyed first and can still write into them.
    std::vector<uint8_t> bytes;
    MemoryWriter writer{&bytes};
    OpjStream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
    if (!stream)
        return false;
    opj_stream_set_user_data(stream.get(), &writer, nullptr);
    opj_stream_set_write_function(stream.get(), WriteBytes);
    opj_stream_set_skip_function(stream.get(), SkipBytes);
    opj_stream_set_seek_function(stream.get(), SeekTo);
    // The library requires this order of start, encode and end; the first failure stops the chain,
    // and out is still empty from the clear at the top.
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
        !opj_end_compress(codec.get(), stream.get()))
        return false;
    stream.reset(); // flushes what the library still holds
    // Moving the bytes any earlier would lose the tail that closing the stream writes.
    out = std::move(bytes);
    return !out.empty();
}

} // namespace Zelk
