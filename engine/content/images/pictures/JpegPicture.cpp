// JPEG pictures through libjpeg-turbo, at the resolution their JFIF density names: grey, YCbCr
// and RGB data decoded straight into BGRA rows; CMYK and YCCK data as CMYK, turned to RGB here
// (inverted first when an Adobe marker says the values are stored inverted, as Adobe's writers
// store them). A file that ends before its last row is refused: a picture file is complete or
// damaged.
#include <vector>

#include "engine/content/images/ImageDecoder.h"
#include "engine/content/images/JpegDecompression.h"
#include "engine/content/images/pictures/PicturePixels.h"
#include "engine/objects/filters/DecodeLimit.h"

#include <jerror.h>

namespace Zelk {

namespace {

// A warning that the data ended early marks the decompression's picture as cut short (the flag
// hangs on the library's client data).
void NoteWarning(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF && info->client_data)
        *static_cast<bool*>(info->client_data) = true;
}

bool ReadHeader(JpegDecompression& jpeg, bool& truncated, std::span<const uint8_t> bytes)
{
    if (setjmp(jpeg.errors.jump))
        return false;
    jpeg_create_decompress(&jpeg.info);
    jpeg.created = true;
    jpeg.info.progress = &jpeg.progress.library;
    jpeg.errors.library.emit_message = NoteWarning;
    jpeg.info.client_data = &truncated;
    jpeg.info.mem->max_memory_to_use = static_cast<long>(GetMaxDecodedSize());
    jpeg_mem_src(&jpeg.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&jpeg.info, TRUE);
    switch (jpeg.info.jpeg_color_space) {
    case JCS_CMYK:
    case JCS_YCCK:
        jpeg.info.out_color_space = JCS_CMYK;
        break;
    default:
        jpeg.info.out_color_space = JCS_EXT_BGRA;
        break;
    }
    jpeg_calc_output_dimensions(&jpeg.info);
    return true;
}

// Reads every row into the pixels: BGRA rows straight, CMYK rows through the row buffer.
bool ReadRows(JpegDecompression& jpeg, const bool& truncated, PicturePixels& pixels,
              std::vector<uint8_t>& cmyk)
{
    if (setjmp(jpeg.errors.jump))
        return false;
    jpeg_start_decompress(&jpeg.info);
    const bool inverted = jpeg.info.saw_Adobe_marker;
    while (jpeg.info.output_scanline < jpeg.info.output_height) {
        const auto y = static_cast<int32_t>(jpeg.info.output_scanline);
        uint32_t* out = pixels.Row(y);
        JSAMPROW row = cmyk.empty() ? reinterpret_cast<JSAMPROW>(out) : cmyk.data();
        if (jpeg_read_scanlines(&jpeg.info, &row, 1) != 1 || truncated)
            return false;
        if (cmyk.empty())
            continue;
        for (int32_t x = 0; x < pixels.Width(); ++x) {
            uint32_t c = cmyk[4 * x], m = cmyk[4 * x + 1], ye = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
            if (inverted)
                c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
            const auto channel = [k](uint32_t v) { return (255 - v) * (255 - k) / 255; };
            out[x] = 0xFF000000u | channel(c) << 16 | channel(m) << 8 | channel(ye);
        }
    }
    return !truncated;
}

} // namespace

PictureLoad DecodeJpegPicture(std::span<const uint8_t> bytes)
{
    JpegDecompression jpeg;
    bool truncated = false;
    if (!ReadHeader(jpeg, truncated, bytes))
        return PictureFailure("JPEG", jpeg.errors.message);
    PicturePixels pixels;
    std::string error;
    if (!pixels.Begin(jpeg.info.output_width, jpeg.info.output_height, false, error))
        return PictureFailure("JPEG", error);
    // A JFIF density in dots per inch (unit 1) or per centimetre (unit 2); unit 0 gives only the
    // pixels' shape, which leaves the default resolution.
    if (jpeg.info.saw_JFIF_marker && (jpeg.info.density_unit == 1 || jpeg.info.density_unit == 2)) {
        const double perInch = jpeg.info.density_unit == 2 ? 2.54 : 1.0;
        pixels.SetResolution(jpeg.info.X_density * perInch, jpeg.info.Y_density * perInch);
    }
    std::vector<uint8_t> cmyk;
    if (jpeg.info.out_color_space == JCS_CMYK)
        cmyk.resize(size_t{4} * static_cast<size_t>(pixels.Width()));
    if (!ReadRows(jpeg, truncated, pixels, cmyk))
        return PictureFailure("JPEG",
                              truncated ? "the file ends before the picture does" : jpeg.errors.message);
    return pixels.Finish();
}

} // namespace Zelk
