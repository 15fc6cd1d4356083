#pragma once

// The picture files of the picture tests (fixtures/, made by tests/generators/make_picture_fixtures.py): each holds the
// same 24 x 16 pattern of six 8 x 8 blocks, given here as the fixtures' script gives it, with the
// format's name, whether it carries alpha and how many levels its decoding may be off (JPEG).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "tests/support/TestPaths.h"

namespace ZelkTest {

inline constexpr int kPictureWidth = 24;
inline constexpr int kPictureHeight = 16;

// The pattern's straight ARGB at (x, y), with or without its alpha.
inline uint32_t PatternPixel(int x, int y, bool alpha)
{
    static constexpr uint32_t kColours[] = {0xC81E1E, 0x1EA03C, 0x283CC8, 0xF0DC50, 0xFFFFFF, 0x141414};
    static constexpr uint32_t kAlphas[] = {255, 200, 128, 64, 255, 32};
    const int block = (y / 8) * 3 + x / 8;
    return (alpha ? kAlphas[block] : 255u) << 24 | kColours[block];
}

// Whether every channel (alpha too) of the two ARGB values is at most tolerance levels apart.
inline bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
            tolerance)
            return false;
    return true;
}

// The levels a colour channel of a pixel of that alpha may move when the image keeps it
// premultiplied (as the engine's images do) and hands it back straight: about 255 / alpha.
inline int PremultipliedLevels(uint32_t argb)
{
    const uint32_t alpha = argb >> 24;
    return alpha == 255 ? 0 : static_cast<int>((255 + alpha - 1) / alpha);
}

struct PictureFixture
{
    std::string file;
    bool alpha;
    int tolerance; // levels a channel may differ from the pattern
};

inline const std::vector<PictureFixture>& PictureFixtures()
{
    static const std::vector<PictureFixture> fixtures = {
        {"picture-alpha.png", true, 0}, {"picture-8.png", false, 0},  {"picture.jpg", false, 4},
        {"picture.gif", false, 0},      {"picture-24.bmp", false, 0}, {"picture-8.bmp", false, 0},
        {"picture.tif", false, 0},      {"picture.ico", true, 0},
    };
    return fixtures;
}

inline std::string PictureFixturePath(const std::string& file)
{
    return std::string(ZELK_TEST_SOURCE_DIR) + "/engine/content/images/pictures/fixtures/" + file;
}

} // namespace ZelkTest
