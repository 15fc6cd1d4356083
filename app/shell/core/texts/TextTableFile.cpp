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
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            fault = "a control character in the text (write \\n or \\r for line breaks)";
            return false;
        }
        if (c != '\\') {
            text.push_back(c);
            continue;
        }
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

} // namespace

std::vector<LocalizedStringEntry> TextFile::Entries() const
{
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
        const size_t end = contents.find('\n');
        const std::string_view line = contents.substr(0, end);
        contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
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
        const auto [next, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        if (idText.empty() || error != std::errc() || next != idText.data() + idText.size()) {
            file.faults.push_back(LineFault(lineNumber, "the id is no number from 0 to 4294967295"));
            continue;
        }
        std::string_view escaped = line.substr(tab + 1);
        bool fallback = false;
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
        file.rows.push_back({id, Platform::AnsiToWide(text), fallback, lineNumber});
    }
    return file;
}

} // namespace Zelk::App
