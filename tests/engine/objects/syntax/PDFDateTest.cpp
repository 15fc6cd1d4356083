/*
 * Checks a date that can be set from a pair of clock readings, written as a PDF date string or as
 * display text, and parsed back from such a string. The time zone is a whole number of hours,
 * positive when local time is ahead of universal time. The helpers build clock readings and dates
 * from plain calendar numbers and flatten a date into an array, so that one comparison covers all
 * seven members.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <limits>
#include <string>

#include "engine/objects/syntax/PDFDate.h"
#include "engine/objects/syntax/PDF_Objects.h"

using namespace Zelk;

namespace {

// std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2. The
// weekday and day of the year stay 0, so the zone has to come from the date and time alone.
std::tm Calendar(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

std::array<int32_t, 7> Members(const PDFDate& date)
{
    return {date.year, date.month, date.day, date.hour, date.minute, date.second, date.timeZoneHours};
}

PDFDate Date(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
             int32_t zone)
{
    // Parsing an empty text gives a date of zeros, whereas the default constructor reads the
    // system clock.
    PDFDate date(CAString(""));
    date.year = year, date.month = month, date.day = day;
    date.hour = hour, date.minute = minute, date.second = second;
    date.timeZoneHours = zone;
    return date;
}

} // namespace

// The zone is local minus universal time with the change of day counted in: 23:30 against 4:30 the
// next day is 23 - 28 = -5. Day numbers alone mislead at the end of a month: 0:30 on 1 March
// against 15:30 on 29 February is 9 hours ahead, though 1 is less than 29.
TEST(PDFDate, TimeZoneFromTheClockAcrossDayBoundaries)
{
    struct Case
    {
        const char* name;
        std::tm local;
        std::tm universal;
        int32_t zone;
    };
    const Case cases[] = {
        {"same day, ahead", Calendar(2024, 3, 3, 9, 5, 7), Calendar(2024, 3, 3, 8, 5, 7), 1},
        {"universal time", Calendar(2024, 3, 3, 9, 5, 7), Calendar(2024, 3, 3, 9, 5, 7), 0},
        {"universal already next day", Calendar(2024, 3, 3, 23, 30, 0), Calendar(2024, 3, 4, 4, 30, 0), -5},
        {"universal still day before", Calendar(2024, 3, 4, 1, 0, 0), Calendar(2024, 3, 3, 23, 0, 0), 2},
        {"across the end of February", Calendar(2024, 3, 1, 0, 30, 0), Calendar(2024, 2, 29, 15, 30, 0), 9},
        {"across the end of a year, ahead", Calendar(2025, 1, 1, 0, 30, 0), Calendar(2024, 12, 31, 22, 30, 0),
         2},
        {"across the end of a year, behind", Calendar(2024, 12, 31, 20, 0, 0), Calendar(2025, 1, 1, 1, 0, 0),
         -5},
        {"fourteen hours ahead", Calendar(2024, 6, 2, 10, 0, 0), Calendar(2024, 6, 1, 20, 0, 0), 14},
    };
    for (const Case& c : cases) {
        PDFDate date(CAString(""));
        date.SetNow(ClockReading{c.local, c.universal});
        EXPECT_EQ(date.timeZoneHours, c.zone) << c.name;
        // The date keeps the local reading, not the universal one; 1900 and 1 turn the tm counts
        // back into calendar numbers.
        EXPECT_EQ(date.year, c.local.tm_year + 1900) << c.name;
        EXPECT_EQ(date.month, c.local.tm_mon + 1) << c.name;
        EXPECT_EQ(date.day, c.local.tm_mday) << c.name;
        EXPECT_EQ(date.hour, c.local.tm_hour) << c.name;
        EXPECT_EQ(date.minute, c.local.tm_min) << c.name;
    }

    // The system clock: the year is plausible and the zone within a day.
    PDFDate now;
    // This reading differs from run to run, so bounds are all that can be tested.
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.timeZoneHours, -14);
    EXPECT_LE(now.timeZoneHours, 14);
}

TEST(PDFDate, WritesAndDisplays)
{
    struct Case
    {
        PDFDate date;
        const char* pdf;
        const char* display;
        const char* withSeconds;
    };
    // The zone is a sign and two digits, and a zone of 0 takes the plus sign. With all members 0
    // the year shrinks to two digits, so "D:" is followed by twelve zeros instead of fourteen.
    const Case cases[] = {
        {Date(2024, 3, 3, 9, 5, 7, 1), "D:20240303090507+01'00'", "2024.03.03 09:05", "2024.03.03 09:05:07"},
        {Date(2024, 3, 3, 9, 5, 7, -5), "D:20240303090507-05'00'", "2024.03.03 09:05", "2024.03.03 09:05:07"},
        {Date(2024, 3, 3, 9, 5, 7, 0), "D:20240303090507+00'00'", "2024.03.03 09:05", "2024.03.03 09:05:07"},
        {Date(1999, 12, 31, 23, 59, 59, 14), "D:19991231235959+14'00'", "1999.12.31 23:59",
         "1999.12.31 23:59:59"},
        // 0 is written as two zeros whatever the width.
        {Date(0, 0, 0, 0, 0, 0, 0), "D:000000000000+00'00'", "00.00.00 00:00", "00.00.00 00:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.date.ToPDFString().Str(), c.pdf);
        EXPECT_EQ(c.date.ToDisplayString().Str(), c.display);
        EXPECT_EQ(c.date.ToDisplayStringWithSeconds().Str(), c.withSeconds);
    }

    // Round trip through a string object: the literal carries the same text as ToPDFString, and
    // parsing it gives back all seven members.
    std::shared_ptr<PDFObjectLiteral> literal = Date(2024, 3, 3, 9, 5, 7, 1).ToPDFLiteral();
    ASSERT_TRUE(literal);
    EXPECT_EQ(literal->GetBytes().Str(), "D:20240303090507+01'00'");
    EXPECT_EQ(Members(PDFDate(*literal)), (std::array<int32_t, 7>{2024, 3, 3, 9, 5, 7, 1}));

    struct Number
    {
        int32_t value;
        int32_t width;
        const char* text;
    };
    // The width is a minimum, so 123 at width 2 keeps its three digits. The sign is dropped. The
    // smallest int32_t has the magnitude 2147483648, which does not fit in int32_t, so plain
    // negation in that type would overflow.
    const Number numbers[] = {
        {7, 2, "07"},  {2024, 4, "2024"}, {123, 2, "123"},
        {-5, 2, "05"}, {0, 4, "00"},      {0, 1, "00"},
        {5, 0, "5"},   {42, 6, "000042"}, {std::numeric_limits<int32_t>::min(), 2, "2147483648"},
    };
    for (const Number& n : numbers)
        EXPECT_EQ(PDFDate::FormatNumber(n.value, n.width).Str(), n.text) << n.value << " width " << n.width;
}

TEST(PDFDate, ParsesFixedPlaces)
{
    using M = std::array<int32_t, 7>;
    struct Case
    {
        const char* text;
        M members;
    };
    // The year is read from places 2 to 5, then month, day, hour, minute and second from two
    // places each, the sign from place 16 and the zone from 17 and 18. A piece cut short counts as
    // 0: "D:202" has no year and "+1" no zone. In the last case place 16 is a space and the zone
    // piece is "+3", which reads as 3.
    const Case cases[] = {
        {"D:20240303090507+01'00'", {2024, 3, 3, 9, 5, 7, 1}},
        {"D:20240303090507-05'00'", {2024, 3, 3, 9, 5, 7, -5}},
        {"D:20240303090507Z", {2024, 3, 3, 9, 5, 7, 0}},
        {"D:20240303090507Z00'00'", {2024, 3, 3, 9, 5, 7, 0}},
        {"D:2024", {2024, 0, 0, 0, 0, 0, 0}},
        {"D:202", {0, 0, 0, 0, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0, 0}},
        // The prefix is not checked; pieces read digits up to the first other byte.
        {"xx2024 3 3x9", {2024, 3, 3, 0, 0, 0, 0}},
        {"D:-0241203", {-24, 12, 3, 0, 0, 0, 0}},
        {"D:20240303090507+1", {2024, 3, 3, 9, 5, 7, 0}},
        {"D:20240303090507 +3'", {2024, 3, 3, 9, 5, 7, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Members(PDFDate(CAString(c.text))), c.members) << '"' << c.text << '"';

    // A date parsed over an earlier one replaces every member.
    PDFDate date(CAString("D:19990101000000+05'00'"));
    // The new text ends after the year, so month, day and zone must fall back to 0 instead of
    // keeping 1, 1 and 5.
    date.Parse(CAString("D:2024"));
    EXPECT_EQ(Members(date), (M{2024, 0, 0, 0, 0, 0, 0}));
}
