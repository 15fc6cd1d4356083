#include "engine/fonts/encodings/Encoding.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/fonts/encodings/Encoding_Vectors.h"
#include "engine/fonts/encodings/Glyph_List.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

bool IsByteCode(int32_t code)
{
    return code >= 0 && code < 256;
}

// GetGlyphNameForUnicode of the codes 0-255 (as offsets in GlyphNameText), worked out once:
// GetCode consults it for every code without a name, and each lookup is a scan of the whole glyph
// list. One pass over the list gives all of them (the first row of each value, as that lookup
// takes).
const std::array<uint16_t, 256>& GlyphListNamesOfBytes()
{
    static const std::array<uint16_t, 256> names = [] {
        std::array<uint16_t, 256> result{};
        for (const GlyphListEntry& row : GlyphList)
            if (row.unicode < result.size() && result[row.unicode] == 0)
                result[row.unicode] = row.nameOffset;
        return result;
    }();
    return names;
}

uint32_t GlyphOfName(FT_Face face, const char* name)
{
    return FT_Get_Name_Index(face, name);
}

uint32_t GlyphOfChar(FT_Face face, uint32_t charCode)
{
    return FT_Get_Char_Index(face, charCode);
}

// The glyph of each name of one face, for an encoding that looks many names up: FreeType finds a
// name by comparing it with the name of every glyph in turn, so past a few look-ups one pass over
// the face's names into a hash table costs less. The first glyph of a name is the one found, as
// FreeType's own search finds it; a name too long for the table is searched for as before.
class GlyphNameIndex
{
public:
    explicit GlyphNameIndex(FT_Face face) : m_face(face) {}

    uint32_t operator()(const char* name)
    {
        const std::string_view wanted(name); // as FreeType reads it: up to a NUL
        if (m_way == Way::OneByOne && ++m_lookups > kLookupsOneByOne)
            m_way = Build() ? Way::Table : Way::Search;
        if (m_way != Way::Table || wanted.size() >= kLongestName)
            return GlyphOfName(m_face, name);
        for (size_t slot = SlotOf(wanted);; slot = (slot + 1) & m_mask) {
            const uint32_t glyph = m_slots[slot];
            if (glyph == kNone)
                return 0;
            if (NameOf(glyph) == wanted)
                return glyph;
        }
    }

private:
    enum class Way
    {
        OneByOne, // FreeType's search, while there have been few look-ups
        Table,    // the table, built
        Search,   // FreeType's search, for a face whose names the table does not take
    };
    // Look-ups made one by one before the table is built: a few cost less than the pass.
    static constexpr int kLookupsOneByOne = 8;
    // Names this long or longer may have been cut to fit: the table leaves them out.
    static constexpr size_t kLongestName = 255;
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

    size_t SlotOf(std::string_view name) const { return std::hash<std::string_view>{}(name)&m_mask; }
    std::string_view NameOf(uint32_t glyph) const
    {
        return std::string_view(m_names).substr(m_spans[glyph].first, m_spans[glyph].second);
    }

    // The table of the face's names, an open-addressed array of glyphs at least twice their
    // count; false for a face without names, or with more glyphs than the table is for.
    bool Build()
    {
        if (!FT_HAS_GLYPH_NAMES(m_face) || m_face->num_glyphs <= 0 || m_face->num_glyphs > 0xFFFF)
            return false;
        const auto count = static_cast<uint32_t>(m_face->num_glyphs);
        // Each glyph's name as an offset and a length in m_names; a glyph without a name is never
        // found, nor is one whose name may have been cut.
        m_spans.assign(count, {0, kLongestName});
        std::array<char, kLongestName + 1> buffer{};
        for (uint32_t glyph = 0; glyph < count; ++glyph) {
            if (FT_Get_Glyph_Name(m_face, glyph, buffer.data(), static_cast<FT_UInt>(buffer.size())) != 0)
                continue;
            buffer.back() = '\0';
            const std::string_view glyphName(buffer.data());
            m_spans[glyph] = {static_cast<uint32_t>(m_names.size()), static_cast<uint32_t>(glyphName.size())};
            m_names.append(glyphName);
        }
        m_slots.assign(std::bit_ceil(size_t{2} * count), kNone);
        m_mask = m_slots.size() - 1;
        for (uint32_t glyph = 0; glyph < count; ++glyph) {
            if (m_spans[glyph].second >= kLongestName)
                continue;
            const std::string_view glyphName = NameOf(glyph);
            size_t slot = SlotOf(glyphName);
            while (m_slots[slot] != kNone && NameOf(m_slots[slot]) != glyphName)
                slot = (slot + 1) & m_mask;
            if (m_slots[slot] == kNone) // the first glyph of a name stays
                m_slots[slot] = glyph;
        }
        return true;
    }

