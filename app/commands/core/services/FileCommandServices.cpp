/*
 * Holds the one pointer through which the file commands reach the GUI's dialogs, and the string
 * helpers that shape paths and filters for them. The path helpers share two searches, so a dot in
 * a folder name is not taken for an extension. The filter helpers go opposite ways: one builds the
 * double-NUL form, the other reads it.
 */
#include "app/commands/core/services/FileCommandServices.h"

namespace Zelk::App {

namespace {

FileCommandServices* s_services = nullptr;

// Where the file name starts: after the last "/".
size_t NameStart(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// The position of the extension's dot within the file name; npos when the name has none.
size_t ExtensionDot(std::string_view path)
{
    const size_t dot = path.rfind('.');
    // In "a.b/c" the last dot is at 1 but the name starts at 4, so there is no extension.
    return dot == std::string_view::npos || dot < NameStart(path) ? std::string_view::npos : dot;
}

} // namespace

void SetFileCommandServices(FileCommandServices* services)
{
    s_services = services;
}

FileCommandServices* GetFileCommandServices()
{
    return s_services;
}

std::string WithDefaultExtension(std::string path, std::string_view extension)
{
    const size_t start = NameStart(path);
    if (extension.empty() || start >= path.size())
        return path;
    // A name that is only a dot and more ("name.") counts as having chosen no extension.
    const size_t dot = ExtensionDot(path);
    if (dot != std::string::npos && dot + 1 < path.size())
        return path;
    // With the extension "doc", "name" becomes "name.doc", while "name." already has its dot and
    // gains only the letters.
    if (dot == std::string::npos)
        path += '.';
    path += extension;
    return path;
}

std::string WithoutExtension(std::string_view path)
{
    const size_t dot = ExtensionDot(path);
    return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

std::string FileTitleOf(std::string_view path)
{
    return WithoutExtension(path.substr(NameStart(path)));
}

std::u16string FlattenFilter(const std::vector<std::u16string>& strings)
{
    std::u16string flat;
    for (const std::u16string& text : strings) {
        flat += text;
        flat += u'\0';
    }
    flat += u'\0';
    return flat;
}

std::u16string FilterToWildcard(std::u16string_view filter)
{
    std::vector<std::u16string_view> strings;
    // An empty string marks the end of the list, so an empty pattern in the middle cuts off
    // everything after it.
    while (!filter.empty() && filter.front() != u'\0') {
        const size_t end = filter.find(u'\0');
        strings.push_back(filter.substr(0, end));
        if (end == std::u16string_view::npos)
            break;
        filter.remove_prefix(end + 1);
    }
    std::u16string wildcard;
    for (size_t i = 0; i + 1 < strings.size(); i += 2) {
        if (!wildcard.empty())
            wildcard += u'|';
        wildcard.append(strings[i]);
        wildcard += u'|';
        wildcard.append(strings[i + 1]);
    }
    return wildcard;
}

} // namespace Zelk::App
