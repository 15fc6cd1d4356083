#pragma once
// The thumbnailer's command line, `-s SIZE [-t SECONDS] [-m MIB] IN OUT`, as the desktop's
// thumbnail factories give it: the size of the picture's longer side, the bounds of the run, the
// file (a path or a file: URI) and where the picture goes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZelkThumbnailer {

struct ThumbnailArguments
{
    static constexpr int32_t kMinSize = 1;
    static constexpr int32_t kMaxSize = 2048;

    int32_t size = 0;        // the longer side in pixels, kMinSize to kMaxSize
    int32_t seconds = 10;    // wall-clock bound of the whole run
    int64_t memoryMiB = 512; // resident memory bound
    std::string input;       // a local path (a file: URI given is turned into one)
    std::string output;
};

// The arguments (without the program's name); nullopt with the reason when they are wrong.
std::optional<ThumbnailArguments> ParseThumbnailArguments(const std::vector<std::string>& arguments,
                                                          std::string& error);

// A file: URI's local path ("file:///a%20b.pdf" and "file://localhost/a%20b.pdf" give "/a b.pdf");
// any other text is taken as a path and given back as it is. Nullopt for a file: URI of another
// host or with a broken escape or an escaped NUL.
std::optional<std::string> LocalPathOf(const std::string& text);

// The picture's size for a page of the given size (points, after /Rotate): the longer side is
// `size`, the other in proportion, rounded, at least 1.
struct PictureSize
{
    int32_t width = 0;
    int32_t height = 0;
};
PictureSize ThumbnailSize(double pageWidth, double pageHeight, int32_t size);

} // namespace ZelkThumbnailer
