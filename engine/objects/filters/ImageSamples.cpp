#include "engine/objects/filters/ImageSamples.h"

#include <limits>
#include <mutex>

namespace Zelk {

namespace {

std::mutex g_decoderLock;
ImageDataDecoder g_decoder;

} // namespace

std::unique_ptr<ImageSamples> ImageSamples::FromBytes(std::span<const uint8_t> bytes)
{
    std::unique_ptr<ImageSamples> samples(new ImageSamples);
    samples->m_samples.assign(bytes.begin(), bytes.end());
    return samples;
}

std::unique_ptr<ImageSamples> ImageSamples::FromComponents(int32_t width, int32_t height,
                                                           std::span<const std::span<const uint8_t>> planes)
{
    if (width <= 0 || height <= 0 || planes.empty())
        return nullptr;
    const uint64_t pixels = uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height);
    if (pixels * planes.size() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return nullptr;
    for (const auto& plane : planes) {
        if (plane.size() < pixels)
            return nullptr;
    }
    std::unique_ptr<ImageSamples> samples(new ImageSamples);
    samples->m_width = width;
    samples->m_height = height;
    samples->m_components = static_cast<int32_t>(planes.size());
    samples->m_samples.resize(pixels * planes.size());
    uint8_t* out = samples->m_samples.data();
    for (uint64_t i = 0; i < pixels; ++i) {
        for (const auto& plane : planes)
            *out++ = plane[i];
    }
    return samples;
}

std::unique_ptr<ImageSamples> ImageSamples::FromInterleaved(int32_t width, int32_t height, int32_t components,
                                                            std::vector<uint8_t> bytes)
{
    if (width <= 0 || height <= 0 || components <= 0)
        return nullptr;
    const uint64_t size = uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) *
                          static_cast<uint32_t>(components);
    if (size != bytes.size())
        return nullptr;
    std::unique_ptr<ImageSamples> samples(new ImageSamples);
    samples->m_width = width;
    samples->m_height = height;
    samples->m_components = components;
    samples->m_samples = std::move(bytes);
    return samples;
}

std::unique_ptr<ImageSamples> DecodeImageData(std::span<const uint8_t> data)
{
    ImageDataDecoder decoder;
    {
        std::lock_guard<std::mutex> hold(g_decoderLock);
        decoder = g_decoder;
    }
    return decoder ? decoder(data) : nullptr;
}

void SetImageDataDecoder(ImageDataDecoder decoder)
{
    std::lock_guard<std::mutex> hold(g_decoderLock);
    g_decoder = std::move(decoder);
}

bool HasImageDataDecoder()
{
    std::lock_guard<std::mutex> hold(g_decoderLock);
    return static_cast<bool>(g_decoder);
}

} // namespace Zelk
