#include "engine/objects/syntax/Tokens.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <limits>
#include <optional>
#include <source_location>
#include <span>

#include "engine/objects/base/Exceptions.h"
#include "engine/objects/filters/ASCII_Codecs.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/syntax/Keyword_Tables.h"

namespace Zelk {
namespace {

// The lexer's errors name the entry point that was called, whichever helper found the fault.
constexpr std::string_view kTryLoadToken = "Zelk::CToken::Try_Load_Token";
constexpr std::string_view kLoadTokenInt = "Zelk::CToken::Load_Token_Int";
constexpr std::string_view kLoadHexString = "Zelk::CToken::Load_Hex_String";
constexpr std::string_view kKeywordConstructor = "Zelk::CToken_Keyword::CToken_Keyword";

[[noreturn]] void Raise(int32_t code, std::string_view message, std::string_view function = kTryLoadToken,
                        std::source_location where = std::source_location::current())
{
    throw CToken_Exception(code, MakeExceptionMessage(code, where.file_name(), function,
                                                      static_cast<int32_t>(where.line()), message));
}

// What Peek and Next give at the end of the data (no byte value can be negative).
constexpr int kEnd = -1;

constexpr bool IsWhiteSpace(int c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

constexpr bool IsNameTerminator(int c)
{
    switch (c) {
    case '%':
    case '(':
    case ')':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
        return true;
    default:
        return IsWhiteSpace(c);
    }
}

constexpr bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

constexpr bool IsLetter(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr bool IsKeywordChar(int c)
{
    return IsLetter(c) || c == '"' || c == '\'' || c == '*' || c == '0' || c == '1';
}

// Byte access that tells the end of the data apart from a data byte of 0 or 0xFF, which the
// buffer also hands out there: at the end the buffer is in its no-data state.
class ByteReader
{
public:
    explicit ByteReader(CInput_Buffer& in, int64_t inlineDataLength = -1)
        : m_in(in), m_inlineDataLength(inlineDataLength)
    {
    }

    int Peek()
    {
        uint8_t c = m_in.PeekChar();
        return m_in.IsEmpty() ? kEnd : c;
    }
    int Next()
    {
        uint8_t c = m_in.GetChar();
        return m_in.IsEmpty() ? kEnd : c;
    }
    void Skip() { m_in.GetChar(); }
    CInput_Buffer& Buffer() { return m_in; }
    // The length of the inline image data that an ID read here carries, -1 when not known.
    int64_t InlineDataLength() const { return m_inlineDataLength; }

private:
    CInput_Buffer& m_in;
    int64_t m_inlineDataLength;
};

// Saves the position and returns to it when it ends, unless dropped: a look-ahead that an
// error interrupts still leaves the buffer's stack of saved positions as it found it.
class MarkGuard
{
public:
    explicit MarkGuard(CInput_Buffer& in) : m_in(in) { m_in.PushMark(); }
    ~MarkGuard()
    {
        if (m_active)
            m_in.PopMark();
    }
    MarkGuard(const MarkGuard&) = delete;
    MarkGuard& operator=(const MarkGuard&) = delete;

    void Restore()
    {
        m_active = false;
        m_in.PopMark();
    }
    void Drop()
    {
        m_active = false;
        m_in.DropMark();
    }

private:
    CInput_Buffer& m_in;
    bool m_active = true;
};

std::atomic<int64_t> g_maxTokenBytes{CToken::kMaxTokenBytes};

// Gathered hexadecimal digits decoded in pairs (a lone last digit gets a zero partner).
CAString DecodeHexDigits(std::string_view digits)
{
    // No digits at all ("<>") reach the decoder as no text, which it decodes to nothing.
    std::span<const uint8_t> text;
    if (!digits.empty())
        text = {reinterpret_cast<const uint8_t*>(digits.data()), digits.size()};
    std::string bytes;
    if (!DecodeASCIIHex(text, bytes))
        Raise(26, "Load_Hex_String", kLoadHexString);
    return CAString(std::move(bytes));
}

// The text of a number, string, name, comment or inline data being gathered, bounded by
// MaxTokenBytes as it stood when the token began (read once, not for every byte).
class TokenText
{
public:
    TokenText() : m_limit(g_maxTokenBytes.load(std::memory_order_relaxed)) {}

    void Append(int c)
    {
        if (static_cast<int64_t>(m_text.size()) >= m_limit) [[unlikely]]
            Raise(28, "Token too long");
        m_text.push_back(static_cast<char>(c));
    }
    std::string& Str() { return m_text; }

private:
    std::string m_text;
    int64_t m_limit;
};

// A number's text in a fixed buffer of limit characters (Load_Token_Int's integers).
class NumberText
{
public:
    NumberText(int32_t limit, std::string_view function) : m_limit(limit), m_function(function) {}

    void Append(int c)
    {
        if (m_length >= m_limit)
            Raise(28, "Token too long", m_function);
        m_text[static_cast<size_t>(m_length++)] = static_cast<char>(c);
    }
    std::string_view View() const { return {m_text.data(), static_cast<size_t>(m_length)}; }

private:
    std::array<char, CToken::kMaxIntLength + 1> m_text{};
    int32_t m_length = 0;
    int32_t m_limit;
    std::string_view m_function;
};

// A number of any length reads, as other readers read it: its text is gathered like a name's
// (bounded only by MaxTokenBytes), and a value too long to hold exactly becomes the nearest one
// (integers saturate, reals keep their leading digits).
void ReadNumber(ByteReader& r, int first, TokenValue& token)
{
    TokenText text;
    bool point = false;
    r.Skip();
    if (first != '+')
        text.Append(first);
    if (first == '.')
        point = true;
    for (;;) {
        int c = r.Peek();
        if (IsDigit(c)) {
            text.Append(c);
        } else if (c == '.') {
            if (point)
                Raise(30, "Invalid token");
            point = true;
            text.Append(c);
        } else {
            break;
        }
        r.Skip();
    }
    if (point) {
        token.kind = TokenKind::Real;
        token.real = CToken::Text_To_Real(text.Str());
    } else {
        token.kind = TokenKind::Int;
        token.value = CToken::Text_To_Int(text.Str());
    }
}

void ReadLiteralString(ByteReader& r, TokenValue& token)
{
    TokenText bytes;
    int depth = 1;
    for (;;) {
        int c = r.Next();
        if (c == kEnd)
            Raise(26, "Buffer is empty");
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0)
                break;
        } else if (c == '\\') {
            int e = r.Next();
            switch (e) {
            case kEnd:
                Raise(26, "Buffer is empty");
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case 't':
                c = '\t';
                break;
            case 'b':
                c = '\b';
                break;
            case 'f':
                c = '\f';
                break;
            case '\r':
                // A line break after a backslash continues the string on the next line.
                if (r.Peek() == '\n')
                    r.Skip();
                continue;
            case '\n':
                continue;
            default:
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    for (int digits = 1; digits < 3; ++digits) {
                        int d = r.Peek();
                        if (d < '0' || d > '7')
                            break;
                        r.Skip();
                        value = value * 8 + (d - '0');
                    }
                    c = value & 0xFF;
                } else {
                    // "(", ")", the backslash and any other byte stand for themselves.
                    c = e;
                }
            }
        }
        bytes.Append(c);
    }
    token.kind = TokenKind::Literal_String;
    token.bytes = CAString(std::move(bytes.Str()));
}

void ReadHexString(ByteReader& r, TokenValue& token)
{
    TokenText digits;
    for (;;) {
        int c = r.Next();
        if (c == kEnd)
            Raise(26, "Buffer is empty");
        if (c == '>')
            break;
        if (IsWhiteSpace(c))
            continue;
        if (HexDigitValue(c) < 0)
            Raise(30, "Invalid hex string data");
        digits.Append(c);
    }
    token.kind = TokenKind::Hex_String;
    token.bytes = DecodeHexDigits(digits.Str());
}

void ReadName(ByteReader& r, TokenValue& token)
{
    TokenText bytes;
    for (;;) {
        int c = r.Peek();
        if (c == kEnd)
            Raise(26, "Buffer is empty");
        if (IsNameTerminator(c))
            break;
        r.Skip();
        if (c == '#') {
            // The two bytes after "#" are always taken; one that is no hexadecimal digit
            // counts as 0, so a damaged escape yields a byte instead of an error.
            int high = r.Next();
            int low = r.Next();
            if (high == kEnd || low == kEnd)
                Raise(26, "Buffer is empty");
            c = (std::max(HexDigitValue(high), 0) << 4) | std::max(HexDigitValue(low), 0);
        }
        bytes.Append(c);
    }
    token.kind = TokenKind::Name;
    token.bytes = CAString(std::move(bytes.Str()));
}

void ReadComment(ByteReader& r, TokenValue& token)
{
    TokenText bytes;
    for (;;) {
        int c = r.Peek();
        if (c == kEnd)
            Raise(26, "Buffer is empty");
        if (c == '\r' || c == '\n')
            break;
        r.Skip();
        bytes.Append(c);
    }
    token.kind = TokenKind::Comment;
    token.bytes = CAString(std::move(bytes.Str()));
}

// Whether "EI" comes next and ends there (white space, a delimiter or the end of the data
// follows it). The position is left where it was.
bool AtEndOfInlineData(ByteReader& r)
{
    MarkGuard mark(r.Buffer());
    bool atEnd = r.Next() == 'E' && r.Next() == 'I';
    if (atEnd) {
        int after = r.Peek();
        atEnd = after == kEnd || IsNameTerminator(after);
    }
    mark.Restore();
    return atEnd;
}

// A byte before "EI" that may end the data: white space other than NUL, which binary picture
// data holds far too often to be taken for the end.
bool EndsInlineData(int c)
{
    return c != 0 && IsWhiteSpace(c);
}

// The data when the dictionary fixed its length: the length bytes after the one byte that
// follows ID, then optional white space and "EI", on which the position is left. False, with
// the position back after ID, when the bytes are not there or "EI" does not follow them.
bool ReadInlineDataOfLength(ByteReader& r, int64_t length, std::string& data)
{
    if (length > CToken::MaxTokenBytes())
        return false;
    MarkGuard mark(r.Buffer());
    r.Skip();
    std::string bytes;
    bytes.reserve(static_cast<size_t>(length));
    for (int64_t i = 0; i < length; ++i) {
        int c = r.Next();
        if (c == kEnd) {
            mark.Restore();
            return false;
        }
        bytes.push_back(static_cast<char>(c));
    }
    while (r.Peek() != kEnd && IsWhiteSpace(r.Peek()))
        r.Skip();
    if (!AtEndOfInlineData(r)) {
        mark.Restore();
        return false;
    }
    mark.Drop();
    data = std::move(bytes);
    return true;
}

// The inline image data after ID. With the length known from the image's dictionary, that
// many bytes when "EI" follows them. Otherwise one byte is skipped, then the data runs up to
// the first white space byte that "EI" follows, itself followed by white space, a delimiter or
// the end of the data; the position is left on that white space, so the next token is EI.
// When the data ends first, the token keeps no data.
void ReadInlineData(ByteReader& r, TokenValue& token)
{
    if (r.InlineDataLength() >= 0) {
        std::string data;
        if (ReadInlineDataOfLength(r, r.InlineDataLength(), data)) {
            token.inlineData = std::move(data);
            return;
        }
    }
    if (r.Next() == kEnd)
        return;
    TokenText data;
    for (;;) {
        int c = r.Peek();
        if (c == kEnd)
            return;
        if (EndsInlineData(c)) {
            MarkGuard mark(r.Buffer());
            r.Skip();
            bool atEnd = AtEndOfInlineData(r);
            mark.Restore();
            if (atEnd) {
                token.inlineData = std::move(data.Str());
                return;
            }
        }
        r.Skip();
        data.Append(c);
    }
}

void ReadKeyword(ByteReader& r, TokenValue& token)
{
    // Only one byte more than the longest keyword is kept: a longer word is no keyword either
    // way, and its length cannot grow the text without bound.
    std::string text;
    for (;;) {
        int c = r.Peek();
        if (c == kEnd || !IsKeywordChar(c))
            break;
        r.Skip();
        if (text.size() <= kLongestOperatorKeyword)
            text.push_back(static_cast<char>(c));
    }
    token.code = FindOperatorKeyword(text);
    if (token.code == 0)
        Raise(29, "Unknown Keyword", kKeywordConstructor);
    token.kind = TokenKind::Keyword;
    token.inlineData.clear();
    if (token.code == EKN_ID)
        ReadInlineData(r, token);
}

// "true", "false" or "null" when the bytes spell the whole word (what follows is not looked
// at); otherwise the buffer goes back and the bytes are read as a keyword.
void ReadWordOrKeyword(ByteReader& r, int first, TokenValue& token)
{
    std::string_view word = first == 't' ? "true" : first == 'f' ? "false" : "null";
    MarkGuard mark(r.Buffer());
    r.Skip();
    for (size_t i = 1; i < word.size(); ++i) {
        if (r.Next() != static_cast<unsigned char>(word[i])) {
            mark.Restore();
            ReadKeyword(r, token);
            return;
        }
    }
    mark.Drop();
    if (first == 'n') {
        token.kind = TokenKind::Null;
        return;
    }
    token.kind = TokenKind::Bool;
    token.value = first == 't' ? 1 : 0;
}

void ReadToken(ByteReader& r, int first, TokenValue& token)
{
    switch (first) {
    case '%': {
        MarkGuard mark(r.Buffer());
        bool eof = true;
        for (char expected : std::string_view("%%EOF")) {
            if (r.Next() != static_cast<unsigned char>(expected)) {
                eof = false;
                break;
            }
        }
        if (eof) {
            mark.Drop();
            token.kind = TokenKind::End_Of_File;
            return;
        }
        mark.Restore();
        r.Skip();
        ReadComment(r, token);
        return;
    }
    case '(':
        r.Skip();
        ReadLiteralString(r, token);
        return;
    case '+':
    case '-':
    case '.':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        ReadNumber(r, first, token);
        return;
    case '/':
        r.Skip();
        ReadName(r, token);
        return;
    case '<':
        r.Skip();
        if (r.Peek() == '<') {
            r.Skip();
            token.kind = TokenKind::Dictionary_Begin;
            return;
        }
        ReadHexString(r, token);
        return;
    case '>':
        r.Skip();
        if (r.Peek() != '>')
            Raise(30, "Unexpected token >");
        r.Skip();
        token.kind = TokenKind::Dictionary_End;
        return;
    case '[':
        r.Skip();
        token.kind = TokenKind::Array_Begin;
        return;
    case ']':
        r.Skip();
        token.kind = TokenKind::Array_End;
        return;
    case 'R': {
        MarkGuard mark(r.Buffer());
        r.Skip();
        if (IsLetter(r.Peek())) {
            mark.Restore();
            ReadKeyword(r, token);
            return;
        }
        mark.Drop();
        token.kind = TokenKind::R;
        return;
    }
    case 't':
    case 'f':
    case 'n':
        ReadWordOrKeyword(r, first, token);
        return;
    default:
        if (IsLetter(first) || first == '"' || first == '\'')
            ReadKeyword(r, token);
        else
            Raise(27, "Unknown state");
    }
}

[[noreturn]] void RaiseUnexpected(const TokenValue& token)
{
    switch (token.kind) {
    case TokenKind::End_Of_File:
        Raise(30, "Unexpected token EOF");
    case TokenKind::Dictionary_Begin:
        Raise(30, "Unexpected token <");
    case TokenKind::Dictionary_End:
        Raise(30, "Unexpected token >");
    case TokenKind::Array_Begin:
        Raise(30, "Unexpected token [");
    case TokenKind::Array_End:
        Raise(30, "Unexpected token ]");
    case TokenKind::Bool:
        Raise(30, token.value != 0 ? "Unexpected token true" : "Unexpected token false");
    case TokenKind::Null:
        Raise(30, "Unexpected token null");
    case TokenKind::R:
        Raise(30, "Unexpected token R");
    case TokenKind::Real:
        Raise(30, "Unexpected token Real");
    case TokenKind::Int:
        Raise(30, "Unexpected token Int");
    case TokenKind::Literal_String:
        Raise(30, "Unexpected token )");
    case TokenKind::Hex_String:
        Raise(30, "Unexpected token hex");
    case TokenKind::Name:
        Raise(30, "Unexpected token name");
    case TokenKind::Comment:
        Raise(30, "Unexpected token comment");
    case TokenKind::Keyword:
        Raise(27, "Unknown keyword");
    case TokenKind::Any:
        break;
    }
    Raise(27, "Unknown token loading state");
}

// The heap token of Try_Load_Token, its bytes taken from the value.
std::unique_ptr<CToken> MakeToken(TokenValue& token)
{
    switch (token.kind) {
    case TokenKind::Bool:
        return std::make_unique<CToken_Bool>(token.value != 0);
    case TokenKind::Int:
        return std::make_unique<CToken_Int>(token.value);
    case TokenKind::Real:
        return std::make_unique<CToken_Real>(token.real);
    case TokenKind::Literal_String:
        return std::make_unique<CToken_Literal_String>(std::move(token.bytes));
    case TokenKind::Hex_String:
        return std::make_unique<CToken_Hex_String>(std::move(token.bytes));
    case TokenKind::Name:
        return std::make_unique<CToken_Name>(std::move(token.bytes));
    case TokenKind::Null:
        return std::make_unique<CToken_Null>();
    case TokenKind::Array_Begin:
        return std::make_unique<CToken_Array_Begin>();
    case TokenKind::Array_End:
        return std::make_unique<CToken_Array_End>();
    case TokenKind::Dictionary_Begin:
        return std::make_unique<CToken_Dictionary_Begin>();
    case TokenKind::Dictionary_End:
        return std::make_unique<CToken_Dictionary_End>();
    case TokenKind::R:
        return std::make_unique<CToken_R>();
    case TokenKind::Keyword:
        return std::make_unique<CToken_Keyword>(token.code, std::move(token.inlineData));
    case TokenKind::Comment:
        return std::make_unique<CToken_Comment>(std::move(token.bytes));
    case TokenKind::End_Of_File:
        return std::make_unique<CToken_EOF>();
    case TokenKind::Any:
        break;
    }
    return nullptr;
}

// A real of at most 15 digits read at once: its digits as an integer over a power of ten make a
// double within half a unit of its last place, which rounds to the float the long reading in
// Text_To_Real gives, unless it lies within a few hundred units of its last place of halfway
// between two floats (either reading could then round either way). None then, and for texts
// with more digits or anything but "-", digits and one ".".
std::optional<float> ShortRealValue(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    constexpr int kMostDigits = 15;
    static constexpr std::array<double, kMostDigits + 1> kPowersOfTen = {
        1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    uint64_t digits = 0;
    int count = 0;
    int fractionDigits = -1;
    for (const char c : text) {
        if (c == '.') {
            if (fractionDigits >= 0)
                return std::nullopt;
            fractionDigits = 0;
            continue;
        }
        if (!IsDigit(c) || ++count > kMostDigits)
            return std::nullopt;
        digits = digits * 10 + static_cast<uint64_t>(c - '0');
        if (fractionDigits >= 0)
            ++fractionDigits;
    }
    const double value =
        static_cast<double>(digits) / kPowersOfTen[static_cast<size_t>(std::max(fractionDigits, 0))];
    // The 29 low bits of the double's 52 are the ones a float drops; their half is the halfway
    // point between two floats.
    constexpr uint64_t kDropped = (uint64_t{1} << 29) - 1;
    constexpr uint64_t kHalf = uint64_t{1} << 28;
    constexpr uint64_t kNear = 256;
    const uint64_t dropped = std::bit_cast<uint64_t>(value) & kDropped;
    if (dropped > kHalf - kNear && dropped < kHalf + kNear)
        return std::nullopt;
    const auto rounded = static_cast<float>(value);
    return negative ? -rounded : rounded;
}

// What the block lexer asks of a byte, one table look-up per byte: white space, a byte that ends
// a name ("#" among them: an escape the byte reader decodes), a keyword character, a digit.
constexpr uint8_t kWhiteByte = 1;
constexpr uint8_t kEndsPlainName = 2;
constexpr uint8_t kKeywordByte = 4;
constexpr uint8_t kDigitByte = 8;

constexpr std::array<uint8_t, 256> MakeByteClasses()
{
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        uint8_t bits = 0;
        if (IsWhiteSpace(c))
            bits |= kWhiteByte;
        if (IsNameTerminator(c) || c == '#')
            bits |= kEndsPlainName;
        if (IsKeywordChar(c))
            bits |= kKeywordByte;
        if (IsDigit(c))
            bits |= kDigitByte;
        classes[static_cast<size_t>(c)] = bits;
    }
    return classes;
}

constexpr std::array<uint8_t, 256> kByteClasses = MakeByteClasses();

// The common tokens read straight from the bytes of the current block, without a byte call
// per byte or a gathered copy: white space, numbers, names without "#" escapes, literal strings
// without backslashes, brackets, dictionary marks, true, false, null, R and keywords other than
// ID. It reads only a token that ends inside the block (the byte after it is there to look at),
// so that it reads exactly what the byte readers would. False, with the buffer moved past white
// space only, when the next token is of another kind, damaged, or reaches the block's end: the
// byte readers then read it (and raise what they raise).
class BlockLexer
{
public:
    explicit BlockLexer(CInput_Buffer& in) : m_in(in), m_bytes(in.BlockAhead()) {}

