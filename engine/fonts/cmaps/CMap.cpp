/*
 * Builds a map from character codes to CIDs or UTF-16 text out of a predefined name, a file or a
 * stream object. Loading ends in Parse, which draws tokens through a TokenSource and hands each
 * block to its reader; the readers put their entries into m_runs through AddRun and the codespace
 * ranges into m_codespace. A parent CMap is copied in, not consulted at lookup, so it has to be
 * included before the entries meant to replace its own. The lookups then work on the runs alone,
 * moving a run's value by the code's distance from the run's origin.
 */
#include "engine/fonts/cmaps/CMap.h"

#include <algorithm>
#include <optional>

#include "engine/fonts/cmaps/CMap_Folder.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/filters/Compressor.h"
#include "engine/objects/io/Disk_File.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/syntax/Keyword_Tables.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

// The codes FindCMapKeyword gives for the keywords Parse acts on; Parse passes over a keyword with
// any other code.
constexpr int32_t kBeginBfChar = 1;
constexpr int32_t kBeginBfRange = 3;
constexpr int32_t kBeginCidChar = 5;
constexpr int32_t kBeginCidRange = 7;
constexpr int32_t kBeginCodespaceRange = 9;
constexpr int32_t kUseCMap = 13;

bool IsCMapWhiteSpace(uint8_t c)
{
    return c == 0 || c == 9 || c == 10 || c == 13 || c == 32;
}

// A code is the big-endian number of the bytes; only the last four of a longer string count.
uint32_t CodeOf(const CAString& bytes)
{
    uint32_t code = 0;
    // Starting four bytes from the end keeps the shift within 32 bits: <0102030405> gives
    // 0x02030405. An empty string gives 0.
    for (int32_t i = std::max(0, bytes.GetLength() - 4); i < bytes.GetLength(); ++i)
        code = code << 8 | static_cast<uint8_t>(bytes.CharAt(i));
    return code;
}

// The bytes as big-endian 16-bit units; an odd last byte is dropped; at most kMaxValues units.
std::vector<uint32_t> UnitsOf(const CAString& bytes)
{
    std::vector<uint32_t> units;
    const int32_t count = std::min<int32_t>(bytes.GetLength() / 2, static_cast<int32_t>(CCMap::kMaxValues));
    units.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        units.push_back(static_cast<uint32_t>(static_cast<uint8_t>(bytes.CharAt(2 * i))) << 8 |
                        static_cast<uint8_t>(bytes.CharAt(2 * i + 1)));
    return units;
}

// The code's n bytes, most significant first: the last n bytes of the string, zeros in front
// of a shorter one.
std::vector<uint8_t> BytesOf(const CAString& bytes, size_t n)
{
    // With n = 2, <05> becomes 00 05 and <010203> becomes 02 03. ReadCodespace relies on this to
    // give both ends of a range the same length.
    std::vector<uint8_t> result(n, 0);
    const size_t length = static_cast<size_t>(bytes.GetLength());
    for (size_t i = 0; i < std::min(n, length); ++i)
        result[n - 1 - i] = static_cast<uint8_t>(bytes.CharAt(static_cast<int32_t>(length - 1 - i)));
    return result;
}

uint32_t ValueOf(const std::vector<uint8_t>& bytes)
{
    uint32_t value = 0;
    for (uint8_t b : bytes)
        value = value << 8 | b;
    return value;
}

// Whether a range of n bytes holds the code (n of 1, 2 or 4 only).
bool RangeHolds(const std::vector<CodespaceRange>& ranges, size_t n, uint32_t code)
{
    return std::any_of(ranges.begin(), ranges.end(), [&](const CodespaceRange& range) {
        // The length is compared first, so ValueOf is not run on ranges of other lengths, whose
        // bytes might not fit 32 bits. Both ends are inclusive.
        return range.high.size() == n && ValueOf(range.low) <= code && code <= ValueOf(range.high);
    });
}

// The bytes of a token that carries some: hex string, name, comment or CMap keyword.
const CAString& BytesOfToken(const CToken& token)
{
    // Static, because the function returns a reference: a token without bytes still needs a string
    // that outlives the call. For the other kinds the reference is good only as long as the token.
    static const CAString kNone;
    switch (token.GetKind()) {
    case TokenKind::Hex_String:
        return static_cast<const CToken_Hex_String&>(token).GetBytes();
    case TokenKind::Name:
        return static_cast<const CToken_Name&>(token).GetBytes();
    case TokenKind::Comment:
        return static_cast<const CToken_Comment&>(token).GetBytes();
    case TokenKind::Keyword:
        return static_cast<const CToken_CMap_Keyword&>(token).GetBytes();
    default:
        return kNone;
    }
}

