#pragma once

// What a ribbon build adds to its row: the resource ids of its three ribbon texts and of its
// buttons' icons, the identities of its callback interface, and the dispatch ids of the callbacks,
// whose order differs per application.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "office/addin/AddinBuild.h"

namespace Zelk::Addin {

enum class Callback : uint8_t
{
    Convert,
    GetImage,
    GetContent,
    GetEnabled,
    GetMenuImage,
    CheckFileName,
    CheckShowPdf,
    CheckAttachFile,
    GetConvAndMailImage,
    ConvertAndMail,
    IsAttachFileCBEnabled,
    IsShowAfterCBPressed,
    IsDefaultOutputPath,
};
inline constexpr size_t kCallbackCount = 13;

struct RibbonBuild
{
    Application application;
    Com::IID callbackInterface;
    Com::CLSID callbackClass;
    uint16_t mainText;
    uint16_t kervoText;
    uint16_t dalmiskText;
    // Icons of the two large buttons (main, Dalmisk, Kervo).
    std::array<uint16_t, 3> imageIcons;
    std::array<uint16_t, 3> mailIcons;
    // Dispatch ids in the order of Callback.
    std::array<int32_t, kCallbackCount> dispIds;
};

// The ribbon row of a ribbon build; null for the others.
const RibbonBuild* RibbonBuildOf(const AddinBuild& build);

// The callback's name as the build's interface spells it.
std::u16string_view CallbackName(const RibbonBuild& ribbon, Callback callback);
// The dispatch id of a name (compared without regard to ASCII case), or nothing.
std::optional<int32_t> DispIdOfName(const RibbonBuild& ribbon, std::u16string_view name);
// The callback of a dispatch id, or nothing.
std::optional<Callback> CallbackOfDispId(const RibbonBuild& ribbon, int32_t dispId);

} // namespace Zelk::Addin
