// Feeds arbitrary bytes to the lexer through every entry point, over memory and over a file
// read in tiny blocks, and traps when an invariant breaks: a call that leaves a saved position
// behind, a look-ahead that moves the buffer, a token past the size limit, or a loop of calls
// that consumes nothing. Engine errors are the expected outcome of bad input and are ignored.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/objects/syntax/Keyword_Tables.h"
#include "engine/objects/io/Disk_File.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/syntax/Tokens.h"
#include "engine/objects/base/UString.h"

using namespace Zelk;

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

int64_t TextSize(const CToken& token)
{
    switch (token.GetKind()) {
    case TokenKind::Literal_String:
        return static_cast<const CToken_Literal_String&>(token).GetBytes().GetLength();
    case TokenKind::Hex_String:
        return static_cast<const CToken_Hex_String&>(token).GetBytes().GetLength();
    case TokenKind::Name:
        return static_cast<const CToken_Name&>(token).GetBytes().GetLength();
    case TokenKind::Comment:
        return static_cast<const CToken_Comment&>(token).GetBytes().GetLength();
    case TokenKind::Keyword:
        return static_cast<int64_t>(static_cast<const CToken_Keyword&>(token).GetInlineData().size());
    default:
        return 0;
    }
}

// One call of the mode's entry point; false when the data is used up.
bool Step(CInput_Buffer& in, int mode, size_t round)
{
    switch (mode) {
    case 0: {
        std::unique_ptr<CToken> token = CToken::Load_Token(in);
        if (!token)
            return false;
        Require(token->GetKind() != TokenKind::Any);
        Require(TextSize(*token) <= CToken::kMaxTokenBytes);
        return true;
    }
    case 1: {
        // Look-ahead must leave the buffer where it was, whatever it finds.
        int64_t before = in.Tell();
        auto kind = static_cast<TokenKind>(round % 16);
        bool seen = false;
        try {
            seen = CToken::Check_Next_Token(in, kind, round % 3 == 0 ? EKN_obj : 0);
        } catch (const CZelk_Exception&) {
        }
        Require(in.Tell() == before);
        Require(in.GetMarkCount() == 0);
        if (round % 2 == 0)
            return CToken::Skip_Token(in, seen ? kind : TokenKind::Any);
        return CToken::Load_Keyword(in, EKN_endobj) || !in.IsEmpty();
    }
    case 2: {
        int64_t value = 0;
        CToken::Load_Token_Int(in, value);
        return true;
    }
    default: {
        TokenKind kind = TokenKind::Any;
        auto expected = static_cast<TokenKind>(round % 16);
        std::unique_ptr<CToken> token = CToken::Try_Load_Token(in, expected, round % 2 == 0, kind);
        return kind != TokenKind::Any;
    }
    }
}

void Run(CInput_Buffer& in, int mode, size_t size)
{
    // Every consuming call takes at least one byte, so more calls than bytes means a loop.
    const size_t limit = 2 * size + 4;
    for (size_t round = 0; !in.IsEmpty(); ++round) {
        Require(round < limit);
        bool more = false;
        try {
            more = Step(in, mode, round);
        } catch (const CZelk_Exception&) {
            Require(in.GetMarkCount() == 0);
            return;
        }
        Require(in.GetMarkCount() == 0);
        if (!more)
            return;
    }
}

// The scratch file that the file-buffer runs read, one per fuzzing process: written through
// its own descriptor and read through a disk file that stays open, so that a run costs no
// open or close.
class ScratchFile
{
public:
    ScratchFile() : m_path("/tmp/zelk-fuzz-lexer-" + std::to_string(::getpid()))
    {
        m_writer = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        m_reader.Open(CUString::FromUtf8(m_path), true);
    }
    ~ScratchFile()
    {
        if (m_writer >= 0)
            ::close(m_writer);
        ::unlink(m_path.c_str());
    }

    // The disk file holding exactly the bytes, or null when the scratch file is unusable.
    CDisk_File* Fill(const uint8_t* data, size_t size)
    {
        if (m_writer < 0 || !m_reader.IsOpen() || ::ftruncate(m_writer, 0) != 0)
            return nullptr;
        if (size > 0 && ::pwrite(m_writer, data, size, 0) != static_cast<ssize_t>(size))
            return nullptr;
        return &m_reader;
    }

private:
    std::string m_path;
    int m_writer = -1;
    CDisk_File m_reader;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the entry point (bits 0-1), the source (bit 7) and, for a file, the
    // block size (bits 2-6, plus one).
    const uint8_t control = data[0];
    const int mode = control & 3;
    ++data;
    --size;

    if ((control & 0x80) == 0) {
        CMemory_Input_Buffer in(static_cast<int64_t>(size), data);
        Run(in, mode, size);
        return 0;
    }

    static ScratchFile scratch;
    CDisk_File* file = scratch.Fill(data, size);
    if (!file)
        return 0;
    CFile_Input_Buffer in(0, *file, ((control >> 2) & 0x1F) + 1);
    Run(in, mode, size);
    return 0;
}