// A null token, which stands for the end of the data, is of no kind, so callers need no null test
// of their own.
bool Is(const std::unique_ptr<CToken>& token, TokenKind kind)
{
    return token && token->GetKind() == kind;
}

// The CMap lexer makes integers of digits only, so the value is never negative.
uint32_t IntegerOf(const CToken& token)
{
    // The caller must have checked that the kind is Int. Parse_Token caps the number at
    // UINT32_MAX, so the cast loses nothing.
    return static_cast<uint32_t>(static_cast<const CToken_Int&>(token).GetValue());
}

} // namespace

// Members are initialised in the order of their declaration, so m_code has to be declared before
// m_bytes: the lookup views the string that m_bytes then moves away.
CToken_CMap_Keyword::CToken_CMap_Keyword(CAString bytes)
    : CToken(TokenKind::Keyword), m_code(FindCMapKeyword(bytes.View())), m_bytes(std::move(bytes))
{
}

// Tokens with one token of look-ahead that can be put back.
class CCMap::TokenSource
{
public:
    explicit TokenSource(CInput_Buffer& input) : m_input(input) {}

    std::unique_ptr<CToken> Next()
    {
        // Moving out of the pointer leaves it null, so a token put back is handed out once and the
        // call after it reads from the input again.
        if (m_pending)
            return std::move(m_pending);
        return CCMap::Parse_Token(m_input);
    }
    // There is a single slot: a second token put back before Next is called would replace the
    // first.
    void PutBack(std::unique_ptr<CToken> token) { m_pending = std::move(token); }

    // The next hex string of a block, passing over other tokens; none when a keyword (which is
    // consumed and ends the block) or the end of the data comes first.
    std::optional<CAString> NextHexString()
    {
        while (std::unique_ptr<CToken> token = Next()) {
            if (token->GetKind() == TokenKind::Keyword)
                return std::nullopt;
            if (token->GetKind() == TokenKind::Hex_String)
                return BytesOfToken(*token);
        }
        return std::nullopt;
    }

    // The next token inside a block entry; none when a keyword (consumed, ending the block) or
    // the end of the data comes instead.
    std::unique_ptr<CToken> NextInEntry()
    {
        std::unique_ptr<CToken> token = Next();
        return Is(token, TokenKind::Keyword) ? nullptr : std::move(token);
    }

    // One entry of a block: a source code (low = high) or a range, and the token after it.
    struct Entry
    {
        uint32_t low;
        uint32_t high;
        std::unique_ptr<CToken> value;
    };
    // The next entry of a char block (isRange false) or a range block; none when the block ends.
    // A range whose high code is not a hex string is passed over.
    std::optional<Entry> NextEntry(bool isRange)
    {
        // Once this gives none, the keyword that ended the block is used up. The caller must stop
        // then, as another call would take hex strings from whatever follows the block.
        while (std::optional<CAString> first = NextHexString()) {
            const uint32_t low = CodeOf(*first);
            uint32_t high = low;
            if (isRange) {
                std::unique_ptr<CToken> highToken = NextInEntry();
                if (!highToken)
                    return std::nullopt;
                // Both tokens are dropped and the next hex string starts a new entry: in "<01> 5
                // <02> <03> <0041>" the entry found is 02..03.
                if (highToken->GetKind() != TokenKind::Hex_String)
                    continue;
                high = CodeOf(BytesOfToken(*highToken));
            }
            std::unique_ptr<CToken> value = NextInEntry();
            if (!value)
                return std::nullopt;
            // The value may be a token of any kind but a keyword; the block readers check that it
            // is one they can use.
            return Entry{low, high, std::move(value)};
        }
        return std::nullopt;
    }

private:
    CInput_Buffer& m_input;
    std::unique_ptr<CToken> m_pending;
};

CCMap::CCMap() = default;
CCMap::~CCMap() = default;
CCMap::CCMap(CCMap&&) noexcept = default;
CCMap& CCMap::operator=(CCMap&&) noexcept = default;

CCMap::CCMap(std::string_view name)
{
    LoadPredefined(name);
}