    bool Read(TokenValue& token)
    {
        size_t at = 0;
        while (at < m_bytes.size() && Is(at, kWhiteByte))
            ++at;
        m_in.Advance(static_cast<int64_t>(at));
        m_bytes.remove_prefix(at);
        if (m_bytes.size() < 2)
            return false;
        const int first = Byte(0);
        if (IsDigit(first) || first == '+' || first == '-' || first == '.')
            return ReadNumber(first, token);
        switch (first) {
        case '[':
            return Take(1, token, TokenKind::Array_Begin);
        case ']':
            return Take(1, token, TokenKind::Array_End);
        case '<':
            return Byte(1) == '<' && Take(2, token, TokenKind::Dictionary_Begin);
        case '>':
            return Byte(1) == '>' && Take(2, token, TokenKind::Dictionary_End);
        case '(':
            return ReadLiteral(token);
        case '/':
            return ReadName(token);
        case 'R':
            if (IsLetter(Byte(1)))
                return ReadKeyword(token);
            return Take(1, token, TokenKind::R);
        case 't':
            return ReadWord("true", token, TokenKind::Bool, 1);
        case 'f':
            return ReadWord("false", token, TokenKind::Bool, 0);
        case 'n':
            return ReadWord("null", token, TokenKind::Null, 0);
        default:
            if (IsLetter(first) || first == '"' || first == '\'')
                return ReadKeyword(token);
            return false;
        }
    }

private:
    int Byte(size_t at) const { return static_cast<uint8_t>(m_bytes[at]); }
    bool Is(size_t at, uint8_t byteClass) const
    {
        return (kByteClasses[static_cast<uint8_t>(m_bytes[at])] & byteClass) != 0;
    }

