#pragma once

// ScriptFormat: the text formatting of the scripts' util object, free of the script engine:
// printf's directives, printx's character masks, and printd's and scand's date tokens. Texts are
// UTF-16 throughout. The formats come from documents: nothing here hands them to a C format, and
// every width and precision is bounded.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Zelk::App::Scripting {

// The values of a printf call after its format, converted only when a directive uses them.
class PrintfValues
{
public:
    virtual ~PrintfValues() = default;
    virtual size_t Count() const = 0;
    // The value as a number (NaN when it converts to none).
    virtual double Number(size_t index) const = 0;
    // The value's string form.
    virtual std::u16string Text(size_t index) const = 0;
};

// The widest field and the most decimals a directive asks for that are honoured.
inline constexpr int32_t kPrintfMaxWidth = 100;
inline constexpr int32_t kPrintfMaxPrecision = 20;

// Formats the values by the format: "%%" gives "%"; a directive "%[,S][flags][width][.prec]C"
// formats the next value with C one of d, f, s, x (S the separator style 0 to 4, flags "+",
// " ", "0", "#"); a directive that ends at the first such letter but does not read that way is
// written as it stands, its value used up; a "%" without a value left, or without a letter
// after it, is dropped.
std::u16string FormatPrintf(std::u16string_view format, const PrintfValues& values);

// One directive (the text after its "%", up to and including the conversion letter) with its
// value; empty when it does not read as a directive.
std::optional<std::u16string> FormatPrintfDirective(std::u16string_view directive, const PrintfValues& values,
                                                    size_t index);

// What printx throws when the source has no character for a mask position.
class MaskMismatch : public std::runtime_error
{
public:
    MaskMismatch() : std::runtime_error("ppc") {}
};

// Pushes the source through the mask: "9" a digit, "A" a letter, "X" a letter or digit (others
// skipped), "?" any character; ">", "<", "=" set upper, lower or unchanged case; "\" takes the
// next mask character literally except 9, A, X and ?; "*" copies the rest unchanged and stops;
// anything else is copied. Throws MaskMismatch when the source runs out under 9, A, X or ?.
std::u16string ApplyPrintxMask(std::u16string_view mask, std::u16string_view source);

// A date in local time as the date tokens use it; month 1 to 12, weekday 0 (Sunday) to 6.
struct DateParts
{
    int32_t year = 1970;
    int32_t month = 1;
    int32_t day = 1;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t weekday = 4;

    bool operator==(const DateParts&) const = default;
};

// The formats printd's numbers name: 0, 1 and 2; empty for any other number.
std::optional<std::u16string_view> NamedDateFormat(double number);

// The date by the format's tokens: mmmm, mmm, mm, m (month), dddd, ddd, dd, d (weekday names and
// the day), yyyy, yy, HH, H (24-hour), hh, h (12-hour), MM, M (minutes), ss, s, tt, t ("am"/"pm",
// "a"/"p"); "\" copies the next character; anything else is copied.
std::u16string FormatDate(std::u16string_view format, const DateParts& date);

// The date a text gives read by the same tokens (names in any case, numbers of one or two digits,
// up to four for yyyy); empty when the text does not fit the format or names no real date.
// Parts the format leaves out: thisYear, January, the 1st, midnight. The weekday is computed.
std::optional<DateParts> ParseDate(std::u16string_view format, std::u16string_view text, int32_t thisYear);

} // namespace Zelk::App::Scripting