void CCMap::LoadPredefined(std::string_view name)
{
    // No file is read and no run is stored: MapCodeToCid returns a code without a run unchanged,
    // and the flag makes IsInTwoByteCodespace accept every code.
    if (name == "Identity-H") {
        m_identity = true;
        return;
    }
    // A name without a file, or a file that does not open, leaves the map as it was; no error is
    // reported.
    const std::string path = FindPredefinedCMapFile(name, GetCMapFolder());
    if (path.empty())
        return;
    CDisk_File file;
    if (!file.Open(CUString::FromUtf8(path), true))
        return;
    CFile_Input_Buffer input(0, file, CInput_Buffer::kDefaultBlockSize);
    Parse(input);
}

CCMap::CCMap(PDFObject* object, const ReferenceResolver& resolve, const StreamDecoder& decode)
{
    Load(object, resolve, decode);
}

void CCMap::Load(PDFObject* object, const ReferenceResolver& resolve, const StreamDecoder& decode)
{
    std::shared_ptr<PDFObject> resolved; // keeps a resolved object alive while it is read
    // Only one reference is followed. Without a resolver, or when it finds nothing, there is no
    // object left to load and the map stays unchanged.
    if (const auto* reference = ObjectCast<PDFObjectReference>(object)) {
        resolved = resolve ? resolve(*reference) : nullptr;
        object = resolved.get();
    }
    if (const auto* name = ObjectCast<PDFObjectName>(object))
        LoadPredefined(name->GetName().View());
    else if (auto* stream = ObjectCast<PDFObjectStream>(object))
        LoadStream(*stream, resolve, decode);
}

void CCMap::LoadStream(PDFObjectStream& stream, const ReferenceResolver& resolve, const StreamDecoder& decode)
{
    std::shared_ptr<const CCMap> parent;
    // The parent is loaded one level deeper, and a map at kMaxParentDepth loads none. This bound
    // is what ends a chain of UseCMap entries that leads back to itself.
    if (PDFObject* useCMap = stream.Get("UseCMap"); useCMap && m_depth < kMaxParentDepth) {
        auto loaded = std::make_shared<CCMap>();
        loaded->SetDepth(m_depth + 1);
        loaded->Load(useCMap, resolve, decode);
        parent = std::move(loaded);
    }
    if (stream.GetDataState() != StreamDataState::Decoded && decode)
        decode(stream);
    LoadStreamContent(stream, std::move(parent));
    // The runs and ranges hold their own copies of the numbers, so the stream's bytes are not
    // needed after parsing.
    stream.FreeData();
}

// The order matters: the dictionary's values come first, then the parent, then the content. A
// CMapName or WMode in the content thus replaces the dictionary's, and the map's own entries
// replace the parent's.
void CCMap::LoadStreamContent(const PDFObjectStream& stream, std::shared_ptr<const CCMap> parent)
{
    if (const auto* name = ObjectCast<PDFObjectName>(stream.Get("CMapName")))
        m_name = name->GetName();
    if (const PDFObject* systemInfo = stream.Get("CIDSystemInfo"))
        m_systemInfo = systemInfo->Clone();
    // The 64-bit integer is clamped before the cast, so a huge value ends at the nearest 32-bit
    // limit instead of changing sign.
    if (const auto* mode = ObjectCast<PDFObjectInt>(stream.Get("WMode")))
        m_writingMode = static_cast<int32_t>(std::clamp<int64_t>(mode->GetInteger(), INT32_MIN, INT32_MAX));
    IncludeParent(std::move(parent));
    // Without decoded data the map keeps what the dictionary and the parent gave it, and gains no
    // entries of its own.
    if (stream.GetDataState() != StreamDataState::Decoded)
        return;
    std::span<const uint8_t> data = stream.GetDataBytes();
    CMemory_Input_Buffer input(static_cast<int64_t>(data.size()), data.data());
    Parse(input);
}

