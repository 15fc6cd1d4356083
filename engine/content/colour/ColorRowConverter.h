#pragma once

// ColorRowConverter: converts rows of colour components (an image's samples after its Decode
// mapping) to ARGB without making a colour value per pixel. ColorSpace::CreateRowConverter makes
// one per image; it holds what it needs (a palette, the alternate space's converter, the tint
// transform) and no state of the space, so converters of one space work on several threads at
// once. One converter is used by one thread at a time. Every pixel comes out exactly as
// ColorSpace::MakeColor followed by Color::ToARGB would make it.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Zelk {

class ColorRowConverter
{
public:
    virtual ~ColorRowConverter() = default;
    ColorRowConverter(const ColorRowConverter&) = delete;
    ColorRowConverter& operator=(const ColorRowConverter&) = delete;

    // The components per pixel the converter reads.
    int32_t GetComponentCount() const { return m_componentCount; }

    // Converts min(argb.size(), components.size() / n) pixels, n components each, and returns
    // that count; argb beyond it is left as it was. A space of no components (Pattern) converts
    // argb.size() pixels.
    size_t Convert(std::span<const float> components, std::span<uint32_t> argb) const;

    // For a space of one component: the ARGB of each level (the Decode-mapped value of each
    // sample code of an image of at most 8 bits) is computed once, and ConvertLevels then looks
    // each pixel up by its sample code. False, and nothing prepared, for another component count
    // or more than 256 levels.
    bool PrepareLevels(std::span<const float> levels);
    // Pixels from sample codes (min of the two sizes); a code beyond the prepared levels takes
    // the last level. Returns the count converted (0 when no levels are prepared).
    size_t ConvertLevels(std::span<const uint8_t> codes, std::span<uint32_t> argb) const;
    const std::vector<uint32_t>& GetLevelTable() const { return m_levels; }

protected:
    explicit ColorRowConverter(int32_t componentCount) : m_componentCount(componentCount) {}
    // Converts exactly count pixels; components holds count × n values.
    virtual void ConvertPixels(const float* components, uint32_t* argb, size_t count) const = 0;

private:
    int32_t m_componentCount;
    std::vector<uint32_t> m_levels;
};

} // namespace Zelk
