#pragma once

// pdfimages -list as a peer of the image tests: what it lists of a file, one record per image.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"

namespace ZelkTest {

// One line of pdfimages -list.
struct ListedImage
{
    int page = 0;
    int number = 0;
    std::string type; // image, mask, smask, stencil
    int width = 0;
    int height = 0;
    std::string colour;
    int components = 0;
    int bits = 0;
    std::string encoding;
    uint32_t object = 0; // 0 for an inline image
};

// What pdfimages -list lists of the file at the path, opened with the options given.
inline std::vector<ListedImage> ListImagesAt(const std::string& path,
                                             const std::vector<std::string>& options = {})
{
    std::vector<std::string> arguments = {"pdfimages", "-list"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(path);
    const ProcessResult result = RunProcess(arguments, 120);
    std::vector<ListedImage> images;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        ListedImage image;
        std::string bpc, interpolate, object;
        if (!(fields >> image.page >> image.number >> image.type >> image.width >> image.height >>
              image.colour >> image.components >> bpc >> image.encoding >> interpolate >> object))
            continue;
        // Inline images count in the numbering of the files pdfimages writes: they stay, as
        // object 0.
        if (object != "[inline]" && !(std::istringstream(object) >> image.object))
            continue;
        std::istringstream(bpc) >> image.bits;
        images.push_back(image);
    }
    return images;
}

} // namespace ZelkTest