// Returns null at the end of the data. The first byte after white space chooses the kind of token;
// a word that fits no other kind becomes a keyword, so "-1" is a keyword and not an integer.
std::unique_ptr<CToken> CCMap::Parse_Token(CInput_Buffer& input)
{
    while (!input.IsExhausted() && IsCMapWhiteSpace(input.PeekChar()))
        input.GetChar();
    if (input.IsExhausted())
        return nullptr;

    const uint8_t first = input.GetChar();
    // The byte that stops the run stays unread. That suits names, comments and keywords, which end
    // at white space, but the closing bracket of a hex string has to be taken separately.
    auto takeUntil = [&input](auto stop) {
        CAString bytes;
        while (!input.IsExhausted() && !stop(input.PeekChar()))
            bytes.AppendChar(static_cast<char>(input.GetChar()));
        return bytes;
    };
    switch (first) {
    case '%':
        return std::make_unique<CToken_Comment>(takeUntil([](uint8_t c) { return c == '\n'; }));
    case '/':
        return std::make_unique<CToken_Name>(takeUntil(IsCMapWhiteSpace));
    case '<': {
        CAString text = takeUntil([](uint8_t c) { return c == '>'; });
        if (!input.IsExhausted())
            input.GetChar(); // the ">"
        std::string bytes;
        // An empty "<>" bypasses the decoder and gives a token of no bytes. When decoding fails,
        // neither Parse nor the loaders catch the exception, so it ends the whole load.
        if (!text.IsEmpty() && !DecodeASCIIHex(std::span(reinterpret_cast<const uint8_t*>(text.GetData()),
                                                         static_cast<size_t>(text.GetLength())),
                                               bytes))
            ThrowDecorated<CToken_Exception>(kErrorTokenMissing, "Load_Hex_String");
        return std::make_unique<CToken_Hex_String>(CAString(std::move(bytes)));
    }
    case '[':
        return std::make_unique<CToken_Array_Begin>();
    case ']':
        return std::make_unique<CToken_Array_End>();
    default:
        break;
    }
    if (first >= '0' && first <= '9') {
        uint64_t value = first - '0';
        // Capping at each digit keeps value * 10 + 9 well inside 64 bits however long the number
        // is: 4294967296 becomes 4294967295.
        while (!input.IsExhausted() && input.PeekChar() >= '0' && input.PeekChar() <= '9')
            value = std::min<uint64_t>(value * 10 + (input.GetChar() - '0'), UINT32_MAX);
        return std::make_unique<CToken_Int>(static_cast<int64_t>(value));
    }
    CAString word(std::string(1, static_cast<char>(first)));
    word += takeUntil(IsCMapWhiteSpace);
    return std::make_unique<CToken_CMap_Keyword>(std::move(word));
}

void CCMap::Parse(CInput_Buffer& input)
{
    TokenSource tokens(input);
    // Holds a name only while the token right after it is handled, since each turn of the loop
    // overwrites it. In "/X usecmap" it is X; any token between the two clears it.
    std::optional<CAString> previousName;
    while (std::unique_ptr<CToken> token = tokens.Next()) {
        std::optional<CAString> name;
        if (token->GetKind() == TokenKind::Name) {
            const CAString& key = BytesOfToken(*token);
            if (key.EqualsText("CMapName") || key.EqualsText("WMode")) {
                // The value must follow at once; anything else is read as it stands.
                std::unique_ptr<CToken> value = tokens.Next();
                if (!value)
                    break;
                // A value of the wrong kind goes back to the source, so that a keyword opening a
                // block, for example, is still acted on in the next turn.
                if (key.EqualsText("CMapName") && value->GetKind() == TokenKind::Name)
                    m_name = BytesOfToken(*value);
                else if (key.EqualsText("WMode") && value->GetKind() == TokenKind::Int)
                    m_writingMode = static_cast<int32_t>(std::min<uint32_t>(IntegerOf(*value), INT32_MAX));
                else
                    tokens.PutBack(std::move(value));
            } else {
                name = key;
            }
        } else if (token->GetKind() == TokenKind::Keyword) {
            switch (static_cast<const CToken_CMap_Keyword&>(*token).GetCode()) {
            case kBeginCodespaceRange:
                ReadCodespace(tokens);
                break;
            case kBeginBfChar:
                ReadBfChar(tokens);
                break;
            case kBeginBfRange:
                ReadBfRange(tokens);
                break;
            case kBeginCidChar:
                ReadCidChar(tokens);
                break;
            case kBeginCidRange:
                ReadCidRange(tokens);
                break;
            case kUseCMap:
                if (previousName)
                    IncludePredefined(previousName->View());
                break;
            default:
                break;
            }
        }
        previousName = std::move(name);
    }
}

void CCMap::ReadCodespace(TokenSource& tokens)
{
    while (std::optional<CAString> low = tokens.NextHexString()) {
        std::optional<CAString> high = tokens.NextHexString();
        if (!high)
            return;
        // The high code's length decides how many bytes the codes of the range have: <00> <FFFF>
        // is stored as 00 00..FF FF, a two-byte range.
        const size_t n = static_cast<size_t>(high->GetLength());
        m_codespace.push_back({BytesOf(*low, n), BytesOf(*high, n)});
    }
}