    bool Take(size_t length, TokenValue& token, TokenKind kind)
    {
        m_in.Advance(static_cast<int64_t>(length));
        token.kind = kind;
        return true;
    }

    // Whether a token's text of the length stays within the bound the byte readers keep.
    static bool WithinBound(size_t length)
    {
        return static_cast<int64_t>(length) <= g_maxTokenBytes.load(std::memory_order_relaxed);
    }

    bool ReadNumber(int first, TokenValue& token)
    {
        bool point = first == '.';
        size_t end = 1;
        for (; end < m_bytes.size(); ++end) {
            if (Is(end, kDigitByte))
                continue;
            if (Byte(end) != '.')
                break;
            if (point)
                return false;
            point = true;
        }
        if (end == m_bytes.size())
            return false;
        std::string_view text = m_bytes.substr(first == '+' ? 1 : 0, first == '+' ? end - 1 : end);
        if (!WithinBound(text.size()))
            return false;
        if (point) {
            token.kind = TokenKind::Real;
            token.real = CToken::Text_To_Real(text);
        } else {
            token.kind = TokenKind::Int;
            token.value = CToken::Text_To_Int(text);
        }
        m_in.Advance(static_cast<int64_t>(end));
        return true;
    }

    bool ReadName(TokenValue& token)
    {
        size_t end = 1;
        while (end < m_bytes.size() && !Is(end, kEndsPlainName))
            ++end;
        if (end == m_bytes.size() || Byte(end) == '#' || !WithinBound(end - 1))
            return false;
        token.kind = TokenKind::Name;
        token.bytes.AssignBytes(m_bytes.substr(1, end - 1));
        m_in.Advance(static_cast<int64_t>(end));
        return true;
    }

