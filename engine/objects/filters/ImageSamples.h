#pragma once

// ImageSamples: an image's picture, as PDF sample bytes and as a bitmap. The stream filters fill
// one with a stream's decoded bytes or with what the JPEG and JPEG 2000 decoder made; the image
// layer turns the bytes into a bitmap through the image's colour space, applies masks as alpha,
// and for the encoders turns the bitmap back into sample bytes. Sample bytes follow PDF's layout
// (rows from the top, components interleaved, rows padded to whole bytes, 16-bit samples high
// byte first) and live only from decoding until the bitmap is built, and again from GetSamples
// on. The samples own their bytes and share the bitmap (with every drawing of it and the edits
// of the picture) and the colour space they record.
//
// The filters below the content layer only make and read sample bytes. What needs the bitmap and
// the colour spaces (the bitmap's size, building it, masks, sample bytes made again, edits) is the
// image layer's, as functions over the samples (engine/content/images/ImageSamples_Bitmap.h and
// edit/ImageSamples_Edit.h); this class only holds the bitmap and the colour space, and names
// their classes without including them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Zelk {

// The colour space that coded image data (JPEG, JPEG 2000) names for its samples, which an image
// without a ColorSpace entry takes; None for plain sample bytes and for data that names none.
enum class SampleColorSpace : int32_t
{
    None,
    Gray,
    RGB,
    CMYK,
};

class ColorSpace;
class Image;

// What a picture holds, which decides how its bitmap becomes sample bytes again.
enum class ImageColorKind : int32_t
{
    Color = 0,
    Gray = 1,
    Bilevel = 2,
};

// Rows of samples that a decoder gives one after another from the top, decoding each as it is
// asked for, so that a picture built from them never holds all its sample bytes at once.
class SampleRowReader
{
public:
    virtual ~SampleRowReader() = default;
    // The next row's bytes, valid until the next call; fewer than a row's bytes when the data
    // cannot give it (the picture is then not built).
    virtual std::span<const uint8_t> NextRow() = 0;
};

class ImageSamples
{
public:
    // Samples over an existing bitmap (inserted or pasted pictures), without sample bytes.
    explicit ImageSamples(std::shared_ptr<Image> bitmap);
    ~ImageSamples();
    ImageSamples(const ImageSamples&) = delete;
    ImageSamples& operator=(const ImageSamples&) = delete;

    // A copy of decoded sample bytes.
    static std::unique_ptr<ImageSamples> FromBytes(std::span<const uint8_t> bytes);
    // Decoded sample bytes (a stream's data) taken over without a copy; a 1-bit picture of one
    // component hands them on to its bitmap in turn.
    static std::unique_ptr<ImageSamples> FromDecodedData(std::string bytes);
    // width x height x n bytes made by interleaving n component planes of one byte per sample
    // (byte i x n + k is plane k's byte i). Null when a plane is shorter than width x height,
    // a size is not positive, or the result would not fit in 32 bits.
    static std::unique_ptr<ImageSamples> FromComponents(int32_t width, int32_t height,
                                                        std::span<const std::span<const uint8_t>> planes);
    // Samples already interleaved, width x height x components bytes, taken over without a copy.
    // Null when a size is not positive or the bytes are not exactly that many.
    static std::unique_ptr<ImageSamples> FromInterleaved(int32_t width, int32_t height, int32_t components,
                                                         std::vector<uint8_t> bytes);
    // The same held as a stream's decoded data are: one component of 8-bit levels hands them on
    // to its bitmap without a copy.
    static std::unique_ptr<ImageSamples> FromInterleavedData(int32_t width, int32_t height,
                                                             int32_t components, std::string bytes);

    // Samples of one byte per component that the reader gives a row at a time (width x
    // components bytes each), read once, by the bitmap's build. Null when a size is not positive,
    // the bytes would not fit in 32 bits, or there is no reader.
    static std::unique_ptr<ImageSamples> FromRowReader(int32_t width, int32_t height, int32_t components,
                                                       std::unique_ptr<SampleRowReader> reader);
    // Whether rows wait in a reader (the bitmap is not built yet).
    bool HasRowReader() const { return m_rowReader != nullptr; }

