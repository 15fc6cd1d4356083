/*
 * Judges from a path's name, mode bits and first bytes whether opening it would start a program,
 * and from resolved paths whether it lies under the document's folder. The program check runs from
 * name to mode to content and stops at the first match.
 */
#include "app/commands/core/services/LaunchRules.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "app/shell/core/texts/Languages.h"
#include "app/shell/core/texts/TextFormat.h"
#include "engine/objects/base/UString.h"

namespace fs = std::filesystem;

namespace Zelk::App {

namespace {

// Names that start programs when opened: a desktop's launcher, scripts and executables.
constexpr std::array<std::string_view, 24> kProgramExtensions = {
    "desktop", "sh",  "bash", "zsh", "csh", "ksh",      "fish", "py",  "pl",  "rb",  "php", "js",
    "jar",     "exe", "com",  "bat", "cmd", "appimage", "run",  "bin", "msi", "ps1", "vbs", "out"};

} // namespace

std::string LowerExtension(const std::string& path)
{
    std::string name = fs::path(path).filename().string();
    // Trimming comes before the search for the dot: "x.desktop." would otherwise yield an empty
    // extension and miss the list.
    while (!name.empty() && (name.back() == ' ' || name.back() == '.' || name.back() == '\t'))
        name.pop_back();
    const size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool StartsAProgram(const std::string& path)
{
    const std::string extension = LowerExtension(path);
    if (std::find(kProgramExtensions.begin(), kProgramExtensions.end(), extension) !=
        kProgramExtensions.end())
        return true;
    struct stat info
    {
    };
    // stat follows links, so type and mode are the target's. A missing path or a folder is judged
    // by its name alone.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        return true;
    std::ifstream file(path, std::ios::binary);
    std::string head(4096, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file under 4096 bytes ends the read early; cutting to gcount drops the NUL padding and
    // leaves nothing when the file could not be opened.
    head.resize(static_cast<size_t>(std::max<std::streamsize>(0, file.gcount())));
    // The literal is split because \x takes in every hex digit after it, and the E of ELF is one.
    if (head.starts_with("#!") || head.starts_with("\x7f"
                                                   "ELF"))
        return true;
    // A desktop entry may open with comments and blank lines before its group.
    for (const std::string_view group : {"[Desktop Entry]", "[KDE Desktop Entry]", "[Desktop Action"})
        if (head.find(group) != std::string::npos)
            return true;
    return false;
}

std::string NormalisedPath(const std::string& path)
{
    std::error_code error;
    fs::path normal = fs::weakly_canonical(fs::absolute(path, error), error);
    // When resolving fails, only the text of the path is tidied: links stay unresolved.
    return (error ? fs::path(path).lexically_normal() : normal).string();
}

bool IsInDocumentFolder(const std::string& path, const std::string& documentPath)
{
    const fs::path folder = fs::path(NormalisedPath(documentPath)).parent_path();
    const fs::path target = NormalisedPath(path);
    // Whole components are compared: from /a/b, the target /a/b/c/d gives c/d and is inside, while
    // /a/bc/d gives ../bc/d and is outside.
    const fs::path relative = target.lexically_relative(folder);
    return !folder.empty() && !relative.empty() && *relative.begin() != "..";
}

std::u16string LaunchText(uint32_t id, std::string_view argument)
{
    const std::u16string pattern = LoadLocalizedString(id);
    const std::u16string inserted = CUString::FromUtf8(argument).Str();
    return FormatPrintfText(pattern, std::u16string_view(inserted));
}

} // namespace Zelk::App
