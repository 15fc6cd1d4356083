// GIF pictures through giflib: the first image of the file on its logical screen. The records are
// read one by one (not slurped), so that an image is sized and checked before any buffer is made
// for it. A transparent colour makes the picture one with alpha; so does a first image that leaves
// part of the screen uncovered.
#include <gif_lib.h>

#include <algorithm>
#include <vector>

#include "engine/content/images/ImageDecoder.h"
#include "engine/content/images/pictures/PicturePixels.h"

namespace Zelk {

namespace {

// The bytes giflib reads from and how far it has come. The position never passes the end, so the
// subtraction in ReadBytes cannot wrap.
struct Reader
{
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

// giflib's input callback. It hands over what is left when more is asked: with 3 bytes left a
// request for 10 returns 3, a short count that giflib takes as a failed read.
int ReadBytes(GifFileType* gif, GifByteType* out, int count)
{
    auto* reader = static_cast<Reader*>(gif->UserData);
    const size_t n =
        std::min(static_cast<size_t>(std::max(count, 0)), reader->bytes.size() - reader->position);
    std::copy_n(reader->bytes.data() + reader->position, n, out);
    reader->position += n;
    return static_cast<int>(n);
}

// Closes the file on every way out of DecodeGif; a failed open leaves a null pointer and nothing
// to close.
struct Close
{
    GifFileType* gif;
    ~Close()
    {
        if (gif)
            DGifCloseFile(gif, nullptr);
    }
};

// The error recorded in the file wins over the fallback. GifErrorString gives null for a code it
// does not know, hence the fixed text.
std::string Reason(const GifFileType* gif, int fallback)
{
    const char* text = GifErrorString(gif && gif->Error ? gif->Error : fallback);
    return text ? text : "damaged data";
}

} // namespace

PictureLoad DecodeGif(std::span<const uint8_t> bytes)
{
    Reader reader{bytes};
    int error = 0;
    // giflib keeps the address of the reader, which is declared first and so outlives the file.
    Close file{DGifOpen(&reader, ReadBytes, &error)};
    GifFileType* gif = file.gif;
    if (!gif)
        return PictureFailure("GIF", Reason(nullptr, error));

    // -1 matches no colour index, so it stands for no transparent colour. Of several control
    // blocks before the image, the last one decoded counts.
    int transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) != GIF_OK)
            return PictureFailure("GIF", Reason(gif, D_GIF_ERR_READ_FAILED));
        if (record == TERMINATE_RECORD_TYPE)
            return PictureFailure("GIF", "the file holds no image");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK)
                return PictureFailure("GIF", Reason(gif, D_GIF_ERR_READ_FAILED));
            // The first byte of a block is its length and the data follow it; a graphics control
            // block needs four bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock control{};
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                    transparent = control.TransparentColor;
            }
            // The remaining sub-blocks have to be read up to the null that ends them, or the next
            // record would be looked for in the middle of the extension.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) != GIF_OK)
                    return PictureFailure("GIF", Reason(gif, D_GIF_ERR_READ_FAILED));
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) != GIF_OK)
            return PictureFailure("GIF", Reason(gif, D_GIF_ERR_READ_FAILED));
        break;
    }

    const GifImageDesc& frame = gif->Image;
    // The image's own colour table goes before the one of the screen.
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours || colours->ColorCount <= 0 || !colours->Colors)
        return PictureFailure("GIF", "the image has no colour table");
    // A screen of 0 by 0 (some writers leave it so) is the image's own size.
    const int64_t screenWidth = gif->SWidth > 0 ? gif->SWidth : int64_t{frame.Left} + frame.Width;
    const int64_t screenHeight = gif->SHeight > 0 ? gif->SHeight : int64_t{frame.Top} + frame.Height;
    // An image of 60 by 80 at the corner of a 100 by 80 screen does not cover it, so the picture
    // gets alpha even without a transparent colour.
    const bool covers =
        frame.Left == 0 && frame.Top == 0 && frame.Width >= screenWidth && frame.Height >= screenHeight;
    PicturePixels pixels;
    std::string reason;
    if (!pixels.Begin(screenWidth, screenHeight, transparent >= 0 || !covers, reason))
        return PictureFailure("GIF", reason);
    if (frame.Width <= 0 || frame.Height <= 0)
        return PictureFailure("GIF", "the image has no pixels");
    // The image can be larger than the screen that Begin was given, and the line buffer is sized
    // by the image, so its sides are checked on their own.
    if (!FitsDecodeLimit(static_cast<uint64_t>(frame.Width), 1, 1) || frame.Width > Image::kMaxSide ||
        frame.Height > Image::kMaxSide)
        return PictureFailure("GIF", "the image is too large");

    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    // Copies the decoded line to its place on the screen, leaving out what sticks out at the
    // bottom or right.
    auto putLine = [&](int32_t row) {
        const int64_t y = int64_t{frame.Top} + row;
        if (y < 0 || y >= pixels.Height())
            return;
        uint32_t* out = pixels.Row(static_cast<int32_t>(y));
        for (int32_t i = 0; i < frame.Width; ++i) {
            const int64_t x = int64_t{frame.Left} + i;
            if (x >= pixels.Width())
                break;
            const int index = line[static_cast<size_t>(i)];
            if (index == transparent)
                continue;
            // An index past the table takes the last colour: with 4 colours, index 9 reads entry
            // 3.
            const GifColorType& c = colours->Colors[std::min(index, colours->ColorCount - 1)];
            out[x] = 0xFF000000u | uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
        }
    };
    // Lines outside the screen are decoded too, because the compressed data can only be read in
    // sequence.
    auto readLine = [&](int32_t row) {
        if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK)
            return false;
        putLine(row);
        return true;
    };
    // Interlaced lines are stored in four passes. For a height of 10 they come as rows 0, 8, then
    // 4, then 2, 6, then 1, 3, 5, 7, 9.
    if (frame.Interlace) {
        constexpr int32_t kStart[] = {0, 4, 2, 1};
        constexpr int32_t kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int32_t row = kStart[pass]; row < frame.Height; row += kStep[pass])
                if (!readLine(row))
                    return PictureFailure("GIF", Reason(gif, D_GIF_ERR_READ_FAILED));
    } else {
        for (int32_t row = 0; row < frame.Height; ++row)
            if (!readLine(row))
                return PictureFailure("GIF", Reason(gif, D_GIF_ERR_READ_FAILED));
    }
    return pixels.Finish();
}

} // namespace Zelk
