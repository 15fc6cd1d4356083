#pragma once

// The lexer: splits the bytes of an input buffer into tokens of the PDF syntax (numbers,
// booleans, null, names, literal and hexadecimal strings, brackets, the reference sign R,
// comments, the end-of-file marker and keywords). Tokens are made on the heap and owned by the
// caller, or read into a TokenValue the caller keeps and reuses (no heap object per token). The
// lexer keeps no state between calls: the position lives in the input buffer.
// Every error is a CToken_Exception; no token grows past kMaxTokenBytes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/objects/base/AString.h"

namespace Zelk {

class CInput_Buffer;

// The kind of a token. Any (0) is never a token; as an expected kind it accepts every kind.
enum class TokenKind : int32_t
{
    Any = 0,
    Bool = 1,
    Int = 2,
    Real = 3,
    Literal_String = 4,
    Hex_String = 5,
    Name = 6,
    Null = 7,
    Array_Begin = 8,
    Array_End = 9,
    Dictionary_Begin = 10,
    Dictionary_End = 11,
    R = 12,
    Keyword = 13,
    Comment = 14,
    End_Of_File = 15,
};

class CToken_Hex_String;

// A token held by value. Only the fields of its kind mean anything: value for Bool (0 or 1) and
// Int, real for Real, bytes for strings, names and comments, code and inlineData for a keyword.
// A reader that reuses one TokenValue reuses the room of its strings too.
struct TokenValue
{
    TokenKind kind = TokenKind::Any;
    int64_t value = 0;
    float real = 0.0f;
    int32_t code = 0;
    CAString bytes;
    std::string inlineData;
};

class CToken
{
public:
    // Longest integer text (sign included) that Load_Token_Int accepts.
    static constexpr int32_t kMaxIntLength = 15;
    // Largest text, string, name, comment or inline image that one token may carry. Far above
    // anything a real file puts in one token; it keeps a damaged or hostile file from making
    // the lexer gather gigabytes (or pass the 32-bit length of a byte string).
    static constexpr int64_t kMaxTokenBytes = 64 * 1024 * 1024;
    // The bound in force: kMaxTokenBytes. Tests lower it for a while to reach it with small
    // inputs; the program never changes it. SetMaxTokenBytes gives the bound it replaced.
    static int64_t MaxTokenBytes();
    static int64_t SetMaxTokenBytes(int64_t bytes);

    explicit CToken(TokenKind kind) : m_kind(kind) {}
    virtual ~CToken() = default;
    CToken(const CToken&) = delete;
    CToken& operator=(const CToken&) = delete;

    TokenKind GetKind() const { return m_kind; }

    // Reads the next token, after any white space. With create, returns it; without, returns
    // nothing and only stores the kind of the token read (and consumed) in kind. When only
    // white space is left, returns nothing and leaves kind untouched. An expected kind other
    // than Any makes a token of another kind an error (30 "Unexpected token ...", or 27
    // "Unknown keyword" for a keyword). A buffer already in its no-data state raises 26.
    // inlineDataLength, when not negative, is the length of the inline image data that an ID
    // read now carries, known from the image's dictionary; it is taken when "EI" follows it.
    static std::unique_ptr<CToken> Try_Load_Token(CInput_Buffer& in, TokenKind expected, bool create,
                                                  TokenKind& kind, int64_t inlineDataLength = -1);
    // Try_Load_Token with create set.
    static std::unique_ptr<CToken> Load_Token(CInput_Buffer& in, TokenKind expected = TokenKind::Any);
    // Reads the next token into token, as Try_Load_Token reads it (the same errors) but without
    // a heap object. False, with token's kind Any, when only white space is left.
    static bool Read_Token(CInput_Buffer& in, TokenValue& token, int64_t inlineDataLength = -1);

    // Reads a decimal integer straight from the bytes, consuming the byte that ends it as
    // well. False (with the offending byte consumed) when the bytes start no integer or the
    // integer ends in ".". White space that runs to the end of the data raises 26.
    static bool Load_Token_Int(CInput_Buffer& in, int64_t& value);
    // Load_Token_Int with the value truncated to 32 bits.
    static bool Load_Token_Int32(CInput_Buffer& in, int32_t& value);

    // Decodes gathered hexadecimal digits in pairs (a lone last digit gets a zero partner).
    static std::unique_ptr<CToken_Hex_String> Load_Hex_String(std::string_view digits);