    // The sample bytes as they are now (none once the bitmap is built, until GetSamples).
    std::span<const uint8_t> GetSampleBytes() const;
    bool HasSampleBytes() const { return !m_samples.empty() || !m_decoded.empty(); }
    // The sample bytes handed over (without a copy when they were taken over from a stream's
    // data), leaving none.
    std::string TakeSampleBytes();
    // The size the decoder gave (samples of one byte per component); 0 for plain sample bytes.
    // The picture's size, its bitmap's when it has one, is GetWidth (samples) of the image layer.
    int32_t GetDataWidth() const { return m_width; }
    int32_t GetDataHeight() const { return m_height; }
    // Components per pixel, each one byte, when the decoder gave them; 0 for plain sample bytes.
    int32_t GetComponents() const { return m_components; }
    SampleColorSpace GetDataColorSpace() const { return m_dataColorSpace; }
    void SetDataColorSpace(SampleColorSpace space) { m_dataColorSpace = space; }

    ImageColorKind GetColorKind() const { return m_colorKind; }
    void SetColorKind(ImageColorKind kind) { m_colorKind = kind; }

    // The sample at the index of a row of b-bit samples: 1, 2 and 4 bits most significant first,
    // 16 bits two bytes high first; 0 for any other b and for an index beyond the row.
    static uint32_t ReadSample(size_t index, int32_t bitsPerComponent, std::span<const uint8_t> row);
    // The bytes of one row, (n x width x b + 7) / 8, and of height such rows; none when a size is
    // not positive or the rows would not fit in the bound on one stream's decoded size.
    static std::optional<size_t> RowBytes(int32_t width, int32_t components, int32_t bitsPerComponent);
    static std::optional<size_t> PictureBytes(int32_t width, int32_t height, int32_t components,
                                              int32_t bitsPerComponent);

    // ---- What the image layer builds and reads (engine/content/images) ----

    // The bitmap, shared; null before one is built or set.
    std::shared_ptr<Image> GetImage() const { return m_bitmap; }
    void SetBitmap(std::shared_ptr<Image> bitmap);
    // Whether anything besides these samples holds their bitmap (a drawing of it, an edit).
    bool IsBitmapShared() const { return m_bitmap.use_count() > 1; }
    // The two-colour Indexed space recorded when a 1-bit picture became a bitmap; else null.
    std::shared_ptr<ColorSpace> GetColorSpace() const { return m_colorSpace; }
    void SetColorSpace(std::shared_ptr<ColorSpace> colorSpace);

    // The sample bytes and the row reader, taken out for the bitmap's build: the samples hold
    // none of them afterwards.
    struct SampleData
    {
        std::vector<uint8_t> bytes;
        // Bytes taken over from a stream's data (bytes is then empty).
        std::string decoded;
        std::unique_ptr<SampleRowReader> reader;
    };
    SampleData TakeSampleData();
    // Sample bytes made again from the bitmap; they replace any the samples held.
    void SetSampleBytes(std::vector<uint8_t> bytes);

private:
    ImageSamples() = default;
    // Samples of the size decoded, holding nothing yet.
    static std::unique_ptr<ImageSamples> OfSize(int32_t width, int32_t height, int32_t components);

    std::vector<uint8_t> m_samples;
    // Sample bytes taken over from a stream's data (m_samples is then empty).
    std::string m_decoded;
    std::unique_ptr<SampleRowReader> m_rowReader;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_components = 0;
    SampleColorSpace m_dataColorSpace = SampleColorSpace::None;
    ImageColorKind m_colorKind = ImageColorKind::Color;
    std::shared_ptr<Image> m_bitmap;
    std::shared_ptr<ColorSpace> m_colorSpace;
};

// Decodes JPEG (DCTDecode) or JPEG 2000 (JPXDecode) data, the format told by the data itself,
// into samples of one byte per component; null when the data is not recognised or cannot be
// decoded. The image codecs plug their decoder in with SetImageDataDecoder; until one is
// installed every call gives null.
std::unique_ptr<ImageSamples> DecodeImageData(std::span<const uint8_t> data);

using ImageDataDecoder = std::function<std::unique_ptr<ImageSamples>(std::span<const uint8_t>)>;

// Installs the decoder that DecodeImageData calls (an empty function removes it).
void SetImageDataDecoder(ImageDataDecoder decoder);
// Whether a decoder is installed.
bool HasImageDataDecoder();

} // namespace Zelk