    bool ReadLiteral(TokenValue& token)
    {
        int depth = 1;
        size_t end = 1;
        for (; end < m_bytes.size(); ++end) {
            const int c = Byte(end);
            if (c == '\\')
                return false;
            if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                break;
            }
        }
        // The byte after ")" need not be there: the byte reader does not look at it.
        if (end == m_bytes.size() || !WithinBound(end - 1))
            return false;
        token.kind = TokenKind::Literal_String;
        token.bytes.AssignBytes(m_bytes.substr(1, end - 1));
        m_in.Advance(static_cast<int64_t>(end + 1));
        return true;
    }

    // true, false or null when the bytes spell the whole word (what follows is not looked at, as
    // the byte reader does not); otherwise a keyword.
    bool ReadWord(std::string_view word, TokenValue& token, TokenKind kind, int64_t value)
    {
        const size_t common = std::min(word.size(), m_bytes.size());
        if (m_bytes.substr(0, common) != word.substr(0, common))
            return ReadKeyword(token);
        if (common < word.size())
            return false;
        token.value = value;
        return Take(word.size(), token, kind);
    }

    bool ReadKeyword(TokenValue& token)
    {
        size_t end = 0;
        while (end < m_bytes.size() && Is(end, kKeywordByte))
            ++end;
        if (end == m_bytes.size())
            return false;
        const int32_t code =
            FindOperatorKeyword(m_bytes.substr(0, std::min(end, kLongestOperatorKeyword + 1)));
        // An unknown word raises in the byte reader; ID reads the inline data after it there.
        if (code == 0 || code == EKN_ID)
            return false;
        token.kind = TokenKind::Keyword;
        token.code = code;
        token.inlineData.clear();
        m_in.Advance(static_cast<int64_t>(end));
        return true;
    }

