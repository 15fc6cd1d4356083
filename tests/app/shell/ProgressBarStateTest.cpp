#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/shell/core/ProgressBarState.h"

using namespace Zelk::App;

TEST(ProgressBarState, WorkerPercentIsClampedAndTruncated)
{
    const struct
    {
        float value;
        int32_t expected;
    } cases[] = {{-5.0f, 0},
                 {250.0f, 100},
                 {37.9f, 37},
                 {0.0f, 0},
                 {100.0f, 100},
                 {99.99f, 99},
                 {-0.5f, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 100}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampProgressPercent(c.value), c.expected) << c.value;
}

TEST(ProgressBarState, PositionStaysInRangeAndReturnsTheOldOne)
{
    ProgressBarState bar;
    EXPECT_EQ(bar.SetPos(40), 0);
    EXPECT_EQ(bar.SetPos(-7), 40);
    EXPECT_EQ(bar.GetPos(), 0);
    bar.SetPos(180);
    EXPECT_EQ(bar.GetPos(), 100);
    EXPECT_EQ(bar.DeltaPos(-30), 100);
    EXPECT_EQ(bar.GetPos(), 70);

    // The 16-bit range answers the old range packed, maximum high and minimum low.
    EXPECT_EQ(bar.SetRange16(10, 300), (100u << 16) | 0u);
    EXPECT_EQ(bar.SetRange32(-2, 50), (300u << 16) | 10u);
    EXPECT_EQ(bar.SetRange32(0, 100), (50u << 16) | 0xFFFEu);
    ProgressRange range;
    EXPECT_EQ(bar.GetRange(true, &range), 0);
    EXPECT_EQ(bar.GetRange(false, nullptr), 100);
    EXPECT_EQ(range.low, 0);
    EXPECT_EQ(range.high, 100);
}

TEST(ProgressBarState, SteppingWrapsAroundAtBothEnds)
{
    ProgressBarState bar;
    bar.SetPos(95);
    EXPECT_EQ(bar.StepIt(), 95); // the default step is 10
    EXPECT_EQ(bar.GetPos(), 5);
    EXPECT_EQ(bar.SetStep(-8), ProgressBarState::kDefaultStep);
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 97); // 5 − 8 = −3: three below the minimum is three below the maximum
    bar.SetStep(1);
    bar.SetPos(40);
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 41);
}

TEST(ProgressBarState, MarqueeRunsPastTheEndAndBounces)
{
    ProgressBarState bar;
    EXPECT_EQ(bar.GetUpperBound(), 100);
    bar.SetMarquee(true);
    EXPECT_FALSE(bar.GetShowPercent());
    // ((20 + 100) × 100 + 0.5) / 100 = 120; with a size of 33 and a maximum of 7, 9.31 → 9.
    EXPECT_EQ(bar.GetUpperBound(), 120);
    bar.SetPos(500);
    EXPECT_EQ(bar.GetPos(), 120);
    bar.SetMarqueeSize(33);
    bar.SetRange32(0, 7);
    EXPECT_EQ(bar.GetUpperBound(), 9);

    bar.SetPos(8);
    ProgressBarState::SetMarqueeDirection(1);
    bar.MarqueeTick();
    EXPECT_EQ(bar.GetPos(), 9);
    bar.MarqueeTick(); // at the bound: turns back
    EXPECT_EQ(bar.GetPos(), 8);
    EXPECT_EQ(ProgressBarState::GetMarqueeDirection(), -1);
    // The direction is shared: another bar at its minimum turns it forward again.
    ProgressBarState other;
    other.SetMarquee(true);
    other.MarqueeTick();
    EXPECT_EQ(other.GetPos(), 1);
    EXPECT_EQ(ProgressBarState::GetMarqueeDirection(), 1);
    bar.MarqueeTick();
    EXPECT_EQ(bar.GetPos(), 9);

    bar.SetMarquee(false);
    EXPECT_EQ(bar.GetUpperBound(), 7);
    ProgressBarState::SetMarqueeDirection(1);
}

TEST(ProgressBarState, SpansOfTheBarAndTheMarqueeBlock)
{
    ProgressBarState bar;
    bar.SetPos(25);
    ProgressBarSpan span = bar.GetSpan(2, 202); // 200 pixels inside
    EXPECT_EQ(span.barLeft, 2);
    EXPECT_EQ(span.barRight, 52);
    EXPECT_EQ(span.emptyRightStart, 52);

    bar.SetPos(0);
    span = bar.GetSpan(2, 202);
    EXPECT_EQ(span.barRight, span.barLeft);

    // The marquee block is a fifth of the length and is cut at both ends.
    bar.SetMarquee(true);
    const struct
    {
        int32_t position, barLeft, barRight;
    } marquee[] = {{50, 62, 102}, {10, 2, 22}, {100, 162, 202}, {0, 2, 2}};
    for (const auto& m : marquee) {
        bar.SetPos(m.position);
        span = bar.GetSpan(2, 202);
        EXPECT_EQ(span.barLeft, m.barLeft) << m.position;
        EXPECT_EQ(span.barRight, m.barRight) << m.position;
        EXPECT_EQ(span.emptyLeftEnd, m.barLeft) << m.position;
        EXPECT_EQ(span.emptyRightStart, m.barRight) << m.position;
    }

    // Past the end (9 of 8 is 1.125, exact in binary): the block's right part is cut off.
    bar.SetRange32(0, 8);
    bar.SetPos(9);
    span = bar.GetSpan(2, 202);
    EXPECT_EQ(span.barLeft, 187);
    EXPECT_EQ(span.barRight, 202);

    // A range narrowed below the position keeps the bar inside.
    ProgressBarState narrowed;
    narrowed.SetPos(90);
    narrowed.SetRange32(0, 30);
    EXPECT_EQ(narrowed.GetSpan(0, 100).barRight, 100);
}

TEST(ProgressBarState, TextAndItsPlace)
{
    ProgressBarState bar;
    EXPECT_EQ(bar.GetText(u"status"), u"0%");
    bar.SetPos(50);
    EXPECT_EQ(bar.GetText(u"status"), u"50%");
    bar.SetRange32(0, 3);
    bar.SetPos(2); // 66.67 rounds up
    EXPECT_EQ(bar.GetText(u""), u"67%");
    EXPECT_TRUE(bar.SetShowPercent(false));
    EXPECT_EQ(bar.GetText(u"status"), u"status");

    bar.SetRange32(5, 5);
    EXPECT_FALSE(bar.IsPaintable());
    EXPECT_EQ(bar.GetFraction(), 0.0);

    // Left, right and centred (also for an unknown alignment) in [2, 202) for a 41 pixel text.
    const struct
    {
        int32_t alignment, x;
    } places[] = {{0, 4}, {2, 158}, {1, 81}, {7, 81}};
    for (const auto& p : places)
        EXPECT_EQ(ProgressTextX(p.alignment, 2, 202, 41), p.x) << p.alignment;
    EXPECT_EQ(ProgressTextY(2, 23, 13), 6);
}

TEST(ProgressBarState, MultiplyDivideRounds)
{
    EXPECT_EQ(MultiplyDivide(9, 96, 72), 12);
    EXPECT_EQ(MultiplyDivide(9, 120, 72), 15);
    EXPECT_EQ(MultiplyDivide(9, 100, 72), 13); // 12.5 rounds away from zero
    EXPECT_EQ(MultiplyDivide(-9, 100, 72), -13);
    EXPECT_EQ(MultiplyDivide(9, 96, 0), -1);
}
