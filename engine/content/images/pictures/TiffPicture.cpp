// TIFF pictures through libtiff's RGBA interface: the first image of the file, of any photometric
// kind the library converts (grey, palette, RGB, CMYK, YCbCr, bilevel), oriented top-left. The
// library hands alpha premultiplied; it is made straight here. Its messages go to the picture's
// error, never to the terminal, and its single allocations keep to the decode bound.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/content/images/ImageDecoder.h"
#include "engine/content/images/pictures/PicturePixels.h"
#include "engine/objects/filters/DecodeLimit.h"

namespace Zelk {

namespace {

// The reading state that libtiff's callbacks share through their handle. The bytes are borrowed
// and must outlive the decoding.
struct Source
{
    std::span<const uint8_t> bytes;
    toff_t position = 0;
    std::string error;
};

// Copies at most what is left: at position 90 of 100 bytes, a request for 20 returns 10. At or
// past the end it returns 0.
tmsize_t Read(thandle_t handle, void* out, tmsize_t size)
{
    auto* source = static_cast<Source*>(handle);
    if (size <= 0 || source->position >= source->bytes.size())
        return 0;
    const size_t n =
        std::min(static_cast<size_t>(size), source->bytes.size() - static_cast<size_t>(source->position));
    std::memcpy(out, source->bytes.data() + source->position, n);
    source->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t Write(thandle_t, void*, tmsize_t)
{
    return -1;
}

// Any other whence counts from the start. The position is not held to the size; Read copes with
// one past the end.
toff_t Seek(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<Source*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = source->position;
    else if (whence == SEEK_END)
        base = source->bytes.size();
    source->position = base + offset;
    return source->position;
}

int CloseSource(thandle_t)
{
    return 0;
}

toff_t Size(thandle_t handle)
{
    return static_cast<Source*>(handle)->bytes.size();
}

// Zero tells the library that there is no mapping, so it fetches the data through Read.
int MapNothing(thandle_t, void**, toff_t*)
{
    return 0;
}

void UnmapNothing(thandle_t, void*, toff_t) {}

// The first error is kept; warnings are dropped.
int KeepError(TIFF*, void* user, const char*, const char* format, va_list arguments)
{
    auto* source = static_cast<Source*>(user);
    // Later errors often just follow from the first, which is the one worth showing. Text beyond
    // 511 characters is cut off.
    if (source->error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        source->error = text;
    }
    // A nonzero result marks the message as handled, which keeps libtiff from passing it on to its
    // process-wide handler.
    return 1;
}

int DropWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Closes the file and then frees the options on every way out of DecodeTiff.
struct Handles
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFF* tiff = nullptr;
    ~Handles()
    {
        if (tiff)
            TIFFClose(tiff);
        if (options)
            TIFFOpenOptionsFree(options);
    }
};

std::string Reason(const Source& source, const char* fallback)
{
    return source.error.empty() ? fallback : source.error;
}

} // namespace

PictureLoad DecodeTiff(std::span<const uint8_t> bytes)
{
    // Declared before the handles and so destroyed after them: the library holds its address until
    // TIFFClose.
    Source source{bytes, 0, {}};
    Handles handles;
    if (!handles.options)
        return PictureFailure("TIFF", "no memory");
    // The handlers are part of the open options, so errors met during the opening itself are
    // caught too.
    TIFFOpenOptionsSetErrorHandlerExtR(handles.options, KeepError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(handles.options, DropWarning, &source);
    TIFFOpenOptionsSetMaxSingleMemAlloc(handles.options, static_cast<tmsize_t>(GetMaxDecodedSize()));
    // The "m" in the mode turns memory mapping off.
    handles.tiff = TIFFClientOpenExt("picture", "rm", &source, Read, Write, Seek, CloseSource, Size,
                                     MapNothing, UnmapNothing, handles.options);
    if (!handles.tiff)
        return PictureFailure("TIFF", Reason(source, "the file cannot be opened"));
    TIFF* tiff = handles.tiff;

    // A missing tag leaves its zero in place, and Begin then refuses the picture as having no
    // pixels.
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    // Only extra samples declared as associated or unassociated alpha count; an extra channel of
    // unspecified meaning leaves the picture opaque.
    bool alpha = false;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extra)
        for (uint16_t i = 0; i < extraCount; ++i)
            alpha = alpha || extra[i] == EXTRASAMPLE_ASSOCALPHA || extra[i] == EXTRASAMPLE_UNASSALPHA;

    char message[1024] = {};
    if (!TIFFRGBAImageOK(tiff, message))
        return PictureFailure("TIFF", message);
    PicturePixels pixels;
    std::string error;
    if (!pixels.Begin(width, height, alpha, error))
        return PictureFailure("TIFF", error);

    // Allocated only after Begin has accepted the size, so the file's header cannot ask for an
    // unbounded raster.
    std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
    // The 1 makes the library stop at the first error. An error recorded along the way refuses the
    // picture even if the call reports success.
    if (!TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 1) ||
        !source.error.empty())
        return PictureFailure("TIFF", Reason(source, "the image data cannot be read"));
    for (int32_t y = 0; y < pixels.Height(); ++y) {
        const uint32_t* in = raster.data() + static_cast<size_t>(y) * width;
        uint32_t* out = pixels.Row(y);
        for (int32_t x = 0; x < pixels.Width(); ++x) {
            const uint32_t p = in[x];
            uint32_t r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
            const uint32_t a = alpha ? TIFFGetA(p) : 255;
            // Fully transparent pixels carry no recoverable colour, and the division below needs a
            // nonzero alpha.
            if (a == 0) {
                out[x] = 0;
                continue;
            }
            // Divides the alpha out, rounding to nearest: 64 at alpha 128 gives (16320 + 64) / 128
            // = 128. The cap catches a colour above its alpha: 200 at alpha 100 would give 510.
            if (a < 255) {
                r = std::min(255u, (r * 255 + a / 2) / a);
                g = std::min(255u, (g * 255 + a / 2) / a);
                b = std::min(255u, (b * 255 + a / 2) / a);
            }
            // The library's words hold red in the lowest byte, so the channels are put back
            // together in ARGB order.
            out[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return pixels.Finish();
}

} // namespace Zelk