    FT_Face m_face;
    Way m_way = Way::OneByOne;
    int m_lookups = 0;
    std::string m_names;
    std::vector<std::pair<uint32_t, uint32_t>> m_spans; // by glyph: offset and length in m_names
    std::vector<uint32_t> m_slots;                      // glyphs by their name's hash, kNone free
    size_t m_mask = 0;
};

} // namespace

EncodingKind EncodingKindForName(std::string_view name)
{
    if (name == "MacRomanEncoding")
        return EncodingKind::MacRoman;
    if (name == "WinAnsiEncoding")
        return EncodingKind::WinAnsi;
    if (name == "MacExpertEncoding")
        return EncodingKind::MacExpert;
    return EncodingKind::Standard;
}

const EncodingVector* BaseVectorOfKind(EncodingKind kind)
{
    switch (kind) {
    case EncodingKind::Standard:
        return &StandardEncodingTable;
    case EncodingKind::MacRoman:
        return &MacRomanEncodingTable;
    case EncodingKind::WinAnsi:
        return &WinAnsiEncodingTable;
    case EncodingKind::MacExpert:
        return &MacExpertEncodingTable;
    default:
        return nullptr;
    }
}

std::string_view CEncoding_Table::operator[](int32_t code) const
{
    const char* name = GetData(code);
    if (m_starts[static_cast<size_t>(code)] == 0)
        return {};
    uint32_t length = 0;
    std::memcpy(&length, name - sizeof length, sizeof length);
    return {name, length};
}

const char* CEncoding_Table::GetData(int32_t code) const
{
    if (!IsByteCode(code))
        ThrowDecorated<CFont_Exception>(kErrorEncodingCode, "Encoding table");
    const uint32_t start = m_starts[static_cast<size_t>(code)];
    return start == 0 ? "" : m_block.data() + start;
}

void CEncoding_Table::Set(int32_t code, std::string_view name)
{
    if (!IsByteCode(code))
        ThrowDecorated<CFont_Exception>(kErrorEncodingCode, "Encoding table");
    uint32_t& start = m_starts[static_cast<size_t>(code)];
    if (name.empty()) {
        start = 0;
        return;
    }
    // The names come from an array held in memory, and a name given again does not add more than
    // the array's own copy, so the block stays far below 4 GB.
    const auto length = static_cast<uint32_t>(name.size());
    m_block.append(reinterpret_cast<const char*>(&length), sizeof length);
    start = static_cast<uint32_t>(m_block.size());
    m_block.append(name);
    m_block.push_back('\0');
}

std::string_view CEncoding_Names::operator[](int32_t code) const
{
    const char* name = GetData(code);
    return m_holdsZero[static_cast<size_t>(code)] ? (*m_differences)[code] : std::string_view(name);
}

const char* CEncoding_Names::GetData(int32_t code) const
{
    if (!IsByteCode(code))
        ThrowDecorated<CFont_Exception>(kErrorEncodingCode, "Encoding table");
    const char* name = m_names[static_cast<size_t>(code)];
    return name ? name : "";
}

bool CEncoding_Names::IsEmpty(int32_t code) const
{
    return *GetData(code) == '\0' && !m_holdsZero[static_cast<size_t>(code)];
}

void CEncoding_Names::Set(int32_t code, const char* name)
{
    m_names[static_cast<size_t>(code)] = name && *name != '\0' ? name : nullptr;
    m_holdsZero.reset(static_cast<size_t>(code));
}

void CEncoding_Names::SetDifference(const CEncoding_Table& differences, int32_t code)
{
    const std::string_view name = differences[code];
    Set(code, differences.GetData(code));
    if (name.find('\0') != std::string_view::npos) {
        m_differences = &differences;
        m_holdsZero.set(static_cast<size_t>(code));
    }
}

uint32_t& CGlyph_Table::operator[](int32_t code)
{
    if (!IsByteCode(code))
        ThrowDecorated<CFont_Exception>(kErrorEncodingCode, "Glyph table");
    return m_glyphs[static_cast<size_t>(code)];
}

CEncoding::CEncoding(EncodingKind kind, std::unique_ptr<CEncoding_Table> differences)
    : m_kind(kind), m_differences(std::move(differences))
{
    MergeDifferences();
}

