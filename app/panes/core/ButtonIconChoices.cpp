/*
 * Keeps three constant lists of dialog entries and searches them front to back, turning a stored
 * value into its place in the list and a chosen place back into a value to store.
 */
#include "app/panes/core/ButtonIconChoices.h"

namespace Zelk::App {

namespace {

// TP 6 sets the caption over the icon; 2 to 5 beside it.
constexpr IconChoice kLayouts[] = {{7724, 6}, {7720, 4}, {7721, 5}, {7722, 2}, {7723, 3}};
constexpr IconChoice kScaleWhens[] = {{7713, 'A'}, {7712, 'N'}, {7714, 'B'}, {7715, 'S'}};
// The letter A stands in both scale lists with different meanings, so a lookup must be given the
// list that belongs to its key.
constexpr IconChoice kScaleTypes[] = {{7716, 'P'}, {7717, 'A'}};

} // namespace

std::span<const IconChoice> ButtonIconChoices::Layouts()
{
    return kLayouts;
}

std::span<const IconChoice> ButtonIconChoices::ScaleWhens()
{
    return kScaleWhens;
}

std::span<const IconChoice> ButtonIconChoices::ScaleTypes()
{
    return kScaleTypes;
}

int ButtonIconChoices::LayoutIndex(int32_t textPosition)
{
    const int index = ChoiceIndex(kLayouts, textPosition);
    // TP 4 gives 1; TP 0 is not listed, so -1 becomes 0.
    return index < 0 ? 0 : index;
}

int ButtonIconChoices::ChoiceIndex(std::span<const IconChoice> choices, int32_t value)
{
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].value == value)
            return static_cast<int>(i);
    return -1;
}

std::optional<int32_t> ButtonIconChoices::ValueToWrite(std::span<const IconChoice> choices, int index,
                                                       int32_t current)
{
    if (index < 0 || static_cast<size_t>(index) >= choices.size() ||
        choices[static_cast<size_t>(index)].value == current)
        return std::nullopt;
    return choices[static_cast<size_t>(index)].value;
}

} // namespace Zelk::App
