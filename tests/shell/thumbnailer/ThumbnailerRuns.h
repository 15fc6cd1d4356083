#pragma once
// Running zelkpdf-thumbnailer and its peer for the thumbnailer's tests, and the files they make.
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/PageCompare.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

namespace ZelkTest {

inline ProcessResult RunThumbnailer(std::vector<std::string> arguments, double timeoutSeconds = 60)
{
    arguments.insert(arguments.begin(), ZELK_THUMBNAILER_PATH);
    return RunProcess(arguments, timeoutSeconds);
}

// The PNG file's picture; empty (0 × 0) when it cannot be read.
inline RgbPicture ReadPicture(const std::filesystem::path& path)
{
    RgbPicture picture;
    std::string error;
    if (!ReadPng(path.string(), picture, error))
        return {};
    return picture;
}

// Page 1 as pdftoppm draws it at the size of its longer side, from the crop box.
inline RgbPicture PdftoppmPicture(const std::filesystem::path& input, int size,
                                  const std::filesystem::path& root)
{
    const ProcessResult run =
        RunProcess({"pdftoppm", "-f", "1", "-l", "1", "-cropbox", "-singlefile", "-scale-to",
                    std::to_string(size), "-png", input.string(), root.string()});
    if (run.exitCode != 0)
        return {};
    const std::filesystem::path file = root.string() + ".png";
    RgbPicture picture = ReadPicture(file);
    std::filesystem::remove(file);
    return picture;
}

// The names of the folder's entries, sorted.
inline std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A one-page file whose content stream is the run of operators repeated, deflated.
inline std::string DeflatedContentPdf(const std::string& run, int repeats)
{
    z_stream stream{};
    deflateInit(&stream, 9);
    std::string packed;
    std::vector<unsigned char> buffer(1 << 16);
    for (int i = 0; i <= repeats; ++i) {
        const bool last = i == repeats;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(run.data()));
        stream.avail_in = last ? 0 : static_cast<uInt>(run.size());
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            packed.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    PdfBuilder builder;
    builder.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    builder.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    builder.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
    builder.SetStream(4, "/Filter /FlateDecode", packed);
    return builder.Build("/Root 1 0 R");
}

} // namespace ZelkTest
