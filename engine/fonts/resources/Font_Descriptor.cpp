/*
 * Holds what a PDF font descriptor says of a font, with the open face that goes with it, and
 * writes it back into a document. The values come from a descriptor dictionary, a font file or a
 * program in memory. With a dictionary, the embedded program is tried first and an installed font
 * found by name only when that gives no face. Each face taken in is sized so that one em measures
 * 1000 units, the scale of the stored metrics. Saving embeds the font file where needed, then
 * writes the dictionary that refers to it; m_programInDocument keeps a whole program from being
 * embedded again.
 */
#include "engine/fonts/resources/Font_Descriptor.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <source_location>
#include <string_view>
#include <system_error>

#include "engine/fonts/glyphs/OpenType_Subset.h"
#include "engine/fonts/glyphs/TrueType_Subset.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {
namespace {

// The position in this table is the stored stretch value, so the order matters: "Normal" is 4.
constexpr std::array<std::string_view, 9> kStretchNames = {
    "UltraCondensed", "ExtraCondensed", "Condensed",     "SemiCondensed", "Normal",
    "SemiExpanded",   "Expanded",       "ExtraExpanded", "UltraExpanded",
};

// One em is 1000 units of 26.6 fixed point: 1000/64 points at 72 dpi.
constexpr FT_F26Dot6 kThousandthsCharSize = 1000;
constexpr FT_UInt kResolution = 72;

// The size stays set on the face, and what is loaded through it later comes out at that scale: a
// length of 1024 units in a font with 2048 units per em measures 500.
void SizeToThousandths(FT_Face face)
{
    // A face that cannot take the size (a bitmap-only font) keeps its own; its outlines are
    // then empty anyway.
    if (face)
        FT_Set_Char_Size(face, kThousandthsCharSize, kThousandthsCharSize, kResolution, kResolution);
}

// Reads the entries of a FontDescriptor dictionary; every wrong kind raises code 65 decorated
// as raised by the descriptor's constructor.
class EntryReader
{
public:
    // The reader keeps references to all three arguments, so it must not outlive them.
    EntryReader(const PDFObjectDictionary& dictionary, CPDF_File& file, const std::source_location& where)
        : m_dictionary(dictionary), m_file(file), m_where(where)
    {
    }

    [[noreturn]] void Wrong(std::string_view message) const
    {
        ThrowDecorated<CFont_Exception>(kErrorFontDescriptorEntry, message, m_where);
    }

    const PDFObject* Get(const char* key) const { return m_dictionary.Get(key); }

    // The value with a reference followed once; the resolved object is kept alive here.
    const PDFObject* Resolved(const char* key)
    {
        const PDFObject* value = Get(key);
        if (const auto* reference = ObjectCast<PDFObjectReference>(value)) {
            // There is one slot for the resolved object: following another reference releases the
            // former one, so a result has to be used before the next call.
            m_resolved = m_file.LoadObjByRef(*reference);
            return m_resolved.get();
        }
        return value;
    }

    // The bytes of a literal or hexadecimal string; false when the key is absent.
    bool String(const char* key, CAString& out) const
    {
        const PDFObject* value = Get(key);
        if (!value)
            return false;
        if (const auto* literal = ObjectCast<PDFObjectLiteral>(value))
            out = literal->GetBytes();
        else if (const auto* hex = ObjectCast<PDFObjectHexString>(value))
            out = hex->GetBytes();
        else
            Wrong(key);
        return true;
    }

    // An integer or a real; false when the key is absent.
    const PDFObjectNumber* Number(const char* key) const
    {
        const PDFObject* value = Get(key);
        if (!value)
            return nullptr;
        if (const auto* integer = ObjectCast<PDFObjectInt>(value))
            return integer;
        if (const auto* real = ObjectCast<PDFObjectReal>(value))
            return real;
        // Does not return, so a null result means an absent key and nothing else.
        Wrong(key);
    }

