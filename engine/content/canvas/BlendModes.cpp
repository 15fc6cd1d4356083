#include "engine/content/canvas/BlendModes.h"

#include <algorithm>
#include <cmath>

namespace Zelk {

namespace {

uint32_t ToByte(float value)
{
    // Written so that NaN falls to 0 as well.
    const float clamped = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
    return static_cast<uint32_t>(clamped * 255.0f);
}

float SoftLightD(float x)
{
    return x <= 0.25f ? ((16.0f * x - 12.0f) * x + 4.0f) * x : std::sqrt(x);
}

float Blend(int32_t mode, float cb, float cs)
{
    switch (mode) {
    case kBlendMultiply:
        return BlendMultiply(cb, cs);
    case kBlendScreen:
        return BlendScreen(cb, cs);
    case kBlendOverlay:
        return BlendOverlay(cb, cs);
    case kBlendDarken:
        return BlendDarken(cb, cs);
    case kBlendLighten:
        return BlendLighten(cb, cs);
    case kBlendColorDodge:
        return BlendColorDodge(cb, cs);
    case kBlendColorBurn:
        return BlendColorBurn(cb, cs);
    case kBlendHardLight:
        return BlendHardLight(cb, cs);
    case kBlendSoftLight:
        return BlendSoftLight(cb, cs);
    case kBlendDifference:
        return BlendDifference(cb, cs);
    case kBlendExclusion:
        return BlendExclusion(cb, cs);
    default:
        return cs;
    }
}

} // namespace

float BlendMultiply(float cb, float cs)
{
    return cb * cs;
}

float BlendScreen(float cb, float cs)
{
    return cb + cs - cb * cs;
}

float BlendOverlay(float cb, float cs)
{
    return BlendHardLight(cs, cb);
}

float BlendDarken(float cb, float cs)
{
    return std::min(cb, cs);
}

float BlendLighten(float cb, float cs)
{
    return std::max(cb, cs);
}

float BlendColorDodge(float cb, float cs)
{
    if (cs >= 1.0f)
        return 1.0f;
    return std::min(1.0f, cb / (1.0f - cs));
}

float BlendColorBurn(float cb, float cs)
{
    if (cs <= 0.0f)
        return 0.0f;
    const float burnt = (1.0f - cb) / cs;
    return burnt > 1.0f ? 0.0f : 1.0f - burnt;
}

float BlendHardLight(float cb, float cs)
{
    if (cs <= 0.5f)
        return cb * 2.0f * cs;
    return BlendScreen(cb, 2.0f * cs - 1.0f);
}

float BlendSoftLight(float cb, float cs)
{
    if (cs <= 0.5f)
        return cb - (1.0f - 2.0f * cs) * cb * (1.0f - cb);
    return cb + (2.0f * cs - 1.0f) * (SoftLightD(cb) - cb);
}

float BlendDifference(float cb, float cs)
{
    return std::fabs(cb - cs);
}

float BlendExclusion(float cb, float cs)
{
    return cb + cs - 2.0f * cb * cs;
}

uint32_t PackArgb(float alpha, float red, float green, float blue)
{
    return ToByte(alpha) << 24 | ToByte(red) << 16 | ToByte(green) << 8 | ToByte(blue);
}

uint32_t BlendPixel(uint32_t backdrop, uint32_t source, int32_t mode)
{
    if (mode < kBlendMultiply || mode > kBlendExclusion)
        return source;

    const float ab = AlphaOf(backdrop), as = AlphaOf(source);
    const float ar = ab + as - ab * as;
    if (ar <= 0.0f)
        return 0;
    const float q = as / ar;

    const float cb[3] = {RedOf(backdrop), GreenOf(backdrop), BlueOf(backdrop)};
    const float cs[3] = {RedOf(source), GreenOf(source), BlueOf(source)};
    float cr[3];
    for (int i = 0; i < 3; ++i) {
        // Over a transparent backdrop the blend does not enter: the source colour comes through.
        const float blended = ab > 0.0f ? Blend(mode, cb[i], cs[i]) : 0.0f;
        cr[i] = q * (ab * blended + (1.0f - ab) * cs[i]) + (1.0f - q) * cb[i];
    }
    return PackArgb(ar, cr[0], cr[1], cr[2]);
}

} // namespace Zelk