CEncoding::CEncoding(const PDFObjectDictionary& dictionary, const ReferenceResolver& resolve,
                     EncodingKind defaultKind)
    : m_kind(defaultKind)
{
    if (const PDFObject* base = dictionary.Get("BaseEncoding")) {
        const auto* name = ObjectCast<PDFObjectName>(base);
        if (!name)
            ThrowDecorated<CFont_Exception>(kErrorEncodingEntry, "BaseEncoding");
        m_kind = EncodingKindForName(name->GetName().View());
    }
    if (const PDFObject* differences = dictionary.Get("Differences")) {
        std::shared_ptr<PDFObject> resolved; // keeps a resolved array alive while it is read
        const PDFObjectArray* array = ObjectCast<PDFObjectArray>(differences);
        if (const auto* reference = ObjectCast<PDFObjectReference>(differences)) {
            resolved = resolve ? resolve(*reference) : nullptr;
            array = ObjectCast<PDFObjectArray>(resolved.get());
            if (!array && resolved && !ObjectCast<PDFObjectNull>(resolved.get()))
                ThrowDecorated<CObjects_Exception>(kErrorObjectCannotLoad, "Reference is not Array");
        } else if (!array) {
            ThrowDecorated<CDocument_Exception>(kErrorEncodingEntry, "Differences");
        }
        if (array)
            m_differences = ReadDifferences(*array);
    }
    MergeDifferences();
}

CEncoding::~CEncoding() = default;

std::unique_ptr<CEncoding> CEncoding::CEncodingDefault()
{
    return CEncodingOfKind(EncodingKind::WinAnsi);
}

std::unique_ptr<CEncoding> CEncoding::CEncodingByName(std::string_view name)
{
    return CEncodingOfKind(EncodingKindForName(name));
}

std::unique_ptr<CEncoding> CEncoding::CEncodingOfKind(EncodingKind kind)
{
    return std::make_unique<CEncoding>(kind, nullptr);
}

std::unique_ptr<CEncoding> CEncoding::CEncodingOfSymbolFont(std::string_view fontName)
{
    const bool dingbats = fontName == "ZapfDingbats" || fontName == "Dingbats";
    if (!dingbats && fontName != "Symbol")
        return nullptr;
    std::unique_ptr<CEncoding> encoding = CEncodingOfKind(EncodingKind::BuiltIn);
    const EncodingVector& names = dingbats ? ZapfDingbatsEncodingTable : SymbolEncodingTable;
    for (int32_t code = 0; code < 256; ++code)
        encoding->m_names.Set(code, names[static_cast<size_t>(code)].data());
    encoding->m_dingbatNames = dingbats;
    encoding->ForgetUnicodes();
    return encoding;
}

std::unique_ptr<CEncoding_Table> CEncoding::ReadDifferences(const PDFObjectArray& differences)
{
    auto table = std::make_unique<CEncoding_Table>();
    int32_t code = 0;
    for (const std::unique_ptr<PDFObject>& element : differences) {
        if (const auto* number = ObjectCast<PDFObjectInt>(element.get())) {
            code = static_cast<int32_t>(static_cast<uint8_t>(number->GetInteger()));
        } else if (const auto* name = ObjectCast<PDFObjectName>(element.get())) {
            table->Set(code, name->GetName().View());
            code = (code + 1) % 256;
        }
    }
    return table;
}

void CEncoding::MergeDifferences()
{
    // The names are lent by the differences table, which the encoding owns and never changes, and
    // the base vector.
    const EncodingVector* base = BaseVectorOfKind(m_kind);
    for (int32_t code = 0; code < 256; ++code) {
        if (m_differences && !(*m_differences)[code].empty())
            m_names.SetDifference(*m_differences, code);
        else
            m_names.Set(code, base ? (*base)[static_cast<size_t>(code)].data() : nullptr);
    }
    ForgetUnicodes();
}

std::string_view CEncoding::NameOfByte(int32_t code) const
{
    const std::string_view name = m_names[code];
    return name.empty() ? GlyphNameAt(GlyphListNamesOfBytes()[static_cast<size_t>(code)]) : name;
}

CAString CEncoding::GetGlyphName(int32_t code) const
{
    if (IsByteCode(code))
        return CAString(NameOfByte(code));
    if (m_dingbatNames)
        if (CAString name = GetDingbatsGlyphNameForUnicode(code); !name.IsEmpty())
            return name;
    return GetGlyphNameForUnicode(code);
}

int32_t CEncoding::GetCode(std::string_view glyphName) const
{
    for (int32_t code = 0; code < 256; ++code)
        if (NameOfByte(code) == glyphName)
            return code;
    return 0;
}

