#include "engine/fonts/encodings/Glyph_List.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "engine/fonts/encodings/Encoding_Vectors.h"

namespace Zelk {

namespace {

// Names are plain ASCII in both tables, so byte order and the order of std::string_view agree;
// a name holding other bytes is simply not found.
template <class Table> const typename Table::value_type* FindRow(const Table& table, std::string_view name)
{
    auto it = std::lower_bound(table.begin(), table.end(), name,
                               [](const auto& row, std::string_view key) { return row.Name() < key; });
    return it != table.end() && it->Name() == name ? &*it : nullptr;
}

// Hexadecimal text read as C's strtol does in base 16 (leading blanks, a sign and "0x" accepted,
// stopping at the first other byte, no digit giving 0), saturating at the 32-bit range the
// glyph-name values are kept in.
int32_t ReadHex(std::string_view text)
{
    std::string terminated(text);
    long long value = std::strtoll(terminated.c_str(), nullptr, 16);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

void Append(std::vector<int32_t>& values, int32_t value)
{
    if (values.size() < kMaxGlyphNameValues)
        values.push_back(value);
}

void AppendPieceValues(std::string_view piece, std::vector<int32_t>& values)
{
    if (const GlyphListEntry* row = FindRow(GlyphList, piece)) {
        Append(values, row->unicode);
        return;
    }
    if (const GlyphListMultiEntry* row = FindRow(GlyphListMulti, piece)) {
        for (uint16_t value : row->unicode)
            if (value != 0)
                Append(values, value);
    }
    if (piece.starts_with("uni")) {
        if (piece.size() <= 4)
            return;
        // Groups of four hex digits; a shorter group only at the end, and a lone last byte is
        // not read.
        size_t index = 3;
        do {
            std::string_view group = piece.substr(index, 4);
            Append(values, ReadHex(group));
            index += group.size();
        } while (index < piece.size() - 1);
    } else if (piece.starts_with("u")) {
        Append(values, ReadHex(piece.substr(1)));
    }
}

} // namespace

bool GlyphNameToUnicode(std::string_view glyphName, std::vector<int32_t>& values)
{
    values.clear();
    CAString name(glyphName);
    int32_t position = 0;
    ZelkList<CAString> pieces;
    name.BeforeDot(position).Split('_', pieces);
    for (const CAString& piece : pieces)
        AppendPieceValues(piece.View(), values);
    return !values.empty();
}

CAString GetGlyphNameForUnicode(int32_t value)
{
    const auto unit = static_cast<uint16_t>(value);
    for (const GlyphListEntry& row : GlyphList)
        if (row.unicode == unit)
            return CAString(row.Name());
    return CAString();
}

ZelkList<CAString> FindGlyphNamesForUnicode(int32_t value)
{
    const auto unit = static_cast<uint16_t>(value);
    ZelkList<CAString> names;
    for (const GlyphListEntry& row : GlyphList)
        if (row.unicode == unit)
            names.Add(CAString(row.Name()));
    return names;
}

int32_t DingbatsGlyphNameToUnicode(std::string_view glyphName)
{
    const GlyphListEntry* row = FindRow(DingbatsGlyphList, glyphName);
    return row ? row->unicode : 0;
}

CAString GetDingbatsGlyphNameForUnicode(int32_t value)
{
    for (const GlyphListEntry& row : DingbatsGlyphList)
        if (value > 0 && row.unicode == value)
            return CAString(row.Name());
    return CAString();
}

bool FindMacGlyphCode(std::string_view glyphName, uint8_t& code)
{
    for (int32_t c = 1; c < 256; ++c) {
        if (MacOSRomanTable[c] == glyphName && !glyphName.empty()) {
            code = static_cast<uint8_t>(c);
            return true;
        }
    }
    code = 0;
    return false;
}

} // namespace Zelk
