/*
 * Rebuilds a TrueType program so that only the chosen glyphs keep their outlines. The table
 * directory is read and checked against the size of the program, the glyph locations are decoded,
 * and the wanted ids grow by the components of composite glyphs. Then glyf and loca are written
 * anew, head is changed to match them, and a new directory with checksums is put in front of the
 * kept tables. The small reading and writing helpers do not check bounds, so their callers test
 * sizes first. The input is only viewed; the result is a string of its own.
 */
#include "engine/fonts/glyphs/TrueType_Subset.h"

#include <algorithm>
#include <map>
#include <vector>

namespace Zelk {

namespace {

// The tables kept: those a PDF reader needs of an embedded TrueType program, and name and OS/2,
// which some readers look at for the font's metrics and naming. The character map goes: it would
// promise the characters whose glyphs were left empty (glyphs are reached through CIDToGIDMap).
constexpr std::string_view kKeptTables[] = {"OS/2", "cvt ", "fpgm", "glyf", "head", "hhea",
                                            "hmtx", "loca", "maxp", "name", "prep"};

// Composite glyph flags.
constexpr uint16_t kArgsAreWords = 0x0001;
constexpr uint16_t kHaveScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kHaveXYScale = 0x0040;
constexpr uint16_t kHaveTwoByTwo = 0x0080;

// Composite glyphs nest; a font whose components nest deeper than this is damaged or hostile.
constexpr int kMaxComponentDepth = 16;

// Numbers in the file are big-endian: the bytes 0x01 0xF4 give 500. The casts to an unsigned byte
// keep values above 0x7F from being sign-extended. The caller makes sure that two bytes exist at
// the position.
uint16_t ReadU16(std::string_view data, size_t at)
{
    return static_cast<uint16_t>((static_cast<uint8_t>(data[at]) << 8) | static_cast<uint8_t>(data[at + 1]));
}

uint32_t ReadU32(std::string_view data, size_t at)
{
    return (static_cast<uint32_t>(ReadU16(data, at)) << 16) | ReadU16(data, at + 2);
}

// Overwrites bytes that must already be there; the Append functions make the room first.
void WriteU16(std::string& out, size_t at, uint16_t value)
{
    out[at] = static_cast<char>(value >> 8);
    out[at + 1] = static_cast<char>(value & 0xFF);
}

void WriteU32(std::string& out, size_t at, uint32_t value)
{
    WriteU16(out, at, static_cast<uint16_t>(value >> 16));
    WriteU16(out, at + 2, static_cast<uint16_t>(value & 0xFFFF));
}

void AppendU16(std::string& out, uint16_t value)
{
    out.append(2, '\0');
    WriteU16(out, out.size() - 2, value);
}

void AppendU32(std::string& out, uint32_t value)
{
    out.append(4, '\0');
    WriteU32(out, out.size() - 4, value);
}

// The sum of the data as big-endian 32-bit words, the last one padded with zeros.
uint32_t CheckSum(std::string_view data)
{
    // The sum wraps at 32 bits, as the format's checksums do.
    uint32_t sum = 0;
    size_t at = 0;
    for (; at + 4 <= data.size(); at += 4)
        sum += ReadU32(data, at);
    if (at < data.size()) {
        // Leftover bytes fill the word from its high end: 0x12 0x34 count as 0x12340000.
        uint32_t last = 0;
        for (size_t i = 0; i < 4; ++i)
            last = (last << 8) | (at + i < data.size() ? static_cast<uint8_t>(data[at + i]) : 0u);
        sum += last;
    }
    return sum;
}

// The outline table with its decoded byte offsets: glyph i runs from offsets[i] up to offsets[i +
// 1], hence one entry more than there are glyphs. The view points into the caller's program.
struct Glyphs
{
    std::string_view glyf;
    std::vector<uint32_t> offsets; // numGlyphs + 1 of them

