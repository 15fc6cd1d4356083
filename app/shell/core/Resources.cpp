/*
 * Finds embedded bytes by a linear scan of a table, where the first entry matching in type and
 * name wins. The result is a view of the entry's bytes, not a copy.
 */
#include "app/shell/core/Resources.h"

#include <algorithm>
#include <cctype>

namespace Zelk::App {

namespace {

bool SameText(std::string_view a, std::string_view b)
{
    // Passing a negative char to toupper is undefined, hence the casts.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

} // namespace

std::optional<std::span<const uint8_t>> FindResource(const ResourceModule* module, ResourceName name,
                                                     std::string_view type)
{
    const ResourceModule entries = module ? *module : GetProgramResources();
    for (const ResourceEntry& entry : entries) {
        if (!SameText(entry.type, type))
            continue;
        // Numbers and texts never match each other, even when a named entry has the same id.
        const bool match = name.IsId() ? entry.name.empty() && entry.id == name.id
                                       : !entry.name.empty() && SameText(entry.name, name.text);
        if (match)
            return entry.bytes;
    }
    return std::nullopt;
}

} // namespace Zelk::App
