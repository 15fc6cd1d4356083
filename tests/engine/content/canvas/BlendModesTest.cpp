#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "engine/content/canvas/BlendModes.h"
#include "engine/content/canvas/CairoHandles.h"

namespace Zelk {
namespace {

using BlendFunction = float (*)(float, float);

TEST(BlendModes, ChannelFunctionsAtTheirBreakPoints)
{
    struct Case
    {
        const char* name;
        BlendFunction blend;
        float cb, cs, expected;
    };
    const Case cases[] = {
        {"SoftLight, D by its cubic", BlendSoftLight, 0.25f, 1.0f, 0.5f},
        {"SoftLight, dark source", BlendSoftLight, 0.5f, 0.0f, 0.25f},
        {"SoftLight, D by the root", BlendSoftLight, 0.64f, 1.0f, 0.8f},
        {"ColorDodge, full source", BlendColorDodge, 0.2f, 1.0f, 1.0f},
        {"ColorDodge, over one", BlendColorDodge, 0.8f, 0.5f, 1.0f},
        {"ColorDodge", BlendColorDodge, 0.3f, 0.5f, 0.6f},
        {"ColorBurn, empty source", BlendColorBurn, 0.9f, 0.0f, 0.0f},
        {"ColorBurn, over one", BlendColorBurn, 0.2f, 0.5f, 0.0f},
        {"ColorBurn", BlendColorBurn, 0.8f, 0.5f, 0.6f},
        {"HardLight, dark half", BlendHardLight, 0.6f, 0.25f, 0.3f},
        {"HardLight, light half", BlendHardLight, 0.5f, 0.75f, 0.75f},
        {"Overlay swaps the roles", BlendOverlay, 0.25f, 0.6f, 0.3f},
        {"Multiply", BlendMultiply, 0.5f, 0.4f, 0.2f},
        {"Screen", BlendScreen, 0.5f, 0.4f, 0.7f},
        {"Darken", BlendDarken, 0.5f, 0.4f, 0.4f},
        {"Lighten", BlendLighten, 0.5f, 0.4f, 0.5f},
        {"Difference", BlendDifference, 0.25f, 0.75f, 0.5f},
        {"Exclusion", BlendExclusion, 0.5f, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.blend(c.cb, c.cs), c.expected, 1e-6f) << c.name;
}

constexpr uint32_t kOpaqueBackdrop = 0xFF336699;

TEST(BlendModes, PixelCompositing)
{
    struct Case
    {
        const char* name;
        uint32_t backdrop, source;
        int32_t mode;
        uint32_t expected;
        int tolerance; // per channel, for the truncation of the result
    };
    const Case cases[] = {
        {"Multiply by opaque white keeps the backdrop", kOpaqueBackdrop, 0xFFFFFFFF, kBlendMultiply,
         kOpaqueBackdrop, 1},
        {"Screen with opaque black keeps the backdrop", kOpaqueBackdrop, 0xFF000000, kBlendScreen,
         kOpaqueBackdrop, 1},
        {"a transparent source keeps the backdrop", kOpaqueBackdrop, 0x00FF0000, kBlendDifference,
         kOpaqueBackdrop, 1},
        {"a transparent backdrop gives the source", 0x00FFFFFF, 0x80204060, kBlendMultiply, 0x80204060, 1},
        {"both transparent give 0", 0x00123456, 0x00654321, kBlendScreen, 0x00000000, 0},
        {"Difference of opaque pixels", 0xFFFF8000, 0xFF00FF80, kBlendDifference, 0xFFFF7F80, 1},
        // Half a source over an opaque backdrop: halfway between backdrop and blend.
        {"Multiply at half alpha", 0xFF808080, 0x80000000, kBlendMultiply, 0xFF404040, 1},
        // Half a backdrop: the result alpha is 1 - (1 - 0.5)(1 - 0.5).
        {"Darken over half a backdrop", 0x80FFFFFF, 0x80000000, kBlendDarken, 0xBF555555, 1},
        // The non-separable modes on a blue backdrop and a green source, as mutool draws them.
        {"Hue of opaque pixels", 0xFF3380CC, 0xFF4CCC66, kBlendHue, 0xFF13AC32, 2},
        {"Saturation of opaque pixels", 0xFF3380CC, 0xFF4CCC66, kBlendSaturation, 0xFF3D7DBD, 2},
        {"Color of opaque pixels", 0xFF3380CC, 0xFF4CCC66, kBlendColor, 0xFF22A23C, 2},
        {"Luminosity of opaque pixels", 0xFF3380CC, 0xFF4CCC66, kBlendLuminosity, 0xFF5DA9F6, 2},
        // Out of range after the luminosity moves, a colour is pulled back towards its grey.
        {"Luminosity of white onto red", 0xFFFF0000, 0xFFFFFFFF, kBlendLuminosity, 0xFFFFFFFF, 1},
        {"Color of red onto black", 0xFF000000, 0xFFFF0000, kBlendColor, 0xFF000000, 1},
    };
    for (const Case& c : cases) {
        const uint32_t result = BlendPixel(c.backdrop, c.source, c.mode);
        for (int shift : {24, 16, 8, 0}) {
            const int got = static_cast<int>((result >> shift) & 0xFF);
            const int want = static_cast<int>((c.expected >> shift) & 0xFF);
            EXPECT_LE(std::abs(got - want), c.tolerance)
                << c.name << ", bits " << shift << ": " << std::hex << result;
        }
    }

    // Normal and unknown numbers hand the source back bit for bit.
    for (int32_t mode : {0, 16, 99, -1})
        EXPECT_EQ(BlendPixel(kOpaqueBackdrop, 0x7F102030, mode), 0x7F102030u) << mode;
}

// cairo's blend operators (pixman), which the canvas draws every blend mode with, composite by
// the same formulas on premultiplied pixels, the non-separable modes included: a source pixel
// drawn over a backdrop pixel in the mode must agree with ours within the rounding of eight-bit
// premultiplied values.
TEST(BlendModes, AgreesWithCairoOperators)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<uint32_t> channel(0, 255);
    std::uniform_int_distribution<uint32_t> alpha(160, 255);

    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    CairoContext context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    int worst[16] = {};
    for (int32_t mode = kBlendMultiply; mode <= kBlendLuminosity; ++mode) {
        for (int round = 0; round < 200; ++round) {
            const uint32_t ab = alpha(random), as = alpha(random);
            const uint32_t backdrop =
                ab << 24 | channel(random) << 16 | channel(random) << 8 | channel(random);
            const uint32_t source = as << 24 | channel(random) << 16 | channel(random) << 8 | channel(random);

            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_rgba(cr, RedOf(backdrop), GreenOf(backdrop), BlueOf(backdrop),
                                  AlphaOf(backdrop));
            cairo_paint(cr);
            cairo_set_operator(
                cr, static_cast<cairo_operator_t>(CAIRO_OPERATOR_MULTIPLY + (mode - kBlendMultiply)));
            cairo_set_source_rgba(cr, RedOf(source), GreenOf(source), BlueOf(source), AlphaOf(source));
            cairo_paint(cr);
            cairo_surface_flush(surface.get());
            const uint32_t theirs =
                *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface.get()));

            const uint32_t ours = BlendPixel(backdrop, source, mode);
            const uint32_t resultAlpha = ours >> 24;
            EXPECT_LE(std::abs(static_cast<int>(resultAlpha) - static_cast<int>(theirs >> 24)), 1);
            for (int shift : {16, 8, 0}) {
                const int premultiplied = static_cast<int>(((ours >> shift) & 0xFF) * resultAlpha / 255);
                const int cairoValue = static_cast<int>((theirs >> shift) & 0xFF);
                worst[mode] = std::max(worst[mode], std::abs(premultiplied - cairoValue));
            }
        }
    }
    for (int32_t mode = kBlendMultiply; mode <= kBlendLuminosity; ++mode) {
        // pixman divides premultiplied eight-bit integers for these two, which loses up to a
        // tenth of the range near the break points: the table above pins them instead.
        if (mode == kBlendColorDodge || mode == kBlendColorBurn)
            continue;
        // Saturation rescales the spread of the channels, and with it the rounding of the
        // premultiplied values it starts from.
        EXPECT_LE(worst[mode], mode == kBlendSaturation ? 6 : 3) << "mode " << mode;
    }
}

} // namespace
} // namespace Zelk
