#pragma once

// What the tests need to read out of PDF files before the engine's own reader exists: qpdf
// answers the questions about structure (trailer, objects, offsets, keys, decrypted data) and
// a few lines of PDF syntax read the raw bytes of strings and streams where they lie.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/filters/Compressor.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

inline bool IsPdfWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

inline bool IsPdfDelimiter(char c)
{
    return IsPdfWhite(c) || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' || c == '(' ||
           c == ')' || c == '{' || c == '}' || c == '%';
}

inline void SkipPdfWhite(std::string_view text, size_t& pos)
{
    while (pos < text.size() && IsPdfWhite(text[pos]))
        ++pos;
}

// The bytes of a literal "(...)" or hexadecimal "<...>" string starting at pos; pos ends
// after it. Nothing when pos is not on a string or the string is not closed.
inline std::optional<std::string> ParsePdfString(std::string_view text, size_t& pos)
{
    SkipPdfWhite(text, pos);
    if (pos >= text.size())
        return std::nullopt;
    std::string bytes;
    if (text[pos] == '<') {
        int high = -1;
        for (++pos; pos < text.size(); ++pos) {
            char c = text[pos];
            if (c == '>') {
                if (high >= 0)
                    bytes.push_back(static_cast<char>(high << 4));
                ++pos;
                return bytes;
            }
            int digit = Zelk::HexDigitValue(static_cast<unsigned char>(c));
            if (digit < 0)
                continue;
            if (high < 0) {
                high = digit;
            } else {
                bytes.push_back(static_cast<char>(high << 4 | digit));
                high = -1;
            }
        }
        return std::nullopt;
    }
    if (text[pos] != '(')
        return std::nullopt;
    int depth = 1;
    for (++pos; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '\\') {
            if (++pos >= text.size())
                return std::nullopt;
            char e = text[pos];
            static constexpr std::string_view kEscapes = "n\nr\rt\tb\bf\f";
            size_t escape = kEscapes.find(e);
            if (escape != std::string_view::npos && escape % 2 == 0) {
                bytes.push_back(kEscapes[escape + 1]);
            } else if (e == '\r' || e == '\n') {
                // A backslash before an end of line continues the string on the next line.
                if (e == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n')
                    ++pos;
            } else if (e >= '0' && e <= '7') {
                int value = e - '0';
                for (int n = 0;
                     n < 2 && pos + 1 < text.size() && text[pos + 1] >= '0' && text[pos + 1] <= '7'; ++n)
                    value = value * 8 + (text[++pos] - '0');
                bytes.push_back(static_cast<char>(value));
            } else {
                bytes.push_back(e);
            }
        } else if (c == '(') {
            ++depth;
            bytes.push_back(c);
        } else if (c == ')') {
            if (--depth == 0) {
                ++pos;
                return bytes;
            }
            bytes.push_back(c);
        } else if (c == '\r') {
            // An unescaped end of line is a line feed, whatever its bytes.
            if (pos + 1 < text.size() && text[pos + 1] == '\n')
                ++pos;
            bytes.push_back('\n');
        } else {
            bytes.push_back(c);
        }
    }
    return std::nullopt;
}

// Calls visit(key, position just after the key) for each key of the outermost dictionary in
// the text, in order, until visit returns false. Keys of nested dictionaries and string
// contents are passed over.
template <class Visit> void VisitTopLevelKeys(std::string_view text, Visit&& visit)
{
    int depth = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        char c = text[pos];
        if (c == '<' && pos + 1 < text.size() && text[pos + 1] == '<') {
            ++depth;
            pos += 2;
        } else if (c == '>' && pos + 1 < text.size() && text[pos + 1] == '>') {
            if (--depth == 0)
                return;
            pos += 2;
        } else if (c == '(' || c == '<') {
            if (!ParsePdfString(text, pos))
                return;
        } else if (c == '/') {
            size_t end = pos + 1;
            while (end < text.size() && !IsPdfDelimiter(text[end]))
                ++end;
            if (depth == 1 && !visit(text.substr(pos + 1, end - pos - 1), end))
                return;
            pos = end;
        } else {
            ++pos;
        }
    }
}

// The position just after the key (given without "/") of the outermost dictionary; npos when
// absent.
inline size_t FindTopLevelKey(std::string_view text, std::string_view key)
{
    size_t found = std::string_view::npos;
    VisitTopLevelKeys(text, [&](std::string_view name, size_t after) {
        if (name != key)
            return true;
        found = after;
        return false;
    });
    return found;
}

