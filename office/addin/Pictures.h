#pragma once

// The buttons' pictures, carried in the module's resource table as PNG files ("BITMAP" entries
// named by their ids): 16 x 16 colour pictures and 8-bit grey masks.
#include <cstdint>
#include <optional>

#include "app/shell/core/Resources.h"
#include "office/automation/Automation.h"

namespace Zelk::Addin {

// The picture of the id (of the resource type) as a picture object owning its image; nothing when
// the table has no such entry or its bytes are no PNG.
Com::ComPtr<Office::IPictureDisp> LoadButtonPicture(App::ResourceModule resources, uint16_t id, bool mask,
                                                    std::string_view type = "BITMAP");

// The PNG's pixels as RGB (3 channels) or grey (1 channel); nothing when it cannot be read.
std::optional<Office::Image> DecodePng(std::span<const uint8_t> bytes, bool grey);

} // namespace Zelk::Addin