    std::string_view Data(uint32_t glyph) const
    {
        if (glyph + 1 >= offsets.size())
            return {};
        // Equal offsets are how the format marks a glyph without an outline, such as a space.
        // Offsets that run backwards or past the table are treated as an empty glyph too.
        const uint32_t start = offsets[glyph], end = offsets[glyph + 1];
        if (start >= end || end > glyf.size())
            return {};
        return glyf.substr(start, end - start);
    }
};

// The glyph and, for a composite glyph, the glyphs it is made of, into the set.
void AddWithComponents(const Glyphs& glyphs, uint32_t glyph, std::set<uint32_t>& kept, int depth)
{
    // The insertion doubles as the visited mark: a component shared by several glyphs is walked
    // once, and a glyph that refers back to itself ends here.
    if (glyph + 1 >= glyphs.offsets.size() || depth > kMaxComponentDepth || !kept.insert(glyph).second)
        return;
    const std::string_view data = glyphs.Data(glyph);
    // A glyph starts with ten bytes, the contour count and four box values; a negative count marks
    // a composite.
    if (data.size() < 10 || static_cast<int16_t>(ReadU16(data, 0)) >= 0)
        return;
    size_t at = 10;
    // Preset so that the first component record is read; from then on each record tells whether
    // another follows.
    uint16_t flags = kMoreComponents;
    while ((flags & kMoreComponents) && at + 4 <= data.size()) {
        flags = ReadU16(data, at);
        const uint16_t component = ReadU16(data, at + 2);
        // A record is flags and glyph id (4 bytes), two arguments as words or bytes (4 or 2), then
        // a transform of 0, 2, 4 or 8 bytes. Flags 0x0029 mean words, one scale and more to come:
        // 4 + 4 + 2 = 10 bytes to the next record.
        at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
        if (flags & kHaveScale)
            at += 2;
        else if (flags & kHaveXYScale)
            at += 4;
        else if (flags & kHaveTwoByTwo)
            at += 8;
        AddWithComponents(glyphs, component, kept, depth + 1);
    }
}

} // namespace

std::optional<std::string> SubsetTrueType(std::string_view program, const std::set<uint32_t>& wanted)
{
    if (program.size() < 12)
        return std::nullopt;
    const uint32_t version = ReadU32(program, 0);
    // CFF fonts and collections start with other tags and leave here.
    if (version != 0x00010000 && version != 0x74727565) // 'true'
        return std::nullopt;
    const uint16_t tableCount = ReadU16(program, 4);
    if (12 + static_cast<size_t>(tableCount) * 16 > program.size())
        return std::nullopt;
    std::map<std::string, std::string_view> tables;
    for (uint16_t i = 0; i < tableCount; ++i) {
        const size_t record = 12 + static_cast<size_t>(i) * 16;
        const std::string tag(program.substr(record, 4));
        const uint32_t offset = ReadU32(program, record + 8);
        const uint32_t length = ReadU32(program, record + 12);
        // The length is compared with what remains after the offset, so no sum can wrap. Tables
        // that will be dropped are checked as well: one bad record gives up the whole subset.
        if (offset > program.size() || length > program.size() - offset)
            return std::nullopt;
        if (std::find(std::begin(kKeptTables), std::end(kKeptTables), tag) != std::end(kKeptTables))
            tables[tag] = program.substr(offset, length);
    }
    // The other kept tables are optional and are simply missing from the result when the font
    // lacks them.
    for (const char* required : {"glyf", "head", "loca", "maxp", "hhea", "hmtx"})
        if (!tables.count(required))
            return std::nullopt;
    const std::string_view head = tables["head"];
    const std::string_view maxp = tables["maxp"];
    const std::string_view loca = tables["loca"];
    if (head.size() < 54 || maxp.size() < 6)
        return std::nullopt;
    const uint32_t glyphCount = ReadU16(maxp, 4);
    const bool longOffsets = ReadU16(head, 50) != 0;
    // One entry more than there are glyphs: 3 glyphs need 8 bytes in the short format and 16 in
    // the long one.
    if (loca.size() < (static_cast<size_t>(glyphCount) + 1) * (longOffsets ? 4 : 2))
        return std::nullopt;

    Glyphs glyphs{tables["glyf"], {}};
    glyphs.offsets.reserve(glyphCount + 1);
    // The short format stores half the byte offset: an entry of 150 stands for byte 300.
    for (uint32_t i = 0; i <= glyphCount; ++i)
        glyphs.offsets.push_back(longOffsets ? ReadU32(loca, i * 4) : ReadU16(loca, i * 2) * 2u);
    std::set<uint32_t> kept;
    // Glyph 0 is the one shown for missing characters, so it stays whether asked for or not. The
    // same set serves all the calls, so nothing is walked twice.
    AddWithComponents(glyphs, 0, kept, 0);
    for (const uint32_t glyph : wanted)
        AddWithComponents(glyphs, glyph, kept, 0);

    // The kept glyphs' outlines, each at a four-byte boundary; the others take no room.
    std::string glyf, newLoca;
    // Every glyph gets a location, kept or not, which is what preserves the ids. If glyph 0 has 10
    // bytes it is padded to 12, and a dropped glyph 1 starts and ends at 12.
    for (uint32_t i = 0; i < glyphCount; ++i) {
        AppendU32(newLoca, static_cast<uint32_t>(glyf.size()));
        if (kept.count(i)) {
            glyf += glyphs.Data(i);
            glyf.append((4 - glyf.size() % 4) % 4, '\0');
        }
    }
    AppendU32(newLoca, static_cast<uint32_t>(glyf.size()));
    std::string newHead(head);
    // Marks the locations as 32-bit, since they were just written so whatever the input used.
    WriteU16(newHead, 50, 1);
    WriteU32(newHead, 8, 0); // checkSumAdjustment, set once the whole file is known

    // The map sorts by tag in byte order, the order the table directory must have.
    std::map<std::string, std::string> written;
    for (const auto& [tag, data] : tables)
        written[tag] = std::string(data);
    written["glyf"] = std::move(glyf);
    written["loca"] = std::move(newLoca);
    written["head"] = std::move(newHead);

    // The header describes a binary search over the directory. For 11 tables the largest power of
    // two is 8 with exponent 3, which gives 128, 3 and 176 - 128 = 48.
    const auto count = static_cast<uint16_t>(written.size());
    uint16_t power = 1, exponent = 0;
    while (power * 2 <= count) {
        power = static_cast<uint16_t>(power * 2);
        ++exponent;
    }
    std::string out;
    AppendU32(out, 0x00010000);
    AppendU16(out, count);
    AppendU16(out, static_cast<uint16_t>(power * 16));
    AppendU16(out, exponent);
    AppendU16(out, static_cast<uint16_t>(count * 16 - power * 16));
    // Table offsets count from the start of the file, and the body follows the directory: 12 + 11
    // * 16 = 188 for 11 tables. This is a multiple of four for any count, so padding the body also
    // aligns the tables in the file.
    size_t offset = 12 + static_cast<size_t>(count) * 16;
    std::string body;
    size_t headAt = 0;
    for (const auto& [tag, data] : written) {
        out += tag;
        AppendU32(out, CheckSum(data));
        AppendU32(out, static_cast<uint32_t>(offset + body.size()));
        AppendU32(out, static_cast<uint32_t>(data.size()));
        if (tag == "head")
            headAt = offset + body.size();
        body += data;
        body.append((4 - body.size() % 4) % 4, '\0');
    }
    out += body;
    // The field was zero while the sum was taken, so with this value the whole file sums to
    // 0xB1B0AFBA, the total the format asks for. The subtraction may wrap.
    WriteU32(out, headAt + 8, 0xB1B0AFBAu - CheckSum(out));
    return out;
}

} // namespace Zelk
