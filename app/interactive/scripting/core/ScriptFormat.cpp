/*
 * Turns values and dates into text by format strings, and reads dates back from text. FormatPrintf
 * cuts each directive out of its format and passes it to FormatPrintfDirective, which parses it
 * and renders a number or takes the value's text. FormatDate and ParseDate split their formats
 * with the same TokenAt, so a format means the same tokens in both directions. No state is kept
 * between calls. Input that does not fit gives an empty optional, except in ApplyPrintxMask, which
 * throws.
 */
#include "app/interactive/scripting/core/ScriptFormat.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <span>
#include <utility>

namespace Zelk::App::Scripting {

namespace {

constexpr std::u16string_view kConversions = u"dfsx";

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Each char becomes one UTF-16 unit, which is right for ASCII only; the callers pass digits and
// hex letters.
std::u16string Widen(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

// The separators of the styles ",0" to ",4"; the style 1 ones when a directive names none.
struct Separators
{
    // 0 stands for no grouping, which Grouped tests for.
    char16_t group;
    char16_t decimal;
};

// The index is the style digit. With two decimals, 1234.5 reads "1,234.50", "1234.50", "1.234,50",
// "1234,50" and "1'234.50" in styles 0 to 4.
constexpr std::array<Separators, 5> kSeparators = {{
    {u',', u'.'},
    {0, u'.'},
    {u'.', u','},
    {0, u','},
    {u'\'', u'.'},
}};

struct Directive
{
    Separators separators = kSeparators[1];
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool point = false;
    int32_t width = 0;
    // Empty is not the same as 0: without a precision f writes six decimals, with 0 it writes
    // none.
    std::optional<int32_t> precision;
    char16_t conversion = 0;
};

// Reads the parts in a fixed order, moving one position through the text. In ",2+08.2f" that gives
// style 2, the plus and zero flags, width 8, precision 2 and the conversion f.
std::optional<Directive> ReadDirective(std::u16string_view text)
{
    Directive directive;
    size_t at = 0;
    if (at < text.size() && text[at] == u',') {
        if (at + 1 >= text.size() || text[at + 1] < u'0' || text[at + 1] > u'4')
            return std::nullopt;
        directive.separators = kSeparators[static_cast<size_t>(text[at + 1] - u'0')];
        at += 2;
    }
    // Flags may come in any order and repeat. A leading "0" is taken here, so the width starts at
    // its first other digit.
    for (; at < text.size(); ++at) {
        const char16_t c = text[at];
        if (c == u'+')
            directive.plus = true;
        else if (c == u' ')
            directive.space = true;
        else if (c == u'0')
            directive.zero = true;
        else if (c == u'#')
            directive.point = true;
        else
            break;
    }
    // Digits only, and no more than the bounds: the rest of a long number changes nothing.
    auto readNumber = [&](int32_t bound) {
        int32_t number = 0;
        // Clamping at every step keeps the product small, so a digit run of any length cannot
        // overflow. No digits at all give 0, so ".f" means precision 0.
        for (; at < text.size() && IsDigit(text[at]); ++at)
            number = std::min(bound, number * 10 + (text[at] - u'0'));
        return number;
    };
    directive.width = readNumber(kPrintfMaxWidth);
    if (at < text.size() && text[at] == u'.') {
        ++at;
        directive.precision = readNumber(kPrintfMaxPrecision);
    }
    // Exactly one character may be left. The length test comes first, so text[at] is not read past
    // the end.
    if (at + 1 != text.size() || kConversions.find(text[at]) == std::u16string_view::npos)
        return std::nullopt;
    directive.conversion = text[at];
    return directive;
}

// ToInt32 of a script number: the integer part modulo 2^32, 0 for NaN and the infinities.
int32_t ToInt32(double number)
{
    if (!std::isfinite(number))
        return 0;
    // The remainder is taken before the cast because converting a double outside the range of
    // uint32_t is undefined. 3000000000 comes out as -1294967296, and -1 goes through 4294967295
    // back to -1.
    const double wrapped = std::fmod(std::trunc(number), 4294967296.0);
    const double unsigned32 = wrapped < 0 ? wrapped + 4294967296.0 : wrapped;
    return static_cast<int32_t>(static_cast<uint32_t>(unsigned32));
}

std::u16string Grouped(std::u16string_view digits, char16_t separator)
{
    if (!separator)
        return std::u16string(digits);
    std::u16string result;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits left are a multiple of three: "1234567" gets one
        // with 6 and one with 3 left. The test on i keeps "123456" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += separator;
        result += digits[i];
    }
    return result;
}

// The digits of a finite non-negative number rounded to the decimals, an exact half away from
// zero (as script numbers' toFixed does; C's formatting would take the even neighbour). glibc
// writes a double's exact value, and no double has more than 1074 decimals.
void FixedDigits(double magnitude, int32_t decimals, std::string& whole, std::string& fraction)
{
    // The largest double has 309 whole digits; with the point, 1080 decimals and the terminator it
    // fits.
    std::array<char, 1500> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.1080f", magnitude);
    const std::string_view exact(buffer.data());
    const size_t point = exact.find('.');
    whole = std::string(exact.substr(0, point));
    const std::string_view rest = exact.substr(point + 1);
    fraction = std::string(rest.substr(0, static_cast<size_t>(decimals)));
    // The text is the exact value, so the first dropped digit alone decides. 2.5 without decimals
    // becomes 3, while 1.005 to two decimals stays 1.00, as the stored double lies just below the
    // half.
    if (rest[static_cast<size_t>(decimals)] < '5')
        return;
    // The carry runs over whole and fraction as one string. 99.96 to one decimal gives "999",
    // turns into "000" and then "1000", and is split into "100" and "0" because the fraction keeps
    // its length.
    std::string all = whole + fraction;
    size_t i = all.size();
    while (i > 0 && all[i - 1] == '9')
        all[--i] = '0';
    if (i == 0)
        all.insert(all.begin(), '1');
    else
        ++all[i - 1];
    whole = all.substr(0, all.size() - fraction.size());
    fraction = all.substr(all.size() - fraction.size());
}

// Sign and body are built apart so that padding zeros can go between them: -5 with "05d" gives
// "-0005", with "5d" it gives "   -5".
std::u16string FormatNumber(const Directive& directive, double number)
{
    std::u16string sign;
    std::u16string body;
    bool finite = true;
    // Hex shows the 32 bits of the value, so -1 gives FFFFFFFF and the sign flags have no effect.
    if (directive.conversion == u'x') {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", static_cast<uint32_t>(ToInt32(number)));
        body = Widen(hex);
        if (directive.precision && body.size() < static_cast<size_t>(*directive.precision))
            body.insert(0, static_cast<size_t>(*directive.precision) - body.size(), u'0');
    } else {
        bool negative = false;
        if (directive.conversion == u'd') {
            // Held in 64 bits so that negating -2147483648 does not overflow.
            const int64_t value = ToInt32(number);
            negative = value < 0;
            std::u16string digits = Widen(std::to_string(negative ? -value : value));
            // Precision zeros go in before grouping and are grouped with the rest: 42 with ",0.6d"
            // gives "000,042".
            if (directive.precision && digits.size() < static_cast<size_t>(*directive.precision))
                digits.insert(0, static_cast<size_t>(*directive.precision) - digits.size(), u'0');
            body = Grouped(digits, directive.separators.group);
        } else if (std::isnan(number)) {
            finite = false;
            body = u"NaN";
        } else {
            // The sign is taken before rounding, so -0.001 to two decimals gives "-0.00"; negative
            // zero itself gets no sign.
            negative = number < 0;
            if (std::isinf(number)) {
                finite = false;
                body = u"Infinity";
            } else {
                std::string whole;
                std::string fraction;
                FixedDigits(std::fabs(number), directive.precision.value_or(6), whole, fraction);
                body = Grouped(Widen(whole), directive.separators.group);
                // The "#" flag keeps the separator when no decimals follow: 3 with "#.0f" gives
                // "3.".
                if (!fraction.empty() || directive.point)
                    body += directive.separators.decimal;
                body += Widen(fraction);
            }
        }
        if (negative)
            sign = u"-";
        else if (directive.plus)
            sign = u"+";
        else if (directive.space)
            sign = u" ";
    }
    const size_t width = static_cast<size_t>(directive.width);
    const size_t length = sign.size() + body.size();
    if (length >= width)
        return sign + body;
    // Width zeros are added after grouping and get no separators: 1234 with ",008d" gives
    // "0001,234". NaN and Infinity are padded with spaces even under the zero flag.
    if (directive.zero && finite)
        return sign + std::u16string(width - length, u'0') + body;
    return std::u16string(width - length, u' ') + sign + body;
}

constexpr std::array<std::u16string_view, 12> kMonths = {u"January",   u"February", u"March",    u"April",
                                                         u"May",       u"June",     u"July",     u"August",
                                                         u"September", u"October",  u"November", u"December"};
// Sunday comes first to match weekday 0. As with the months, the first three letters of a name
// serve as its short form.
constexpr std::array<std::u16string_view, 7> kDays = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                      u"Thursday", u"Friday", u"Saturday"};

// The token at the start of the format: its letter and length (1 to 4); length 0 for a character
// that is no token.
struct Token
{
    char16_t letter = 0;
    size_t length = 0;
};

Token TokenAt(std::u16string_view format, size_t at)
{
    const char16_t c = format[at];
    size_t run = 1;
    while (at + run < format.size() && format[at + run] == c)
        ++run;
    switch (c) {
    case u'm':
    case u'd':
        return {c, std::min<size_t>(run, 4)};
    case u'y':
        // A run of three "y" is read as "yy" and a single "y", which is no token and counts as
        // plain text.
        return run >= 4 ? Token{c, 4} : run >= 2 ? Token{c, 2} : Token{};
    case u'H':
    case u'h':
    case u'M':
    case u's':
    case u't':
        return {c, std::min<size_t>(run, 2)};
    default:
        return {};
    }
}

// Pads with zeros but never cuts: 12 asked for with one digit stays "12".
std::u16string Number(int32_t value, size_t digits)
{
    std::u16string text = Widen(std::to_string(value));
    if (value >= 0 && text.size() < digits)
        text.insert(0, digits - text.size(), u'0');
    return text;
}

char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Whether the text at the position starts with the word, in any case.
bool StartsWithWord(std::u16string_view text, size_t at, std::u16string_view word)
{
    // The position must not lie beyond the end of the text, or the unsigned subtraction would
    // wrap.
    if (text.size() - at < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Lower(text[at + i]) != Lower(word[i]))
            return false;
    return true;
}

// The longest of the names or their three-letter forms at the position: its index and length.
std::optional<std::pair<size_t, size_t>> MatchName(std::u16string_view text, size_t at,
                                                   std::span<const std::u16string_view> names)
{
    // Full names are tried first; otherwise "March" would match as "Mar" and leave "ch" in the
    // text.
    for (size_t i = 0; i < names.size(); ++i)
        if (StartsWithWord(text, at, names[i]))
            return std::make_pair(i, names[i].size());
    for (size_t i = 0; i < names.size(); ++i)
        if (StartsWithWord(text, at, names[i].substr(0, 3)))
            return std::make_pair(i, size_t{3});
    return std::nullopt;
}

// Up to the digits' count of decimal digits at the position, at least one.
std::optional<int32_t> ReadDigits(std::u16string_view text, size_t& at, size_t most)
{
    int32_t value = 0;
    size_t read = 0;
    // The limit lets numbers stand without separators: under "yyyymmdd", "20240315" splits into
    // 2024, 03 and 15. Callers ask for four digits at most, so the value cannot overflow.
    while (read < most && at < text.size() && IsDigit(text[at])) {
        value = value * 10 + (text[at++] - u'0');
        ++read;
    }
    if (read == 0)
        return std::nullopt;
    return value;
}

bool IsLetter(char16_t c)
{
    // From 0xC0 up every unit counts as a letter except the multiplication and division signs;
    // there is no finer test for other scripts.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

char16_t ToCase(char16_t c, int32_t mode)
{
    // ASCII and Latin-1 letters change case; the others stay as they are.
    const bool latinUpper = (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
    // 0xDF and 0xFF are left out because their capitals do not lie 0x20 below them.
    const bool latinLower = (c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
    if (mode > 0 && latinLower)
        return static_cast<char16_t>(c - 0x20);
    if (mode < 0 && latinUpper)
        return static_cast<char16_t>(c + 0x20);
    return c;
}

} // namespace

std::optional<std::u16string> FormatPrintfDirective(std::u16string_view text, const PrintfValues& values,
                                                    size_t index)
{
    const std::optional<Directive> directive = ReadDirective(text);
    if (!directive)
        return std::nullopt;
    // The text is returned as it is; width, precision and flags do not change it.
    if (directive->conversion == u's')
        return values.Text(index);
    return FormatNumber(*directive, values.Number(index));
}

std::u16string FormatPrintf(std::u16string_view format, const PrintfValues& values)
{
    std::u16string output;
    size_t next = 0;
    size_t at = 0;
    while (at < format.size()) {
        if (format[at] != u'%') {
            output += format[at++];
            continue;
        }
        // Only the "%" is dropped and the letters after it are copied as text: "%d of %d" with the
        // single value 3 gives "3 of d".
        if (next >= values.Count()) {
            ++at;
            continue;
        }
        const size_t end = format.find_first_of(u"%dfsx", at + 1);
        if (end == std::u16string_view::npos) {
            ++at;
            continue;
        }
        // Whatever stands between the two signs is dropped, so "%5%" also writes "%". No value is
        // used up.
        if (format[end] == u'%') {
            output += u'%';
            at = end + 1;
            continue;
        }
        const std::u16string_view directive = format.substr(at + 1, end - at);
        // An unreadable directive such as "%,9d" is copied out, but its value still counts as
        // used, so the later directives keep the values meant for them.
        if (std::optional<std::u16string> formatted = FormatPrintfDirective(directive, values, next))
            output += *formatted;
        else
            output.append(u"%").append(directive);
        ++next;
        at = end + 1;
    }
    return output;
}

// Mask and source are each walked once, forwards. "(999) 999-9999" over "555 123 4567" gives
// "(555) 123-4567": the brackets and dash come from the mask, and the source's spaces are skipped
// in the search for digits.
std::u16string ApplyPrintxMask(std::u16string_view mask, std::u16string_view source)
{
    std::u16string output;
    // 1 for upper case, -1 for lower, 0 for unchanged, as ToCase expects; it holds until the next
    // case mark.
    int32_t mode = 0;
    size_t from = 0;
    // The next source character that passes the test; what was passed over is dropped.
    auto take = [&](auto&& accepts) {
        while (from < source.size() && !accepts(source[from]))
            ++from;
        if (from >= source.size())
            throw MaskMismatch();
        return source[from++];
    };
    for (size_t i = 0; i < mask.size(); ++i) {
        char16_t c = mask[i];
        bool literal = false;
        if (c == u'\\') {
            // A backslash that ends the mask has nothing to escape and ends the output.
            if (++i >= mask.size())
                break;
            c = mask[i];
            literal = c != u'9' && c != u'A' && c != u'X' && c != u'?';
        }
        if (!literal) {
            if (c == u'*') {
                // Appended directly, so an earlier case mark does not touch the rest, and mask
                // characters after "*" are ignored.
                output.append(source.substr(std::min(from, source.size())));
                break;
            }
            if (c == u'>' || c == u'<' || c == u'=') {
                mode = c == u'>' ? 1 : c == u'<' ? -1 : 0;
                continue;
            }
            if (c == u'9')
                c = take(IsDigit);
            else if (c == u'A')
                c = take(IsLetter);
            else if (c == u'X')
                c = take([](char16_t s) { return IsDigit(s) || IsLetter(s); });
            else if (c == u'?')
                c = take([](char16_t) { return true; });
        }
        // Characters copied from the mask change case too: ">no. 9" over "7" gives "NO. 7".
        output += ToCase(c, mode);
    }
    return output;
}

// The views point at string literals and so stay valid after the call. NaN equals none of the
// numbers and gives an empty result.
std::optional<std::u16string_view> NamedDateFormat(double number)
{
    if (number == 0)
        return u"D:yyyymmddHHMMss";
    if (number == 1)
        return u"yyyy.mm.dd HH:MM:ss";
    if (number == 2)
        return u"m/d/yy h:MM:ss tt";
    return std::nullopt;
}

std::u16string FormatDate(std::u16string_view format, const DateParts& date)
{
    std::u16string output;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int32_t hour12 = date.hour % 12 == 0 ? 12 : date.hour % 12;
    const bool pm = date.hour >= 12;
    // Clamped so that parts out of range cannot index past the name tables; the numeric tokens
    // still print the part as given.
    const size_t month = static_cast<size_t>(std::clamp(date.month, 1, 12) - 1);
    const size_t weekday = static_cast<size_t>(std::clamp(date.weekday, 0, 6));
    size_t at = 0;
    while (at < format.size()) {
        if (format[at] == u'\\') {
            // A backslash at the end writes nothing, and the step of two then ends the loop.
            if (at + 1 < format.size())
                output += format[at + 1];
            at += 2;
            continue;
        }
        const Token token = TokenAt(format, at);
        if (token.length == 0) {
            output += format[at++];
            continue;
        }
        at += token.length;
        const size_t n = token.length;
        switch (token.letter) {
        case u'm':
            // The token's length picks the form: March is "3", "03", "Mar" or "March" for one to
            // four letters.
            output += n == 4   ? std::u16string(kMonths[month])
                      : n == 3 ? std::u16string(kMonths[month].substr(0, 3))
                               : Number(date.month, n);
            break;
        case u'd':
            output += n == 4   ? std::u16string(kDays[weekday])
                      : n == 3 ? std::u16string(kDays[weekday].substr(0, 3))
                               : Number(date.day, n);
            break;
        case u'y':
            // The second remainder keeps years before 0 within 0 to 99: -5 gives 95.
            output += n == 4 ? Number(date.year, 4) : Number(((date.year % 100) + 100) % 100, 2);
            break;
        case u'H':
            output += Number(date.hour, n);
            break;
        case u'h':
            output += Number(hour12, n);
            break;
        case u'M':
            output += Number(date.minute, n);
            break;
        case u's':
            output += Number(date.second, n);
            break;
        case u't':
            output += n == 2 ? (pm ? u"pm" : u"am") : (pm ? u"p" : u"a");
            break;
        default:
            break;
        }
    }
    return output;
}

// Walks format and text side by side, stores the parts as they come and checks their ranges at the
// end, since the tokens may stand in any order. "3/5/24 2:07 pm" under "m/d/yy h:MM tt" gives 5
// March 2024, 14:07.
std::optional<DateParts> ParseDate(std::u16string_view format, std::u16string_view text, int32_t thisYear)
{
    DateParts date;
    date.year = thisYear;
    std::optional<bool> pm;
    bool twelveHour = false;
    size_t at = 0;
    size_t f = 0;
    while (f < format.size()) {
        if (format[f] == u'\\' || TokenAt(format, f).length == 0) {
            // Steps onto the escaped character, which is then compared as plain text even if it is
            // a token letter.
            if (format[f] == u'\\' && ++f >= format.size())
                break;
            if (at >= text.size() || Lower(text[at]) != Lower(format[f]))
                return std::nullopt;
            ++at;
            ++f;
            continue;
        }
        const Token token = TokenAt(format, f);
        f += token.length;
        const size_t n = token.length;
        std::optional<int32_t> number;
        switch (token.letter) {
        case u'm':
        case u'd':
            if (n >= 3) {
                const auto name =
                    token.letter == u'm' ? MatchName(text, at, kMonths) : MatchName(text, at, kDays);
                if (!name)
                    return std::nullopt;
                // A weekday name only has to be a known one: it is passed over, and the weekday is
                // computed from the date below.
                if (token.letter == u'm')
                    date.month = static_cast<int32_t>(name->first) + 1;
                at += name->second;
                // Skips the number test after the switch, which a matched name would fail.
                continue;
            }
            number = ReadDigits(text, at, 2);
            if (number)
                (token.letter == u'm' ? date.month : date.day) = *number;
            break;
        case u'y':
            number = ReadDigits(text, at, n);
            // Two-digit years pivot at 50: 49 is 2049 and 50 is 1950. Under "yyyy" the number is
            // taken as it stands, so "24" is the year 24.
            if (number)
                date.year = n == 4 ? *number : (*number < 50 ? 2000 : 1900) + *number;
            break;
        case u'H':
        case u'h':
            number = ReadDigits(text, at, 2);
            if (number)
                date.hour = *number;
            twelveHour = twelveHour || token.letter == u'h';
            break;
        case u'M':
            number = ReadDigits(text, at, 2);
            if (number)
                date.minute = *number;
            break;
        case u's':
            number = ReadDigits(text, at, 2);
            if (number)
                date.second = *number;
            break;
        case u't':
            if (at < text.size() && (Lower(text[at]) == u'a' || Lower(text[at]) == u'p')) {
                pm = Lower(text[at]) == u'p';
                ++at;
                if (n == 2) {
                    if (at >= text.size() || Lower(text[at]) != u'm')
                        return std::nullopt;
                    ++at;
                }
                // Marks the token as matched for the test after the switch; the value itself is
                // not used.
                number = 0;
            }
            break;
        default:
            break;
        }
        if (!number)
            return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    // Has to come before the conversion below, which turns 12 am into hour 0, a value this test
    // would reject.
    if (twelveHour && (date.hour < 1 || date.hour > 12))
        return std::nullopt;
    // The remainder maps 12 to 0 first, so 12 am is 0, 12 pm is 12 and 2 pm is 14.
    if (pm)
        date.hour = date.hour % 12 + (*pm ? 12 : 0);
    if (date.hour > 23 || date.minute > 59 || date.second > 59)
        return std::nullopt;
    const std::chrono::year_month_day day{std::chrono::year(date.year),
                                          std::chrono::month(static_cast<unsigned>(date.month)),
                                          std::chrono::day(static_cast<unsigned>(date.day))};
    // Turns away month 0 or 30 February before the conversion to sys_days, which needs a valid
    // month.
    if (!day.ok())
        return std::nullopt;
    // This encoding runs from 0 for Sunday to 6 for Saturday, the order of kDays.
    date.weekday = static_cast<int32_t>(std::chrono::weekday(std::chrono::sys_days(day)).c_encoding());
    return date;
}

} // namespace Zelk::App::Scripting
