/*
 * Holds the numbers behind a progress bar and turns them into pixel spans and text. Range, step
 * and marquee settings feed SetPos, which StepIt and MarqueeTick also go through, so a new
 * position is always clamped in one place. GetFraction then scales the position for GetSpan and
 * GetText. The marquee direction is shared by all bars, so one bar that turns around turns the
 * others too.
 */
#include "app/shell/core/ProgressBarState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace Zelk::App {

namespace {

// Shared by every bar of the process and touched by the UI thread only.
int32_t g_marqueeDirection = 1;

// The maximum goes in the upper half and the minimum in the lower: 0 to 100 gives 0x00640000. Only
// the low 16 bits of each survive.
uint32_t PackRange(int32_t minimum, int32_t maximum)
{
    return (static_cast<uint32_t>(maximum) << 16) | (static_cast<uint32_t>(minimum) & 0xFFFFu);
}

} // namespace

uint32_t ProgressBarState::SetRange16(uint16_t minimum, uint16_t maximum)
{
    return SetRange32(minimum, maximum);
}

uint32_t ProgressBarState::SetRange32(int32_t minimum, int32_t maximum)
{
    const uint32_t previous = PackRange(m_minimum, m_maximum);
    // The position is left alone here, even outside the new range, until the next SetPos.
    m_minimum = minimum;
    m_maximum = maximum;
    return previous;
}

int32_t ProgressBarState::GetRange(bool wantMinimum, ProgressRange* range) const
{
    if (range) {
        range->low = m_minimum;
        range->high = m_maximum;
    }
    return wantMinimum ? m_minimum : m_maximum;
}

int32_t ProgressBarState::GetUpperBound() const
{
    if (!m_marquee)
        return m_maximum;
    // A marquee may run past the maximum by its own size in percent, so that the block can slide
    // out completely: size 25 and maximum 100 give 125.
    return static_cast<int32_t>(
        (static_cast<double>(m_marqueeSize + 100) * static_cast<double>(m_maximum) + 0.5) / 100.0);
}

int32_t ProgressBarState::SetPos(int32_t position)
{
    const int32_t old = m_position;
    m_position = position;
    // The upper bound is applied last and so wins when the range is reversed: with 10 to 5,
    // position 7 ends at 5.
    if (m_position < m_minimum)
        m_position = m_minimum;
    const int32_t upper = GetUpperBound();
    if (m_position > upper)
        m_position = upper;
    return old;
}


int32_t ProgressBarState::StepIt()
{
    // 64-bit so that a large step cannot overflow before the wrap-around brings it back.
    const int64_t s = static_cast<int64_t>(m_position) + m_step;
    int64_t next = s;
    // The overshoot is carried to the other end. In the range 0 to 100, 95 with step 10 gives 5,
    // and 3 with step -10 gives 93.
    if (s < m_minimum)
        next = m_maximum - (m_minimum - s);
    else if (s > m_maximum)
        next = m_minimum + (s - m_maximum);
    // Only one wrap is made, and SetPos cuts what is still outside: 50 with step 250 gives 200,
    // then 100.
    next = std::clamp<int64_t>(next, INT32_MIN, INT32_MAX);
    return SetPos(static_cast<int32_t>(next));
}

void ProgressBarState::SetMarquee(bool on)
{
    m_marquee = on;
    m_showPercent = false;
}

void ProgressBarState::MarqueeTick()
{
    const int32_t position = m_position;
    // The turn is decided before the move, so at a bound of 125 the next position is already 124.
    if (g_marqueeDirection == 1 && position >= GetUpperBound())
        g_marqueeDirection = -1;
    else if (g_marqueeDirection == -1 && position <= m_minimum)
        g_marqueeDirection = 1;
    SetPos(position + g_marqueeDirection);
}

int32_t ProgressBarState::GetMarqueeDirection()
{
    return g_marqueeDirection;
}

void ProgressBarState::SetMarqueeDirection(int32_t direction)
{
    g_marqueeDirection = direction;
}

double ProgressBarState::GetFraction() const
{
    if (!IsPaintable())
        return 0.0;
    // Subtracting as doubles keeps a range wider than 32 bits from overflowing.
    return (static_cast<double>(m_position) - m_minimum) / (static_cast<double>(m_maximum) - m_minimum);
}

ProgressBarSpan ProgressBarState::GetSpan(int32_t left, int32_t right) const
{
    // A range narrowed below the position leaves a fraction above 1: the bar stops at the edge.
    const int32_t end = left + static_cast<int32_t>(std::min(GetFraction(), 2.0) * (right - left));
    ProgressBarSpan span;
    if (!m_marquee) {
        span.barLeft = left;
        span.barRight = std::clamp(end, left, right);
        span.emptyLeftEnd = left;
        span.emptyRightStart = span.barRight;
        return span;
    }
    // The block's right end follows the position. From 0 to 200 with size 25 it is 50 wide: at
    // fraction 0.5 it covers 50 to 100, and at 1.25 both ends meet at 200, leaving nothing
    // visible.
    const int32_t width = ((right - left) * m_marqueeSize + 50) / 100;
    span.barLeft = end - width;
    if (span.barLeft <= left)
        span.barLeft = left;
    span.emptyLeftEnd = span.barLeft;
    span.barRight = end >= right ? right : end;
    span.emptyRightStart = span.barRight;
    return span;
}

std::u16string ProgressBarState::GetText(std::u16string_view windowText) const
{
    if (!m_showPercent)
        return std::u16string(windowText);
    // Rounded to the nearest whole number: 2 of 3 shows 67%.
    const int percent = static_cast<int>(GetFraction() * 100.0 + 0.5);
    std::u16string text;
    for (char c : std::to_string(percent))
        text += static_cast<char16_t>(c);
    text += u'%';
    return text;
}

int32_t ProgressTextX(int32_t alignment, int32_t left, int32_t right, int32_t width)
{
    if (alignment == 0)
        return left + 2;
    if (alignment == 2)
        return right - width - 3;
    // Any other alignment centres the text: 40 wide between 10 and 110 starts at 40.
    return (right - width - left) / 2 + left;
}

int32_t ProgressTextY(int32_t top, int32_t bottom, int32_t height)
{
    return (bottom - height - top) / 2 + top;
}

int32_t ClampProgressPercent(float percent)
{
    // NaN fails every comparison, so it needs its own test before the conversion to an integer.
    if (std::isnan(percent) || percent < 0.0f)
        return 0;
    if (percent > 100.0f)
        return 100;
    return static_cast<int32_t>(percent);
}

int32_t MultiplyDivide(int32_t number, int32_t numerator, int32_t denominator)
{
    if (denominator == 0)
        return -1;
    const int64_t product = static_cast<int64_t>(number) * numerator;
    // Adding half the divisor to the magnitude rounds halves away from zero: 5 * 1 / 2 gives 3,
    // and -5 * 1 / 2 gives -3. The sign is put back afterwards.
    const int64_t half = std::llabs(denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const int64_t magnitude = (std::llabs(product) + half) / std::llabs(denominator);
    const int64_t result = negative ? -magnitude : magnitude;
    // -1 reports a result that does not fit, as it does a zero denominator, but it can also be a
    // genuine result.
    if (result > INT32_MAX || result < INT32_MIN)
        return -1;
    return static_cast<int32_t>(result);
}

} // namespace Zelk::App
