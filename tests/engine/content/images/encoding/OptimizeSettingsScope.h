#pragma once

// The optimised save's image settings for the length of a test: the optimize switch and the
// image settings on, the groups given, everything as it was afterwards.
#include <array>

#include "engine/objects/file/OptimizeSettings.h"

namespace ZelkTest {

class OptimizeSettingsScope
{
public:
    // The groups of colour, grey and bilevel images.
    explicit OptimizeSettingsScope(const std::array<Zelk::ImageOptimizeGroup, 3>& groups)
    {
        using namespace Zelk;
        ImageOptimizeSettings& settings = ImageOptimizeSettings::Instance();
        for (int32_t kind = 0; kind < 3; ++kind) {
            m_saved[static_cast<size_t>(kind)] = settings.GetGroup(kind);
            settings.SetGroup(kind, groups[static_cast<size_t>(kind)]);
        }
        m_enabled = settings.IsEnabled();
        m_switch = OptimizeSettingsBase::IsOptimizeEnabled();
        settings.SetEnabled(true);
        OptimizeSettingsBase::SetOptimizeEnabled(true);
    }
    ~OptimizeSettingsScope()
    {
        using namespace Zelk;
        ImageOptimizeSettings& settings = ImageOptimizeSettings::Instance();
        for (int32_t kind = 0; kind < 3; ++kind)
            settings.SetGroup(kind, m_saved[static_cast<size_t>(kind)]);
        settings.SetEnabled(m_enabled);
        OptimizeSettingsBase::SetOptimizeEnabled(m_switch);
    }
    OptimizeSettingsScope(const OptimizeSettingsScope&) = delete;
    OptimizeSettingsScope& operator=(const OptimizeSettingsScope&) = delete;

private:
    std::array<Zelk::ImageOptimizeGroup, 3> m_saved;
    bool m_enabled = false;
    bool m_switch = false;
};

} // namespace ZelkTest