    // Whether the next token is of the kind (and, for a keyword with a code other than 0, has
    // that code). The buffer is left where it was, also when reading the token fails.
    static bool Check_Next_Token(CInput_Buffer& in, TokenKind kind, int32_t keywordCode = 0);
    // Reads the next token as a keyword (another kind is an error) and tells whether its code
    // is the one given; false when no token is left.
    static bool Load_Keyword(CInput_Buffer& in, int32_t keywordCode);
    // Reads the next token without making it, expecting the kind; false when no token is left.
    static bool Skip_Token(CInput_Buffer& in, TokenKind kind);

    // The number texts the lexer gathers: an optional "-", digits and at most one ".".
    static float Text_To_Real(std::string_view text);
    // Saturates at the 64-bit range.
    static int64_t Text_To_Int(std::string_view text);

private:
    TokenKind m_kind;
};

class CToken_Bool : public CToken
{
public:
    explicit CToken_Bool(bool value) : CToken(TokenKind::Bool), m_value(value) {}
    bool GetValue() const { return m_value; }

private:
    bool m_value;
};

class CToken_Int : public CToken
{
public:
    explicit CToken_Int(int64_t value) : CToken(TokenKind::Int), m_value(value) {}
    int64_t GetValue() const { return m_value; }

private:
    int64_t m_value;
};

class CToken_Real : public CToken
{
public:
    explicit CToken_Real(float value) : CToken(TokenKind::Real), m_value(value) {}
    float GetValue() const { return m_value; }

private:
    float m_value;
};

// The bytes of a literal string after its escapes are resolved; zero bytes included.
class CToken_Literal_String : public CToken
{
public:
    explicit CToken_Literal_String(CAString bytes)
        : CToken(TokenKind::Literal_String), m_bytes(std::move(bytes))
    {
    }
    const CAString& GetBytes() const { return m_bytes; }

private:
    CAString m_bytes;
};

// The decoded bytes of a hexadecimal string.
class CToken_Hex_String : public CToken
{
public:
    explicit CToken_Hex_String(CAString bytes) : CToken(TokenKind::Hex_String), m_bytes(std::move(bytes)) {}
    const CAString& GetBytes() const { return m_bytes; }

private:
    CAString m_bytes;
};

// A name's bytes after its "#" escapes are decoded, without the leading "/".
class CToken_Name : public CToken
{
public:
    explicit CToken_Name(CAString bytes) : CToken(TokenKind::Name), m_bytes(std::move(bytes)) {}
    const CAString& GetBytes() const { return m_bytes; }

private:
    CAString m_bytes;
};

class CToken_Null : public CToken
{
public:
    CToken_Null() : CToken(TokenKind::Null) {}
};

class CToken_Array_Begin : public CToken
{
public:
    CToken_Array_Begin() : CToken(TokenKind::Array_Begin) {}
};

class CToken_Array_End : public CToken
{
public:
    CToken_Array_End() : CToken(TokenKind::Array_End) {}
};

class CToken_Dictionary_Begin : public CToken
{
public:
    CToken_Dictionary_Begin() : CToken(TokenKind::Dictionary_Begin) {}
};

class CToken_Dictionary_End : public CToken
{
public:
    CToken_Dictionary_End() : CToken(TokenKind::Dictionary_End) {}
};

class CToken_R : public CToken
{
public:
    CToken_R() : CToken(TokenKind::R) {}
};

// A keyword by its code (the EKN codes of the operator keyword table). The keyword ID also
// carries the inline image data that follows it.
class CToken_Keyword : public CToken
{
public:
    // Looks the text up in the operator keyword table; a word that is not there raises
    // CToken_Exception 29 "Unknown Keyword".
    explicit CToken_Keyword(std::string_view text);
    // A keyword already looked up, with the inline data it carries.
    CToken_Keyword(int32_t code, std::string inlineData)
        : CToken(TokenKind::Keyword), m_code(code), m_inlineData(std::move(inlineData))
    {
    }

    int32_t GetCode() const { return m_code; }
    const std::string& GetInlineData() const { return m_inlineData; }
    void SetInlineData(std::string data) { m_inlineData = std::move(data); }

private:
    int32_t m_code;
    std::string m_inlineData;
};

// A comment's bytes after the "%", up to the end of its line.
class CToken_Comment : public CToken
{
public:
    explicit CToken_Comment(CAString bytes) : CToken(TokenKind::Comment), m_bytes(std::move(bytes)) {}
    const CAString& GetBytes() const { return m_bytes; }

private:
    CAString m_bytes;
};

// The end-of-file marker "%%EOF".
class CToken_EOF : public CToken
{
public:
    CToken_EOF() : CToken(TokenKind::End_Of_File) {}
};

} // namespace Zelk
