/*
 * Reads a character map and answers lookups between character codes and CIDs or 16-bit text units.
 * Parse pulls tokens through a TokenSource and hands each block to its reader, which files the
 * entries through AddRun into one ordered map of runs that never overlap; the code lookups search
 * that map alone. A predefined map is parsed from disk or, for Identity-H, is just a flag that the
 * lookups test before the runs. An included map is copied in at the point where it is named, so
 * entries read later override it.
 */
#include "engine/fonts/CMap.h"

#include <algorithm>

#include "engine/fonts/CMap_Folder.h"
#include "engine/fonts/Keyword_Tables.h"
#include "engine/objects/Disk_File.h"
#include "engine/objects/Input_Buffer.h"
#include "engine/objects/UString.h"

namespace Zelk {

namespace {

// The values of a token's keyword that Parse acts on. They must stay equal to what FindCMapKeyword
// returns for these words, or the blocks are silently passed over.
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

// The -1 for any other byte is what lets DecodeHexText pass over line breaks and spaces inside a
// hex string.
int HexDigitValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Hex digits in pairs, high digit first; a lone last digit is completed with 0. White space and
// any other byte are passed over.
CAString DecodeHexText(std::string_view text)
{
    CAString bytes;
    // A negative value means that no high digit is waiting. The text "4 1 7" gives the bytes 41
    // and 70: the 7 is still waiting at the end and gets its 0 there.
    int high = -1;
    for (char c : text) {
        int digit = HexDigitValue(static_cast<uint8_t>(c));
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            bytes.AppendChar(static_cast<char>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0)
        bytes.AppendChar(static_cast<char>(high << 4));
    return bytes;
}

// A code is the big-endian number of the bytes; only the last four of a longer string count.
uint32_t CodeOf(const CAString& bytes)
{
    uint32_t code = 0;
    // Starts at the fourth byte from the end, so 01 02 03 04 05 gives 0x02030405. An empty string
    // gives 0. The cast to uint8_t keeps bytes from 0x80 up from being sign-extended over the
    // higher ones.
    for (int32_t i = std::max(0, bytes.GetLength() - 4); i < bytes.GetLength(); ++i)
        code = code << 8 | static_cast<uint8_t>(bytes.CharAt(i));
    return code;
}

// The bytes as big-endian 16-bit units; an odd last byte is dropped; at most kMaxValues units.
std::vector<uint32_t> UnitsOf(const CAString& bytes)
{
    // Units are not combined: the bytes D8 3D DE 00 stay the two units D83D and DE00, a surrogate
    // pair.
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
    std::vector<uint8_t> result(n, 0);
    const size_t length = static_cast<size_t>(bytes.GetLength());
    // Copies from the last byte backwards, so a short string is right-aligned: the single byte 80
    // with n = 2 becomes 00 80.
    for (size_t i = 0; i < std::min(n, length); ++i)
        result[n - 1 - i] = static_cast<uint8_t>(bytes.CharAt(static_cast<int32_t>(length - 1 - i)));
    return result;
}

// Holds four bytes at most; of a longer string the leading bytes would be shifted out. RangeHolds
// therefore tests the size first.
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
    // Testing the size of high is enough, because ReadCodespace gives both ends of a range the
    // same number of bytes.
    return std::any_of(ranges.begin(), ranges.end(), [&](const CodespaceRange& range) {
        return range.high.size() == n && ValueOf(range.low) <= code && code <= ValueOf(range.high);
    });
}

} // namespace

// Tokens with one token of look-ahead that can be put back.
class CCMap::TokenSource
{
public:
    // Borrows the input for the length of one Parse. Parse and the block readers share the same
    // source, so a reader starts right after the opening keyword and leaves off right after the
    // keyword that ended its block.
    explicit TokenSource(CInput_Buffer& input) : m_input(input) {}

    std::optional<CMapToken> Next()
    {
        if (m_pending) {
            std::optional<CMapToken> token = std::move(m_pending);
            // Needed because a moved-from optional still counts as holding a value; without the
            // reset the same token would be delivered again, emptied.
            m_pending.reset();
            return token;
        }
        return CCMap::Parse_Token(m_input);
    }
    // There is room for one token only: a second call before Next would overwrite the first.
    void PutBack(CMapToken token) { m_pending = std::move(token); }

    // The next hex string of a block, passing over other tokens; none when a keyword (which is
    // consumed and ends the block) or the end of the data comes first.
    std::optional<CAString> NextHexString()
    {
        while (std::optional<CMapToken> token = Next()) {
            if (token->kind == CMapTokenKind::Keyword)
                return std::nullopt;
            if (token->kind == CMapTokenKind::HexString)
                return std::move(token->text);
        }
        return std::nullopt;
    }

