#pragma once

// The menu of a right click on the ribbon or the quick access bar, and the quick access bar's
// customize drop-down: the toolkit's own entries, of which the program hides the two that add
// commands to the quick access bar or remove them and re-captions the rest from its texts; the
// customize entry opens the Custom tab's editor. The drop-down lists the quick access bar's
// controls, checked while they are on the bar; choosing one takes it off the bar or puts it back.
#include <cstdint>
#include <memory>

#include "app/commands/core/ribbon/RibbonModel.h"

namespace Zelk::App {

// The toolkit's ids of the entries.
inline constexpr int32_t kQuickAccessCustomizeButton = 9603;
inline constexpr int32_t kRemoveFromQuickAccess = 9605;
inline constexpr int32_t kAddToQuickAccess = 9606;
inline constexpr int32_t kCustomizeQuickAccess = 9607;
inline constexpr int32_t kQuickAccessBelow = 9608;
inline constexpr int32_t kQuickAccessAbove = 9610;
inline constexpr int32_t kMinimizeRibbon = 9612;
inline constexpr int32_t kCustomizeHeading = 9614;

// The menu for the control the click selected (null for none; the customize button gives the
// drop-down). The entries are plain controls whose ids the caller carries out, but for the
// drop-down's quick access entries, which carry themselves out (the menu's result is then 0).
std::unique_ptr<CommandBar> CreateContextMenu(RibbonBar& ribbon, const BarControl* selected);

} // namespace Zelk::App