    // An absent key leaves the variable as it was, so the member keeps its initial value.
    void Real(const char* key, float& out) const
    {
        if (const PDFObjectNumber* number = Number(key))
            out = number->GetReal();
    }

private:
    const PDFObjectDictionary& m_dictionary;
    CPDF_File& m_file;
    const std::source_location& m_where;
    std::shared_ptr<PDFObject> m_resolved;
};

// Whether the file can be read now: it is embedded only then.
bool IsReadableFile(const CAString& path, uint64_t& size)
{
    // With an error code the filesystem calls report failure through their result instead of
    // throwing.
    std::error_code error;
    const std::filesystem::path file(path.Str());
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    size = std::filesystem::file_size(file, error);
    // Opening the file shows whether it may be read, which its mere existence does not. The size
    // counts only when the function returns true.
    return !error && std::ifstream(file, std::ios::binary).good();
}

// The TrueType program at the path cut down to the glyphs; nothing when it cannot be read or cut.
std::optional<std::string> SubsetProgram(const CAString& path, const std::set<uint32_t>& glyphs)
{
    // Font files are a few megabytes at most; a larger one is embedded as it is, unread here.
    constexpr uint64_t kMaxProgramSize = 64 * 1024 * 1024;
    uint64_t size = 0;
    // The size is checked before the buffer is allocated.
    if (!IsReadableFile(path, size) || size > kMaxProgramSize)
        return std::nullopt;
    std::ifstream in(std::filesystem::path(path.Str()), std::ios::binary);
    std::string program(static_cast<size_t>(size), '\0');
    // Fails when fewer bytes arrive than the size promised, for example when the file has shrunk
    // since.
    if (!in.read(program.data(), static_cast<std::streamsize>(size)))
        return std::nullopt;
    if (std::optional<std::string> subset = SubsetTrueType(program, glyphs))
        return subset;
    // CFF outlines (an OpenType .otf) or a table the TrueType subsetter does not read.
    return SubsetOpenType(program, glyphs);
}

// The subset tag of the glyphs of the named font: six capitals from a hash of both, and "+".
CAString SubsetTag(const CAString& name, const std::set<uint32_t>& glyphs)
{
    // The set is walked in ascending order, so the same name and glyphs give the same tag in
    // whatever order the glyphs were added. The multiplication wraps at 64 bits.
    uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
    for (const char c : name.View())
        mix(static_cast<unsigned char>(c));
    for (const uint32_t glyph : glyphs)
        mix(glyph);
    // Six of the seven signs are overwritten with base-26 digits of the hash, 0 as "A" and 25 as
    // "Z"; the last stays as the separator.
    std::string tag(7, '+');
    for (size_t at = 0; at < 6; ++at, hash /= 26)
        tag[at] = static_cast<char>('A' + hash % 26);
    return CAString(tag);
}

} // namespace

// The string lists glyph names with slashes between them; the pieces are kept in their order.
CChar_Set::CChar_Set(const CAString& names)
{
    ZelkList<CAString> pieces;
    names.Split('/', pieces);
    m_names.reserve(static_cast<size_t>(pieces.Count()));
    for (int32_t i = 0; i < pieces.Count(); ++i)
        m_names.push_back(pieces[i]);
}