int32_t CEncoding::GetUnicode(int32_t code) const
{
    if (!IsByteCode(code))
        return UnicodeOfName(code);
    if (!m_unicodesReady.load(std::memory_order_acquire)) {
        std::lock_guard lock(m_unicodesMutex);
        if (!m_unicodesReady.load(std::memory_order_relaxed)) {
            for (int32_t byte = 0; byte < 256; ++byte)
                m_unicodes[static_cast<size_t>(byte)] = UnicodeOfName(byte);
            m_unicodesReady.store(true, std::memory_order_release);
        }
    }
    return m_unicodes[static_cast<size_t>(code)];
}

int32_t CEncoding::UnicodeOfName(int32_t code) const
{
    const CAString name = GetGlyphName(code);
    if (m_dingbatNames)
        if (const int32_t value = DingbatsGlyphNameToUnicode(name.View()); value != 0)
            return value;
    std::vector<int32_t> values;
    if (GlyphNameToUnicode(name.View(), values))
        return values.front();
    return code;
}

bool CEncoding::TakeProgramNames(FT_Face face)
{
    if (!face || !FT_HAS_GLYPH_NAMES(face))
        return false;
    FT_CharMap program = nullptr;
    for (int i = 0; i < face->num_charmaps; ++i)
        if (face->charmaps[i]->platform_id == 7)
            program = face->charmaps[i];
    if (!program)
        return false;
    const FT_CharMap previous = face->charmap;
    if (FT_Set_Charmap(face, program) != 0)
        return false;
    // The names FreeType gives live in the face: they are copied, each followed by a zero, into
    // one block that the encoding keeps, along with those of any earlier call.
    std::string taken;
    std::array<size_t, 256> takenAt;
    takenAt.fill(std::string::npos);
    std::array<char, 128> name{};
    for (int32_t code = 0; code < 256; ++code) {
        if (!m_names.IsEmpty(code))
            continue;
        const uint32_t glyph = GlyphOfChar(face, static_cast<uint32_t>(code));
        if (glyph == 0 || FT_Get_Glyph_Name(face, glyph, name.data(), static_cast<FT_UInt>(name.size())) != 0)
            continue;
        name.back() = '\0';
        const std::string_view glyphName(name.data());
        if (glyphName.empty() || glyphName == ".notdef")
            continue;
        takenAt[static_cast<size_t>(code)] = taken.size();
        taken.append(glyphName);
        taken.push_back('\0');
    }
    if (previous)
        FT_Set_Charmap(face, previous);
    if (!taken.empty()) {
        const char* const earlier = m_programNames.get();
        const size_t kept = m_programNamesSize;
        auto block = std::make_unique<char[]>(kept + taken.size());
        std::copy_n(earlier, kept, block.get());
        std::copy(taken.begin(), taken.end(), block.get() + kept);
        for (int32_t code = 0; code < 256; ++code) {
            const char* current = m_names.GetData(code);
            const size_t at = takenAt[static_cast<size_t>(code)];
            if (at != std::string::npos)
                m_names.Set(code, block.get() + kept + at);
            else if (std::less_equal<>()(earlier, current) && std::less<>()(current, earlier + kept))
                m_names.Set(code, block.get() + (current - earlier));
        }
        m_programNames = std::move(block);
        m_programNamesSize = kept + taken.size();
    }
    ForgetUnicodes();
    return true;
}