void CCMap::ReadBfChar(TokenSource& tokens)
{
    while (std::optional<TokenSource::Entry> entry = tokens.NextEntry(false)) {
        // Two bytes make at least one unit, so no run gets an empty list of values. A shorter
        // string, or another kind of token, leaves the code unmapped.
        if (Is(entry->value, TokenKind::Hex_String) && BytesOfToken(*entry->value).GetLength() >= 2)
            AddRun(entry->low, entry->low, entry->low, UnitsOf(BytesOfToken(*entry->value)));
    }
}

// A range with one string becomes a single run however long it is, while an array gives a run for
// each string. With "<10> <12> [<0041> <0042>]", code 0x10 gets 0x41 and 0x11 gets 0x42.
void CCMap::ReadBfRange(TokenSource& tokens)
{
    while (std::optional<TokenSource::Entry> entry = tokens.NextEntry(true)) {
        const uint32_t low = entry->low, high = entry->high;
        if (Is(entry->value, TokenKind::Array_Begin)) {
            // One hex string per code from low on; high plays no part.
            uint32_t code = low;
            for (;;) {
                std::unique_ptr<CToken> element = tokens.NextInEntry();
                // A keyword inside the array has already been consumed as the end of the block, so
                // the whole reader stops, not just this entry.
                if (!element)
                    return;
                if (element->GetKind() == TokenKind::Array_End)
                    break;
                if (element->GetKind() != TokenKind::Hex_String)
                    continue;
                const CAString& bytes = BytesOfToken(*element);
                // When high is below low the elements are still read, up to the closing bracket,
                // but nothing is stored. A string that is too short uses up its code without
                // mapping it; a token that is no string does not.
                if (bytes.GetLength() >= 2 && high >= low)
                    AddRun(code, code, code, UnitsOf(bytes));
                ++code;
            }
        } else if (Is(entry->value, TokenKind::Hex_String) && high >= low) {
            const CAString& bytes = BytesOfToken(*entry->value);
            // From "<01> <03> <00660066>" comes one run with the units 0066 0066. The lookups move
            // only the last unit, so code 3 gives 0066 0068.
            if (bytes.GetLength() == 2 || bytes.GetLength() == 3)
                AddRun(low, high, low, UnitsOf(bytes.Mid(0, 2)));
            else if (bytes.GetLength() >= 4)
                AddRun(low, high, low, UnitsOf(bytes));
        }
    }
}

void CCMap::ReadCidChar(TokenSource& tokens)
{
    while (std::optional<TokenSource::Entry> entry = tokens.NextEntry(false)) {
        if (Is(entry->value, TokenKind::Int))
            AddRun(entry->low, entry->low, entry->low, {IntegerOf(*entry->value)});
    }
}

void CCMap::ReadCidRange(TokenSource& tokens)
{
    while (std::optional<TokenSource::Entry> entry = tokens.NextEntry(true)) {
        // One number serves the whole range: "<0100> <01FF> 500" stores 500 with origin 0x0100,
        // and code 0x0105 maps to 505.
        if (Is(entry->value, TokenKind::Int) && entry->high >= entry->low)
            AddRun(entry->low, entry->high, entry->low, {IntegerOf(*entry->value)});
    }
}

// The origin is stored beside the values because a run can lose its beginning to a later
// assignment. If 0x10..0x1F starts at 100 and 0x10..0x14 is then replaced, 0x15 still counts from
// 0x10 and gives 105. The values must not be empty, as MapCodeToCid and GetValues read the first
// or last without a test.
void CCMap::AddRun(uint32_t low, uint32_t high, uint32_t origin, std::vector<uint32_t> values)
{
    m_runs.Assign(low, high, Mapping{origin, std::move(values)});
}

uint32_t CCMap::MapCodeToCid(uint32_t code) const
{
    // An identity CMap maps what its own entries leave out to itself, as any CMap does.
    const auto* run = m_runs.Find(code);
    if (!run)
        return code;
    const Mapping& r = run->second.value;
    // Only a single value moves with the code. Of a longer sequence the first is returned as it
    // stands, because the offset belongs to the last.
    return r.values.size() == 1 ? r.values.front() + (code - r.origin) : r.values.front();
}

bool CCMap::GetValues(uint32_t code, std::vector<uint32_t>& values) const
{
    // Cleared before the search, so the caller's vector is empty when the result is false.
    values.clear();
    const auto* run = m_runs.Find(code);
    if (!run)
        return false;
    values = run->second.value.values;
    values.back() += code - run->second.value.origin;
    return true;
}

