#pragma once
// Comparing a drawn page with a peer's drawing of it: the figures the corpus rendering test
// reports (size agreement, share of differing pixels, PSNR over RGB, blank pages). Pages are
// 8-bit RGB pictures owned by the caller; ReadPng fills one from a PNG file of any colour type.
#include <cstdint>
#include <string>
#include <vector>

namespace ZelkTest {

struct RgbPicture
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb; // rows top down, 3 bytes a pixel

    const uint8_t* Pixel(int32_t x, int32_t y) const
    {
        return rgb.data() +
               (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    }
};

// A pixel differs when one of its channels is more than this many levels away from the peer's.
constexpr int kDifferingLevels = 16;

struct PageFigures
{
    // The sizes are at most one pixel apart in each direction.
    bool sizesAgree = false;
    // The overlap of both pictures, on which the other figures are taken.
    int32_t width = 0;
    int32_t height = 0;
    // Share (0 to 1) of the overlap's pixels that differ.
    double differingShare = 0.0;
    // Peak signal-to-noise ratio over the three channels, in dB; infinite for equal pictures.
    double psnr = 0.0;
    // Each picture is one colour all over.
    bool oursBlank = false;
    bool peerBlank = false;
};

// Every pixel of the picture has the colour of the first (an empty picture is blank).
bool IsUniform(const RgbPicture& picture);

PageFigures ComparePages(const RgbPicture& ours, const RgbPicture& peer);

// The part of the picture from (left, top) of at most width × height pixels.
RgbPicture CropPicture(const RgbPicture& source, int32_t left, int32_t top, int32_t width, int32_t height);

// Reads a PNG file as RGB, translucent pixels over white; false with the reason when it cannot.
bool ReadPng(const std::string& path, RgbPicture& picture, std::string& error);

} // namespace ZelkTest
