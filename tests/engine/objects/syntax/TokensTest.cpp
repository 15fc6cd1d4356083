/*
 * Checks what the lexer reads from short byte strings by turning tokens into text and comparing
 * that text with tables. A BufferMaker puts the bytes behind a memory buffer or a file buffer,
 * ReadAll drains it token by token, ValueOf copies a heap token into a TokenValue, and Describe
 * writes that value out, so heap tokens and a reused value are compared in one notation. An error
 * raised by the lexer becomes part of the text, which lets a table state the tokens read before it
 * as well. The TEST_P cases run once for each Source, while the plain TEST cases use memory
 * buffers or convert text directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/base/Exceptions.h"
#include "engine/objects/io/Disk_File.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/syntax/Keyword_Tables.h"
#include "engine/objects/syntax/Tokens.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;

namespace {

// Bytes from 0x20 to 0x7E stay as they are except the backslash, which becomes \x5c, so a
// backslash in the result can only start an escape. The bytes 41 00 ff give A\x00\xff.
std::string Printable(std::string_view bytes)
{
    std::string out;
    // The bytes must be unsigned here: where char is signed, 0xff would reach snprintf as a
    // negative int and print as more than two hex digits.
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            // An escape takes four characters and the closing NUL, so eight bytes hold it.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

// A token as the tests write it: its kind with what it holds.
std::string Describe(const TokenValue& token)
{
    switch (token.kind) {
    case TokenKind::Bool:
        return token.value != 0 ? "true" : "false";
    case TokenKind::Int:
        return "Int(" + std::to_string(token.value) + ")";
    case TokenKind::Real: {
        char text[64];
        // %g keeps six significant digits, which is why the tables expect Real(3.40282e+38) for
        // the largest float. It also keeps the sign of a negative zero, seen as Real(-0).
        std::snprintf(text, sizeof text, "Real(%g)", token.real);
        return text;
    }
    case TokenKind::Literal_String:
        return "Lit(" + Printable(token.bytes.View()) + ")";
    case TokenKind::Hex_String:
        return "Hex(" + Printable(token.bytes.View()) + ")";
    case TokenKind::Name:
        return "Name(" + Printable(token.bytes.View()) + ")";
    case TokenKind::Keyword: {
        // Keywords are shown by their numeric code, so a change to the keyword numbering changes
        // the expected texts. Only EKN_ID adds its data, and it does so even when empty: Kw(71
        // data=).
        std::string text = "Kw(" + std::to_string(token.code);
        if (token.code == EKN_ID)
            text += " data=" + Printable(token.inlineData);
        return text + ")";
    }
    case TokenKind::Comment:
        return "Comment(" + Printable(token.bytes.View()) + ")";
    case TokenKind::Null:
        return "null";
    case TokenKind::Array_Begin:
        return "[";
    case TokenKind::Array_End:
        return "]";
    case TokenKind::Dictionary_Begin:
        return "<<";
    case TokenKind::Dictionary_End:
        return ">>";
    case TokenKind::R:
        return "R";
    case TokenKind::End_Of_File:
        return "EOF";
    // Any is a wildcard for the caller's expected kind and has no text of its own. The switch has
    // no default, so a compiler that checks enum switches can point out a kind added later without
    // a case.
    case TokenKind::Any:
        break;
    }
    return "?";
}

// What a heap token holds, as a value.
TokenValue ValueOf(const CToken& token)
{
    TokenValue value;
    value.kind = token.GetKind();
    // The casts are unchecked and rely on GetKind agreeing with the object's real class. Brackets,
    // null, R and the end-of-file marker carry nothing more, so the default leaves just the kind
    // set.
    switch (token.GetKind()) {
    case TokenKind::Bool:
        value.value = static_cast<const CToken_Bool&>(token).GetValue() ? 1 : 0;
        break;
    case TokenKind::Int:
        value.value = static_cast<const CToken_Int&>(token).GetValue();
        break;
    case TokenKind::Real:
        value.real = static_cast<const CToken_Real&>(token).GetValue();
        break;
    case TokenKind::Literal_String:
        value.bytes = static_cast<const CToken_Literal_String&>(token).GetBytes();
        break;
    case TokenKind::Hex_String:
        value.bytes = static_cast<const CToken_Hex_String&>(token).GetBytes();
        break;
    case TokenKind::Name:
        value.bytes = static_cast<const CToken_Name&>(token).GetBytes();
        break;
    case TokenKind::Comment:
        value.bytes = static_cast<const CToken_Comment&>(token).GetBytes();
        break;
    case TokenKind::Keyword:
        value.code = static_cast<const CToken_Keyword&>(token).GetCode();
        value.inlineData = static_cast<const CToken_Keyword&>(token).GetInlineData();
        break;
    default:
        break;
    }
    return value;
}

// Going through ValueOf means there is a single set of spellings, and both ways of reading can be
// compared as plain strings.
std::string Describe(const CToken& token)
{
    return Describe(ValueOf(token));
}

// The "Message: " line of an engine exception's text.
std::string MessageOf(const CZelk_Exception& error)
{
    std::string text = error.GetText().Str();
    // Without such a line the whole text is returned, so a failed comparison still shows what the
    // exception said.
    size_t begin = text.find("Message: ");
    if (begin == std::string::npos)
        return text;
    // Nine is the length of the label with its blank. If no newline follows, find gives npos, the
    // count becomes huge, and substr stops at the end of the text.
    begin += 9;
    return text.substr(begin, text.find('\n', begin) - begin);
}

// Every token of the buffer, blank-separated, then "error <code> <message>" if one stopped it.
// With oneValue every token is read into the same value instead of a heap token of its own.
std::string ReadAll(CInput_Buffer& in, bool oneValue = false)
{
    std::string out;
    auto add = [&out](const std::string& item) {
        if (!out.empty())
            out += ' ';
        out += item;
    };
    // Declared outside the loop on purpose: with oneValue, whatever one token leaves in it is
    // still there when the next is read.
    TokenValue value;
    try {
        // The check has to come before each read, because reading from an exhausted buffer raises
        // error 26 instead of reporting the end.
        while (!in.IsEmpty()) {
            if (oneValue) {
                // False, like the null pointer below, means that only white space was left, which
                // ends the list without an error.
                if (!CToken::Read_Token(in, value))
                    break;
                add(Describe(value));
                continue;
            }
            std::unique_ptr<CToken> token = CToken::Load_Token(in);
            if (!token)
                break;
            add(Describe(*token));
        }
    } catch (const CToken_Exception& error) {
        // The tokens already gathered stay in front of the error, as in "true error 29 Unknown
        // Keyword" for the input truex. Exceptions of other types are not caught here and fail the
        // test.
        add("error " + std::to_string(error.GetCode()) + " " + MessageOf(error));
    }
    return out;
}

// The lexer must behave alike over memory and over a file read in blocks of any size: a
// block size of 3 puts a block boundary inside nearly every token and look-ahead.
enum class Source
{
    Memory,
    FileTinyBlocks,
    FileDefaultBlocks,
};

// Keeps the files and their folder alive for the buffers it hands out. A file buffer is built on a
// CDisk_File owned here, so it must not outlive its maker.
class BufferMaker
{
public:
    std::unique_ptr<CInput_Buffer> Make(Source source, std::string_view bytes)
    {
        if (source == Source::Memory)
            return std::make_unique<CMemory_Input_Buffer>(std::string(bytes));
        // The number of files made so far goes into the name, giving input0, input1 and so on, so
        // a later buffer does not overwrite the file under an earlier one.
        auto path = m_folder / ("input" + std::to_string(m_files.size()));
        ZelkTest::WriteFile(path, bytes);
        auto& file = m_files.emplace_back(std::make_unique<CDisk_File>());
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed Open is
        // recorded and the function carries on.
        EXPECT_TRUE(file->Open(ZelkTest::WidePath(path), true));
        return std::make_unique<CFile_Input_Buffer>(0, *file, source == Source::FileTinyBlocks ? 3 : 0);
    }

private:
    // Declared before m_files so that it is destroyed after them: the file objects go first, then
    // the folder they lie in.
    ZelkTest::ScratchFolder m_folder{"tokens"};
    // Held by pointer so that the CDisk_File objects keep their addresses when the vector grows,
    // as several buffers can be in use at once.
    std::vector<std::unique_ptr<CDisk_File>> m_files;
};

// GoogleTest builds a new fixture for each test and parameter, so the scratch files last for one
// test and are shared by its inputs.
class TokensOverEveryBuffer : public ::testing::TestWithParam<Source>
{
protected:
    // Each call starts on a buffer of its own, so an input that ends in an error cannot affect the
    // next one.
    std::string Read(std::string_view bytes)
    {
        auto in = m_maker.Make(GetParam(), bytes);
        return ReadAll(*in);
    }
    std::unique_ptr<CInput_Buffer> Buffer(std::string_view bytes) { return m_maker.Make(GetParam(), bytes); }

private:
    BufferMaker m_maker;
};

// The expected text is in the notation of ReadAll, with bytes escaped as Printable does.
struct TokenCase
{
    std::string input;
    std::string expected;
};

// Inputs with every kind of token and what the lexer reads from them.
std::vector<TokenCase> EveryKindCases()
{
    using namespace std::string_literals;
    // The s suffix keeps NUL bytes that would otherwise cut the literal short. Some results need
    // working out: \0053 is the octal escape 005 followed by the character 3, since an escape
    // takes at most three digits; \777 is 511, of which the low byte ff remains; <4a4B 4> pads its
    // odd last digit with 0, giving 40, the @ sign; and the digits after # in /A#zz are not
    // hexadecimal and count as 0. After ID, one blank is dropped from the data and so is the white
    // space before EI, so "ID \r\nEI" leaves just \x0d.
    return {
        // comments and the end-of-file marker
        {"%%EOF", "EOF"},
        {"%PDF-1.7\n", "Comment(PDF-1.7)"},
        {"%%EO\r1", "Comment(%EO) Int(1)"},
        {"%\n", "Comment()"},
        // literal strings: nesting, escapes, octal, line continuations, raw bytes
        {"(a(b)c)", "Lit(a(b)c)"},
        {"(a\\)b)", "Lit(a)b)"},
        {"(\\101\\x)", "Lit(Ax)"},
        {"(\\0053)", "Lit(\\x053)"},
        {"(\\5)", "Lit(\\x05)"},
        {"(\\777\\18)", "Lit(\\xff\\x018)"},
        {"(line\\\r\nnext)", "Lit(linenext)"},
        {"(a\\\nb\\\rc)", "Lit(abc)"},
        {"(\\n\\r\\t\\b\\f\\(\\\\)", "Lit(\\x0a\\x0d\\x09\\x08\\x0c(\\x5c)"},
        {"(x\r\ny)", "Lit(x\\x0d\\x0ay)"},
        {"(\xff\x00\xfe)"s, "Lit(\\xff\\x00\\xfe)"},
        {"()", "Lit()"},
        // hexadecimal strings
        {"<41 42>", "Hex(AB)"},
        {"<4a4B\r\n4>", "Hex(JK@)"},
        {"<>", "Hex()"},
        // names
        {"/A#42C ", "Name(ABC)"},
        {"/Type/Page ", "Name(Type) Name(Page)"},
        {"/a<</b>>", "Name(a) << Name(b) >>"},
        {"/ 1", "Name() Int(1)"},
        {"/A#zz ", "Name(A\\x00)"},
        {"/\xe9t\xff "s, "Name(\\xe9t\\xff)"},
        // numbers
        {"1.5 -.5 +7 12 . 0", "Real(1.5) Real(-0.5) Int(7) Int(12) Real(0) Int(0)"},
        {"- 1", "Int(0) Int(1)"},
        {"1-2", "Int(1) Int(-2)"},
        {"-9223372036854775808 9223372036854775807", "Int(-9223372036854775808) Int(9223372036854775807)"},
        {"99999999999999999999", "Int(9223372036854775807)"},
        {std::string(31, '7'), "Int(9223372036854775807)"},
        {"-" + std::string(29, '0') + ".", "Real(-0)"},
        // numbers of any length read as the nearest value they can hold, as other readers do
        {std::string(32, '1'), "Int(9223372036854775807)"},
        {"-" + std::string(30, '1') + " ", "Int(-9223372036854775808)"},
        {"+" + std::string(31, '1') + " ", "Int(9223372036854775807)"},
        {"-" + std::string(30, '1') + ". ", "Real(-1.11111e+29)"},
        {"0." + std::string(40, '0') + "1 ", "Real(0)"},
        {"612.00000000000000000000000000000000001 ", "Real(612)"},
        {std::string(5000, '9') + ".5 ", "Real(3.40282e+38)"},
        {"-" + std::string(5000, '0') + "2.25 ", "Real(-2.25)"},
        // brackets, dictionaries, references
        {"[1 0 R]", "[ Int(1) Int(0) R ]"},
        {"<</K[]>>", "<< Name(K) [ ] >>"},
        {"R", "R"},
        {"R/x ", "R Name(x)"},
        {"RG", "Kw(65)"},
        {"rg", "Kw(66)"},
        // true, false, null, and keywords that begin like them
        {"true false null", "true false null"},
        {"nullq", "null Kw(16)"},
        {"truex", "true error 29 Unknown Keyword"},
        {"tru", "error 29 Unknown Keyword"},
        {"f* n", "Kw(30) Kw(35)"},
        {"fals", "error 29 Unknown Keyword"},
        // keywords
        {"Tj TJ ' \" T* d0 d1", "Kw(51) Kw(52) Kw(53) Kw(54) Kw(50) Kw(55) Kw(56)"},
        {"endobj\nendstream", "Kw(1) Kw(2)"},
        {"BT/F1 12 Tf(x)Tj ET", "Kw(38) Name(F1) Int(12) Kw(44) Lit(x) Kw(51) Kw(39)"},
        // inline image data
        {"BI /W 1 ID \x00\xff\nEI Q"s, "Kw(70) Name(W) Int(1) Kw(71 data=\\x00\\xff) Kw(72) Kw(17)"},
        {"ID a\rEI", "Kw(71 data=a) Kw(72)"},
        {"ID \r\nEI", "Kw(71 data=\\x0d) Kw(72)"},
        {"ID \nE\nEI", "Kw(71 data=\\x0aE) Kw(72)"},
        {"ID xxEI", "Kw(71 data=)"},
        // Any white space but NUL before EI ends the data, when EI stands as a word.
        {"ID ab EI Q", "Kw(71 data=ab) Kw(72) Kw(17)"},
        {"ID ab\tEI/x ", "Kw(71 data=ab) Kw(72) Name(x)"},
        {"ID ab\fEI", "Kw(71 data=ab) Kw(72)"},
        {"ID a EIx EI\n", "Kw(71 data=a EIx) Kw(72)"},
        {"ID a\0EI EI "s, "Kw(71 data=a\\x00EI) Kw(72)"},
        {"ID x\nE", "Kw(71 data=)"},
        {"ID", "Kw(71 data=)"},
        // white space of every kind, and only white space
        {"\x00\t\n\f\r 1\x00"s, "Int(1)"},
        {" \r\n", ""},
    };
}

} // namespace

TEST_P(TokensOverEveryBuffer, TokensOfEveryKind)
{
    // The input is added to the message in escaped form, because control bytes and NUL would make
    // a failure hard to read.
    for (const TokenCase& c : EveryKindCases())
        EXPECT_EQ(Read(c.input), c.expected) << Printable(c.input);
}

// A reader that keeps one value for all its tokens reads what heap tokens hold, whatever the
// token before left in it (inline data, a long string's bytes, a number).
TEST_P(TokensOverEveryBuffer, OneValueReusedForEveryTokenReadsWhatHeapTokensHold)
{
    // A copy, so that longer sequences can be added. Their expected text stays empty because this
    // test takes the heap reading as its reference.
    std::vector<TokenCase> cases = EveryKindCases();
    // The second ID follows the first with tokens of other kinds between them, so data kept from
    // the first, ab, would show up in the second.
    cases.push_back({"ID ab\nEI (a string longer than sixteen bytes) /N 7 <41> EI ID\nEI 2.5 (x) true", ""});
    // Strings of 20, 1 and 17 bytes follow each other, so a shorter one that kept the tail of a
    // longer one would be noticed. The name at the end has no byte after it, so both readings must
    // also finish with the same error.
    cases.push_back({"(1234567890abcdefghij) (k) <4142434445464748494a4b4c4d4e4f5051> /Q", ""});
    for (const TokenCase& c : cases) {
        const std::string expected = Read(c.input);
        auto in = Buffer(c.input);
        EXPECT_EQ(ReadAll(*in, true), expected) << Printable(c.input);
    }
}

// Where the lexer raises decides the code: 26 for data that ends inside a token, 27 for a byte
// that cannot start one, 29 for letters that spell no keyword, and 30 for a token that breaks off
// wrongly.
TEST_P(TokensOverEveryBuffer, MalformedTokensRaiseTheirErrors)
{
    // A name or comment at the very end of the data counts as cut short, because it needs a byte
    // after it to end it. A number does not. In BT1 the digit belongs to the run of keyword
    // characters, so BT is not read on its own.
    const std::vector<TokenCase> cases = {
        {"(a", "error 26 Buffer is empty"},
        {"(a\\", "error 26 Buffer is empty"},
        {"(a(b)", "error 26 Buffer is empty"},
        {"<41", "error 26 Buffer is empty"},
        {"<4G>", "error 30 Invalid hex string data"},
        {"/Name", "error 26 Buffer is empty"},
        {"/A#4", "error 26 Buffer is empty"},
        {"%comment", "error 26 Buffer is empty"},
        {"1.2.3", "error 30 Invalid token"},
        {">", "error 30 Unexpected token >"},
        {"> >", "error 30 Unexpected token >"},
        {")", "error 27 Unknown state"},
        {"{", "error 27 Unknown state"},
        {"\x80", "error 27 Unknown state"},
        {"*", "error 27 Unknown state"},
        {"BT1", "error 29 Unknown Keyword"},
        {"EMCx", "error 29 Unknown Keyword"},
        {"endstreamx", "error 29 Unknown Keyword"},
        {"tj", "error 29 Unknown Keyword"},
    };
    for (const TokenCase& c : cases)
        EXPECT_EQ(Read(c.input), c.expected) << Printable(c.input);
}

TEST_P(TokensOverEveryBuffer, ExpectedKindMismatchNamesTheKindRead)
{
    struct Case
    {
        std::string input;
        TokenKind expected;
        int32_t code;
        std::string message;
    };
    // The message gives a fixed word for the kind and not the text read: 15 is reported as Int and
    // << as a single <. A keyword differs from the rest, with code 27 and a message without its
    // spelling.
    const std::vector<Case> cases = {
        {"%%EOF", TokenKind::Int, 30, "Unexpected token EOF"},
        {"<<", TokenKind::Name, 30, "Unexpected token <"},
        {">>", TokenKind::Name, 30, "Unexpected token >"},
        {"[", TokenKind::Name, 30, "Unexpected token ["},
        {"]", TokenKind::Name, 30, "Unexpected token ]"},
        {"true", TokenKind::Name, 30, "Unexpected token true"},
        {"false", TokenKind::Name, 30, "Unexpected token false"},
        {"null", TokenKind::Name, 30, "Unexpected token null"},
        {"R ", TokenKind::Name, 30, "Unexpected token R"},
        {"1.5 ", TokenKind::Name, 30, "Unexpected token Real"},
        {"15 ", TokenKind::Name, 30, "Unexpected token Int"},
        {"(a)", TokenKind::Name, 30, "Unexpected token )"},
        {"<41>", TokenKind::Name, 30, "Unexpected token hex"},
        {"/a ", TokenKind::Int, 30, "Unexpected token name"},
        {"%a\n", TokenKind::Name, 30, "Unexpected token comment"},
        {"obj ", TokenKind::Name, 27, "Unknown keyword"},
    };
    for (const Case& c : cases) {
        // The mismatch must be raised whether or not the caller wants a token object, so each
        // input is tried both ways on a fresh buffer.
        for (bool create : {true, false}) {
            auto in = Buffer(c.input);
            TokenKind kind = TokenKind::Any;
            try {
                CToken::Try_Load_Token(*in, c.expected, create, kind);
                ADD_FAILURE() << c.input << " was accepted";
            } catch (const CToken_Exception& error) {
                EXPECT_EQ(error.GetCode(), c.code) << c.input;
                EXPECT_EQ(MessageOf(error), c.message) << c.input;
            }
            // The kind is an output argument, and a refused token must leave it untouched.
            EXPECT_EQ(kind, TokenKind::Any) << c.input;
        }
    }
}

TEST_P(TokensOverEveryBuffer, TokenCreatedOnlyOnRequest)
{
    auto in = Buffer("  /Font 12 ");
    TokenKind kind = TokenKind::Any;
    // With create false the result is null even on success, so the kind is what tells the caller
    // that a name was read. The name is consumed all the same: the next call gets 12.
    EXPECT_EQ(CToken::Try_Load_Token(*in, TokenKind::Name, false, kind), nullptr);
    EXPECT_EQ(kind, TokenKind::Name);
    auto token = CToken::Try_Load_Token(*in, TokenKind::Any, true, kind);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(kind, TokenKind::Int);
    EXPECT_EQ(static_cast<CToken_Int&>(*token).GetValue(), 12);

    // Only white space left: no token, and the kind stays as it was.
    kind = TokenKind::Comment;
    // This reader leaves the blank after 12 in the buffer. Had it been consumed, the buffer would
    // be exhausted and the call would raise instead of returning null.
    EXPECT_EQ(CToken::Try_Load_Token(*in, TokenKind::Any, true, kind), nullptr);
    EXPECT_EQ(kind, TokenKind::Comment);
}

// Load_Token_Int has a scanner with rules of its own: it steps over the byte that ends the number,
// answers false for text that is not an integer, and limits the length.
TEST_P(TokensOverEveryBuffer, IntegerReaderConsumesTheByteAfterTheNumber)
{
    struct Case
    {
        std::string input;
        bool result;
        int64_t value;
        int64_t after; // position afterwards; -1 where the data ended
    };
    // In " -12 x" the number ends after four bytes and the blank after it is taken too, so the
    // position is 5. In "12.5" the point is the third byte and makes the result false. A lone sign
    // before another character counts as 0.
    const std::vector<Case> cases = {
        {" -12 x", true, -12, 5},
        {"12.5", false, 0, 3},
        {"/x", false, 0, 1},
        {".5", false, 0, 1},
        {"\r\n+7\n0", true, 7, 5},
        {"0000123/", true, 123, 8},
        {"-x", true, 0, 2},
        {std::string(15, '9') + " ", true, 999999999999999, 16},
        {"-" + std::string(14, '9') + " ", true, -99999999999999, 16},
        {"42", true, 42, -1},
    };
    for (const Case& c : cases) {
        auto in = Buffer(c.input);
        int64_t value = 0;
        EXPECT_EQ(CToken::Load_Token_Int(*in, value), c.result) << c.input;
        // A failed read promises nothing about the value, so it is compared on success alone.
        if (c.result) {
            EXPECT_EQ(value, c.value) << c.input;
        }
        if (c.after >= 0) {
            EXPECT_EQ(in->Tell(), c.after) << c.input;
        } else {
            EXPECT_TRUE(in->IsEmpty()) << c.input;
        }
    }

    // Sixteen characters are one too many, and a sign counts as one of them: a minus with 14
    // digits is accepted above, a minus with 15 is refused here.
    for (std::string input :
         {std::string("   "), std::string(16, '1'), std::string("-") + std::string(15, '1')}) {
        auto in = Buffer(input);
        int64_t value = 0;
        try {
            CToken::Load_Token_Int(*in, value);
            ADD_FAILURE() << input << " was accepted";
        } catch (const CToken_Exception& error) {
            // The blank input is the one that runs out of data; the other two begin with a digit
            // or a sign and are too long.
            bool tooLong = input[0] != ' ';
            EXPECT_EQ(error.GetCode(), tooLong ? 28 : 26) << input;
            EXPECT_EQ(MessageOf(error), tooLong ? "Token too long" : "Buffer is empty") << input;
            // The newline closes the name, so Load_Token_Int32 would not pass for Load_Token_Int.
            EXPECT_NE(error.GetText().Str().find("In function: Zelk::CToken::Load_Token_Int\n"),
                      std::string::npos);
        }
    }

    // 4294967297 is 2 to the 32nd plus 1. The 32-bit reader keeps the low 32 bits, which gives 1,
    // and still answers true.
    auto in = Buffer("4294967297 0 R");
    int32_t generation = 0;
    EXPECT_TRUE(CToken::Load_Token_Int32(*in, generation));
    EXPECT_EQ(generation, 1);
}

TEST_P(TokensOverEveryBuffer, PeekingLeavesThePositionAndTheMarks)
{
    auto in = Buffer("  xref\n0 1\ntrailer\n");
    // A peek skips the leading blanks to find the token and then goes back to position 0. That is
    // why several peeks in a row see the same xref.
    EXPECT_TRUE(CToken::Check_Next_Token(*in, TokenKind::Keyword, EKN_xref));
    EXPECT_TRUE(CToken::Check_Next_Token(*in, TokenKind::Keyword));
    EXPECT_FALSE(CToken::Check_Next_Token(*in, TokenKind::Keyword, EKN_trailer));
    // While peeking, another kind is an ordinary false. The loading calls raise for it instead.
    EXPECT_FALSE(CToken::Check_Next_Token(*in, TokenKind::Int));
    EXPECT_EQ(in->Tell(), 0);
    EXPECT_EQ(in->GetMarkCount(), 0);

    EXPECT_TRUE(CToken::Load_Keyword(*in, EKN_xref));
    EXPECT_TRUE(CToken::Check_Next_Token(*in, TokenKind::Int));
    EXPECT_TRUE(CToken::Skip_Token(*in, TokenKind::Int));
    EXPECT_TRUE(CToken::Skip_Token(*in, TokenKind::Int));
    EXPECT_FALSE(CToken::Load_Keyword(*in, EKN_obj)); // "trailer" is read, and is not "obj"
    // Just the final newline is left, so there is no token to find and the answer is false.
    EXPECT_FALSE(CToken::Check_Next_Token(*in, TokenKind::Keyword));

    // A malformed token met while peeking raises, yet the buffer is left where it was.
    auto bad = Buffer(" BT1 ");
    EXPECT_THROW(CToken::Check_Next_Token(*bad, TokenKind::Keyword), CToken_Exception);
    EXPECT_EQ(bad->Tell(), 0);
    EXPECT_EQ(bad->GetMarkCount(), 0);

    auto blank = Buffer(" \n ");
    EXPECT_FALSE(CToken::Check_Next_Token(*blank, TokenKind::Int));
    // The peek before it put the white space back; otherwise the buffer would be exhausted and
    // this call would raise.
    EXPECT_FALSE(CToken::Skip_Token(*blank, TokenKind::Int));
    auto name = Buffer("/x ");
    // A token that is no keyword raises, whereas a different keyword only gives false. The blank
    // after /x matters: without it the name itself would raise, and the check would pass for
    // another reason.
    EXPECT_THROW(CToken::Load_Keyword(*name, EKN_obj), CToken_Exception);
}

// The lambda supplies the last part of each test's name, such as TokensOfEveryKind/FileTinyBlocks,
// so a failure shows which kind of buffer it came from. Such names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sources, TokensOverEveryBuffer,
                         ::testing::Values(Source::Memory, Source::FileTinyBlocks, Source::FileDefaultBlocks),
                         [](const ::testing::TestParamInfo<Source>& info) -> std::string {
                             switch (info.param) {
                             case Source::Memory:
                                 return "Memory";
                             case Source::FileTinyBlocks:
                                 return "FileTinyBlocks";
                             case Source::FileDefaultBlocks:
                                 return "FileDefaultBlocks";
                             }
                             return "Unknown";
                         });

// The calls go through Load_Token, yet the text names the function that raised: Try_Load_Token for
// malformed input and the keyword constructor for an unknown word.
TEST(Tokens, ErrorsNameTheLexerFileAndEntryPoint)
{
    struct Case
    {
        std::string input;
        std::string function;
    };
    for (const Case& c : std::vector<Case>{{")", "Zelk::CToken::Try_Load_Token"},
                                           {"(abc", "Zelk::CToken::Try_Load_Token"},
                                           {"BT1", "Zelk::CToken_Keyword::CToken_Keyword"}}) {
        CMemory_Input_Buffer in(std::string{c.input});
        try {
            CToken::Load_Token(in);
            ADD_FAILURE() << c.input << " was accepted";
        } catch (const CToken_Exception& error) {
            const std::string& text = error.GetText().Str();
            // The newlines on both sides make the search match a whole line and not part of a
            // longer name.
            EXPECT_NE(text.find("\nIn file: Tokens\n"), std::string::npos) << text;
            EXPECT_NE(text.find("\nIn function: " + c.function + "\n"), std::string::npos) << text;
        }
    }
}

TEST(Tokens, ExhaustedBufferRaisesBeforeReading)
{
    // The braces are needed: with std::string() in their place this line would declare a function.
    CMemory_Input_Buffer empty(std::string{});
    TokenKind kind = TokenKind::Any;
    EXPECT_THROW(CToken::Try_Load_Token(empty, TokenKind::Any, true, kind), CToken_Exception);

    // A number that runs to the end of the data leaves the buffer with no data.
    CMemory_Input_Buffer in(std::string("7"));
    // The end of the data ends a number just as a delimiter does, so this succeeds and the next
    // read raises.
    EXPECT_NE(CToken::Load_Token(in), nullptr);
    EXPECT_TRUE(in.IsEmpty());
    EXPECT_THROW(CToken::Load_Token(in), CToken_Exception);

    // Peeking there is refused before a position is saved, so none is left behind.
    EXPECT_THROW(CToken::Check_Next_Token(in, TokenKind::Int), CToken_Exception);
    EXPECT_EQ(in.GetMarkCount(), 0);
    EXPECT_TRUE(in.IsEmpty());
}

TEST(Tokens, RealConversion)
{
    struct Case
    {
        std::string text;
        float value;
    };
    // Text without digits gives 0 rather than an error. EXPECT_FLOAT_EQ allows a difference of up
    // to four units in the last place, so exact rounding is left to the next test.
    for (const Case& c : std::vector<Case>{{"", 0.0f},
                                           {".", 0.0f},
                                           {"-.5", -0.5f},
                                           {"3.14159", 3.14159f},
                                           {"0.1", 0.1f},
                                           {"612.", 612.0f},
                                           {"-0.0001", -0.0001f},
                                           {"123456789.123456789", 123456789.123456789f}})
        EXPECT_FLOAT_EQ(CToken::Text_To_Real(c.text), c.value) << c.text;
}

// A real is read as the float nearest its text, also where the text lies exactly or almost
// halfway between two floats (a tie goes to the even one) and where it has more digits than a
// double holds exactly; strtof, which rounds correctly, is the reference.
TEST(Tokens, RealsReadAsTheNearestFloat)
{
    // Above 2 to the 24th, floats are 2 apart. So 16777217 lies midway between 16777216 and
    // 16777218 and goes to the first, whose last mantissa bit is 0, while 16777219 goes up to
    // 16777220.
    for (const char* text :
         {"16777217.", "16777219.0", "8388609.5", "4194305.25", "4194305.75", "0.333333333", "2.71828182845",
          "33554431.", "1.00000005960464477", "16777216.99999999", "0.1000000014901161193847656",
          "-0.30000001192092896", "1234.56789", "0.000000001", "999999999999999.", "1000000000000000.5",
          "3.4028234e", "-7.25"}) {
        const std::string_view view(text);
        // The lexer hands over digits and a point only.
        const std::string digits(view.substr(0, view.find('e')));
        // Compared with EXPECT_EQ and no tolerance, as a neighbouring float is already a wrong
        // answer.
        EXPECT_EQ(CToken::Text_To_Real(digits), std::strtof(digits.c_str(), nullptr)) << digits;
    }
    // Random texts of up to nine digits with the point anywhere.
    uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The upper 31 bits are used because the low bits of a generator of this kind repeat after
        // short periods.
        return static_cast<uint32_t>(state >> 33);
    };
    for (int i = 0; i < 20000; ++i) {
        std::string text = next() % 4 == 0 ? "-" : "";
        const uint32_t count = 1 + next() % 9;
        const uint32_t point = next() % (count + 1);
        for (uint32_t d = 0; d < count; ++d) {
            // A point at 0 gives text such as .123. When point equals count the loop ends before
            // reaching it, and the text has no point at all.
            if (d == point)
                text += '.';
            text += static_cast<char>('0' + next() % 10);
        }
        EXPECT_EQ(CToken::Text_To_Real(text), std::strtof(text.c_str(), nullptr)) << text;
    }
}

TEST(Tokens, HugeTokensStopAtTheLimit)
{
    // No string, name, comment or inline image grows past the limit, whatever the file holds
    // (they share one gathering step; a literal string stands for all of them). The bound is
    // lowered for the test so that a small input reaches it; the program keeps 64 MiB.
    EXPECT_EQ(CToken::MaxTokenBytes(), 64 * 1024 * 1024);
    constexpr int64_t kBound = 4096;
    // The limit is shared by the whole process. The setter returns the old value, and the
    // destructor puts it back even when an ASSERT leaves the test early, so later tests do not run
    // with 4096.
    struct LoweredBound
    {
        int64_t program = CToken::SetMaxTokenBytes(kBound);
        ~LoweredBound() { CToken::SetMaxTokenBytes(program); }
    } lowered;
    // The enclosing parentheses are not counted: 4096 letters are accepted, and the input with one
    // more is refused.
    CMemory_Input_Buffer atTheBound("(" + std::string(static_cast<size_t>(kBound), 'a') + ")");
    auto longest = CToken::Load_Token(atTheBound);
    ASSERT_NE(longest, nullptr);
    EXPECT_EQ(longest->GetKind(), TokenKind::Literal_String);
    CMemory_Input_Buffer in("(" + std::string(static_cast<size_t>(kBound), 'a') + "b)");
    try {
        CToken::Load_Token(in);
        ADD_FAILURE() << "a string longer than the limit was accepted";
    } catch (const CToken_Exception& error) {
        EXPECT_EQ(error.GetCode(), 28);
        EXPECT_EQ(MessageOf(error), "Token too long");
    }

    // A run of keyword characters of any length is read through and refused as no keyword.
    CMemory_Input_Buffer words(std::string(1 << 20, 'q') + " Q");
    EXPECT_THROW(CToken::Load_Token(words), CToken_Exception);
    // Getting Q here shows that the failed read consumed the whole run. Had it stopped partway,
    // the rest of the letters would raise again.
    auto next = CToken::Load_Token(words);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(static_cast<CToken_Keyword&>(*next).GetCode(), EKN_Q);
}

TEST(Tokens, DeepNestingTakesNoStack)
{
    // Brackets are flat tokens and string parentheses a counter: a million of either is read
    // without recursion (the nesting limit of arrays and dictionaries is the object reader's).
    const size_t depth = 1000000;
    CMemory_Input_Buffer brackets(std::string(depth, '['));
    size_t count = 0;
    // IsEmpty must be asked first, because loading after the last bracket would raise.
    while (!brackets.IsEmpty() && CToken::Load_Token(brackets, TokenKind::Array_Begin))
        ++count;
    EXPECT_EQ(count, depth);

    CMemory_Input_Buffer parentheses(std::string(depth, '(') + std::string(depth, ')'));
    auto token = CToken::Load_Token(parentheses, TokenKind::Literal_String);
    ASSERT_NE(token, nullptr);
    // The outer pair delimits the string and is not part of it, so 1000000 pairs leave 1999998
    // bytes.
    EXPECT_EQ(static_cast<CToken_Literal_String&>(*token).GetBytes().GetLength(), 2 * (depth - 1));

    // The data ends with all the parentheses still open, which must end in an exception as it does
    // for a short string.
    CMemory_Input_Buffer unclosed(std::string(depth, '('));
    EXPECT_THROW(CToken::Load_Token(unclosed), CToken_Exception);
}