// Unlike MapCodeToCid, this tells an unmapped code from one mapped to itself: it returns false and
// leaves value untouched.
bool CCMap::GetFirstValue(uint32_t code, uint32_t& value) const
{
    const auto* run = m_runs.Find(code);
    if (!run || run->second.value.values.empty())
        return false;
    const std::vector<uint32_t>& values = run->second.value.values;
    value = values.front();
    // GetValues moves the last value along the run: with a single value that is the first.
    if (values.size() == 1)
        value += code - run->second.value.origin;
    return true;
}

bool CCMap::AppendMultipleValues(uint32_t code, std::u16string& text) const
{
    const auto* run = m_runs.Find(code);
    // A code with one value or none returns false with the text unchanged, leaving it to the
    // caller to handle.
    if (!run || run->second.value.values.size() < 2)
        return false;
    const std::vector<uint32_t>& values = run->second.value.values;
    for (size_t i = 0; i + 1 < values.size(); ++i)
        text.push_back(static_cast<char16_t>(values[i]));
    // The cast keeps the low 16 bits. For a run holding D83D DE00, the code one past the origin
    // appends D83D DE01.
    text.push_back(static_cast<char16_t>(values.back() + (code - run->second.value.origin)));
    return true;
}

uint32_t CCMap::FindCodeForValue(uint32_t value) const
{
    const std::vector<uint32_t> codes = FindCodesForValue(value, 1);
    // Falls back to the value itself, mirroring MapCodeToCid for codes without a run. A caller
    // that must know whether a code was found needs FindCodesForValue.
    return codes.empty() ? value : codes.front();
}

// Scans the runs from the lowest code up and stops at the limit. A run adds at most one code,
// since its codes all have different values.
std::vector<uint32_t> CCMap::FindCodesForValue(uint32_t value, size_t limit) const
{
    std::vector<uint32_t> codes;
    for (const auto& [low, run] : m_runs) {
        if (codes.size() >= limit)
            break;
        const Mapping& mapping = run.value;
        // A run with several values stands for a sequence, which one value cannot identify.
        if (mapping.values.size() != 1)
            continue;
        // Code origin + k holds values[0] + k; k runs over [low - origin, high - origin]. The runs
        // lie in code order.
        const uint32_t k = value - mapping.values.front();
        // For the run 0x15..0x1F with origin 0x10 and value 100, looking for 107 gives k = 7,
        // within 5..15, so the code is 0x17. Looking for 99 wraps k round to 4294967295, which
        // fails the upper test.
        if (k >= low - mapping.origin && k <= run.high - mapping.origin)
            codes.push_back(mapping.origin + k);
    }
    return codes;
}

bool CCMap::IsInOneByteCodespace(uint8_t byte) const
{
    return RangeHolds(m_codespace, 1, byte);
}

bool CCMap::IsInTwoByteCodespace(uint16_t code) const
{
    // An identity map may have no stored range at all, so the flag has to answer for it.
    return m_identity || RangeHolds(m_codespace, 2, code);
}

bool CCMap::IsInThreeByteCodespace(uint32_t code) const
{
    return RangeHolds(m_codespace, 3, code);
}

bool CCMap::IsInFourByteCodespace(uint32_t code) const
{
    return RangeHolds(m_codespace, 4, code);
}

// Takes over the identity flag, the ranges and the runs, but not the parent's name, system info or
// writing mode. Runs already held are replaced where the parent's overlap them.
void CCMap::IncludeParent(std::shared_ptr<const CCMap> parent)
{
    if (!parent)
        return;
    m_identity = m_identity || parent->m_identity;
    m_codespace.insert(m_codespace.end(), parent->m_codespace.begin(), parent->m_codespace.end());
    // Each run is copied with its origin, so its offsets stay right even where it no longer starts
    // there.
    for (const auto& [low, run] : parent->m_runs)
        m_runs.Assign(low, run.high, run.value);
    m_parent = std::move(parent);
}

void CCMap::IncludePredefined(std::string_view name)
{
    // The same depth bound as in LoadStream, here for predefined files that name one another
    // through usecmap. At the limit the parent is left out and parsing goes on.
    if (m_depth >= kMaxParentDepth)
        return;
    auto parent = std::make_shared<CCMap>();
    parent->SetDepth(m_depth + 1);
    parent->LoadPredefined(name);
    IncludeParent(std::move(parent));
}

} // namespace Zelk
