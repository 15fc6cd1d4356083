#pragma once

// The arithmetic that turns colour components into ARGB, shared by the colour values (one colour
// at a time) and the row converters (whole image rows), so that both give the same bits for the
// same components. Channels are values in 0 ... 1 multiplied by 255 and truncated; a value
// outside 0 ... 1 (or not a number) is clamped first, so an out-of-range component saturates
// instead of wrapping round to a wrong colour.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace Zelk::ColorConversion {

// One 8-bit channel of a value in 0 ... 1: 0 at or below 0 (and for NaN), 255 at or above 1.
inline uint32_t Channel(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<uint32_t>(value * 255.0f);
}

inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// The alpha byte of an alpha in 0 ... 1, already shifted into place.
inline uint32_t AlphaBits(float alpha)
{
    return Channel(alpha) << 24;
}

inline uint32_t GrayToARGB(uint32_t alphaBits, float gray)
{
    const uint32_t v = Channel(gray);
    return alphaBits | v << 16 | v << 8 | v;
}

inline uint32_t RGBToARGB(uint32_t alphaBits, float r, float g, float b)
{
    return alphaBits | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

inline uint32_t CMYKToARGB(uint32_t alphaBits, float c, float m, float y, float k)
{
    const float white = 1.0f - k;
    return RGBToARGB(alphaBits, (1.0f - c) * white, (1.0f - m) * white, (1.0f - y) * white);
}

// v clamped to [low, high]; NaN gives low.
inline float Clamp(float v, float low, float high)
{
    if (!(v >= low))
        return low;
    return v > high ? high : v;
}

// The Lab parameters a conversion reads: the white point and the a and b ranges.
struct LabParameters
{
    std::array<float, 3> whitePoint{0.9505f, 1.0f, 1.089f};
    std::array<int32_t, 4> range{-100, 100, -100, 100};
};

// L, a and b clamped as a Lab colour holds them: L to 0 ... 100, a and b to the range.
inline void ClampLab(const LabParameters& parameters, float& l, float& a, float& b)
{
    l = Clamp(l, 0.0f, 100.0f);
    a = Clamp(a, static_cast<float>(parameters.range[0]), static_cast<float>(parameters.range[1]));
    b = Clamp(b, static_cast<float>(parameters.range[2]), static_cast<float>(parameters.range[3]));
}

// What turns XYZ relative to a Lab space's white point into linear sRGB: the white point
// adapted to sRGB's D65 white (Bradford), then sRGB's matrix, as one 3 × 3 matrix by rows.
inline std::array<float, 9> LabXyzToLinearRgb(const LabParameters& parameters)
{
    constexpr double bradford[3][3] = {
        {0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
    constexpr double inverse[3][3] = {
        {0.9869929, -0.1470543, 0.1599627}, {0.4323053, 0.5183603, 0.0492912}, {-0.0085287, 0.0400428, 0.9684867}};
    constexpr double toRgb[3][3] = {
        {3.2404542, -1.5371385, -0.4985314}, {-0.9692660, 1.8760108, 0.0415560}, {0.0556434, -0.2040259, 1.0572252}};
    constexpr double d65[3] = {0.95047, 1.0, 1.08883};
    double source[3], target[3];
    for (int i = 0; i < 3; ++i) {
        source[i] = target[i] = 0.0;
        for (int j = 0; j < 3; ++j) {
            source[i] += bradford[i][j] * parameters.whitePoint[static_cast<size_t>(j)];
            target[i] += bradford[i][j] * d65[j];
        }
    }
    // A white point without cone response (not a valid one) is taken as D65 itself.
    double scale[3];
    for (int i = 0; i < 3; ++i)
        scale[i] = source[i] > 0.0 ? target[i] / source[i] : 1.0;
    double adapt[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            adapt[i][j] = 0.0;
            for (int k = 0; k < 3; ++k)
                adapt[i][j] += inverse[i][k] * scale[k] * bradford[k][j];
        }
    std::array<float, 9> matrix{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double v = 0.0;
            for (int k = 0; k < 3; ++k)
                v += toRgb[i][k] * adapt[k][j];
            matrix[static_cast<size_t>(i * 3 + j)] = static_cast<float>(v);
        }
    return matrix;
}

// sRGB's transfer curve on a linear value.
inline float SrgbCompanded(float linear)
{
    if (!(linear > 0.0031308f))
        return 12.92f * linear;
    return 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

// A clamped Lab colour to ARGB through the matrix of LabXyzToLinearRgb: XYZ relative to the
// space's white point by the CIE functions (the cube, with its linear segment near black), then
// linear sRGB, then sRGB's curve; channels out of range saturate.
inline uint32_t LabToARGB(uint32_t alphaBits, const LabParameters& parameters, const std::array<float, 9>& matrix,
                          float l, float a, float b)
{
    const auto inverseF = [](float t) {
        return t >= 6.0f / 29.0f ? t * t * t : 108.0f / 841.0f * (t - 4.0f / 29.0f);
    };
    const float fy = (l + 16.0f) / 116.0f;
    const float x = inverseF(fy + a / 500.0f) * parameters.whitePoint[0];
    const float y = inverseF(fy) * parameters.whitePoint[1];
    const float z = inverseF(fy - b / 200.0f) * parameters.whitePoint[2];
    const float red = matrix[0] * x + matrix[1] * y + matrix[2] * z;
    const float green = matrix[3] * x + matrix[4] * y + matrix[5] * z;
    const float blue = matrix[6] * x + matrix[7] * y + matrix[8] * z;
    // Rounded, not truncated: a grey of L 50 is 119 in every channel, L 100 white.
    const auto rounded = [](float linear) {
        const float v = SrgbCompanded(linear);
        if (!(v > 0.0f))
            return 0u;
        return v >= 1.0f ? 255u : static_cast<uint32_t>(v * 255.0f + 0.5f);
    };
    return alphaBits | rounded(red) << 16 | rounded(green) << 8 | rounded(blue);
}

inline uint32_t LabToARGB(uint32_t alphaBits, const LabParameters& parameters, float l, float a, float b)
{
    return LabToARGB(alphaBits, parameters, LabXyzToLinearRgb(parameters), l, a, b);
}

// The bytes of a packed 0x00RRGGBB value.
inline uint32_t Red(uint32_t rgb)
{
    return rgb >> 16 & 0xFF;
}
inline uint32_t Green(uint32_t rgb)
{
    return rgb >> 8 & 0xFF;
}
inline uint32_t Blue(uint32_t rgb)
{
    return rgb & 0xFF;
}

// The packed value as one gray, as three RGB components and as CMYK (K the smallest of C, M and
// Y, which keep their full values).
inline float GrayOfRGB(uint32_t rgb)
{
    return static_cast<float>(Red(rgb) + Green(rgb) + Blue(rgb)) / 3.0f / 255.0f;
}
inline std::array<float, 3> RGBOfRGB(uint32_t rgb)
{
    return {static_cast<float>(Red(rgb)) / 255.0f, static_cast<float>(Green(rgb)) / 255.0f,
            static_cast<float>(Blue(rgb)) / 255.0f};
}
inline std::array<float, 4> CMYKOfRGB(uint32_t rgb)
{
    const std::array<float, 3> components = RGBOfRGB(rgb);
    const float c = 1.0f - components[0];
    const float m = 1.0f - components[1];
    const float y = 1.0f - components[2];
    return {c, m, y, std::min({c, m, y})};
}

} // namespace Zelk::ColorConversion