inline std::optional<std::string> StringValue(std::string_view dict, std::string_view key)
{
    size_t pos = FindTopLevelKey(dict, key);
    if (pos == std::string_view::npos)
        return std::nullopt;
    return ParsePdfString(dict, pos);
}

inline std::optional<int64_t> IntValue(std::string_view dict, std::string_view key)
{
    size_t pos = FindTopLevelKey(dict, key);
    if (pos == std::string_view::npos)
        return std::nullopt;
    SkipPdfWhite(dict, pos);
    int64_t value = 0;
    auto [end, error] = std::from_chars(dict.data() + pos, dict.data() + dict.size(), value);
    if (error != std::errc())
        return std::nullopt;
    return value;
}

// The token after the key as text ("true", "/AESV2", "12 0 R" gives "12").
inline std::string TokenValue(std::string_view dict, std::string_view key)
{
    size_t pos = FindTopLevelKey(dict, key);
    if (pos == std::string_view::npos)
        return {};
    SkipPdfWhite(dict, pos);
    size_t end = pos + 1;
    while (end < dict.size() && !IsPdfDelimiter(dict[end]))
        ++end;
    return std::string(dict.substr(pos, end - pos));
}

// The keys of the outermost dictionary whose values are strings, with their bytes, in order.
inline std::vector<std::pair<std::string, std::string>> TopLevelStrings(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> strings;
    VisitTopLevelKeys(text, [&](std::string_view key, size_t pos) {
        SkipPdfWhite(text, pos);
        bool isString =
            pos < text.size() &&
            (text[pos] == '(' || (text[pos] == '<' && pos + 1 < text.size() && text[pos + 1] != '<'));
        if (isString) {
            auto value = ParsePdfString(text, pos);
            if (value)
                strings.emplace_back(std::string(key), std::move(*value));
        }
        return true;
    });
    return strings;
}

// The first string of an array value (the trailer's ID).
inline std::optional<std::string> FirstArrayString(std::string_view dict, std::string_view key)
{
    size_t pos = FindTopLevelKey(dict, key);
    if (pos == std::string_view::npos)
        return std::nullopt;
    SkipPdfWhite(dict, pos);
    if (pos >= dict.size() || dict[pos] != '[')
        return std::nullopt;
    ++pos;
    return ParsePdfString(dict, pos);
}

inline std::string FromHex(std::string_view hex)
{
    std::string bytes;
    for (size_t n = 0; n + 1 < hex.size(); n += 2)
        bytes.push_back(static_cast<char>(Zelk::HexDigitValue(static_cast<unsigned char>(hex[n])) << 4 |
                                          Zelk::HexDigitValue(static_cast<unsigned char>(hex[n + 1]))));
    return bytes;
}

// The values of a file's Encrypt dictionary and trailer that the security handler needs.
struct EncryptValues
{
    std::string o, u, id;
    std::string ue, oe, perms; // revision 5
    int32_t p = 0, r = 0, v = 0;
    int32_t lengthBits = -1; // -1 when the dictionary has no Length
    bool encryptMetadata = true;
    std::string cryptFilterMethod; // CFM of StdCF, empty when none
    std::string stringFilter;      // StrF as a name ("/StdCF", "/Identity"), empty when none
    std::string streamFilter;      // StmF likewise
};

// One PDF file opened through qpdf with a password.
class QpdfPeek
{
public:
    QpdfPeek(std::string path, std::string password)
        : m_path(std::move(path)), m_password(std::move(password))
    {
    }

    // qpdf's output; empty when qpdf fails (exit code 2) or cannot run.
    std::string Run(std::vector<std::string> options) const
    {
        std::vector<std::string> arguments{"qpdf", "--password=" + m_password};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(m_path);
        ProcessResult result = RunProcess(arguments);
        return (result.exitCode == 0 || result.exitCode == 3) ? result.output : std::string();
    }

    std::string Trailer() const { return Run({"--show-object=trailer"}); }
    std::string ObjectText(int object) const { return Run({"--show-object=" + std::to_string(object)}); }
    // The stream's data decrypted but still encoded by its filters.
    std::string DecryptedStream(int object) const
    {
        return Run({"--show-object=" + std::to_string(object), "--raw-stream-data"});
    }

