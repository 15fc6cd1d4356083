#pragma once

// The arithmetic that turns colour components into ARGB, shared by the colour values (one colour
// at a time) and the row converters (whole image rows), so that both give the same bits for the
// same components. Channels are values in 0 ... 1 multiplied by 255 and truncated; a value
// outside 0 ... 1 (or not a number) is clamped first, so an out-of-range component saturates
// instead of wrapping round to a wrong colour.
#include <algorithm>
#include <array>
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

// A clamped Lab colour to ARGB: the white point scaled into linear RGB's XYZ, the cube of the
// Lab functions (no linear segment near black), linear RGB without gamma, in single precision.
inline uint32_t LabToARGB(uint32_t alphaBits, const LabParameters& parameters, float l, float a, float b)
{
    const float xw = parameters.whitePoint[0];
    const float yw = parameters.whitePoint[1];
    const float zw = parameters.whitePoint[2];
    const float xf = 0.412453f * xw + 0.35758f * yw + 0.180423f * zw;
    const float yf = 0.212671f * xw + 0.71516f * yw + 0.072169f * zw;
    const float zf = 0.019334f * xw + 0.119193f * yw + 0.950227f * zw;
    const float fy = (l + 16.0f) / 116.0f;
    const float fx = fy + a / 500.0f;
    const float fz = fy - b / 200.0f;
    const float x = fx * fx * fx * xf;
    const float y = fy * fy * fy * yf;
    const float z = fz * fz * fz * zf;
    const float red = 3.240479f * x - 1.53715f * y - 0.498535f * z;
    const float green = -0.969256f * x + 1.875991f * y + 0.041556f * z;
    const float blue = 0.055648f * x - 0.204043f * y + 1.057311f * z;
    return RGBToARGB(alphaBits, red, green, blue);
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