    CInput_Buffer& m_in;
    std::string_view m_bytes;
};

} // namespace

int64_t CToken::MaxTokenBytes()
{
    return g_maxTokenBytes.load(std::memory_order_relaxed);
}

int64_t CToken::SetMaxTokenBytes(int64_t bytes)
{
    return g_maxTokenBytes.exchange(bytes);
}

std::unique_ptr<CToken> CToken::Try_Load_Token(CInput_Buffer& in, TokenKind expected, bool create,
                                               TokenKind& kind, int64_t inlineDataLength)
{
    TokenValue token;
    if (!Read_Token(in, token, inlineDataLength))
        return nullptr;
    if (expected != TokenKind::Any && token.kind != expected)
        RaiseUnexpected(token);
    kind = token.kind;
    if (!create)
        return nullptr;
    return MakeToken(token);
}

bool CToken::Read_Token(CInput_Buffer& in, TokenValue& token, int64_t inlineDataLength)
{
    token.kind = TokenKind::Any;
    if (in.IsEmpty())
        Raise(26, "Buffer is empty");
    if (BlockLexer(in).Read(token))
        return true;
    ByteReader r(in, inlineDataLength);
    int c = r.Peek();
    while (c != kEnd && IsWhiteSpace(c)) {
        r.Skip();
        c = r.Peek();
    }
    if (c == kEnd)
        return false;
    ReadToken(r, c, token);
    return true;
}

