#pragma once

// The text progress bar without its window: range, position, step, colours, text options and the
// marquee, with the arithmetic of every request the bar answers and the geometry its painting
// uses, so that all of it is testable without a display. The control owns one and repaints after
// the requests that change what it shows.
#include <cstdint>
#include <string>

namespace Zelk::App {

// A colour in Windows order (red in bits 0-7); this value means "the system colour".
inline constexpr uint32_t kUnsetColour = 0xFF000000u;

// The {low, high} pair a range query fills.
struct ProgressRange
{
    int32_t low = 0;
    int32_t high = 0;
};

// The horizontal pieces of one painted bar, in client pixels: the bar (or the marquee's moving
// block) covers [barLeft, barRight); an empty part lies on each side of it (an empty interval
// when there is none).
struct ProgressBarSpan
{
    int32_t barLeft = 0;
    int32_t barRight = 0;
    int32_t emptyLeftEnd = 0;    // the empty part on the left is [inner left, emptyLeftEnd)
    int32_t emptyRightStart = 0; // the empty part on the right is [emptyRightStart, inner right)
};

class ProgressBarState
{
public:
    // The step used before the first SetStep, as the system's progress bar has it.
    static constexpr int32_t kDefaultStep = 10;

    // A 16-bit range; returns the previous maximum in the high word, the minimum in the low word.
    uint32_t SetRange16(uint16_t minimum, uint16_t maximum);
    // A 32-bit range; returns as SetRange16 (the old minimum's low 16 bits).
    uint32_t SetRange32(int32_t minimum, int32_t maximum);
    // The minimum when wantMinimum, else the maximum; fills range when given.
    int32_t GetRange(bool wantMinimum, ProgressRange* range) const;
    int32_t GetMinimum() const { return m_minimum; }
    int32_t GetMaximum() const { return m_maximum; }

    // Sets the position within [minimum, upper bound]; returns the old position.
    int32_t SetPos(int32_t position);
    int32_t DeltaPos(int32_t delta) { return SetPos(m_position + delta); }
    // Stores the step; returns the previous one.
    int32_t SetStep(int32_t step) { return Exchange(m_step, step); }
    // Advances by the step, wrapping around at either end of the range; returns the old position.
    int32_t StepIt();
    int32_t GetPos() const { return m_position; }
    // The highest position: the maximum, or beyond it with the marquee so that its moving block
    // can run past the end.
    int32_t GetUpperBound() const;

    // Turns the marquee style on or off; either way the percentage is no longer shown.
    void SetMarquee(bool on);
    bool IsMarquee() const { return m_marquee; }
    void SetMarqueeSize(int32_t percent) { m_marqueeSize = percent; }
    int32_t GetMarqueeSize() const { return m_marqueeSize; }
    // One step of the moving block: it bounces between the minimum and the upper bound. The
    // direction is one value for the whole process (two marquee bars disturb each other's
    // bounce, as they always have); it belongs to the UI thread.
    void MarqueeTick();
    static int32_t GetMarqueeDirection();
    static void SetMarqueeDirection(int32_t direction);

    // Colours as stored (kUnsetColour for the system's); each setter returns the previous value.
    uint32_t SetBarColour(uint32_t colour) { return Exchange(m_barColour, colour); }
    uint32_t SetBackgroundColour(uint32_t colour) { return Exchange(m_backgroundColour, colour); }
    uint32_t SetTextColour(uint32_t colour) { return Exchange(m_textColour, colour); }
    uint32_t SetTextOnBarColour(uint32_t colour) { return Exchange(m_textOnBarColour, colour); }
    uint32_t GetBarColour() const { return m_barColour; }
    uint32_t GetBackgroundColour() const { return m_backgroundColour; }
    uint32_t GetTextColour() const { return m_textColour; }
    uint32_t GetTextOnBarColour() const { return m_textOnBarColour; }

    // Show the percentage instead of the window text; returns the previous flag.
    bool SetShowPercent(bool show) { return Exchange(m_showPercent, show); }
    bool GetShowPercent() const { return m_showPercent; }
    // 0 left, 1 centre, 2 right; any other value centres. Returns the previous alignment.
    int32_t SetAlignment(int32_t alignment) { return Exchange(m_alignment, alignment); }
    int32_t GetAlignment() const { return m_alignment; }

    // Nothing is painted unless the minimum lies below the maximum.
    bool IsPaintable() const { return m_minimum < m_maximum; }
    // (position − minimum) / (maximum − minimum).
    double GetFraction() const;
    // The bar's pieces inside the inner rectangle [left, right).
    ProgressBarSpan GetSpan(int32_t left, int32_t right) const;
    // The text to paint: "%d%%" of the rounded percentage when showing percent, else windowText.
    std::u16string GetText(std::u16string_view windowText) const;

private:
    template<typename T> static T Exchange(T& field, T value)
    {
        const T old = field;
        field = value;
        return old;
    }

    bool m_showPercent = true;
    uint32_t m_barColour = kUnsetColour;
    uint32_t m_backgroundColour = kUnsetColour;
    uint32_t m_textColour = kUnsetColour;
    uint32_t m_textOnBarColour = kUnsetColour;
    int32_t m_alignment = 1;
    int32_t m_position = 0;
    int32_t m_step = kDefaultStep;
    int32_t m_minimum = 0;
    int32_t m_maximum = 100;
    int32_t m_marqueeSize = 20;
    bool m_marquee = false;
};

// The left edge of a text of the given width inside [left, right) for the alignment.
int32_t ProgressTextX(int32_t alignment, int32_t left, int32_t right, int32_t width);
// The top edge of a text of the given height, centred in [top, bottom).
int32_t ProgressTextY(int32_t top, int32_t bottom, int32_t height);

// The progress dialog's percentage from a worker's value: 0 below 0 (and for a value that is no
// number), 100 above 100, else truncated toward zero.
int32_t ClampProgressPercent(float percent);

// number × numerator / denominator rounded to the nearest integer (halves away from zero), with a
// 64-bit intermediate; -1 when the denominator is 0. Font heights from resolutions use it.
int32_t MultiplyDivide(int32_t number, int32_t numerator, int32_t denominator);

} // namespace Zelk::App
