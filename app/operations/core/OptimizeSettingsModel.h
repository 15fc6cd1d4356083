#pragma once

// The window-free side of the Save Optimizer's two pages: the checks of the Images page's
// resolution and tile edits, which control of a group is enabled, and the Metadata page's
// check boxes with the two three-state boxes that sum them up.
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/objects/file/OptimizeSettings.h"

namespace Zelk::App {

// An edit's text as a decimal number; text that is not a number reads as 0.
int32_t ReadEditNumber(std::string_view text);

// The accepted values of one group's edits, as focus leaves them.
class ImageGroupEdits
{
public:
    static constexpr int32_t kMinTarget = 9;
    static constexpr int32_t kMaxTarget = 2400;
    static constexpr int32_t kMinTile = 128;
    static constexpr int32_t kMaxTile = 2048;

    explicit ImageGroupEdits(const ImageOptimizeGroup& group)
        : m_target(group.targetResolution), m_threshold(group.thresholdResolution), m_tile(group.tileSize)
    {
    }

    // The target edit left with the value typed: accepted within 9 to 2400, else the last
    // accepted value comes back. An accepted target checks the threshold (as now typed) again.
    void LeaveTarget(int32_t typed, int32_t thresholdTyped);
    // The threshold edit left: accepted from the target to ten times it, else ten times it.
    void LeaveThreshold(int32_t typed);
    // The tile size edit left: accepted within 128 to 2048, else the last accepted value.
    void LeaveTile(int32_t typed);

    int32_t GetTarget() const { return m_target; }
    int32_t GetThreshold() const { return m_threshold; }
    int32_t GetTile() const { return m_tile; }

private:
    int32_t m_target;
    int32_t m_threshold;
    int32_t m_tile;
};

// Which controls of a group are enabled for its list choices.
struct ImageGroupEnabling
{
    bool resolutions = false; // both resolution edits and their labels
    bool quality = false;     // the quality list and its label
    bool tileSize = false;    // the tile size edit and its label
};
// The bilevel group has neither quality nor tile size.
ImageGroupEnabling GetImageGroupEnabling(int32_t downsampling, int32_t compression, bool bilevel);

enum class CheckState : int32_t
{
    Unchecked = 0,
    Checked = 1,
    Indeterminate = 2,
};

// The Metadata page's boxes: six kinds of object, "External Objects" over forms and images,
// "Remove Metadata" over all six.
class MetadataChoices
{
public:
    enum Leaf : int32_t
    {
        kDocument,
        kPages,
        kForms,
        kImages,
        kFonts,
        kColorSpaces,
        kLeafCount,
    };

    // The boxes as the record has them.
    explicit MetadataChoices(const MetadataOptimizeSettings& settings);

    void ClickRemoveMetadata();
    void ClickExternalObjects();
    void ClickLeaf(Leaf leaf);

    bool IsChecked(Leaf leaf) const { return m_leaves[leaf]; }
    CheckState GetRemoveMetadata() const { return m_remove; }
    CheckState GetExternalObjects() const { return m_external; }

    // Writes the boxes into the record: enabled while "Remove Metadata" is not unchecked.
    void Store(MetadataOptimizeSettings& settings) const;

private:
    void Summarize(bool withExternal);

    std::array<bool, kLeafCount> m_leaves{};
    CheckState m_remove = CheckState::Unchecked;
    CheckState m_external = CheckState::Unchecked;
};

} // namespace Zelk::App
