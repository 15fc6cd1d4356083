#pragma once

// OpenJPEG's codec, stream and image records held by unique_ptr, each released by its own
// library call, for the JPEG 2000 decoder and encoder; and the message handler that drops
// what the library says.
#include <memory>

#include <openjpeg.h>

namespace Zelk {

struct OpjCodecDeleter
{
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct OpjStreamDeleter
{
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct OpjImageDeleter
{
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using OpjCodec = std::unique_ptr<opj_codec_t, OpjCodecDeleter>;
using OpjStream = std::unique_ptr<opj_stream_t, OpjStreamDeleter>;
using OpjImage = std::unique_ptr<opj_image_t, OpjImageDeleter>;

inline void DropOpjMessage(const char*, void*) {}

} // namespace Zelk
