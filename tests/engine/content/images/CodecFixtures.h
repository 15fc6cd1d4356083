#pragma once

// What the JPEG and JPEG 2000 decoder tests share: pictures written as PNM files for the
// encoders (cjpeg, opj_compress), the PNM files the peers' decoders (djpeg, opj_decompress)
// write read back, the peers run as processes, and decoded samples as text for comparisons.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/content/resources/Resource_Classes.h"
#include "engine/objects/filters/Compressor.h"
#include "engine/objects/filters/ImageSamples.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

// A picture of one byte (or, with a depth above 8, two big-endian bytes) per component.
struct Picture
{
    int width = 0;
    int height = 0;
    int components = 0;
    int maxValue = 255;
    std::vector<uint8_t> bytes;
};

// A smooth but uneven test picture, so that every codec stage (colour transform, subsampling,
// quantisation) has something to get wrong.
inline Picture TestPicture(int width, int height, int components, int maxValue = 255)
{
    Picture picture{width, height, components, maxValue, {}};
    const bool wide = maxValue > 255;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < components; ++k) {
                const int value = ((x * (7 + k * 3) + y * (3 + k * 5) + (x * y) / (k + 2)) * (maxValue + 1) / 256 +
                                   k * maxValue / 5) %
                                  (maxValue + 1);
                if (wide)
                    picture.bytes.push_back(static_cast<uint8_t>(value >> 8));
                picture.bytes.push_back(static_cast<uint8_t>(value & 0xFF));
            }
    return picture;
}

inline std::string PnmText(const Picture& picture)
{
    const char* magic = picture.components == 1 ? "P5" : "P6";
    return std::string(magic) + "\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) +
           "\n" + std::to_string(picture.maxValue) + "\n" +
           std::string(picture.bytes.begin(), picture.bytes.end());
}

// A binary PGM or PPM file; none when the text is not one.
inline std::optional<Picture> ReadPnm(const std::string& text)
{
    Picture picture;
    size_t at = 0;
    auto token = [&]() -> std::string {
        while (at < text.size() && (std::isspace(static_cast<unsigned char>(text[at])) || text[at] == '#')) {
            if (text[at] == '#')
                at = std::min(text.find('\n', at), text.size());
            else
                ++at;
        }
        size_t start = at;
        while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        return text.substr(start, at - start);
    };
    const std::string magic = token();
    if (magic != "P5" && magic != "P6")
        return std::nullopt;
    picture.components = magic == "P5" ? 1 : 3;
    picture.width = std::stoi(token());
    picture.height = std::stoi(token());
    picture.maxValue = std::stoi(token());
    ++at; // the single white-space character after the maximum
    picture.bytes.assign(text.begin() + static_cast<std::ptrdiff_t>(std::min(at, text.size())), text.end());
    return picture;
}

// A picture of more than 8 bits as bytes, each value scaled by dropping its low bits.
inline std::vector<uint8_t> DroppedToBytes(const Picture& picture, int precision)
{
    if (picture.maxValue < 256)
        return picture.bytes;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < picture.bytes.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(((picture.bytes[i] << 8) | picture.bytes[i + 1]) >> (precision - 8)));
    return bytes;
}

inline std::string Bytes(std::span<const uint8_t> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Runs a peer and requires that it ran and ended with one of the allowed codes.
inline void RunPeer(const std::vector<std::string>& arguments, std::initializer_list<int> allowed = {0})
{
    const ProcessResult result = RunProcess(arguments, 60);
    std::string line;
    for (const std::string& argument : arguments)
        line += argument + " ";
    ASSERT_NE(std::find(allowed.begin(), allowed.end(), result.exitCode), allowed.end())
        << line << "\n" << result.errorOutput;
}

inline std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    const std::string text = ReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The largest difference between two sample sequences of one length.
inline int LargestDifference(std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    int largest = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::abs(int{a[i]} - int{b[i]}));
    return largest;
}

// The samples of an image object of an opened file, decoded through the stream filters with the
// decoder the engine installs at start-up; null when they do not decode.
inline std::unique_ptr<Zelk::ImageSamples> DecodeImageObject(Zelk::CPDF_File& file, uint32_t number)
{
    using namespace Zelk;
    RegisterEngineResourceClasses();
    std::shared_ptr<PDFObject> object = file.LoadObjByRef(number, 0);
    const auto* held = object ? ObjectCast<PDFObjectStream>(object.get()) : nullptr;
    if (!held)
        return nullptr;
    // Decoded in a copy: the file's stream stays as other readers find it.
    std::unique_ptr<PDFObjectStream> stream = file.Copy_Stream(*held);
    if (!file.Decrypt_Copy(*stream))
        return nullptr;
    std::unique_ptr<ImageSamples> samples;
    if (!CCompressor::Decode(*stream, {}, &samples))
        return nullptr;
    return samples;
}

} // namespace ZelkTest