CFont_Descriptor::CFont_Descriptor(const PDFObjectDictionary& dictionary, CPDF_File& file,
                                   CFree_Type* freeType)
    : m_freeType(freeType)
{
    // A named variable, because the reader holds only a reference to it.
    const std::source_location where = std::source_location::current();
    EntryReader entries(dictionary, file, where);

    if (const PDFObject* value = entries.Resolved("FontName")) {
        const auto* name = ObjectCast<PDFObjectName>(value);
        if (!name)
            entries.Wrong("FontName");
        m_fontName = name->GetName();
    }
    entries.String("FontFamily", m_fontFamily);
    if (const PDFObject* value = entries.Get("FontStretch")) {
        const auto* name = ObjectCast<PDFObjectName>(value);
        if (!name)
            entries.Wrong("FontStretch");
        // A name outside the table raises an error rather than falling back to "Normal".
        const auto found = std::find(kStretchNames.begin(), kStretchNames.end(), name->GetName().View());
        if (found == kStretchNames.end())
            entries.Wrong("Wrong FontStretch type");
        m_fontStretch = static_cast<int32_t>(found - kStretchNames.begin());
    }
    // Integer division brings the weight down to full hundreds: 450 becomes 4, then 400.
    if (const PDFObjectNumber* weight = entries.Number("FontWeight"))
        m_fontWeight = static_cast<int32_t>(weight->GetInteger() / 100 % 10 * 100);
    if (const PDFObject* value = entries.Get("Flags")) {
        const auto* flags = ObjectCast<PDFObjectInt>(value);
        if (!flags)
            entries.Wrong("Flags");
        m_flags = static_cast<int32_t>(flags->GetInteger());
    }
    if (const PDFObject* value = entries.Resolved("FontBBox")) {
        const auto* box = ObjectCast<PDFObjectArray>(value);
        if (!box)
            entries.Wrong("FontBBox");
        m_fontBBox.Set(*box);
    }
    entries.Real("ItalicAngle", m_italicAngle);
    entries.Real("Ascent", m_ascent);
    entries.Real("Descent", m_descent);
    entries.Real("Leading", m_leading);
    entries.Real("CapHeight", m_capHeight);
    entries.Real("XHeight", m_xHeight);
    entries.Real("StemV", m_stemV);
    entries.Real("StemH", m_stemH);
    entries.Real("AvgWidth", m_avgWidth);
    entries.Real("MaxWidth", m_maxWidth);
    entries.Real("MissingWidth", m_missingWidth);

    // The first of the three keys that is present decides; the others are then not looked at.
    const PDFObject* program = entries.Get("FontFile");
    if (!program)
        program = entries.Get("FontFile2");
    if (!program)
        program = entries.Get("FontFile3");
    if (program) {
        const auto* reference = ObjectCast<PDFObjectReference>(program);
        if (!reference)
            entries.Wrong("FontFile");
        // A copy of its own: other threads may be reading the file's stream at the same time.
        const std::unique_ptr<PDFObjectStream> stream = file.Load_Source_Copy(*reference);
        // Only fully decoded bytes are a font program; data still encoded is none.
        if (stream->GetDataState() == StreamDataState::Decoded && stream->GetDataLength() > 0) {
            const std::span<const uint8_t> bytes = stream->GetDataBytes();
            // FreeType reads the bytes in place, while the stream goes away at the end of this
            // block. The shared copy is what the face can go on reading.
            auto copy = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
            // Set whether or not the bytes open as a face: the document carries a program either
            // way.
            m_programInDocument = true;
            // The copy goes in both as the bytes and as what keeps them alive, so the face and
            // m_program share one buffer. The move into m_program has to come after this call.
            if (m_freeType)
                m_face = m_freeType->NewMemoryFace(*copy, copy);
            m_program = std::move(copy);
        }
        if (m_face)
            m_ownsProgram = true;
    }

    CAString charSet;
    if (entries.String("CharSet", charSet))
        m_charSet = std::make_unique<CChar_Set>(charSet);

    // Reached without an embedded program, without a library, or when the program did not open.
    if (!m_face) {
        m_face = OpenSystemFontFace(m_freeType, MakeFontLookupName(m_fontName));
        // From here on the descriptor describes the font really used, so its name replaces the one
        // in the dictionary.
        if (m_face)
            m_fontName = MakeFontName(CAString(m_face->family_name), CAString(m_face->style_name));
        m_ownsProgram = false;
    }
    // Done last so that it covers the embedded face and the installed one alike; with no face it
    // does nothing.
    SizeToThousandths(m_face.Get());
}

// The path is kept even when the face does not open; Save embeds the program from it.
CFont_Descriptor::CFont_Descriptor(CFree_Type* freeType, const CAString& fontFile)
    : m_fontFile(fontFile), m_freeType(freeType)
{
    if (m_freeType)
        m_face = m_freeType->NewFace(fontFile);
    if (m_face) {
        m_ownsProgram = true;
        TakeValuesFromFace();
    }
}

