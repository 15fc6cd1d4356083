#include "engine/objects/syntax/PDFDate.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

bool IsBlank(char byte)
{
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// The decimal integer at the start of the piece: leading blanks, an optional sign, then digits
// up to the first other byte; no digits give 0. Pieces are at most three bytes long.
int32_t ReadDecimal(std::string_view piece)
{
    size_t i = 0;
    while (i < piece.size() && IsBlank(piece[i]))
        ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-'))
        negative = piece[i++] == '-';
    int32_t value = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i)
        value = value * 10 + (piece[i] - '0');
    return negative ? -value : value;
}

// The piece of the text at [begin, end), or nothing when it does not lie wholly inside.
int32_t ReadPiece(const CAString& text, int32_t begin, int32_t end)
{
    if (end > text.GetLength())
        return 0;
    return ReadDecimal(text.View().substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

} // namespace

PDFDate::PDFDate()
{
    SetNow();
}

PDFDate::PDFDate(const CAString& text)
{
    Parse(text);
}

PDFDate::PDFDate(const PDFObjectLiteral& literal)
{
    Parse(literal.GetBytes());
}

void PDFDate::SetNow()
{
    SetNow(ReadSystemClock());
}

void PDFDate::SetNow(const ClockReading& now)
{
    const std::tm& local = now.local;
    const std::tm& universal = now.universal;
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    day = local.tm_mday;
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec;

    // The offset is at most a day, so the two dates differ by one day at most; comparing them
    // whole also covers the ends of months and years.
    auto localDate = std::tie(local.tm_year, local.tm_mon, local.tm_mday);
    auto universalDate = std::tie(universal.tm_year, universal.tm_mon, universal.tm_mday);
    timeZoneHours = local.tm_hour - universal.tm_hour;
    if (localDate > universalDate)
        timeZoneHours += 24;
    else if (localDate < universalDate)
        timeZoneHours -= 24;
}

ClockReading PDFDate::ReadSystemClock()
{
    std::time_t now = std::time(nullptr);
    ClockReading reading;
    localtime_r(&now, &reading.local);
    gmtime_r(&now, &reading.universal);
    return reading;
}

void PDFDate::Parse(const CAString& text)
{
    year = ReadPiece(text, 2, 6);
    month = ReadPiece(text, 6, 8);
    day = ReadPiece(text, 8, 10);
    hour = ReadPiece(text, 10, 12);
    minute = ReadPiece(text, 12, 14);
    second = ReadPiece(text, 14, 16);
    timeZoneHours = ReadPiece(text, 16, 19);
}

CAString PDFDate::ToPDFString() const
{
    CAString text("D:");
    text += FormatNumber(year, 4);
    for (int32_t value : {month, day, hour, minute, second})
        text += FormatNumber(value, 2);
    text.AppendChar(timeZoneHours >= 0 ? '+' : '-');
    text += FormatNumber(timeZoneHours, 2);
    text += "'00'";
    return text;
}

std::shared_ptr<PDFObjectLiteral> PDFDate::ToPDFLiteral() const
{
    return std::make_shared<PDFObjectLiteral>(ToPDFString());
}

CAString PDFDate::ToDisplayString() const
{
    CAString text = FormatNumber(year, 4);
    text += ".";
    text += FormatNumber(month, 2);
    text += ".";
    text += FormatNumber(day, 2);
    text += " ";
    text += FormatNumber(hour, 2);
    text += ":";
    text += FormatNumber(minute, 2);
    return text;
}

CAString PDFDate::ToDisplayStringWithSeconds() const
{
    CAString text = ToDisplayString();
    text += ":";
    text += FormatNumber(second, 2);
    return text;
}

CAString PDFDate::ToLongDisplayString() const
{
    CAString text = FormatNumber(day, 2);
    text += ".";
    text += FormatNumber(month, 2);
    text += ".";
    text += FormatNumber(year, 4);
    text += " ";
    text += FormatNumber(hour, 2);
    text += ":";
    text += FormatNumber(minute, 2);
    text += ":";
    text += FormatNumber(second, 2);
    return text;
}

CAString PDFDate::FormatNumber(int32_t value, int32_t width)
{
    // Widened first: the absolute value of the smallest 32-bit integer does not fit in 32 bits.
    int64_t magnitude = std::llabs(static_cast<int64_t>(value));
    if (magnitude == 0)
        return CAString("00");
    std::string digits = std::to_string(magnitude);
    if (width > static_cast<int32_t>(digits.size()))
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return CAString(std::move(digits));
}

} // namespace Zelk
