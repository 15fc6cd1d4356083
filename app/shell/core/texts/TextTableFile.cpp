/*
 * Turns the bytes of a language file, or of the review list, into rows. Both parsers take the
 * contents line by line with TakeLine, count lines from 1 and check the columns; the first fault
 * found in a line is recorded with its number, the line is dropped and parsing goes on. A caller
 * therefore has to look at the faults as well as the rows, since a faulty file still yields its
 * good lines. Repeated ids are not noticed here.
 */
#include "app/shell/core/texts/TextTableFile.h"

#include <charconv>

#include "platform/codepage/CodePage.h"

namespace Zelk::App {

namespace {

std::string LineFault(size_t line, std::string_view what)
{
    return "line " + std::to_string(line) + ": " + std::string(what);
}

// The text column with its escapes resolved; false with a fault message for a bad escape or a
// control character.
bool Unescape(std::string_view escaped, std::string& text, std::string& fault)
{
    for (size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        // Without the cast, the bytes of a multi-byte UTF-8 character would be negative where char
        // is signed, and would pass for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            fault = "a control character in the text (write \\n or \\r for line breaks)";
            return false;
        }
        if (c != '\\') {
            text.push_back(c);
            continue;
        }
        // Steps onto the character after the backslash, which the loop then passes over, so that
        // \\n gives a backslash and a plain "n", not a line feed.
        if (++i == escaped.size()) {
            fault = "a lone backslash at the end of the text";
            return false;
        }
        switch (escaped[i]) {
        case 'n':
            text.push_back('\n');
            break;
        case 'r':
            text.push_back('\r');
            break;
        case '"':
            text.push_back('"');
            break;
        case '\\':
            text.push_back('\\');
            break;
        default:
            fault = std::string("an unknown escape \\") + escaped[i];
            return false;
        }
    }
    return true;
}

// The first line of the contents, without its line feed, taken off the contents.
std::string_view TakeLine(std::string_view& contents)
{
    const size_t end = contents.find('\n');
    const std::string_view line = contents.substr(0, end);
    // Without a line feed the rest is the last line, and emptying the contents ends the callers'
    // loops. A line feed at the very end starts no further line.
    contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
    return line;
}

// The id at the start of a line, up to its first tab; false when it is no 32-bit number.
bool ReadId(std::string_view idText, uint32_t& id)
{
    // from_chars takes neither a sign nor leading blanks for an unsigned number and reports
    // overflow; comparing next with the end rejects trailing characters, so "12a" fails although
    // 12 was read.
    const auto [next, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    return !idText.empty() && error == std::errc() && next == idText.data() + idText.size();
}

} // namespace

std::vector<LocalizedStringEntry> TextFile::Entries() const
{
    // The entries only view the rows' strings: they hold good while this object lives and its rows
    // are left unchanged.
    std::vector<LocalizedStringEntry> entries;
    entries.reserve(rows.size());
    for (const TextFileRow& row : rows)
        entries.push_back({row.id, row.text});
    return entries;
}

size_t TextFile::CountFallbackRows() const
{
    size_t count = 0;
    for (const TextFileRow& row : rows)
        count += row.fallback ? 1 : 0;
    return count;
}

TextFile ParseTextFile(std::string_view contents)
{
    TextFile file;
    size_t lineNumber = 0;
    while (!contents.empty()) {
        const std::string_view line = TakeLine(contents);
        ++lineNumber;

        // A line that does not survive the round trip through UTF-16 held bytes that are not UTF-8.
        if (Platform::WideToAnsi(Platform::AnsiToWide(line)) != line) {
            file.faults.push_back(LineFault(lineNumber, "not UTF-8"));
            continue;
        }
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            file.faults.push_back(LineFault(lineNumber, "no tab between the id and the text"));
            continue;
        }
        const std::string_view idText = line.substr(0, tab);
        uint32_t id = 0;
        if (!ReadId(idText, id)) {
            file.faults.push_back(LineFault(lineNumber, "the id is no number from 0 to 4294967295"));
            continue;
        }
        std::string_view escaped = line.substr(tab + 1);
        bool fallback = false;
        // What follows the second tab is compared whole, so a further tab or a trailing blank
        // makes the mark a fault.
        const size_t markTab = escaped.find('\t');
        if (markTab != std::string_view::npos) {
            if (escaped.substr(markTab + 1) != kFallbackMark) {
                file.faults.push_back(LineFault(
                    lineNumber, "the column after the text holds something other than \"fallback\""));
                continue;
            }
            fallback = true;
            escaped = escaped.substr(0, markTab);
        }
        std::string text;
        std::string fault;
        if (!Unescape(escaped, text, fault)) {
            file.faults.push_back(LineFault(lineNumber, fault));
            continue;
        }
        // Escapes are resolved while the text is still UTF-8, where the backslash byte never
        // occurs inside a longer character.
        file.rows.push_back({id, Platform::AnsiToWide(text), fallback, lineNumber});
    }
    return file;
}

ReviewList ParseReviewList(std::string_view contents)
{
    ReviewList list;
    size_t lineNumber = 0;
    while (!contents.empty()) {
        const std::string_view line = TakeLine(contents);
        ++lineNumber;
        // Skipped lines have already been counted, so fault messages give a line's true place in
        // the file.
        if (line.empty() || line.front() == '#')
            continue;
        const size_t first = line.find('\t');
        // Only the first two tabs are sought here; a third is caught below as a tab within the
        // reason.
        const size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
        if (second == std::string_view::npos) {
            list.faults.push_back(LineFault(lineNumber, "not id, tab, language, tab, reason"));
            continue;
        }
        uint32_t id = 0;
        if (!ReadId(line.substr(0, first), id)) {
            list.faults.push_back(LineFault(lineNumber, "the id is no number from 0 to 4294967295"));
            continue;
        }
        const std::string_view language = line.substr(first + 1, second - first - 1);
        const std::string_view reason = line.substr(second + 1);
        if (language.empty() || reason.empty() || reason.find('\t') != std::string_view::npos) {
            list.faults.push_back(LineFault(lineNumber, "a row needs a language and a one-column reason"));
            continue;
        }
        list.rows.push_back({id, std::string(language), std::string(reason), lineNumber});
    }
    return list;
}

} // namespace Zelk::App