std::unique_ptr<CToken> CToken::Load_Token(CInput_Buffer& in, TokenKind expected)
{
    TokenKind kind = TokenKind::Any;
    return Try_Load_Token(in, expected, true, kind);
}

bool CToken::Load_Token_Int(CInput_Buffer& in, int64_t& value)
{
    if (in.IsEmpty())
        Raise(26, "Buffer is empty", kLoadTokenInt);
    ByteReader r(in);
    int c = r.Next();
    while (c != kEnd && IsWhiteSpace(c))
        c = r.Next();
    if (c == kEnd)
        Raise(26, "Buffer is empty", kLoadTokenInt);

    NumberText text(kMaxIntLength, kLoadTokenInt);
    if (c == '-' || IsDigit(c))
        text.Append(c);
    else if (c != '+')
        return false;
    for (;;) {
        c = r.Next();
        if (c == kEnd)
            break;
        if (!IsDigit(c)) {
            if (c == '.')
                return false;
            break;
        }
        text.Append(c);
    }
    value = Text_To_Int(text.View());
    return true;
}

bool CToken::Load_Token_Int32(CInput_Buffer& in, int32_t& value)
{
    int64_t wide = 0;
    if (!Load_Token_Int(in, wide))
        return false;
    value = static_cast<int32_t>(wide);
    return true;
}