// Which charmap gives the glyphs:
// - symbolic: the charmap FreeType makes from a Type 1 font's own encoding (platform 7; names
//   first, the code for unnamed codes), else the Windows symbol charmap (3,0) (names first, then
//   the code under one of the prefixes symbol fonts put their codes at), else Mac Roman (1,0)
//   by the code alone;
// - otherwise: Windows Unicode (3,1) by each name's single Unicode value, else Mac Roman (1,0)
//   by each name's Mac OS Roman code; names that give neither are looked up as names.
// The last charmap of each kind in the face's list is the one used.
void CEncoding::BuildGlyphIndexCache(FT_Face face, bool symbolic)
{
    if (!face)
        return;
    int unicodeMap = -1, symbolMap = -1, macMap = -1, adobeMap = -1;
    for (int i = 0; i < face->num_charmaps; ++i) {
        const FT_CharMap map = face->charmaps[i];
        if (map->platform_id == 3 && map->encoding_id == 1)
            unicodeMap = i;
        else if (map->platform_id == 3 && map->encoding_id == 0)
            symbolMap = i;
        else if (map->platform_id == 1 && map->encoding_id == 0)
            macMap = i;
        else if (map->platform_id == 7)
            adobeMap = i;
    }

    auto cache = std::make_unique<CGlyph_Table>();
    GlyphNameIndex glyphOfName(face);
    if (symbolic) {
        if (adobeMap >= 0) {
            FT_Set_Charmap(face, face->charmaps[adobeMap]);
            for (int32_t code = 0; code < 256; ++code) {
                (*cache)[code] =
                    m_names.IsEmpty(code) ? GlyphOfChar(face, code) : glyphOfName(m_names.GetData(code));
            }
        } else if (symbolMap >= 0) {
            FT_Set_Charmap(face, face->charmaps[symbolMap]);
            static constexpr std::array<uint32_t, 4> kPrefixes = {0x0000, 0xF000, 0xF100, 0xF200};
            size_t remembered = 0;
            for (int32_t code = 0; code < 256; ++code) {
                uint32_t glyph = m_names.IsEmpty(code) ? 0 : glyphOfName(m_names.GetData(code));
                if (glyph == 0) {
                    glyph = GlyphOfChar(face, kPrefixes[remembered] | static_cast<uint32_t>(code));
                    for (size_t i = remembered + 1; glyph == 0 && i < kPrefixes.size(); ++i) {
                        glyph = GlyphOfChar(face, kPrefixes[i] | static_cast<uint32_t>(code));
                        if (glyph != 0)
                            remembered = i;
                    }
                    if (glyph == 0)
                        remembered = 0;
                }
                (*cache)[code] = glyph;
            }
        } else if (macMap >= 0) {
            FT_Set_Charmap(face, face->charmaps[macMap]);
            for (int32_t code = 0; code < 256; ++code)
                (*cache)[code] = GlyphOfChar(face, code);
        } else {
            return;
        }
    } else if (unicodeMap >= 0) {
        FT_Set_Charmap(face, face->charmaps[unicodeMap]);
        std::vector<int32_t> values;
        for (int32_t code = 0; code < 256; ++code) {
            if (m_names.IsEmpty(code))
                (*cache)[code] = GlyphOfChar(face, code);
            else if (GlyphNameToUnicode(m_names[code], values) && values.size() == 1)
                (*cache)[code] = GlyphOfChar(face, static_cast<uint32_t>(values.front()));
            else
                (*cache)[code] = glyphOfName(m_names.GetData(code));
        }
    } else if (macMap >= 0) {
        FT_Set_Charmap(face, face->charmaps[macMap]);
        for (int32_t code = 0; code < 256; ++code) {
            uint8_t macCode = 0;
            if (m_names.IsEmpty(code))
                (*cache)[code] = GlyphOfChar(face, code);
            else if (FindMacGlyphCode(m_names[code], macCode))
                (*cache)[code] = GlyphOfChar(face, macCode);
            else
                (*cache)[code] = glyphOfName(m_names.GetData(code));
        }
    } else {
        return;
    }
    m_glyphCache = std::move(cache);
}

std::unique_ptr<PDFObjectDictionary> CEncoding::Save() const
{
    auto dictionary = std::make_unique<PDFObjectDictionary>();
    dictionary->Set(CAString("Type"), std::make_unique<PDFObjectName>("Encoding"));
    if (m_differences) {
        auto array = std::make_unique<PDFObjectArray>();
        for (int32_t code = 0; code < 256; ++code) {
            const std::string_view name = (*m_differences)[code];
            if (name.empty())
                continue;
            array->Add(std::make_unique<PDFObjectInt>(code));
            array->Add(std::make_unique<PDFObjectName>(CAString(name)));
        }
        dictionary->Set(CAString("Differences"), std::move(array));
    } else if (m_kind == EncodingKind::MacRoman || m_kind == EncodingKind::WinAnsi ||
               m_kind == EncodingKind::MacExpert) {
        const char* base = m_kind == EncodingKind::MacRoman  ? "MacRomanEncoding"
                           : m_kind == EncodingKind::WinAnsi ? "WinAnsiEncoding"
                                                             : "MacExpertEncoding";
        dictionary->Set(CAString("BaseEncoding"), std::make_unique<PDFObjectName>(base));
    }
    if (dictionary->Count() == 1)
        return nullptr;
    return dictionary;
}

uint32_t CEncoding::GetGlyphIndex(FT_Face face, int32_t code)
{
    if (m_glyphCache)
        return (*m_glyphCache)[code];
    if (!face)
        return 0;
    uint32_t glyph = GlyphOfChar(face, static_cast<uint32_t>(code));
    if (glyph == 0)
        glyph = GlyphOfName(face, GetGlyphName(code).GetData());
    return glyph;
}

} // namespace Zelk
