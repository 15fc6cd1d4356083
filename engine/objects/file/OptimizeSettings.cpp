#include "engine/objects/file/OptimizeSettings.h"

namespace Zelk {
namespace {

std::atomic<bool>& OptimizeSwitch()
{
    static std::atomic<bool> on{false};
    return on;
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

MetadataOptimizeSettings& MetadataOptimizeSettings::Instance()
{
    static MetadataOptimizeSettings settings;
    return settings;
}

} // namespace Zelk
