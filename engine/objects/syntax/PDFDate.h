#pragma once

// PDFDate: the engine's date record, read from and written as the PDF date text
// ("D:YYYYMMDDHHmmSS+HH'00'") that document information, annotations and embedded files keep,
// and shown in the user interface. The time zone is kept in whole hours only. Plain value.
#include <cstdint>
#include <ctime>
#include <memory>

#include "engine/objects/base/AString.h"

namespace Zelk {

class PDFObjectLiteral;

// One instant as the clock gives it, in local and in universal calendar time. Only the fields
// year, month, day of the month, hour, minute and second are read.
struct ClockReading
{
    std::tm local{};
    std::tm universal{};
};

class PDFDate
{
public:
    // The current time of the system clock.
    PDFDate();
    // All members 0, then the text read as Parse reads it.
    explicit PDFDate(const CAString& text);
    explicit PDFDate(const PDFObjectLiteral& literal);

    // The local time of the clock and the time zone in whole hours: the local hour minus the
    // universal hour, corrected by 24 when the two fall on different days.
    void SetNow();
    void SetNow(const ClockReading& now);
    static ClockReading ReadSystemClock();

    // Reads the text at fixed places without checking the "D:" prefix: year at bytes 2 to 5,
    // then two bytes each for month, day, hour, minute and second, and a sign with two digits for
    // the time-zone hours at 16 to 18. A piece is read as a decimal integer (leading blanks, a
    // sign, digits up to the first other byte); a piece without digits or not wholly inside the
    // text gives 0. Never fails.
    void Parse(const CAString& text);

    // "D:", year, month, day, hour, minute, second, the sign of the time zone, its hours and
    // "'00'", the numbers through FormatNumber.
    CAString ToPDFString() const;
    std::shared_ptr<PDFObjectLiteral> ToPDFLiteral() const;
    // "YYYY.MM.DD HH:mm", and with ":SS" appended.
    CAString ToDisplayString() const;
    CAString ToDisplayStringWithSeconds() const;
    // "DD.MM.YYYY HH:mm:SS", as the document properties show a date.
    CAString ToLongDisplayString() const;

    // The absolute value in decimal, padded with zeros on the left to the width; 0 gives "00"
    // whatever the width.
    static CAString FormatNumber(int32_t value, int32_t width);

    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    // Local time minus universal time, in whole hours (positive when local time is ahead).
    int32_t timeZoneHours = 0;
};

} // namespace Zelk