std::unique_ptr<CToken_Hex_String> CToken::Load_Hex_String(std::string_view digits)
{
    return std::make_unique<CToken_Hex_String>(DecodeHexDigits(digits));
}

bool CToken::Check_Next_Token(CInput_Buffer& in, TokenKind kind, int32_t keywordCode)
{
    // Refused before a position is saved: a buffer past its end has no position to return to.
    if (in.IsEmpty())
        Raise(26, "Buffer is empty");
    MarkGuard mark(in);
    bool wantCode = kind == TokenKind::Keyword && keywordCode != 0;
    TokenKind read = TokenKind::Any;
    std::unique_ptr<CToken> token = Try_Load_Token(in, TokenKind::Any, wantCode, read);
    if (read == TokenKind::Any || read != kind)
        return false;
    if (wantCode)
        return static_cast<const CToken_Keyword&>(*token).GetCode() == keywordCode;
    return true;
}

bool CToken::Load_Keyword(CInput_Buffer& in, int32_t keywordCode)
{
    TokenKind read = TokenKind::Any;
    std::unique_ptr<CToken> token = Try_Load_Token(in, TokenKind::Keyword, true, read);
    if (!token)
        return false;
    return static_cast<const CToken_Keyword&>(*token).GetCode() == keywordCode;
}