// No path is stored here, so Save finds no file to embed for such a descriptor. The bytes must
// stay unchanged while the face is open, which keepAlive ensures when it is given.
CFont_Descriptor::CFont_Descriptor(CFree_Type* freeType, std::span<const uint8_t> program,
                                   std::shared_ptr<const void> keepAlive)
    : m_freeType(freeType)
{
    if (m_freeType)
        m_face = m_freeType->NewMemoryFace(program, std::move(keepAlive));
    if (m_face) {
        m_ownsProgram = false;
        TakeValuesFromFace();
    }
}

CFont_Descriptor::~CFont_Descriptor() = default;

float CFont_Descriptor::Thousandths(long fontUnits) const
{
    // Without a face, or with one that has no em size, the result is 0 instead of a division by
    // zero. In a font with 2048 units per em, 1536 units give 750.
    const FT_UShort unitsPerEm = m_face ? m_face->units_per_EM : 0;
    return unitsPerEm ? static_cast<float>(static_cast<double>(fontUnits) * 1000.0 / unitsPerEm) : 0.0f;
}

// Needs an open face and does not test for one; both callers do so first.
void CFont_Descriptor::TakeValuesFromFace()
{
    m_fontName = MakeFontName(CAString(m_face->family_name), CAString(m_face->style_name));
    m_flags = kNonsymbolicFlags;
    // A zero ascender or descender counts as not given, and the edge of the font's bounding box
    // takes its place.
    m_ascent = Thousandths(m_face->ascender ? m_face->ascender : m_face->bbox.yMax);
    m_descent = Thousandths(m_face->descender ? m_face->descender : m_face->bbox.yMin);
    UpdateBBoxFromFace();
    SizeToThousandths(m_face.Get());
}

void CFont_Descriptor::UpdateBBoxFromFace()
{
    // Without a face the box stays as it was, for example as read from the dictionary.
    if (!m_face)
        return;
    const FT_BBox& box = m_face->bbox;
    m_fontBBox = Rectangle::ConstructFromValues(Thousandths(box.xMin), Thousandths(box.yMax),
                                                Thousandths(box.xMax), Thousandths(box.yMin));
}

void CFont_Descriptor::AdoptFace(FreeTypeFace face)
{
    // Only the face changes; name, flags and metrics stay. The new face comes with a size of its
    // own, so it is set to the common scale here.
    m_face = std::move(face);
    SizeToThousandths(m_face.Get());
}

float CFont_Descriptor::GetBBoxTop() const
{
    // From thousandths to parts of an em: 905 gives 0.905. A top of exactly zero is taken as no
    // box, and the face's own values step in when there is one.
    const float top = m_fontBBox.y2 / 1000.0f;
    if (top == 0.0f && m_face)
        return static_cast<float>(m_face->underline_position + m_face->height) / 1000.0f;
    return top;
}

float CFont_Descriptor::GetBBoxBottom() const
{
    const float bottom = m_fontBBox.y1 / 1000.0f;
    if (bottom == 0.0f && m_face)
        return static_cast<float>(m_face->underline_position) / 1000.0f;
    return bottom;
}

float CFont_Descriptor::GetBBoxHeight() const
{
    return (m_fontBBox.y2 - m_fontBBox.y1) / 1000.0f;
}

float CFont_Descriptor::GetBBoxWidth() const
{
    // The absolute value makes the width independent of which corner the box names first.
    return std::abs(m_fontBBox.x2 - m_fontBBox.x1) / 1000.0f;
}

