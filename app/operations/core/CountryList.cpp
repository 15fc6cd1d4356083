/*
 * Reads a JSON country list into name and code pairs and maps between names, typed codes and the
 * user's locale. The loader is a single forward scan that pairs up strings instead of building a
 * JSON tree, so it relies on the list's simple shape. The locale lookup shares the two-letter
 * check used for typed text, and its code can then be turned into a list position. The functions
 * share no state.
 */
#include "app/operations/core/CountryList.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

namespace Zelk::App {

namespace {

// The list is about 50 kB; a file far larger is not the list and is not read.
constexpr std::streamsize kMaxListBytes = 4 * 1024 * 1024;

// The caller passes four hex digits, so the code is at most 0xFFFF and three bytes are enough. For
// example, 0xE5 takes the middle branch: 0xC0 | 3 gives 0xC3 and 0x80 | 0x25 gives 0xA5.
void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The JSON string whose opening quote is at the position, unescaped; the position moves past its
// closing quote. Nothing for a string that does not end.
std::optional<std::string> ReadString(std::string_view text, size_t& position)
{
    std::string value;
    for (++position; position < text.size(); ++position) {
        const char c = text[position];
        if (c == '"') {
            ++position;
            return value;
        }
        if (c != '\\') {
            value.push_back(c);
            continue;
        }
        if (++position >= text.size())
            return std::nullopt;
        switch (const char escaped = text[position]) {
        case 'n':
            value.push_back('\n');
            break;
        case 't':
            value.push_back('\t');
            break;
        case 'r':
            value.push_back('\r');
            break;
        case 'b':
            value.push_back('\b');
            break;
        case 'f':
            value.push_back('\f');
            break;
        case 'u': {
            // The position is on the 'u', so the last of the four digits is at position + 4 and
            // must still lie inside the text.
            if (position + 4 >= text.size())
                return std::nullopt;
            const std::string digits(text.substr(position + 1, 4));
            char* end = nullptr;
            const unsigned long code = std::strtoul(digits.c_str(), &end, 16);
            // strtoul stops at the first character that is not a hex digit, so an end short of
            // four means a malformed escape.
            if (end != digits.c_str() + 4)
                return std::nullopt;
            AppendUtf8(value, static_cast<uint32_t>(code));
            // Steps onto the last digit; the loop's own increment then leaves the escape.
            position += 4;
            break;
        }
        default:
            value.push_back(escaped);
            break;
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<Country> LoadCountries(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    // One byte more than the limit is requested, so a count above the limit reveals an oversized
    // file without asking for its size.
    std::string text(static_cast<size_t>(kMaxListBytes) + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.gcount() > kMaxListBytes)
        return {};
    text.resize(static_cast<size_t>(in.gcount()));

    // Each object of the list holds pairs of texts; the countries are the objects with both a
    // two-letter "alpha_2" and a "name".
    std::vector<Country> countries;
    std::map<std::string, std::string> fields;
    // Holds a string still waiting for its value: the first string of a pair becomes the key, the
    // next one its value. The colon between them needs no handling.
    std::optional<std::string> key;
    for (size_t position = 0; position < text.size();) {
        const char c = text[position];
        if (c == '"') {
            std::optional<std::string> value = ReadString(text, position);
            // An unfinished string ends the scan, but the countries gathered so far are kept.
            if (!value)
                break;
            if (key) {
                fields[*key] = std::move(*value);
                key.reset();
            } else {
                key = std::move(value);
            }
            // ReadString has already moved past the closing quote, so the increment at the loop's
            // end must be skipped.
            continue;
        }
        if (c == '{' || c == '[') {
            // An opening bracket drops the pending key, such as the one naming the outer array, so
            // it cannot pair with the first string inside.
            key.reset();
            fields.clear();
        } else if (c == '}' || c == ']') {
            const auto code = fields.find("alpha_2");
            const auto name = fields.find("name");
            // The closing bracket must be a brace, so pairs collected directly in an array never
            // form a country.
            if (c == '}' && code != fields.end() && name != fields.end() && code->second.size() == 2)
                countries.push_back({name->second, code->second});
            fields.clear();
            key.reset();
        } else if (c == ',') {
            // A value that is not a string, such as a number, leaves its key pending; the comma
            // drops it so the next key is not taken as its value.
            key.reset();
        }
        ++position;
    }
    // Names compare byte by byte, so one starting with a non-ASCII letter sorts after "Z".
    std::sort(countries.begin(), countries.end(),
              [](const Country& a, const Country& b) { return a.name < b.name; });
    return countries;
}

std::string CountryCodeFor(const std::vector<Country>& countries, std::string_view text)
{
    // Listed names are tried first and must match exactly, including case. Two letters are
    // accepted without checking that the list has such a code: "no" gives "NO".
    for (const Country& country : countries)
        if (country.name == text)
            return country.code;
    if (text.size() == 2 && std::isalpha(static_cast<unsigned char>(text[0])) &&
        std::isalpha(static_cast<unsigned char>(text[1]))) {
        std::string code(text);
        std::transform(code.begin(), code.end(), code.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return code;
    }
    return {};
}

std::string LocaleCountryCode()
{
    for (const char* variable : {"LC_ALL", "LC_ADDRESS", "LANG"}) {
        const char* value = std::getenv(variable);
        // An unset or empty variable passes the choice on. The first one with a value decides
        // alone, even if it names no territory: "C" gives an empty result.
        if (!value || !*value)
            continue;
        // language[_territory][.codeset][@modifier]
        const std::string_view locale(value);
        const size_t underscore = locale.find('_');
        if (underscore == std::string_view::npos || underscore + 3 > locale.size())
            return {};
        const std::string_view territory = locale.substr(underscore + 1, 2);
        const size_t after = underscore + 3;
        // The territory must be exactly two characters long: in "nb_NO.UTF-8" the underscore is at
        // 2 and the '.' at 5, while "es_419" has a '9' there and is refused.
        if (after < locale.size() && locale[after] != '.' && locale[after] != '@')
            return {};
        return CountryCodeFor({}, territory);
    }
    return {};
}

size_t LocaleCountryIndex(const std::vector<Country>& countries, std::string_view code)
{
    const auto found = std::find_if(countries.begin(), countries.end(),
                                    [&](const Country& country) { return country.code == code; });
    // Index 0 is also the answer for an empty list, so a caller must check for that before
    // indexing.
    return found == countries.end() ? 0 : static_cast<size_t>(found - countries.begin());
}

} // namespace Zelk::App
