#pragma once

// Filling the placeholders of UI texts. Two forms are in use: the printf forms "%s", "%d" and
// "%%" (texts such as "Save %s as %s images" and patterns such as "%d%%"), and the positional
// inserts "%1" ... "%99", optionally followed by a format between exclamation marks ("%2!d!"),
// which let a translation put the arguments in another order ("New Form %2!d! - %1").
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace Zelk::App {

// One placeholder of a text, as both forms read them.
struct TextPlaceholder
{
    enum class Kind
    {
        Percent, // "%%"
        Printf,  // "%s" or "%d"
        Insert,  // "%1" to "%99", with its "!format!" when it has one
    };
    Kind kind = Kind::Percent;
    size_t length = 0; // of the whole placeholder, "%" included
    size_t number = 0; // 1 to 99, for Insert
};

// The placeholder that starts at the "%" at index at; none when the "%" starts none (as in
// "100% of", or at the end of the text).
std::optional<TextPlaceholder> ReadTextPlaceholder(std::u16string_view text, size_t at);

// An argument: a number, written in decimal, or a text.
using TextArgument = std::variant<int64_t, std::u16string_view>;

// Each "%s" and "%d" takes the next argument, "%%" gives "%". A number given for "%s" is written
// in decimal and a text given for "%d" is put in as it stands, so that a mismatched translation
// never reads past its arguments. A placeholder without an argument left, and a "%" before any
// other character (as in "100% of"), stay as written.
std::u16string FormatPrintfText(std::u16string_view pattern, std::span<const TextArgument> arguments);

// "%N" and "%N!format!" take argument N (counted from 1), whatever the format says; "%%" gives
// "%". An insert whose argument is missing stays as written.
std::u16string FormatInsertText(std::u16string_view pattern, std::span<const TextArgument> arguments);

template <typename... Arguments>
std::u16string FormatPrintfText(std::u16string_view pattern, const Arguments&... arguments)
{
    const std::array<TextArgument, sizeof...(Arguments)> list{TextArgument(arguments)...};
    return FormatPrintfText(pattern, std::span<const TextArgument>(list));
}

template <typename... Arguments>
std::u16string FormatInsertText(std::u16string_view pattern, const Arguments&... arguments)
{
    const std::array<TextArgument, sizeof...(Arguments)> list{TextArgument(arguments)...};
    return FormatInsertText(pattern, std::span<const TextArgument>(list));
}

} // namespace Zelk::App
