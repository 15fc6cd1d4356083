/*
 * Checks the thumbnailer's command line and works out the picture's size, without opening any
 * file. ParseThumbnailArguments goes through the words once, sorting options from file names, and
 * hands the two names to LocalPathOf only when the options have proved good. The first thing wrong
 * ends the parse with nullopt and one line in error, so the caller gets a complete result or none.
 */
#include "shell/thumbnailer/ThumbnailArguments.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

namespace ZelkThumbnailer {

namespace {

// A decimal number from least to most, both included. The whole text must be used up, so "12px", "
// 12" and "+12" are refused, as is a number beyond 64 bits.
std::optional<int64_t> ParseWhole(const std::string& text, int64_t least, int64_t most)
{
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, failure] = std::from_chars(text.data(), end, value);
    if (text.empty() || failure != std::errc() || at != end || value < least || value > most)
        return std::nullopt;
    return value;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::string> LocalPathOf(const std::string& text)
{
    constexpr std::string_view kScheme = "file://";
    if (text.size() < kScheme.size() ||
        !std::equal(kScheme.begin(), kScheme.end(), text.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
        return text;
    std::string rest = text.substr(kScheme.size());
    const size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    const std::string host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost")
        return std::nullopt;
    std::string path;
    for (size_t i = slash; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must lie inside the text, so a "%4" at the end gives -1. "%20" gives 2 * 16
        // + 0 = 32, a blank.
        const int high = i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(rest[i + 2]) : -1;
        // A NUL would cut the path short wherever it is used as a C string.
        if (low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        path += static_cast<char>(high * 16 + low);
        // Steps over the digits, so that "%2541" gives "%41" and is not decoded a second time.
        i += 2;
    }
    return path;
}

std::optional<ThumbnailArguments> ParseThumbnailArguments(const std::vector<std::string>& arguments,
                                                          std::string& error)
{
    ThumbnailArguments parsed;
    std::vector<std::string> files;
    bool sized = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-s" || argument == "-t" || argument == "-m") {
            if (i + 1 == arguments.size()) {
                error = argument + " needs a value";
                return std::nullopt;
            }
            // The next word is the value whatever it looks like: "-s -t" fails as a bad size.
            const std::string& value = arguments[++i];
            if (argument == "-s") {
                const auto size =
                    ParseWhole(value, ThumbnailArguments::kMinSize, ThumbnailArguments::kMaxSize);
                if (!size) {
                    error = "-s takes a size from 1 to 2048";
                    return std::nullopt;
                }
                parsed.size = static_cast<int32_t>(*size);
                sized = true;
            } else if (argument == "-t") {
                const auto seconds = ParseWhole(value, 1, 3600);
                if (!seconds) {
                    error = "-t takes seconds from 1 to 3600";
                    return std::nullopt;
                }
                parsed.seconds = static_cast<int32_t>(*seconds);
            } else {
                const auto mebibytes = ParseWhole(value, 1, 1 << 20);
                if (!mebibytes) {
                    error = "-m takes MiB from 1 to 1048576";
                    return std::nullopt;
                }
                parsed.memoryMiB = *mebibytes;
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            error = "unknown option " + argument;
            return std::nullopt;
        } else {
            files.push_back(argument);
        }
    }
    if (!sized) {
        error = "-s SIZE is needed";
        return std::nullopt;
    }
    if (files.size() != 2 || files[0].empty() || files[1].empty()) {
        error = "an input and an output file are needed";
        return std::nullopt;
    }
    const auto input = LocalPathOf(files[0]);
    if (!input) {
        error = files[0] + " names no local file";
        return std::nullopt;
    }
    const auto output = LocalPathOf(files[1]);
    if (!output) {
        error = files[1] + " names no local file";
        return std::nullopt;
    }
    parsed.input = *input;
    parsed.output = *output;
    return parsed;
}

// A page of 595 by 842 at size 256 gets the height 256 and the width 595 * 256 / 842 = 180.9,
// rounded to 181. A strip of 1 by 1000 at size 100 rounds to 0 and is raised to 1. The longer side
// is the divisor and must be above zero.
PictureSize ThumbnailSize(double pageWidth, double pageHeight, int32_t size)
{
    const double longer = std::max(pageWidth, pageHeight);
    auto side = [&](double length) {
        return std::max<int32_t>(1, static_cast<int32_t>(std::lround(length * size / longer)));
    };
    return pageWidth >= pageHeight ? PictureSize{size, side(pageHeight)} : PictureSize{side(pageWidth), size};
}

} // namespace ZelkThumbnailer
