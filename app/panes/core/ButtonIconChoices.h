#pragma once

// The choices of the button icon dialog: the caption's place beside the icon (the widget's TP),
// when the icon is scaled (SW) and how (S), each as its list's entries (UI text ids, in the order
// shown) and the value each entry stands for. What the widget holds chooses the entry shown; the
// entry chosen gives the value written, nothing when no entry is chosen or it holds already.
#include <cstdint>
#include <optional>
#include <span>

namespace Zelk::App {

struct IconChoice
{
    uint32_t text = 0; // UI text id of the entry
    int32_t value = 0; // TP, or the letter of SW and S
};

class ButtonIconChoices
{
public:
    // "Back", "Left", "Right", "Top", "Bottom".
    static std::span<const IconChoice> Layouts();
    // "Always", "Never", "Icon is Too Big", "Icon is Too Small".
    static std::span<const IconChoice> ScaleWhens();
    // "Proportional", "Anamorphic".
    static std::span<const IconChoice> ScaleTypes();

    // The entry shown for the widget's TP: any place other than the four sides shows "Back".
    static int LayoutIndex(int32_t textPosition);
    // The entry shown for SW or S; -1 (no entry) for a value the list does not hold.
    static int ChoiceIndex(std::span<const IconChoice> choices, int32_t value);
    // The value to write for the chosen entry (-1: none chosen) over the current one; nothing when
    // none is chosen or the value would not change.
    static std::optional<int32_t> ValueToWrite(std::span<const IconChoice> choices, int index,
                                               int32_t current);
};

} // namespace Zelk::App