    // The next token inside a block entry; none when a keyword (consumed, ending the block) or
    // the end of the data comes instead.
    std::optional<CMapToken> NextInEntry()
    {
        std::optional<CMapToken> token = Next();
        if (token && token->kind == CMapTokenKind::Keyword)
            return std::nullopt;
        return token;
    }

    // One entry of a block: a source code (low = high) or a range, and the token after it.
    struct Entry
    {
        uint32_t low;
        uint32_t high;
        CMapToken value;
    };
    // The next entry of a char block (isRange false) or a range block; none when the block ends.
    // A range whose high code is not a hex string is passed over.
    std::optional<Entry> NextEntry(bool isRange)
    {
        while (std::optional<CAString> first = NextHexString()) {
            const uint32_t low = CodeOf(*first);
            uint32_t high = low;
            if (isRange) {
                std::optional<CMapToken> highToken = NextInEntry();
                if (!highToken)
                    return std::nullopt;
                // The unsuitable token is used up as well; the search for the next entry goes on
                // behind it.
                if (highToken->kind != CMapTokenKind::HexString)
                    continue;
                high = CodeOf(highToken->text);
            }
            std::optional<CMapToken> value = NextInEntry();
            if (!value)
                return std::nullopt;
            // The value may be of any kind, so the caller must check it. After an ArrayBegin the
            // elements are still unread, and the caller takes them from the same source.
            return Entry{low, high, std::move(*value)};
        }
        return std::nullopt;
    }

private:
    CInput_Buffer& m_input;
    std::optional<CMapToken> m_pending;
};

CCMap::CCMap(std::string_view name)
{
    LoadPredefined(name);
}

void CCMap::LoadPredefined(std::string_view name)
{
    // Identity maps every code to itself, so it needs neither a file nor runs.
    if (name == "Identity-H") {
        m_identity = true;
        return;
    }
    // A name without a file, or a file that does not open, leaves the map as it was and reports
    // nothing. Codes without a run then map to themselves in MapCodeToCid, while GetValues returns
    // false.
    const std::string path = FindPredefinedCMapFile(name, GetCMapFolder());
    if (path.empty())
        return;
    CDisk_File file;
    if (!file.Open(CUString::FromUtf8(path), true))
        return;
    CFile_Input_Buffer input(0, file, CInput_Buffer::kDefaultBlockSize);
    Parse(input);
}

std::optional<CMapToken> CCMap::Parse_Token(CInput_Buffer& input)
{
    while (!input.IsExhausted() && IsCMapWhiteSpace(input.PeekChar()))
        input.GetChar();
    if (input.IsExhausted())
        return std::nullopt;

    CMapToken token;
    const uint8_t first = input.GetChar();
    // Collects bytes up to the stop byte, which stays in the input for the next token, or up to
    // the end of the data.
    auto takeUntil = [&input](auto stop) {
        CAString bytes;
        while (!input.IsExhausted() && !stop(input.PeekChar()))
            bytes.AppendChar(static_cast<char>(input.GetChar()));
        return bytes;
    };
    switch (first) {
    case '%':
        token.kind = CMapTokenKind::Comment;
        token.text = takeUntil([](uint8_t c) { return c == '\n'; });
        break;
    case '/':
        token.kind = CMapTokenKind::Name;
        // The slash is not part of the text, which is why Parse compares with "CMapName" and not
        // "/CMapName".
        token.text = takeUntil(IsCMapWhiteSpace);
        break;
    case '<': {
        token.kind = CMapTokenKind::HexString;
        CAString text = takeUntil([](uint8_t c) { return c == '>'; });
        // Left unread, the closing bracket would start a keyword token and so end the block being
        // read. A string cut off by the end of the data is kept as far as it goes.
        if (!input.IsExhausted())
            input.GetChar(); // the ">"
        token.text = DecodeHexText(text.View());
        break;
    }
    case '[':
        token.kind = CMapTokenKind::ArrayBegin;
        break;
    case ']':
        token.kind = CMapTokenKind::ArrayEnd;
        break;
    default:
        if (first >= '0' && first <= '9') {
            token.kind = CMapTokenKind::Integer;
            // Computed in 64 bits and capped at each digit: the capped value times ten plus nine
            // still fits, so a long number ends at UINT32_MAX instead of wrapping round.
            uint64_t value = first - '0';
            while (!input.IsExhausted() && input.PeekChar() >= '0' && input.PeekChar() <= '9') {
                value = std::min<uint64_t>(value * 10 + (input.GetChar() - '0'), UINT32_MAX);
            }
            token.number = static_cast<uint32_t>(value);
        } else {
            token.kind = CMapTokenKind::Keyword;
            token.text.AppendChar(static_cast<char>(first));
            token.text += takeUntil(IsCMapWhiteSpace);
            token.keyword = FindCMapKeyword(token.text.View());
        }
        break;
    }
    return token;
}

void CCMap::Parse(CInput_Buffer& input)
{
    TokenSource tokens(input);
    std::optional<CAString> previousName;
    while (std::optional<CMapToken> token = tokens.Next()) {
        std::optional<CAString> name;
        if (token->kind == CMapTokenKind::Name) {
            if (token->text.EqualsText("CMapName") || token->text.EqualsText("WMode")) {
                // The value must follow at once; anything else is read as it stands.
                std::optional<CMapToken> value = tokens.Next();
                // The data ended after the name, so this leaves the token loop.
                if (!value)
                    break;
                if (token->text.EqualsText("CMapName") && value->kind == CMapTokenKind::Name)
                    m_name = value->text;
                else if (token->text.EqualsText("WMode") && value->kind == CMapTokenKind::Integer)
                    m_writingMode = static_cast<int32_t>(std::min<uint32_t>(value->number, INT32_MAX));
                else
                    tokens.PutBack(std::move(*value));
            } else {
                name = token->text;
            }
        } else if (token->kind == CMapTokenKind::Keyword) {
            switch (token->keyword) {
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
        // Empty unless this token was an ordinary name, so usecmap sees only the name directly
        // before it: "/Base usecmap" includes Base, while "/Base def usecmap" includes nothing.
        previousName = std::move(name);
    }
}

void CCMap::ReadCodespace(TokenSource& tokens)
{
    while (std::optional<CAString> low = tokens.NextHexString()) {
        std::optional<CAString> high = tokens.NextHexString();
        if (!high)
            return;
        // The high code sets the byte length of the range; the low code is padded or cut to match
        // it.
        const size_t n = static_cast<size_t>(high->GetLength());
        m_codespace.push_back({BytesOf(*low, n), BytesOf(*high, n)});
    }
}

void CCMap::ReadBfChar(TokenSource& tokens)
{
    while (std::optional<TokenSource::Entry> entry = tokens.NextEntry(false)) {
        // A value of fewer than two bytes yields no unit, and a run must have at least one: the
        // lookups read its first or last value without checking.
        if (entry->value.kind == CMapTokenKind::HexString && entry->value.text.GetLength() >= 2)
            AddRun(entry->low, entry->low, entry->low, UnitsOf(entry->value.text));
    }
}

void CCMap::ReadBfRange(TokenSource& tokens)
{
    while (std::optional<TokenSource::Entry> entry = tokens.NextEntry(true)) {
        const uint32_t low = entry->low, high = entry->high;
        if (entry->value.kind == CMapTokenKind::ArrayBegin) {
            // One hex string per code from low on; high plays no part.
            uint32_t code = low;
            for (;;) {
                std::optional<CMapToken> element = tokens.NextInEntry();
                // The keyword that ended the block has been consumed here, so the outer loop must
                // not look for another entry.
                if (!element)
                    return;
                if (element->kind == CMapTokenKind::ArrayEnd)
                    break;
                if (element->kind != CMapTokenKind::HexString)
                    continue;
                // With high below low nothing is added, but the array is still read to its end so
                // that the next entry starts at the right token.
                if (element->text.GetLength() >= 2 && high >= low)
                    AddRun(code, code, code, UnitsOf(element->text));
                // Counts strings too short to be added as well, so that the later elements keep
                // their codes.
                ++code;
            }
        } else if (entry->value.kind == CMapTokenKind::HexString && high >= low) {
            // One destination serves the whole range. For 20 to 7E with the bytes 00 41, the run
            // has origin 0x20 and value 0x41, and code 0x22 gives 0x43.
            const CAString& bytes = entry->value.text;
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
        if (entry->value.kind == CMapTokenKind::Integer)
            AddRun(entry->low, entry->low, entry->low, {entry->value.number});
    }
}

void CCMap::ReadCidRange(TokenSource& tokens)
{
    while (std::optional<TokenSource::Entry> entry = tokens.NextEntry(true)) {
        // AddRun relies on low not lying above high, so a reversed range is dropped here.
        if (entry->value.kind == CMapTokenKind::Integer && entry->high >= entry->low)
            AddRun(entry->low, entry->high, entry->low, {entry->value.number});
    }
}

void CCMap::AddRun(uint32_t low, uint32_t high, uint32_t origin, std::vector<uint32_t> values)
{
    // Cut [low, high] out of the runs it overlaps, keeping their parts on either side.
    auto it = m_runs.lower_bound(low);
    // Since runs never overlap, only the one just before low can reach into the new range from the
    // left.
    if (it != m_runs.begin()) {
        auto before = std::prev(it);
        if (before->second.high >= low) {
            // Copied before the run is shortened, as the copy supplies the right-hand part. That
            // part keeps its origin: adding 13 to 15 into a run 10 to 20 with value 100 leaves 10
            // to 12 and 16 to 20, and code 16 still gives 106.
            Run cut = before->second;
            before->second.high = low - 1;
            // The test also guarantees that high + 1 cannot wrap round.
            if (cut.high > high)
                m_runs.emplace(high + 1, std::move(cut));
        }
    }
    it = m_runs.lower_bound(low);
    while (it != m_runs.end() && it->first <= high) {
        if (it->second.high > high) {
            Run rest = std::move(it->second);
            m_runs.erase(it);
            m_runs.emplace(high + 1, std::move(rest));
            // This run reached past high, so no later one can start inside the range.
            break;
        }
        it = m_runs.erase(it);
    }
    // The key is free by now; emplace would otherwise keep the old run and drop the new one.
    m_runs.emplace(low, Run{high, origin, std::move(values)});
}

const std::pair<const uint32_t, CCMap::Run>* CCMap::FindRun(uint32_t code) const
{
    // Steps back from the first run starting above the code to the last one starting at or below
    // it. As runs never overlap, no other run can hold the code.
    auto it = m_runs.upper_bound(code);
    if (it == m_runs.begin())
        return nullptr;
    --it;
    return it->second.high >= code ? &*it : nullptr;
}

uint32_t CCMap::MapCodeToCid(uint32_t code) const
{
    if (m_identity)
        return code;
    const auto* run = FindRun(code);
    if (!run)
        return code;
    const Run& r = run->second;
    // A single value moves on with the code: origin 0x20 and value 500 give 503 for code 0x23. Of
    // several values the first is returned unchanged.
    return r.values.size() == 1 ? r.values.front() + (code - r.origin) : r.values.front();
}

bool CCMap::GetValues(uint32_t code, std::vector<uint32_t>& values) const
{
    values.clear();
    const auto* run = m_identity ? nullptr : FindRun(code);
    if (!run)
        return false;
    values = run->second.values;
    // Only the last unit advances: with origin 10 and the units 66 and 69 (hex), code 12 gives 66
    // and 6B.
    values.back() += code - run->second.origin;
    return true;
}

uint32_t CCMap::FindCodeForValue(uint32_t value) const
{
    if (m_identity)
        return value;
    // Goes through the runs in code order, so the lowest matching code wins. Runs with several
    // values are passed over, as one number cannot stand for them.
    for (const auto& [low, run] : m_runs) {
        if (run.values.size() != 1)
            continue;
        // Code origin + k holds values[0] + k; k runs over [low - origin, high - origin].
        const uint32_t k = value - run.values.front();
        // For a run 0x30 to 0x39 with value 17, the value 20 gives k = 3 and code 0x33. The value
        // 16 wraps k round to 0xFFFFFFFF, which the upper bound rejects. The lower bound excludes
        // codes that AddRun cut off the front.
        if (k >= low - run.origin && k <= run.high - run.origin)
            return run.origin + k;
    }
    return value;
}

bool CCMap::IsInOneByteCodespace(uint8_t byte) const
{
    return !m_identity && RangeHolds(m_codespace, 1, byte);
}

bool CCMap::IsInTwoByteCodespace(uint16_t code) const
{
    // Identity codes are two bytes long, so the one-byte and four-byte tests answer false for
    // them.
    return m_identity || RangeHolds(m_codespace, 2, code);
}

bool CCMap::IsInFourByteCodespace(uint32_t code) const
{
    return !m_identity && RangeHolds(m_codespace, 4, code);
}

void CCMap::IncludeParent(std::shared_ptr<const CCMap> parent)
{
    if (!parent)
        return;
    // Once set, the flag takes precedence in the lookups over every run, including this map's own.
    m_identity = m_identity || parent->m_identity;
    m_codespace.insert(m_codespace.end(), parent->m_codespace.begin(), parent->m_codespace.end());
    // Copied through AddRun, so the parent's runs replace what was read before the inclusion, and
    // lookups need not visit the parent.
    for (const auto& [low, run] : parent->m_runs)
        AddRun(low, run.high, run.origin, run.values);
    m_parent = std::move(parent);
}

void CCMap::IncludePredefined(std::string_view name)
{
    // Bounds the nesting, so that a map that includes itself, directly or through others, comes to
    // an end.
    if (m_depth >= kMaxParentDepth)
        return;
    auto parent = std::make_shared<CCMap>();
    // Must come before loading, which may itself meet a further usecmap and check the depth.
    parent->SetDepth(m_depth + 1);
    parent->LoadPredefined(name);
    IncludeParent(std::move(parent));
}

} // namespace Zelk
