/*
 * Holds the optimize switch and the two settings records as function-local statics, built once on
 * first use even when threads race. The flags are atomics, but an image group has six fields that
 * must change together, so the groups are copied in and out under a mutex.
 */
#include "engine/objects/file/OptimizeSettings.h"

namespace Zelk {
namespace {

std::atomic<bool>& OptimizeSwitch()
{
    static std::atomic<bool> on{false};
    return on;
}

// Keeps reads inside the three groups: kind 7 gives index 0. SetGroup refuses such a kind instead,
// so it cannot overwrite the colour group.
int32_t GroupIndex(int32_t kind)
{
    return kind >= ImageOptimizeSettings::kColour && kind <= ImageOptimizeSettings::kBilevel
               ? kind
               : ImageOptimizeSettings::kColour;
}

} // namespace

bool OptimizeSettingsBase::IsActive(const OptimizeSettingsBase& settings)
{
    return IsOptimizeEnabled() && settings.IsEnabled();
}

bool OptimizeSettingsBase::IsOptimizeEnabled()
{
    return OptimizeSwitch().load();
}

void OptimizeSettingsBase::SetOptimizeEnabled(bool enabled)
{
    OptimizeSwitch().store(enabled);
}

ImageOptimizeSettings::ImageOptimizeSettings()
{
    m_groups[kColour] = {0, 150, 225, 0, 2, 256};
    m_groups[kGrey] = {0, 150, 225, 0, 2, 256};
    m_groups[kBilevel] = {0, 300, 450, 0, 0, 0};
}

ImageOptimizeSettings& ImageOptimizeSettings::Instance()
{
    static ImageOptimizeSettings settings;
    return settings;
}

ImageOptimizeGroup ImageOptimizeSettings::GetGroup(int32_t kind) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_groups[GroupIndex(kind)];
}

void ImageOptimizeSettings::SetGroup(int32_t kind, const ImageOptimizeGroup& group)
{
    if (kind < kColour || kind > kBilevel)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    m_groups[kind] = group;
}

MetadataOptimizeSettings& MetadataOptimizeSettings::Instance()
{
    static MetadataOptimizeSettings settings;
    return settings;
}

} // namespace Zelk