// Writes the descriptor and gives the caller a reference of its own to it. With glyphs, a TrueType
// program is cut down to them where that works; without them the file goes in whole, and only if
// the document has no program yet.
std::unique_ptr<PDFObject> CFont_Descriptor::Save(CPDF_File& file, FontKind kind,
                                                  const std::set<uint32_t>* glyphs)
{
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    dictionary->Set("Type", std::make_unique<PDFObjectName>("FontDescriptor"));
    // Cleared first, so that the tag of an earlier save does not stay when this one embeds no
    // subset.
    m_subsetTag = CAString();
    dictionary->Set("Flags", std::make_unique<PDFObjectInt>(m_flags));
    if (kind != FontKind::Type3) {
        dictionary->Set("FontBBox", *m_fontBBox.ToPDFArray());
        dictionary->Set("ItalicAngle", std::make_unique<PDFObjectReal>(m_italicAngle));
        dictionary->Set("Ascent", std::make_unique<PDFObjectReal>(m_ascent));
        dictionary->Set("Descent", std::make_unique<PDFObjectReal>(m_descent));
        dictionary->Set("StemV", std::make_unique<PDFObjectReal>(m_stemV));
        dictionary->Set("CapHeight", std::make_unique<PDFObjectReal>(m_capHeight));
    }
    // Zero stands for a value not given, so such entries are left out.
    const std::pair<const char*, float> optional[] = {
        {"Leading", m_leading},   {"XHeight", m_xHeight},   {"StemH", m_stemH},
        {"AvgWidth", m_avgWidth}, {"MaxWidth", m_maxWidth}, {"MissingWidth", m_missingWidth},
    };
    for (const auto& [key, value] : optional) {
        if (value != 0.0f)
            dictionary->Set(key, std::make_unique<PDFObjectReal>(value));
    }

    // The program goes in under the entry of the font's kind; a kind without one embeds none.
    const auto bits = static_cast<int32_t>(kind);
    const char* entry = nullptr;
    // The kinds are bit patterns, and 17 is 0x11: Type1 (0x11), MMType1 (0x111) and StandardType1
    // (0x211) contain both bits, while TrueType (0x21) and CIDFontType2 (0x212) do not.
    if ((bits & 17) == 17)
        entry = "FontFile";
    else if (kind == FontKind::TrueType || kind == FontKind::CIDFontType2)
        entry = "FontFile2";
    uint64_t size = 0;
    const bool trueType = kind == FontKind::TrueType || kind == FontKind::CIDFontType2;
    // A subset is embedded at every save that writes the descriptor: the glyphs asked may have
    // grown since the last.
    const bool embed = !m_programInDocument || (glyphs && trueType);
    // The file is looked at last, only when the other conditions hold; the check also fills in the
    // size used for Length1.
    if (entry && embed && !m_fontFile.IsEmpty() && IsReadableFile(m_fontFile, size)) {
        std::optional<std::string> subset;
        if (glyphs && trueType)
            subset = SubsetProgram(m_fontFile, *glyphs);
        std::shared_ptr<PDFObjectStream> stream;
        if (subset) {
            // A subset exists only when glyphs were given, so the pointer is set here. The name
            // hashed is the stored one, without a tag.
            m_subsetTag = SubsetTag(m_fontName, *glyphs);
            // Taken before the bytes are moved into the stream; it replaces the size of the whole
            // file.
            size = subset->size();
            stream = std::make_shared<PDFObjectStream>();
            stream->SetData(std::move(*subset));
            stream->SetDataState(StreamDataState::Decoded);
            stream->SetReleasable(false);
        } else {
            stream = std::make_shared<PDFObjectStream>(CUString::FromUtf8(m_fontFile.Str()));
        }
        // Length1 is the length of the decoded TrueType program, either the subset or the whole
        // file.
        if (trueType)
            stream->Set("Length1", std::make_unique<PDFObjectInt>(static_cast<int64_t>(size)));
        // The program is added first because the descriptor needs the reference that comes back.
        std::shared_ptr<PDFObjectReference> reference = file.Add_Object(std::move(stream));
        m_programInDocument = true;
        dictionary->Set(entry, *reference);
    }

    // Written after the program because only then is the tag known. An empty tag leaves the plain
    // name.
    if (!m_fontName.IsEmpty())
        dictionary->Set("FontName", std::make_unique<PDFObjectName>(m_subsetTag + m_fontName));
    std::shared_ptr<PDFObjectReference> reference = file.Add_Object(std::move(dictionary));
    return reference->Clone();
}

} // namespace Zelk
