/*
 * Keeps the optimizer's number edits and check boxes consistent without a window. ImageGroupEdits
 * takes each number as its edit is left and corrects or ignores it, the threshold depending on the
 * target. MetadataChoices holds six boxes as its real state and derives the two three-state boxes
 * from them after a click.
 */
#include "app/operations/core/OptimizeSettingsModel.h"

#include <charconv>

namespace Zelk::App {

namespace {

template <typename... Boxes> CheckState SummaryOf(Boxes... boxes)
{
    // Counts the checked boxes: of six, 0 gives Unchecked, 6 Checked and 1 to 5 Indeterminate.
    const int32_t checked = (0 + ... + (boxes ? 1 : 0));
    if (checked == 0)
        return CheckState::Unchecked;
    return checked == static_cast<int32_t>(sizeof...(boxes)) ? CheckState::Checked
                                                             : CheckState::Indeterminate;
}

} // namespace

// Leading blanks are skipped here because from_chars does not do it. Characters after the digits
// are ignored, so "150 dpi" reads as 150; a number too large for 32 bits reads as 0.
int32_t ReadEditNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    int32_t value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return 0;
    return value;
}

void ImageGroupEdits::LeaveTarget(int32_t typed, int32_t thresholdTyped)
{
    if (typed < kMinTarget || typed > kMaxTarget)
        return;
    m_target = typed;
    LeaveThreshold(thresholdTyped);
}

// With a target of 150, 225 is kept, while 100 or 1600 becomes 1500.
void ImageGroupEdits::LeaveThreshold(int32_t typed)
{
    const int64_t highest = int64_t{10} * m_target;
    m_threshold = typed >= m_target && typed <= highest ? typed : static_cast<int32_t>(highest);
}

void ImageGroupEdits::LeaveTile(int32_t typed)
{
    if (typed >= kMinTile && typed <= kMaxTile)
        m_tile = typed;
}

ImageGroupEnabling GetImageGroupEnabling(int32_t downsampling, int32_t compression, bool bilevel)
{
    constexpr int32_t kJpeg2000 = 1;
    constexpr int32_t kJpeg = 2;
    ImageGroupEnabling enabling;
    enabling.resolutions = downsampling != 0;
    if (!bilevel) {
        enabling.quality = compression == kJpeg2000 || compression == kJpeg;
        enabling.tileSize = compression == kJpeg2000;
    }
    return enabling;
}

// The order of the values must match the Leaf enumeration, which indexes this array.
MetadataChoices::MetadataChoices(const MetadataOptimizeSettings& settings)
{
    m_leaves = {settings.GetDocument(), settings.GetPages(), settings.GetForms(),
                settings.GetImages(),   settings.GetFonts(), settings.GetColorSpaces()};
    Summarize(true);
}

// withExternal is false where the external box is already set or cannot have changed.
void MetadataChoices::Summarize(bool withExternal)
{
    m_remove = SummaryOf(m_leaves[kDocument], m_leaves[kPages], m_leaves[kForms], m_leaves[kImages],
                         m_leaves[kFonts], m_leaves[kColorSpaces]);
    if (withExternal)
        m_external = SummaryOf(m_leaves[kForms], m_leaves[kImages]);
}

void MetadataChoices::ClickRemoveMetadata()
{
    // An indeterminate box counts as not checked, so a click on it checks all six leaves.
    const bool check = m_remove != CheckState::Checked;
    m_leaves.fill(check);
    m_remove = m_external = check ? CheckState::Checked : CheckState::Unchecked;
}

void MetadataChoices::ClickExternalObjects()
{
    const bool check = m_external != CheckState::Checked;
    m_leaves[kForms] = m_leaves[kImages] = check;
    m_external = check ? CheckState::Checked : CheckState::Unchecked;
    Summarize(false);
}

void MetadataChoices::ClickLeaf(Leaf leaf)
{
    m_leaves[leaf] = !m_leaves[leaf];
    Summarize(leaf == kForms || leaf == kImages);
}

void MetadataChoices::Store(MetadataOptimizeSettings& settings) const
{
    settings.SetEnabled(m_remove != CheckState::Unchecked);
    settings.SetDocument(m_leaves[kDocument]);
    settings.SetPages(m_leaves[kPages]);
    settings.SetForms(m_leaves[kForms]);
    settings.SetImages(m_leaves[kImages]);
    settings.SetFonts(m_leaves[kFonts]);
    settings.SetColorSpaces(m_leaves[kColorSpaces]);
}

} // namespace Zelk::App