    std::optional<EncryptValues> Encrypt() const
    {
        std::string trailer = Trailer();
        std::string reference = TokenValue(trailer, "Encrypt");
        if (reference.empty())
            return std::nullopt;
        // The Encrypt dictionary is usually an indirect object, sometimes direct in the trailer.
        std::string dict = reference == "<" ? trailer.substr(FindTopLevelKey(trailer, "Encrypt"))
                                            : ObjectText(std::stoi(reference));
        EncryptValues values;
        auto o = StringValue(dict, "O");
        auto u = StringValue(dict, "U");
        auto p = IntValue(dict, "P");
        auto r = IntValue(dict, "R");
        if (!o || !u || !p || !r)
            return std::nullopt;
        values.o = *o;
        values.u = *u;
        values.p = static_cast<int32_t>(*p);
        values.r = static_cast<int32_t>(*r);
        values.v = static_cast<int32_t>(IntValue(dict, "V").value_or(0));
        values.lengthBits = static_cast<int32_t>(IntValue(dict, "Length").value_or(-1));
        values.encryptMetadata = TokenValue(dict, "EncryptMetadata") != "false";
        values.id = FirstArrayString(trailer, "ID").value_or("");
        values.stringFilter = TokenValue(dict, "StrF");
        values.streamFilter = TokenValue(dict, "StmF");
        values.ue = StringValue(dict, "UE").value_or("");
        values.oe = StringValue(dict, "OE").value_or("");
        values.perms = StringValue(dict, "Perms").value_or("");
        const std::string method = "/CFM /";
        size_t cfm = dict.find(method);
        if (cfm != std::string::npos) {
            size_t start = cfm + method.size();
            values.cryptFilterMethod = dict.substr(start, dict.find_first_of(" />", start) - start);
        }
        return values;
    }

    // The file key as qpdf derives it from the password.
    std::string Key() const
    {
        std::string report = Run({"--show-encryption", "--show-encryption-key"});
        const std::string label = "Encryption key = ";
        size_t at = report.find(label);
        if (at == std::string::npos)
            return {};
        size_t end = report.find('\n', at);
        return FromHex(std::string_view(report).substr(at + label.size(), end - at - label.size()));
    }

    // The byte offset of an object that is not inside an object stream.
    std::optional<size_t> Offset(int object) const
    {
        std::string table = Run({"--show-xref"});
        std::string prefix = std::to_string(object) + "/";
        for (size_t at = 0; at < table.size();) {
            size_t end = table.find('\n', at);
            std::string_view line = std::string_view(table).substr(at, end - at);
            if (line.starts_with(prefix) && line.find("uncompressed; offset = ") != std::string_view::npos)
                return std::stoull(std::string(line.substr(line.rfind(' ') + 1)));
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        return std::nullopt;
    }

    // The object's text as it lies in the file, up to "stream" or "endobj".
    std::string RawObjectText(int object) const
    {
        auto offset = Offset(object);
        if (!offset)
            return {};
        std::string file = ReadFile(m_path);
        size_t end = std::min(file.find("stream", *offset), file.find("endobj", *offset));
        return end == std::string::npos ? std::string() : file.substr(*offset, end - *offset);
    }

    // The stream's bytes as they lie in the file (encrypted, encoded).
    std::optional<std::string> RawStream(int object) const
    {
        auto offset = Offset(object);
        if (!offset)
            return std::nullopt;
        std::string dict = ObjectText(object);
        std::string length = TokenValue(dict, "Length");
        if (length.empty())
            return std::nullopt;
        size_t at = dict.find("/Length " + length + " 0 R");
        size_t size = std::stoull(at == std::string::npos ? length : ObjectText(std::stoi(length)));
        std::string file = ReadFile(m_path);
        size_t start = file.find("stream", *offset);
        if (start == std::string::npos)
            return std::nullopt;
        start += 6;
        if (start < file.size() && file[start] == '\r')
            ++start;
        if (start < file.size() && file[start] == '\n')
            ++start;
        if (start + size > file.size())
            return std::nullopt;
        return file.substr(start, size);
    }

    // The object numbers of the content streams of the first page that has any.
    std::vector<int> FirstPageContents() const
    {
        std::string pages = Run({"--show-pages"});
        std::vector<int> objects;
        std::istringstream lines(pages);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("page ")) {
                if (!objects.empty())
                    break;
            } else if (line.starts_with("    ") && std::isdigit(static_cast<unsigned char>(line[4]))) {
                objects.push_back(std::stoi(line.substr(4)));
            }
        }
        return objects;
    }

private:
    std::string m_path;
    std::string m_password;
};

} // namespace ZelkTest
