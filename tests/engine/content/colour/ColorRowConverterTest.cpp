/*
 * Checks that converting a whole row of pixels gives bit for bit the ARGB that making one colour
 * per pixel gives. ConvertersFile describes the spaces as PDF objects, Spaces loads them and pairs
 * each with the range its random components are drawn from, and the tests compare a converter's
 * output with ARGBOf, the colour-by-colour reference. A converter has its alpha fixed when it is
 * created, and its level table has to be prepared before codes are converted. Further tests cover
 * a row cut short and several threads sharing one space.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "engine/content/colour/ColorRowConverter.h"
#include "tests/engine/content/colour/ColourTestSupport.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// The object numbers are the keys that Spaces passes to Direct, so renumbering here means
// renumbering there. Numbers from 40 up are the streams and functions that the arrays refer to.
FixtureObjects ConvertersFile()
{
    FixtureObjects content;
    // Two palettes end before their last index: 14 allows indices to 200 but holds nine bytes, two
    // CMYK entries and one byte of a third, and 23 allows index 2 but holds two three-byte
    // entries. Object 21 names an alternate that is no known space.
    content.objects = {
        {10, "[/CalGray<<>>]"},
        {11, "[/CalRGB<<>>]"},
        {12, "[/Lab<</WhitePoint[0.9642 1 0.8249]/Range[-128 127 -100 90]>>]"},
        {13, "[/Indexed/DeviceRGB 3<FF0000 00FF00 0000FF 808080>]"},
        {14, "[/Indexed/DeviceCMYK 200<00FF00FF 80808080 01>]"},
        {15,
         "[/Separation/Spot/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0.2 1 0.7 0.1]/N 2.2>>]"},
        {16, "[/DeviceN[/A/B/C/D/E]/DeviceCMYK 40 0 R]"},
        {17, "[/ICCBased 41 0 R]"},
        {18, "[/ICCBased 42 0 R]"},
        {19, "[/Separation/Spot/Lab 43 0 R]"},
        {20, "[/DeviceN[/A]/DeviceRGB 44 0 R]"},
        {21, "[/Separation/Spot/Nonsense 44 0 R]"},
        {22, "[/ICCBased 45 0 R]"},
        {23, "[/Indexed[/ICCBased 42 0 R]2<00 80 FF 10 20 30>]"},
        {24, "[/Pattern/DeviceRGB]"},
        {43, "<</FunctionType 2/Domain[0 1]/C0[100 -50 -50]/C1[20 120 90]/N 1>>"},
    };
    // Function 44 turns a tint x into 0.5x, x and x squared, so 0.5 gives 0.25, 0.5, 0.25. Its
    // three outputs differ for most tints, which shows up swapped channels.
    content.streams = {
        // Five colorants into CMYK: c = a + b, m = c, y = d * e, k = 0.2.
        {40, "/FunctionType 4/Domain[0 1 0 1 0 1 0 1 0 1]/Range[0 1 0 1 0 1 0 1]",
         "{ mul 4 2 roll add 3 1 roll 0.2 }"},
        {41, "/N 4", "profile"},
        {42, "/N 3/Alternate[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-60 60 -60 60]>>]", "profile"},
        {44, "/FunctionType 4/Domain[0 1]/Range[0 1 0 1 0 1]", "{ dup 0.5 mul exch dup dup mul }"},
        {45, "/N 2/Alternate/DeviceRGB", "profile"},
    };
    return content;
}

struct SpaceCase
{
    const char* name;
    std::shared_ptr<ColorSpace> space;
    float low; // components are drawn from low ... high
    float high;
};

std::vector<SpaceCase> Spaces(ColourFile& file)
{
    ColorSpaceRepository& builtIn = file.Resources().GetColorSpaces();
    // The ranges mostly reach past what a space accepts, so clamping is compared too: Indexed RGB
    // has indices 0 to 3 and gets operands from -2 to 6, and Lab with a from -128 to 127 gets -150
    // to 150.
    return {
        {"DeviceGray", builtIn.GetDeviceGray(), -0.2f, 1.2f},
        {"DeviceRGB", builtIn.GetDeviceRGB(), -0.2f, 1.2f},
        {"DeviceCMYK", builtIn.GetDeviceCMYK(), -0.2f, 1.2f},
        {"CalGray", file.Direct(10), -0.2f, 1.2f},
        {"CalRGB", file.Direct(11), -0.2f, 1.2f},
        {"Lab", file.Direct(12), -150.0f, 150.0f},
        {"Indexed RGB", file.Direct(13), -2.0f, 6.0f},
        {"Indexed short CMYK", file.Direct(14), -2.0f, 260.0f},
        {"Separation", file.Direct(15), -0.2f, 1.2f},
        {"DeviceN", file.Direct(16), -0.2f, 1.2f},
        {"ICCBased CMYK", file.Direct(17), -0.2f, 1.2f},
        {"ICCBased Lab", file.Direct(18), -90.0f, 120.0f},
        {"Separation to Lab", file.Direct(19), -0.2f, 1.2f},
        {"DeviceN one input", file.Direct(20), -0.2f, 1.2f},
        {"Separation without alternate", file.Direct(21), -0.2f, 1.2f},
        {"ICCBased N 2 over RGB", file.Direct(22), -0.2f, 1.2f},
        {"Indexed over ICCBased Lab", file.Direct(23), -1.0f, 4.0f},
        {"Pattern", file.Direct(24), 0.0f, 1.0f},
    };
}

// Eight digits with leading zeros keep the alpha byte readable in failure messages; with the
// terminator they take nine of the sixteen characters.
std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

} // namespace

// Whole rows convert to exactly what MakeColor followed by ToARGB gives, for every family, on
// random components (out-of-range ones included) and at two alphas.
TEST(ColorRowConverter, RowsEqualColourByColour)
{
    ColourFile file(ConvertersFile());
    // The fixed seed repeats the same values on every run with the same library. All cases draw
    // from this one generator, so adding or reordering a case changes the values of those after
    // it.
    std::mt19937 random(2024);
    for (const SpaceCase& c : Spaces(file)) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.space, nullptr);
        const size_t n = static_cast<size_t>(c.space->GetComponentCount());
        // Pixels 100 to 139 are overwritten below with pixel 99, which leaves one run of 41 equal
        // pixels among random ones.
        constexpr size_t kPixels = 700;
        std::uniform_real_distribution<float> draw(c.low, c.high);
        std::vector<float> components(kPixels * n);
        for (float& value : components)
            value = draw(random);
        // Runs of equal pixels, as images have them.
        for (size_t i = 100; i < 140 && n > 0; ++i)
            std::copy_n(components.begin() + 99 * static_cast<ptrdiff_t>(n), n,
                        components.begin() + static_cast<ptrdiff_t>(i * n));
        for (float alpha : {1.0f, 0.4f}) {
            const std::unique_ptr<ColorRowConverter> converter = c.space->CreateRowConverter(alpha);
            ASSERT_EQ(converter->GetComponentCount(), static_cast<int32_t>(n));
            // The filler makes a pixel that the converter counts but does not write show up as a
            // mismatch.
            std::vector<uint32_t> argb(kPixels, 0x12345678u);
            ASSERT_EQ(converter->Convert(components, argb), kPixels);
            size_t mismatches = 0;
            for (size_t i = 0; i < kPixels; ++i) {
                const std::vector<float> pixel(components.begin() + static_cast<ptrdiff_t>(i * n),
                                               components.begin() + static_cast<ptrdiff_t>((i + 1) * n));
                const uint32_t expected = ARGBOf(*c.space, pixel, alpha);
                // The counter rises only for a differing pixel, and only the first three are
                // printed. Ten wrong pixels give three messages, and the check after the loop
                // reports the full ten.
                if (argb[i] != expected && ++mismatches <= 3)
                    ADD_FAILURE() << "pixel " << i << ": " << Hex(argb[i]) << " instead of " << Hex(expected);
            }
            EXPECT_EQ(mismatches, 0u);
        }
    }
}

// Every 8-bit level of a one-component space, through the prepared level table, equals the
// colour of that level; codes beyond the table take its last level.
TEST(ColorRowConverter, LevelTablesCoverEveryCode)
{
    ColourFile file(ConvertersFile());
    for (const SpaceCase& c : Spaces(file)) {
        if (c.space->GetComponentCount() != 1)
            continue;
        SCOPED_TRACE(c.name);
        // The Decode-mapped value of each code: 0 ... 1, or the index itself for Indexed.
        const bool indexed = c.space->GetFamily() == ECS_Indexed;
        // Each code equals its position, so argb[code] is the colour of levels[code]. Code 51
        // stands for 0.2 in a Separation but for entry 51 in an Indexed space.
        std::vector<float> levels(256);
        std::vector<uint8_t> codes(256);
        for (size_t code = 0; code < 256; ++code) {
            levels[code] = indexed ? static_cast<float>(code) : static_cast<float>(code) / 255.0f;
            codes[code] = static_cast<uint8_t>(code);
        }
        const std::unique_ptr<ColorRowConverter> converter = c.space->CreateRowConverter(1.0f);
        ASSERT_TRUE(converter->PrepareLevels(levels));
        std::vector<uint32_t> argb(256);
        ASSERT_EQ(converter->ConvertLevels(codes, argb), 256u);
        // Comparing as text prints both colours in hex, and the assertion ends the test at the
        // first wrong code instead of reporting up to 256.
        for (size_t code = 0; code < 256; ++code)
            ASSERT_EQ(Hex(argb[code]), Hex(ARGBOf(*c.space, {levels[code]}))) << "code " << code;

        // A 2-bit image: four levels, and a code past them reads as the last.
        ASSERT_TRUE(converter->PrepareLevels(std::vector<float>{0.0f, 1.0f / 3, 2.0f / 3, 1.0f}));
        // This table replaces the one with 256 levels. Code 3 is its last level and 200 has to be
        // clamped to it; were the old table still in use, 200 would find a level of its own.
        std::vector<uint32_t> four(2);
        converter->ConvertLevels(std::vector<uint8_t>{3, 200}, four);
        EXPECT_EQ(four[0], four[1]);
    }
    ColorSpaceRepository& builtIn = file.Resources().GetColorSpaces();
    // A level holds a single component, so a space with three refuses the table by returning
    // false.
    EXPECT_FALSE(builtIn.GetDeviceRGB()->CreateRowConverter()->PrepareLevels(std::vector<float>{0.0f, 1.0f}));
}

// A short component buffer converts only its whole pixels; the rest of the row is left alone.
TEST(ColorRowConverter, ShortInputConvertsWholePixelsOnly)
{
    ColourFile file(ConvertersFile());
    const std::unique_ptr<ColorRowConverter> converter =
        file.Resources().GetColorSpaces().GetDeviceRGB()->CreateRowConverter();
    // The 7s mark pixels nobody wrote. Five floats hold one RGB pixel, 1 0 0, and two left over,
    // so only the first 7 may change.
    std::vector<uint32_t> argb(3, 7u);
    EXPECT_EQ(converter->Convert(std::vector<float>{1, 0, 0, 0, 1}, argb), 1u);
    EXPECT_EQ(argb, (std::vector<uint32_t>{0xFFFF0000u, 7u, 7u}));
}

// Converters of one shared space run on several threads at once and agree.
TEST(ColorRowConverter, ThreadsConvertWithTheirOwnConverters)
{
    ColourFile file(ConvertersFile());
    // Object 16 runs a calculator function on five colorants for its colours, so the threads
    // evaluate the same shared function at once.
    const std::shared_ptr<ColorSpace> space = file.Direct(16);
    std::vector<float> components(5 * 4000);
    // The values step from 0 to 1 in 96ths. As 97 is not a multiple of 5, neighbouring pixels
    // start at different points of the cycle.
    for (size_t i = 0; i < components.size(); ++i)
        components[i] = static_cast<float>(i % 97) / 96.0f;
    std::vector<uint32_t> expected(4000);
    space->CreateRowConverter()->Convert(components, expected);
    // Every thread gets a row of its own, allocated before any thread starts, so the references
    // they hold stay valid and no two threads write to the same row.
    std::vector<std::vector<uint32_t>> results(4, std::vector<uint32_t>(4000));
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&] { space->CreateRowConverter()->Convert(components, result); });
    // Joining comes before the comparison, so all writes are finished and visible; a thread
    // destroyed while still joinable would end the program.
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result, expected);
}
