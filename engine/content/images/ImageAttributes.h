#pragma once

// ImageAttributes: how the canvas changes an image's colours while it draws it: a 5 × 5 colour
// matrix, a table that remaps exact colours, and a range of colour keys that become transparent.
// Only data: the canvas applies them when it draws an image with attributes. Not copyable; held
// by shared pointer by whoever draws with it.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace Zelk {

class ImageAttributes
{
public:
    // The colour matrix, rows of five, the pixel taken as the row vector (r, g, b, a, 1) in 0..1
    // multiplied on the left.
    using ColorMatrix = std::array<std::array<float, 5>, 5>;
    // A colour replaced by another, both straight ARGB.
    using Remap = std::pair<uint32_t, uint32_t>;

    ImageAttributes() = default;
    ImageAttributes(const ImageAttributes&) = delete;
    ImageAttributes& operator=(const ImageAttributes&) = delete;

    // Pixels whose every channel lies between the low and the high key's (ARGB, alpha
    // disregarded) become transparent.
    void SetColorKeys(uint32_t low, uint32_t high);
    void SetColorMatrix(const ColorMatrix& matrix);
    // The list replaces any earlier one; a colour listed twice takes its first replacement.
    void SetRemapTable(std::vector<Remap> table);

    bool HasColorKeys() const { return m_hasColorKeys; }
    uint32_t GetColorKeyLow() const { return m_keyLow; }
    uint32_t GetColorKeyHigh() const { return m_keyHigh; }
    bool HasColorMatrix() const { return m_hasMatrix; }
    const ColorMatrix& GetColorMatrix() const { return m_matrix; }
    const std::vector<Remap>& GetRemapTable() const { return m_remap; }

private:
    bool m_hasColorKeys = false;
    uint32_t m_keyLow = 0;
    uint32_t m_keyHigh = 0;
    bool m_hasMatrix = false;
    ColorMatrix m_matrix{};
    std::vector<Remap> m_remap;
};

} // namespace Zelk
