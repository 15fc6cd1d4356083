#pragma once

// Blend modes: the PDF separable blend functions on one colour channel, and the compositing of a
// source pixel over a backdrop pixel in one of them, both 32-bit ARGB with straight alpha. The
// canvas composites in every mode through cairo's operators of the same definitions; these
// functions give the PDF result of one pixel, against which that drawing is checked.
#include <cstdint>

namespace Zelk {

// The blend mode numbers kept in the graphics state and the canvas (from /BM).
enum BlendMode : int32_t
{
    kBlendNormal = 0,
    kBlendMultiply = 1,
    kBlendScreen = 2,
    kBlendOverlay = 3,
    kBlendDarken = 4,
    kBlendLighten = 5,
    kBlendColorDodge = 6,
    kBlendColorBurn = 7,
    kBlendHardLight = 8,
    kBlendSoftLight = 9,
    kBlendDifference = 10,
    kBlendExclusion = 11,
    kBlendHue = 12,
    kBlendSaturation = 13,
    kBlendColor = 14,
    kBlendLuminosity = 15,
};

// The blend functions B(cb, cs) of backdrop and source channel values in 0..1.
float BlendMultiply(float cb, float cs);
float BlendScreen(float cb, float cs);
float BlendOverlay(float cb, float cs);
float BlendDarken(float cb, float cs);
float BlendLighten(float cb, float cs);
float BlendColorDodge(float cb, float cs);
float BlendColorBurn(float cb, float cs);
float BlendHardLight(float cb, float cs);
float BlendSoftLight(float cb, float cs);
float BlendDifference(float cb, float cs);
float BlendExclusion(float cb, float cs);

// The channels of an ARGB pixel as values in 0..1.
inline float AlphaOf(uint32_t pixel)
{
    return static_cast<float>((pixel >> 24) & 0xFF) / 255.0f;
}
inline float RedOf(uint32_t pixel)
{
    return static_cast<float>((pixel >> 16) & 0xFF) / 255.0f;
}
inline float GreenOf(uint32_t pixel)
{
    return static_cast<float>((pixel >> 8) & 0xFF) / 255.0f;
}
inline float BlueOf(uint32_t pixel)
{
    return static_cast<float>(pixel & 0xFF) / 255.0f;
}

// Each value clamped to 0..1, multiplied by 255 and truncated.
uint32_t PackArgb(float alpha, float red, float green, float blue);

// The source composited over the backdrop in the mode: the result alpha is αb + αs − αb·αs and
// each channel the PDF compositing of the blended colour; 0 when both are transparent. The
// non-separable modes (12 to 15) blend the colour as a whole, through PDF's luminosity and
// saturation. Normal and unknown modes return the source unchanged, for the canvas to composite
// normally.
uint32_t BlendPixel(uint32_t backdrop, uint32_t source, int32_t mode);

} // namespace Zelk
