#include "platform/fonts/StandardFontFiles.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace Zelk::Platform {
namespace {

struct FormatNames
{
    std::string_view fontconfig; // fontconfig's FC_FONTFORMAT
    std::string_view extension;
    std::string_view packageFolder;
};

FormatNames NamesOf(StandardFontFormat format)
{
    if (format == StandardFontFormat::Type1)
        return {"Type 1", ".t1", "/usr/share/fonts/type1/urw-base35/"};
    return {"CFF", ".otf", "/usr/share/fonts/opentype/urw-base35/"};
}

bool IsRegularFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The file of the format that fontconfig lists under the PostScript name; the same font in the
// package's other format is passed over.
std::optional<std::string> FromFontconfig(const std::string& postScriptName, const FormatNames& names)
{
    if (!FcInit())
        return std::nullopt;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FILE, FC_FONTFORMAT, nullptr), FcObjectSetDestroy);
    if (!pattern || !objects)
        return std::nullopt;
    FcPatternAddString(pattern.get(), FC_POSTSCRIPT_NAME,
                       reinterpret_cast<const FcChar8*>(postScriptName.c_str()));
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
        FcFontList(nullptr, pattern.get(), objects.get()), FcFontSetDestroy);
    if (!fonts)
        return std::nullopt;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        FcChar8* format = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch)
            continue;
        const std::string path = reinterpret_cast<const char*>(file);
        if (std::string_view(reinterpret_cast<const char*>(format)) == names.fontconfig &&
            path.ends_with(names.extension) && IsRegularFile(path))
            return path;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> FindStandardFontFile(std::string_view postScriptName, StandardFontFormat format)
{
    static std::mutex mutex;
    static std::map<std::pair<std::string, StandardFontFormat>, std::optional<std::string>> found;
    std::lock_guard lock(mutex);
    const auto key = std::make_pair(std::string(postScriptName), format);
    if (auto known = found.find(key); known != found.end())
        return known->second;
    const FormatNames names = NamesOf(format);
    // The package's folder first: one look at the file system, where asking fontconfig would
    // read its whole configuration and caches (tens of milliseconds, and megabytes, at the start
    // of a process that may need no other system font). fontconfig finds them installed elsewhere.
    std::optional<std::string> path;
    std::string inPackage = std::string(names.packageFolder) + key.first + std::string(names.extension);
    if (IsRegularFile(inPackage))
        path = std::move(inPackage);
    else
        path = FromFontconfig(key.first, names);
    found.emplace(key, path);
    return path;
}

} // namespace Zelk::Platform
