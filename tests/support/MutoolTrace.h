#pragma once

// The glyphs that mutool draws on a page, from its trace device: for each glyph the font's name,
// the writing mode, the Unicode text it stands for, the glyph (an id, or the program's glyph name
// when it has names), the program's own advance at size 1, where the glyph starts and the font
// size. A second opinion on glyph ids, Unicode values and, through the pen's moves, widths.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"

namespace ZelkTest {

struct TracedGlyph
{
    std::string font;
    int wmode = 0;
    std::u32string unicode;
    std::string glyph;
    double advance = 0.0;
    double x = 0.0;
    double y = 0.0;
    double size = 0.0; // the first number of the span's text rendering matrix
};

namespace TraceDetail {

// The attribute's value as written (entities not yet resolved); empty when absent.
inline std::string Attribute(const std::string& line, const std::string& name)
{
    const std::string key = " " + name + "=\"";
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return {};
    const size_t begin = at + key.size();
    const size_t end = line.find('"', begin);
    return end == std::string::npos ? std::string() : line.substr(begin, end - begin);
}

// UTF-8 with XML entities to code points.
inline std::u32string Decode(const std::string& text)
{
    std::u32string result;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '&') {
            const size_t end = text.find(';', i);
            const std::string entity = text.substr(i + 1, end - i - 1);
            if (entity == "amp")
                result += U'&';
            else if (entity == "lt")
                result += U'<';
            else if (entity == "gt")
                result += U'>';
            else if (entity == "quot")
                result += U'"';
            else if (entity == "apos")
                result += U'\'';
            else if (entity.size() > 2 && entity[1] == 'x')
                result += static_cast<char32_t>(std::stoul(entity.substr(2), nullptr, 16));
            else if (entity.size() > 1 && entity[0] == '#')
                result += static_cast<char32_t>(std::stoul(entity.substr(1)));
            i = end + 1;
            continue;
        }
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t value = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length && i + k < text.size(); ++k)
            value = value << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        result += value;
        i += static_cast<size_t>(length);
    }
    return result;
}

} // namespace TraceDetail

// The glyphs of the page (1 for the first), in drawing order; empty when mutool fails.
inline std::vector<TracedGlyph> TraceGlyphs(const std::string& path, int page,
                                            const std::string& password = "")
{
    const ProcessResult trace =
        RunProcess({"mutool", "draw", "-p", password, "-F", "trace", "-o", "-", path, std::to_string(page)});
    std::vector<TracedGlyph> glyphs;
    std::istringstream lines(trace.output);
    std::string line, font;
    int wmode = 0;
    double size = 0.0;
    auto number = [](const std::string& text) { return text.empty() ? 0.0 : std::stod(text); };
    while (std::getline(lines, line)) {
        if (line.find("<span ") != std::string::npos) {
            font = TraceDetail::Attribute(line, "font");
            wmode = TraceDetail::Attribute(line, "wmode") == "1" ? 1 : 0;
            size = number(TraceDetail::Attribute(line, "trm"));
        } else if (line.find("<g ") != std::string::npos) {
            TracedGlyph glyph{font,
                              wmode,
                              TraceDetail::Decode(TraceDetail::Attribute(line, "unicode")),
                              TraceDetail::Attribute(line, "glyph"),
                              number(TraceDetail::Attribute(line, "adv")),
                              number(TraceDetail::Attribute(line, "x")),
                              number(TraceDetail::Attribute(line, "y")),
                              size};
            glyphs.push_back(glyph);
        }
    }
    return glyphs;
}

} // namespace ZelkTest
