/*
 * Fills the placeholders of UI texts by one left-to-right scan that both forms share.
 * ReadTextPlaceholder recognises what starts at a "%" and how long it is; FillPlaceholders copies
 * plain text and hands placeholders of the wanted kind to a callback, which appends the argument
 * or declines. FormatPrintfText and FormatInsertText differ in that kind and in how they pick the
 * argument: the next in turn, or by number. Inserted text is not scanned again, so a "%1" inside
 * an argument stays as it is.
 */
#include "app/shell/core/texts/TextFormat.h"

namespace Zelk::App {

namespace {

void AppendArgument(std::u16string& text, const TextArgument& argument)
{
    if (const auto* words = std::get_if<std::u16string_view>(&argument)) {
        text.append(*words);
        return;
    }
    const int64_t number = std::get<int64_t>(argument);
    // The magnitude as unsigned, so that the smallest 64-bit number needs no negation.
    uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
    // The largest unsigned 64-bit number has 20 digits, so the buffer cannot overflow.
    char16_t digits[20];
    size_t count = 0;
    // Digits come out lowest first, 305 as 5, 0, 3, and are appended in reverse below; testing
    // after the first digit makes 0 give "0".
    do {
        digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0)
        text.push_back(u'-');
    while (count > 0)
        text.push_back(digits[--count]);
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Fills the placeholders of the one kind, in the way fill says; "%%" gives "%" and every other
// placeholder stays as written. fill returns false to leave its placeholder as written too.
template <typename Fill>
std::u16string FillPlaceholders(std::u16string_view pattern, TextPlaceholder::Kind kind, Fill fill)
{
    std::u16string text;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const std::optional<TextPlaceholder> placeholder =
            pattern[i] == u'%' ? ReadTextPlaceholder(pattern, i) : std::nullopt;
        if (!placeholder) {
            text.push_back(pattern[i]);
            continue;
        }
        if (placeholder->kind == TextPlaceholder::Kind::Percent)
            text.push_back(u'%');
        else if (placeholder->kind != kind || !fill(*placeholder, text))
            text.append(pattern.substr(i, placeholder->length));
        // The loop's own step adds the last one: for "%2!d!" at index 4 the length 5 moves i to 8,
        // and the scan goes on at 9.
        i += placeholder->length - 1;
    }
    return text;
}

} // namespace

std::optional<TextPlaceholder> ReadTextPlaceholder(std::u16string_view text, size_t at)
{
    if (at + 1 >= text.size() || text[at] != u'%')
        return std::nullopt;
    const char16_t next = text[at + 1];
    if (next == u'%')
        return TextPlaceholder{TextPlaceholder::Kind::Percent, 2};
    if (next == u's' || next == u'd')
        return TextPlaceholder{TextPlaceholder::Kind::Printf, 2};
    if (!IsDigit(next) || next == u'0')
        return std::nullopt;
    size_t end = at + 2;
    size_t number = next - u'0';
    // At most two digits belong to the number: "%123" is insert 12 followed by a plain "3".
    if (end < text.size() && IsDigit(text[end]))
        number = number * 10 + (text[end++] - u'0');
    // Without a closing "!" the mark is plain text: "%1! Done" gives an insert of length 2.
    if (end < text.size() && text[end] == u'!') {
        const size_t close = text.find(u'!', end + 1);
        if (close != std::u16string_view::npos)
            end = close + 1;
    }
    return TextPlaceholder{TextPlaceholder::Kind::Insert, end - at, number};
}

std::u16string FormatPrintfText(std::u16string_view pattern, std::span<const TextArgument> arguments)
{
    size_t next = 0;
    return FillPlaceholders(pattern, TextPlaceholder::Kind::Printf,
                            [&](const TextPlaceholder&, std::u16string& text) {
                                if (next == arguments.size())
                                    return false;
                                AppendArgument(text, arguments[next++]);
                                return true;
                            });
}

std::u16string FormatInsertText(std::u16string_view pattern, std::span<const TextArgument> arguments)
{
    return FillPlaceholders(pattern, TextPlaceholder::Kind::Insert,
                            [&](const TextPlaceholder& insert, std::u16string& text) {
                                // ReadTextPlaceholder numbers inserts from 1 up, so the
                                // subtraction below cannot wrap.
                                if (insert.number > arguments.size())
                                    return false;
                                AppendArgument(text, arguments[insert.number - 1]);
                                return true;
                            });
}

} // namespace Zelk::App
