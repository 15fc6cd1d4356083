#pragma once

// ImageSamples: the samples of a decoded image as PDF lays them out (rows from the top, components
// interleaved, each row padded to whole bytes). The stream filters fill one from a stream's
// decoded bytes or from the JPEG and JPEG 2000 decoder; the image encoders read them back. The
// image layer builds its bitmaps from these.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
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

class ImageSamples
{
public:
    // A copy of decoded sample bytes.
    static std::unique_ptr<ImageSamples> FromBytes(std::span<const uint8_t> bytes);
    // width x height x n bytes made by interleaving n component planes of one byte per sample
    // (byte i x n + k is plane k's byte i). Null when a plane is shorter than width x height,
    // a size is not positive, or the result would not fit in 32 bits.
    static std::unique_ptr<ImageSamples> FromComponents(int32_t width, int32_t height,
                                                        std::span<const std::span<const uint8_t>> planes);
    // Samples already interleaved, width x height x components bytes, taken over without a copy.
    // Null when a size is not positive or the bytes are not exactly that many.
    static std::unique_ptr<ImageSamples> FromInterleaved(int32_t width, int32_t height, int32_t components,
                                                         std::vector<uint8_t> bytes);

    // The sample bytes, for the encoders.
    std::span<const uint8_t> GetSamples() const { return m_samples; }
    // The image's size when the decoder gave one; 0 for plain sample bytes.
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // Components per pixel, each one byte, when the decoder gave them; 0 for plain sample bytes.
    int32_t GetComponents() const { return m_components; }
    SampleColorSpace GetDataColorSpace() const { return m_dataColorSpace; }
    void SetDataColorSpace(SampleColorSpace space) { m_dataColorSpace = space; }

private:
    ImageSamples() = default;

    std::vector<uint8_t> m_samples;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_components = 0;
    SampleColorSpace m_dataColorSpace = SampleColorSpace::None;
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
