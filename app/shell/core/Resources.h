#pragma once

// The pictures the program carries inside itself, found by type ("PNG", "ICON_RES") and by a
// numeric id or a name. The build turns each file app/resources/embedded/<type>/<id or name>.<ext>
// into an entry of a constant table linked into the program; a table is a span of entries, so a
// test can search one of its own. The bytes are constant data that live as long as the program.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace Zelk::App {

struct ResourceEntry
{
    std::string_view type; // upper case
    std::string_view name; // upper case; empty for a numeric id
    uint16_t id = 0;       // meaningful when name is empty
    std::span<const uint8_t> bytes;
};

using ResourceModule = std::span<const ResourceEntry>;

// A resource's name: a 16-bit number or a text.
struct ResourceName
{
    static ResourceName FromId(uint16_t id) { return ResourceName{{}, id}; }
    static ResourceName FromText(std::string_view text) { return ResourceName{text, 0}; }
    bool IsId() const { return text.empty(); }

    std::string_view text;
    uint16_t id = 0;
};

// The program's own table, made when the program is built.
ResourceModule GetProgramResources();

// The bytes of the resource with that name and type (both compared without regard to case) in
// the module, or in the program's own table when module is null; nothing when there is none.
std::optional<std::span<const uint8_t>> FindResource(const ResourceModule* module, ResourceName name,
                                                     std::string_view type);

} // namespace Zelk::App
