/*
 * Computes in floating point the colour one ARGB pixel takes when blended over another. BlendPixel
 * unpacks both pixels, gets the mode's colour either channel by channel through Blend or for the
 * colour as a whole through BlendNonSeparable, weights it by the two alphas and packs the result
 * with PackArgb. The functions share no state, so they may be called in any order.
 */
#include "engine/content/canvas/BlendModes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Zelk {

namespace {

uint32_t ToByte(float value)
{
    // Written so that NaN falls to 0 as well.
    const float clamped = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
    // The cast truncates: 0.5 becomes 127.5 and is stored as 127.
    return static_cast<uint32_t>(clamped * 255.0f);
}

float SoftLightD(float x)
{
    // The two pieces meet at 0.25, where both give 0.5, so the curve has no step there.
    return x <= 0.25f ? ((16.0f * x - 12.0f) * x + 4.0f) * x : std::sqrt(x);
}

float Blend(int32_t mode, float cb, float cs)
{
    // BlendPixel sends only the separable modes, 1 to 11, here; the default is a fallback.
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
    // Hard light with the arguments swapped, so the backdrop picks between multiply and screen.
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
    // Tested before the division, whose divisor is 0 at cs 1. Otherwise cb 0.2 with cs 0.75 gives
    // 0.2 / 0.25 = 0.8.
    if (cs >= 1.0f)
        return 1.0f;
    return std::min(1.0f, cb / (1.0f - cs));
}

float BlendColorBurn(float cb, float cs)
{
    if (cs <= 0.0f)
        return 0.0f;
    // For cs 0.5, cb 0.8 gives 0.4 and a result of 0.6, while cb 0.2 gives 1.6, which would go
    // negative and becomes 0.
    const float burnt = (1.0f - cb) / cs;
    return burnt > 1.0f ? 0.0f : 1.0f - burnt;
}

float BlendHardLight(float cb, float cs)
{
    // At cs 0.5 both branches return cb, so the halves join without a step.
    if (cs <= 0.5f)
        return cb * 2.0f * cs;
    return BlendScreen(cb, 2.0f * cs - 1.0f);
}

float BlendSoftLight(float cb, float cs)
{
    // A cs of 0.5 leaves cb as it is; 0 darkens it to cb squared, and 1 lifts it to
    // SoftLightD(cb).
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

namespace {

// The non-separable modes work on the colour as a whole: its luminosity (0.3, 0.59, 0.11 of
// red, green and blue) and its saturation (largest less smallest channel).
using Rgb = std::array<float, 3>;

float Lum(const Rgb& c)
{
    return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
}

// Draws the channels toward the luminosity until the one outside 0..1 lies on the limit, which
// leaves the luminosity unchanged. For (1.2, 0.5, 0.5) it is 0.71, and the result is about (1,
// 0.586, 0.586).
Rgb ClipColor(Rgb c)
{
    const float l = Lum(c);
    const float n = std::min({c[0], c[1], c[2]});
    const float x = std::max({c[0], c[1], c[2]});
    for (float& v : c) {
        // n and x were measured before the loop and must stay so, since every channel needs the
        // same scale; the second test avoids a division by zero.
        if (n < 0.0f && l - n != 0.0f)
            v = l + (v - l) * l / (l - n);
        if (x > 1.0f && x - l != 0.0f)
            v = l + (v - l) * (1.0f - l) / (x - l);
    }
    return c;
}

Rgb SetLum(Rgb c, float l)
{
    // The luminosity weights add up to 1, so adding d to each channel moves the luminosity by
    // exactly d.
    const float d = l - Lum(c);
    for (float& v : c)
        v += d;
    return ClipColor(c);
}

float Sat(const Rgb& c)
{
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}

// The colour's channels rescaled so that its smallest is 0 and its largest s, the middle one in
// proportion; a grey becomes black.
Rgb SetSat(Rgb c, float s)
{
    const float low = std::min({c[0], c[1], c[2]});
    const float high = std::max({c[0], c[1], c[2]});
    // With s 0.3, (0.2, 0.5, 0.8) becomes (0, 0.15, 0.3). The comparison also keeps a grey from
    // dividing by zero.
    for (float& v : c)
        v = high > low ? (v - low) * s / (high - low) : 0.0f;
    return c;
}

Rgb BlendNonSeparable(int32_t mode, const Rgb& cb, const Rgb& cs)
{
    // SetLum comes last because SetSat shifts the luminosity.
    switch (mode) {
    case kBlendHue:
        return SetLum(SetSat(cs, Sat(cb)), Lum(cb));
    case kBlendSaturation:
        return SetLum(SetSat(cb, Sat(cs)), Lum(cb));
    case kBlendColor:
        return SetLum(cs, Lum(cb));
    default: // Luminosity
        return SetLum(cb, Lum(cs));
    }
}

} // namespace

uint32_t BlendPixel(uint32_t backdrop, uint32_t source, int32_t mode)
{
    if (mode < kBlendMultiply || mode > kBlendLuminosity)
        return source;

    const float ab = AlphaOf(backdrop), as = AlphaOf(source);
    const float ar = ab + as - ab * as;
    // Must precede the division by ar below.
    if (ar <= 0.0f)
        return 0;
    const float q = as / ar;

    const float cb[3] = {RedOf(backdrop), GreenOf(backdrop), BlueOf(backdrop)};
    const float cs[3] = {RedOf(source), GreenOf(source), BlueOf(source)};
    Rgb whole{};
    if (mode >= kBlendHue && ab > 0.0f)
        whole = BlendNonSeparable(mode, {cb[0], cb[1], cb[2]}, {cs[0], cs[1], cs[2]});
    float cr[3];
    for (int i = 0; i < 3; ++i) {
        // Over a transparent backdrop the blend does not enter: the source colour comes through.
        float blended = 0.0f;
        if (ab > 0.0f)
            blended = mode >= kBlendHue ? whole[static_cast<size_t>(i)] : Blend(mode, cb[i], cs[i]);
        // Multiply with source 0.5 at alpha 0.5 over an opaque 0.8: blended is 0.4, q is 0.5, and
        // the channel is 0.5 * 0.4 + 0.5 * 0.8 = 0.6.
        cr[i] = q * (ab * blended + (1.0f - ab) * cs[i]) + (1.0f - q) * cb[i];
    }
    return PackArgb(ar, cr[0], cr[1], cr[2]);
}

} // namespace Zelk