bool CToken::Skip_Token(CInput_Buffer& in, TokenKind kind)
{
    TokenKind read = TokenKind::Any;
    Try_Load_Token(in, kind, false, read);
    return read != TokenKind::Any;
}

float CToken::Text_To_Real(std::string_view text)
{
    if (const std::optional<float> value = ShortRealValue(text))
        return *value;
    bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);

    // Read from the left: once the whole part passes the float range the rest cannot bring it
    // back, and fraction digits past the fortieth are below what a float holds.
    constexpr long double kLargest = std::numeric_limits<float>::max();
    constexpr size_t kFractionDigits = 40;
    long double integerPart = 0;
    for (char c : whole) {
        if (!IsDigit(c))
            continue;
        integerPart = integerPart * 10 + (c - '0');
        if (integerPart > kLargest)
            break;
    }
    long double fractionPart = 0;
    long double weight = 0.1L;
    for (char c : fraction.substr(0, kFractionDigits)) {
        if (IsDigit(c))
            fractionPart += (c - '0') * weight;
        weight *= 0.1L;
    }
    long double value = integerPart + fractionPart;
    if (value > kLargest)
        value = kLargest;
    return static_cast<float>(negative ? -value : value);
}

int64_t CToken::Text_To_Int(std::string_view text)
{
    bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    // Accumulated as a negative number, whose range is one larger, and saturated.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            break;
        int digit = c - '0';
        if (value < (kMin + digit) / 10) {
            value = kMin;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

CToken_Keyword::CToken_Keyword(std::string_view text)
    : CToken(TokenKind::Keyword), m_code(FindOperatorKeyword(text))
{
    if (m_code == 0)
        Raise(29, "Unknown Keyword", kKeywordConstructor);
}

} // namespace Zelk
