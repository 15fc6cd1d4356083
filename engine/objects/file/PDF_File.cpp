#include "engine/objects/file/PDF_File.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Execution_Log.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/FindOrBuild.h"
#include "engine/objects/base/NestingGuard.h"
#include "engine/objects/filters/Compressor.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/io/Span_Input_Buffer.h"
#include "engine/objects/startup/PDFZelk.h"
#include "engine/objects/syntax/Keyword_Tables.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/Tokens.h"

namespace Zelk {

namespace {

// Objects and sections are read through 4096-byte blocks; "startxref" is searched for in
// blocks of up to 65535 bytes from the end.
constexpr int32_t kObjectBlockSize = 4096;
constexpr int64_t kStartXrefBlockSize = 65535;
// Stream data copied from file to file moves in pieces of this size.
constexpr int64_t kCopyBlockSize = 65535;
constexpr int64_t kHeaderBytes = 256;
constexpr std::string_view kHeaderId = "%PDF-";
constexpr std::string_view kStartXref = "startxref";

// The loads under way in this thread (a file and an object number), innermost last, and the
// depth of the arrays and dictionaries it is reading. Per thread: objects are parsed without the
// document's lock, so a number another thread is loading is no cycle, and a cycle is seen only
// by the thread that walks it.
using LoadKey = std::pair<const CPDF_File*, uint32_t>;
thread_local NestingStack<LoadKey> t_loading(CPDF_File::kMaxNestedLoads);
thread_local DepthStack t_nesting(CPDF_File::kMaxNestingDepth);

// One level of array or dictionary nesting for the scope; refuses a level past the limit.
class NestingLevel
{
public:
    NestingLevel() : m_level(t_nesting)
    {
        if (!m_level.Entered())
            ThrowDecorated<CToken_Exception>(kErrorInvalidToken, "Invalid token");
    }

private:
    const NestingGuard<NoKey> m_level;
};

// Reads the next token that is not a comment (comments stand where white space may); false at
// the end.
bool ReadTokenSkippingComments(CInput_Buffer& in, TokenValue& token)
{
    for (;;) {
        if (!CToken::Read_Token(in, token))
            return false;
        if (token.kind != TokenKind::Comment)
            return true;
    }
}

// Whether the error is the lexer's refusal of a word that is no keyword.
bool IsUnknownWord(const CToken_Exception& error)
{
    return error.GetCode() == kErrorKeywordNotInTable;
}

// After a number token: when a word runs on from it ("1e308", "-nan"), reads the word over and
// says so. "R" after a number starts a reference's keyword, never a word of its own.
bool SkipWordAfterNumber(CInput_Buffer& in, const TokenValue& token)
{
    if (token.kind != TokenKind::Int && token.kind != TokenKind::Real)
        return false;
    const auto letter = [](uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (in.IsEmpty() || !letter(in.PeekChar()) || in.PeekChar() == 'R')
        return false;
    const auto regular = [](uint8_t c) { return c > ' ' && c < 0x7F && !std::strchr("()<>[]{}/%", c); };
    while (!in.IsEmpty() && regular(in.PeekChar()))
        in.GetChar();
    return true;
}

// A dictionary's value that no reader can represent: a word that is no keyword ("nan", "inf")
// or a number run into a word ("1e308", "-nan"). The value's bytes are read over; the rest of the
// dictionary reads on. False, with the token read, for any other value.
bool ReadUnrepresentableValue(CInput_Buffer& in, TokenValue& token, bool& read)
{
    try {
        read = ReadTokenSkippingComments(in, token);
    } catch (const CToken_Exception& error) {
        if (!IsUnknownWord(error))
            throw;
        read = true;
        return true;
    }
    return read && SkipWordAfterNumber(in, token);
}

// Comments stand where white space may; the integer reader does not skip them, so they are
// passed over before a section or an object that an offset points to.
void SkipComments(CInput_Buffer& in)
{
    while (CToken::Check_Next_Token(in, TokenKind::Comment))
        CToken::Load_Token(in);
}

// An object number read from the file as it fits a reference: numbers outside the 32-bit range
// become 0, which names no object in use, rather than wrapping onto another object.
uint32_t ObjectNumberFrom(int64_t value)
{
    return value >= 0 && value <= UINT32_MAX ? static_cast<uint32_t>(value) : 0;
}

// True when a stream's data, starting at dataPosition and length bytes long, lies inside the file
// and "endstream" follows it.
bool EndstreamFollows(CDisk_File& file, int64_t fileSize, int64_t dataPosition, int64_t length)
{
    // The data must lie inside the file: never a step backwards, never past the end.
    if (length < 0 || length > fileSize - dataPosition)
        return false;
    CFile_Input_Buffer after(dataPosition + length, file, kObjectBlockSize);
    after.SkipEndOfLine();
    try {
        return CToken::Load_Keyword(after, EKN_endstream);
    } catch (const CZelk_Exception&) {
        return false; // data that is no token at all
    }
}

// The length of a stream's data that runs from dataPosition to the next "endstream", the end of
// line before it left out; -1 when "endobj" or the end of the file comes first (the stream then
// has no end of its own, and its data is not taken from the objects that follow).
int64_t FindStreamDataEnd(CDisk_File& file, int64_t fileSize, int64_t dataPosition)
{
    constexpr std::string_view kEndstream = "endstream";
    constexpr std::string_view kEndobj = "endobj";
    // A block also holds the two bytes before it (the end of line before a keyword at its start)
    // and reaches past its end by the keyword's length less one (a keyword across two blocks).
    constexpr int64_t kBefore = 2;
    constexpr int64_t kAfter = static_cast<int64_t>(kEndstream.size()) - 1;
    std::string block;
    for (int64_t start = dataPosition; start < fileSize; start += kCopyBlockSize) {
        const int64_t from = std::max(dataPosition, start - kBefore);
        const int64_t stop = std::min(fileSize, start + kCopyBlockSize + kAfter);
        block.resize(static_cast<size_t>(stop - from));
        int64_t got = 0;
        if (!file.ReadAt(block.data(), stop - from, from, got) || got <= 0)
            return -1;
        block.resize(static_cast<size_t>(got));
        const auto skip = static_cast<size_t>(start - from);
        const size_t end = block.find(kEndstream, skip);
        const size_t objectEnd = block.find(kEndobj, skip);
        if (objectEnd != std::string::npos && (end == std::string::npos || objectEnd < end))
            return -1;
        if (end == std::string::npos)
            continue;
        size_t dataEnd = end;
        if (dataEnd > 0 && block[dataEnd - 1] == '\n')
            --dataEnd;
        if (dataEnd > 0 && block[dataEnd - 1] == '\r')
            --dataEnd;
        return from + static_cast<int64_t>(dataEnd) - dataPosition;
    }
    return -1;
}

// After an integer inside an array: whether the next token is an integer too, the buffer left
// where it was (as CToken::Check_Next_Token answers it). Any other token is read once and handed
// over in ahead (haveAhead set), the buffer past it, so that the array takes it without reading
// it again; with only white space left haveAhead stays unset and the buffer where it was.
bool NextIsInt(CInput_Buffer& in, TokenValue& ahead, bool& haveAhead)
{
    if (in.IsEmpty())
        return CToken::Check_Next_Token(in, TokenKind::Int);
    in.PushMark();
    bool read = false;
    try {
        read = CToken::Read_Token(in, ahead);
    } catch (...) {
        in.PopMark();
        throw;
    }
    if (!read || ahead.kind == TokenKind::Int) {
        in.PopMark();
        return read;
    }
    in.DropMark();
    haveAhead = true;
    return false;
}

} // namespace

std::shared_ptr<PDFObjectIndirect> IndirectObjectCache::Find(uint32_t number) const
{
    if (auto found = m_changed.find(number); found != m_changed.end())
        return found->second;
    if (auto found = m_loaded.find(number); found != m_loaded.end())
        return found->second;
    return nullptr;
}

CPDF_File::CPDF_File(CriticalSection* lock) : m_signer(std::make_unique<DigitalSigner>()), m_lock(lock) {}

CPDF_File::~CPDF_File() = default;

const std::shared_ptr<PDFObject>& CPDF_File::SharedNull()
{
    static const std::shared_ptr<PDFObject> null = std::make_shared<PDFObjectNull>();
    return null;
}

bool CPDF_File::AbsoluteOffset(int64_t relative, uint64_t& absolute) const
{
    if (relative < 0 || relative > m_fileSize - m_headerOffset) {
        absolute = static_cast<uint64_t>(m_fileSize);
        return false;
    }
    absolute = static_cast<uint64_t>(relative + m_headerOffset);
    return true;
}

void CPDF_File::Load(const CUString& path)
{
    OptionalLocker lock(m_lock);
    if (!m_file.Open(path, true)) {
        // A path that names nothing is told apart from a file that is there but cannot be read.
        struct stat info
        {
        };
        if (::stat(path.ToUtf8().c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR))
            ThrowDecorated<CFile_Exception>(kErrorFileBlocked, "no such file");
        ThrowDecorated<CFile_Exception>(kErrorFileBlocked, "File is blocked for reading");
    }
    m_fileSize = m_file.GetSize();
    Load_PDF_File_Header();

    // The last "startxref" of the file, searched backwards block by block.
    int64_t wordAt = -1;
    std::string block;
    for (int64_t end = m_fileSize; end > 0 && wordAt < 0;) {
        int64_t start = std::max<int64_t>(0, end - kStartXrefBlockSize);
        // The block reaches past its end by the word's length less one, so that a word lying
        // across two blocks is found.
        int64_t stop = std::min<int64_t>(m_fileSize, end + static_cast<int64_t>(kStartXref.size()) - 1);
        block.resize(static_cast<size_t>(stop - start));
        int64_t got = 0;
        if (!m_file.ReadAt(block.data(), stop - start, start, got))
            break;
        block.resize(static_cast<size_t>(got));
        size_t found = block.rfind(kStartXref);
        if (found != std::string::npos)
            wordAt = start + static_cast<int64_t>(found);
        end = start;
    }
    int64_t value = 0;
    if (wordAt < 0) {
        // No "startxref": the offset cannot be read (the lexer reports an empty buffer).
        CMemory_Input_Buffer nothing(0, nullptr);
        CToken::Load_Token_Int(nothing, value);
    }
    CFile_Input_Buffer in(wordAt + static_cast<int64_t>(kStartXref.size()), m_file, kObjectBlockSize);
    if (!CToken::Load_Token_Int(in, value))
        value = 0;
    AbsoluteOffset(value, m_startXref);

    m_xrefTable = std::make_unique<CPDF_Xref_Table>();
    // The cache exists while the sections are read: a cross-reference stream's Length may be
    // held in another object.
    m_cache = std::make_unique<IndirectObjectCache>(0);
    m_sectionOffsets.clear();
    m_visitedSections.clear();
    uint64_t offset = m_startXref;
    // A section read before ends the chain: Prev chains that come back on themselves stop.
    while (m_visitedSections.insert(offset).second && Load_One_Xref(offset)) {
    }

    m_idFromFile = m_xrefTable->GetID() != nullptr;
    if (!m_idFromFile) {
        auto id = std::make_unique<PDFObjectArray>();
        for (int i = 0; i < 2; ++i) {
            std::string digits = PDFZelk::NewGuidName().ToUtf8();
            std::string bytes;
            DecodeASCIIHex(AsBytes(digits), bytes);
            id->Add(std::make_unique<PDFObjectHexString>(CAString(bytes)));
        }
        m_xrefTable->SetID(id.get());
    }

    // A new object never takes the number of one the file holds, whatever Size claims.
    uint64_t highest = m_xrefTable->GetEntries().empty() ? 0 : uint64_t{m_xrefTable->GetHighestNumber()} + 1;
    m_cache->SetNextNumber(
        static_cast<uint32_t>(std::max<uint64_t>(static_cast<uint64_t>(m_xrefTable->GetSize()), highest)));
}

void CPDF_File::Load_PDF_File_Header()
{
    char header[kHeaderBytes];
    int64_t got = 0;
    // A whole file can be shorter than the header's window: the header is searched in what there
    // is.
    if (!m_file.ReadAt(header, kHeaderBytes, 0, got) || got < 0 || got > kHeaderBytes)
        ThrowDecorated<CFile_Exception>(kErrorHeaderUnreadable, "Error while ReadFile WinAPI function");
    for (int64_t at = 0; at + static_cast<int64_t>(kHeaderId.size()) <= got; ++at) {
        if (std::memcmp(header + at, kHeaderId.data(), kHeaderId.size()) != 0)
            continue;
        m_headerOffset = static_cast<int32_t>(at);
        // The digits count only where they lie inside the bytes read; a header that starts too
        // late to hold them has version 0.
        m_majorVersion = at + 5 < got ? static_cast<uint8_t>(header[at + 5] - '0') : 0;
        m_minorVersion = at + 7 < got ? static_cast<uint8_t>(header[at + 7] - '0') : 0;
        return;
    }
    ThrowDecorated<CFile_Exception>(kErrorHeaderUnreadable, "PDF header id missing");
}

bool CPDF_File::Load_One_Xref(uint64_t& offset)
{
    m_sectionOffsets.push_back(offset);
    CFile_Input_Buffer in(static_cast<int64_t>(offset), m_file, kObjectBlockSize);
    SkipComments(in);
    int64_t prev = 0;
    if (CToken::Check_Next_Token(in, TokenKind::Keyword, EKN_xref)) {
        CToken::Load_Keyword(in, EKN_xref);
        do {
            int64_t first = 0;
            int64_t count = 0;
            if (!CToken::Load_Token_Int(in, first) || !CToken::Load_Token_Int(in, count))
                ThrowDecorated<CToken_Exception>(kErrorInvalidToken, "Load token int");
            m_xrefTable->Load_Subsection(in, first, count);
        } while (!CToken::Check_Next_Token(in, TokenKind::Keyword, EKN_trailer));
        Load_Trailer(in);
        prev = m_xrefTable->GetPrev();
        int64_t xrefStm = m_xrefTable->GetXRefStm();
        uint64_t streamOffset = 0;
        // The hybrid file's cross-reference stream belongs to this section; its entries come
        // after the table's, and the chain goes on with this trailer's Prev. A stream offset
        // that was read already (a cycle) is not read again; one outside the file reads as an
        // empty section, which the lexer refuses.
        if (xrefStm != 0 &&
            (AbsoluteOffset(xrefStm, streamOffset), m_visitedSections.insert(streamOffset).second)) {
            m_sectionOffsets.push_back(streamOffset);
            CFile_Input_Buffer streamIn(static_cast<int64_t>(streamOffset), m_file, kObjectBlockSize);
            SkipComments(streamIn);
            LoadXrefStreamSection(streamIn);
        }
        m_xrefTable->SetPrev(prev);
        m_xrefTable->SetXRefStm(xrefStm);
    } else {
        LoadXrefStreamSection(in);
        prev = m_xrefTable->GetPrev();
    }

    uint64_t previous = 0;
    if (prev == 0)
        return false;
    // A Prev outside the file leads to an empty read, which the next section's lexer refuses.
    AbsoluteOffset(prev, previous);
    if (previous == offset)
        return false;
    offset = previous;
    return true;
}

void CPDF_File::LoadXrefStreamSection(CInput_Buffer& in)
{
    int64_t number = 0;
    int64_t generation = 0;
    if (!CToken::Load_Token_Int(in, number) || !CToken::Load_Token_Int(in, generation))
        ThrowDecorated<CToken_Exception>(kErrorInvalidToken, "Load token int");
    // Any keyword stands for "obj" here.
    if (!CToken::Load_Token(in, TokenKind::Keyword))
        ThrowDecorated<CToken_Exception>(kErrorObjKeywordExpected, "Wrong token instead of obj");
    TokenValue token;
    if (!ReadTokenSkippingComments(in, token))
        ThrowDecorated<CToken_Exception>(kErrorTokenMissing, "Load_Indirect_Object");
    uint32_t objectNumber = ObjectNumberFrom(number);
    // The stream is being loaded: a Length that refers back to it is a cycle.
    const NestingGuard loading(t_loading, LoadKey(this, objectNumber));
    std::unique_ptr<PDFObject> object =
        Get_Obj_From_Token(in, token, objectNumber, GenerationFrom(generation), CAString());
    auto* stream = ObjectCast<PDFObjectStream>(object.get());
    if (!stream)
        ThrowDecorated<CTrailer_Exception>(kErrorNoTrailer, "There is no trailer in file");
    m_xrefTable->Load_Xref_Stream(*stream, *this);
}

void CPDF_File::Load_Trailer(CInput_Buffer& in)
{
    if (!CToken::Load_Keyword(in, EKN_trailer))
        ThrowDecorated<CTrailer_Exception>(kErrorNoTrailer, "There is no trailer in file");
    TokenKind kind = TokenKind::Any;
    CToken::Try_Load_Token(in, TokenKind::Dictionary_Begin, false, kind);
    if (kind == TokenKind::Any)
        ThrowDecorated<CTrailer_Exception>(kErrorTrailerNotDictionary, "Dictionary");
    std::unique_ptr<PDFObjectDictionary> trailer = Load_Dictionary(in, 0, 0);
    m_xrefTable->Merge_Trailer(*trailer);
}

std::shared_ptr<PDFObject> CPDF_File::LoadObjByRef(const PDFObjectReference& reference)
{
    return LoadObjByRef(reference.GetObjectNumber(), reference.GetGeneration());
}

std::shared_ptr<PDFObject> CPDF_File::LoadObjByRef(uint32_t number, uint32_t /*generation*/)
{
    bool held = false;
    return LoadObject(number, true, held);
}

std::shared_ptr<PDFObject> CPDF_File::LoadObjUncached(const PDFObjectReference& reference, bool& held)
{
    return LoadObject(reference.GetObjectNumber(), false, held);
}

std::shared_ptr<PDFObject> CPDF_File::LoadObject(uint32_t number, bool cache, bool& held)
{
    XrefEntry entry;
    held = false;
    // What the cache, the table and the failed loads answer without reading the object.
    const auto find = [&]() -> std::optional<std::shared_ptr<PDFObject>> {
        if (!m_cache || !m_xrefTable)
            return SharedNull();
        if (std::shared_ptr<PDFObjectIndirect> indirect = m_cache->Find(number)) {
            held = indirect->GetObject() != nullptr;
            return held ? indirect->GetObject() : SharedNull();
        }
        if (!m_xrefTable->FindEntry(number, entry) || (entry.type != 1 && entry.type != 2))
            return SharedNull();
        // An object that could not be read is not read again at every reference to it.
        if (m_failedLoads.count(number) != 0)
            return SharedNull();
        return std::nullopt;
    };
    // Read and parsed without the lock: the file is read positionally, and nothing the parse
    // touches is shared until it is published.
    const auto read = [&]() -> LoadedObject {
        // A number this thread is loading already is a reference cycle; a chain of nested
        // loads this deep is a damaged file. Either way there is no object to give, and the
        // load that asked fails (and is remembered) instead.
        const NestingGuard loading(t_loading, LoadKey(this, number));
        if (!loading.Entered())
            return LoadedObject{};
        try {
            if (LoadedObject loaded = LoadEntry(number, entry); loaded.object)
                return loaded;
        } catch (const CZelk_Exception&) {
        }
        return LoadedObject{nullptr, 0, true};
    };
    const auto publish = [&](LoadedObject loaded) -> std::shared_ptr<PDFObject> {
        if (loaded.object) {
            if (cache) {
                m_cache->Loaded()[number] =
                    std::make_shared<PDFObjectIndirect>(number, loaded.generation, loaded.object);
                held = true;
            }
            return loaded.object;
        }
        // A damaged object reads as no object; callers test the type of what they get, and a
        // save refuses to leave it out silently.
        if (loaded.failed)
            m_failedLoads.insert(number);
        return SharedNull();
    };
    return FindOrBuild(m_lock, find, read, publish);
}

bool CPDF_File::HasFailedToLoad(uint32_t number) const
{
    OptionalLocker lock(m_lock);
    return m_failedLoads.count(number) != 0;
}

bool CPDF_File::Find_Object_Extent(uint32_t number, int64_t& begin, int64_t& end)
{
    XrefEntry entry;
    uint64_t offset = 0;
    if (!m_xrefTable || !m_xrefTable->FindEntry(number, entry) || entry.type != 1 ||
        entry.offset > static_cast<uint64_t>(INT64_MAX) ||
        !AbsoluteOffset(static_cast<int64_t>(entry.offset), offset))
        return false;
    try {
        CFile_Input_Buffer in(static_cast<int64_t>(offset), m_file, kObjectBlockSize);
        int64_t found = 0;
        if (!CToken::Load_Token_Int(in, found) || found != static_cast<int64_t>(number))
            return false;
        uint32_t generation = 0;
        if (!Load_Indirect_Object(in, number, generation))
            return false;
        begin = static_cast<int64_t>(offset);
        end = in.Tell();
        return true;
    } catch (const CZelk_Exception&) {
        return false;
    }
}

CPDF_File::LoadedObject CPDF_File::LoadEntry(uint32_t number, const XrefEntry& entry)
{
    if (entry.type == 2) {
        if (entry.offset > CPDF_Xref_Table::kMaxObjectNumber)
            return LoadedObject{};
        return LoadedObject{LoadCompressed(number, static_cast<uint32_t>(entry.offset))};
    }
    uint64_t offset = 0;
    if (entry.offset > static_cast<uint64_t>(INT64_MAX) ||
        !AbsoluteOffset(static_cast<int64_t>(entry.offset), offset))
        return LoadedObject{};
    CFile_Input_Buffer in(static_cast<int64_t>(offset), m_file, kObjectBlockSize);
    SkipComments(in);
    int64_t found = 0;
    if (!CToken::Load_Token_Int(in, found) || found != static_cast<int64_t>(number))
        ThrowDecorated<CObjects_Exception>(kErrorObjectNumberMismatch,
                                           "Reference and object number mismatch");
    LoadedObject loaded;
    loaded.object = Load_Indirect_Object(in, number, loaded.generation);
    return loaded;
}

std::shared_ptr<const ObjectStreamCache::Entry> CPDF_File::ReadObjectStream(uint32_t streamNumber)
{
    // Decoded without the lock; two threads that decode one stream at once keep the entry
    // published first.
    return FindOrBuild(
        m_lock,
        [&]() -> std::optional<std::shared_ptr<const ObjectStreamCache::Entry>> {
            if (std::shared_ptr<const ObjectStreamCache::Entry> held = m_objectStreams.Find(streamNumber))
                return held;
            return std::nullopt;
        },
        [&] { return DecodeObjectStream(streamNumber); },
        [&](ObjectStreamCache::Entry entry) {
            return m_objectStreams.Insert(streamNumber, std::move(entry));
        });
}

ObjectStreamCache::Entry CPDF_File::DecodeObjectStream(uint32_t streamNumber)
{
    ObjectStreamCache::Entry entry;
    std::shared_ptr<PDFObject> holder = LoadObjByRef(streamNumber, 0);
    auto* stream = ObjectCast<PDFObjectStream>(holder.get());
    if (stream) {
        ++m_objectStreamDecodes;
        // Decoded into a copy of its own: the object stream stays as it is for every other reader,
        // and the cache holds the decoded bytes.
        entry.decoded = Read_Decoded_Data(*stream, entry.data);
    }
    const auto* count = stream ? ObjectCast<PDFObjectInt>(stream->Get("N")) : nullptr;
    const auto* first = stream ? ObjectCast<PDFObjectInt>(stream->Get("First")) : nullptr;
    const int64_t pairs = count ? count->GetInteger() : 0;
    entry.first = first ? first->GetInteger() : 0;
    if (entry.first < 0 || entry.first > static_cast<int64_t>(entry.data.size()))
        entry.decoded = false;
    if (entry.decoded) {
        // The pairs (number, offset) lie before First; the first malformed pair ends the table.
        CSpan_Input_Buffer in(std::span<const char>(entry.data.data(), static_cast<size_t>(entry.first)), 0);
        try {
            for (int64_t i = 0; i < pairs; ++i) {
                int64_t pairNumber = 0;
                int64_t pairOffset = 0;
                if (!CToken::Load_Token_Int(in, pairNumber) || !CToken::Load_Token_Int(in, pairOffset))
                    break;
                if (pairNumber >= 0 && pairNumber <= UINT32_MAX && pairOffset >= 0 &&
                    pairOffset <= static_cast<int64_t>(entry.data.size()) - entry.first)
                    entry.members.emplace_back(static_cast<uint32_t>(pairNumber),
                                               static_cast<uint32_t>(pairOffset));
            }
        } catch (const CZelk_Exception&) {
            // The members listed before the damage stay readable.
        }
        std::stable_sort(entry.members.begin(), entry.members.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        entry.members.erase(std::unique(entry.members.begin(), entry.members.end(),
                                        [](const auto& a, const auto& b) { return a.first == b.first; }),
                            entry.members.end());
        // The last member ends where the data ends, often without white space after it: a name
        // or keyword there would otherwise run into the end of the data and read as cut short.
        entry.data.push_back('\n');
    } else {
        entry.data.clear();
    }
    return entry;
}

std::shared_ptr<PDFObject> CPDF_File::LoadCompressed(uint32_t number, uint32_t streamNumber)
{
    // Decoded once and kept while its members are read: decoding the stream again for every
    // member would cost time in the square of its size.
    std::shared_ptr<const ObjectStreamCache::Entry> held = ReadObjectStream(streamNumber);
    int64_t relative = 0;
    // An object stream that cannot be decoded or does not list the number does not hold it.
    if (!held->decoded || !held->FindMember(number, relative))
        return nullptr;
    CSpan_Input_Buffer objectIn(held->data, held->first + relative);
    TokenValue token;
    if (!ReadTokenSkippingComments(objectIn, token))
        ThrowDecorated<CToken_Exception>(kErrorTokenMissing, "Load_Indirect_Object");
    // Strings inside an object stream are not decrypted one by one: the whole stream was.
    return Get_Obj_From_Token(objectIn, token, 0, 0, CAString());
}

std::shared_ptr<PDFObject> CPDF_File::Load_Indirect_Object(CInput_Buffer& in, uint32_t number,
                                                           uint32_t& generation)
{
    int64_t value = 0;
    if (!CToken::Load_Token_Int(in, value))
        ThrowDecorated<CToken_Exception>(kErrorInvalidToken, "Load_Indirect_Object");
    generation = GenerationFrom(value);
    if (!CToken::Load_Keyword(in, EKN_obj))
        ThrowDecorated<CToken_Exception>(kErrorObjKeywordExpected, "Wrong token instead of obj");
    TokenValue token;
    if (!ReadTokenSkippingComments(in, token))
        ThrowDecorated<CToken_Exception>(kErrorTokenMissing, "Load_Indirect_Object");
    std::shared_ptr<PDFObject> object = Get_Obj_From_Token(in, token, number, generation, CAString());
    if (!object)
        return nullptr;
    if (auto* stream = ObjectCast<PDFObjectStream>(object.get()))
        stream->SetObjectNumber(number, generation);
    // Strings are decrypted once the whole object is read: whether a Contents value is a
    // signature's (kept as stored) depends on the dictionary around it.
    m_security.DecryptStrings(*object, number, generation);
    return object;
}

std::unique_ptr<PDFObject> CPDF_File::Get_Obj_From_Token(CInput_Buffer& in, TokenValue& token,
                                                         uint32_t number, uint32_t generation,
                                                         const CAString& /*key*/)
{
    switch (token.kind) {
    case TokenKind::Bool:
        return std::make_unique<PDFObjectBool>(token.value != 0);
    case TokenKind::Int:
        return std::make_unique<PDFObjectInt>(token.value);
    case TokenKind::Real:
        return std::make_unique<PDFObjectReal>(token.real);
    case TokenKind::Literal_String: {
        auto literal = std::make_unique<PDFObjectLiteral>(CAString());
        literal->SetBytes(std::move(token.bytes));
        return literal;
    }
    case TokenKind::Hex_String: {
        auto hex = std::make_unique<PDFObjectHexString>(CAString());
        hex->SetBytes(std::move(token.bytes));
        return hex;
    }
    case TokenKind::Name:
        return std::make_unique<PDFObjectName>(token.bytes);
    case TokenKind::Null:
        return std::make_unique<PDFObjectNull>();
    case TokenKind::Array_Begin:
        return Load_Array(in, number, generation);
    case TokenKind::Dictionary_Begin: {
        std::unique_ptr<PDFObjectDictionary> dictionary = Load_Dictionary(in, number, generation);
        // A comment may stand between the dictionary and "stream", as white space may: the
        // object is no less a stream (read as a dictionary, its data was lost on save).
        SkipComments(in);
        if (!CToken::Check_Next_Token(in, TokenKind::Keyword, EKN_stream))
            return dictionary;
        // A stream is only ever the whole value of an indirect object in a file, never an
        // element of an array or dictionary.
        if (t_nesting.Depth() > 0)
            ThrowDecorated<CObjects_Exception>(kErrorWrongStreamFormat, "Wrong stream format");
        return Load_Stream_Description(in, std::move(dictionary), number, generation);
    }
    case TokenKind::Keyword:
        return std::make_unique<PDFObjectKeyword>(token.code, token.inlineData.data(),
                                                  static_cast<int32_t>(token.inlineData.size()));
    case TokenKind::Comment:
        return nullptr;
    default:
        ThrowDecorated<CToken_Exception>(kErrorTokenNotObject, "Cannot make object from token");
    }
}

std::unique_ptr<PDFObjectArray> CPDF_File::Load_Array(CInput_Buffer& in, uint32_t number, uint32_t generation,
                                                      SpareObjects* spares,
                                                      std::unique_ptr<PDFObjectArray> into)
{
    const NestingLevel level;
    std::unique_ptr<PDFObjectArray> array = into ? std::move(into) : std::make_unique<PDFObjectArray>();
    // The element's token, and the token read after an integer that starts no reference: the
    // next element. The two trade places by their pointers, not their contents.
    TokenValue first;
    TokenValue second;
    TokenValue* current = &first;
    TokenValue* next = &second;
    bool haveAhead = false;
    // In an object (not a content stream's operand), an element no reader can represent (a word
    // that is no keyword, a number run into a word) is read as null, and the array reads on.
    const bool tolerant = spares == nullptr;
    const auto unrepresentable = [&] {
        WriteExecutionLog(CAString("Object ") + CAString::ConstructFromInt64(number) + " " +
                          CAString::ConstructFromInt64(generation) +
                          ": an array element is no number or object this reader can hold; read as null");
        array->Add(std::make_unique<PDFObjectNull>());
    };
    while (haveAhead || !in.IsEmpty()) {
        if (haveAhead) {
            std::swap(current, next);
            haveAhead = false;
        } else {
            bool read = false;
            try {
                read = CToken::Read_Token(in, *current);
            } catch (const CToken_Exception& error) {
                if (!tolerant || !IsUnknownWord(error))
                    throw;
                unrepresentable();
                continue;
            }
            if (!read)
                ThrowDecorated<CToken_Exception>(kErrorTokenMissing, "Load Token");
            if (tolerant && SkipWordAfterNumber(in, *current)) {
                unrepresentable();
                continue;
            }
        }
        TokenValue& token = *current;
        TokenValue& ahead = *next;
        if (token.kind == TokenKind::Array_End)
            return array;
        bool nextIsInt = false;
        try {
            nextIsInt = token.kind == TokenKind::Int && NextIsInt(in, ahead, haveAhead);
        } catch (const CToken_Exception& error) {
            // The word after the integer is read as an element of its own.
            if (!tolerant || !IsUnknownWord(error))
                throw;
        }
        if (nextIsInt) {
            // "n g R" is a reference; otherwise the first integer is a plain number. The second
            // integer is read into ahead, which holds nothing now.
            in.PushMark();
            bool reference = false;
            try {
                CToken::Read_Token(in, ahead);
                reference = CToken::Check_Next_Token(in, TokenKind::R);
            } catch (const CToken_Exception& error) {
                if (!tolerant || !IsUnknownWord(error)) {
                    in.PopMark();
                    throw;
                }
            }
            if (reference) {
                in.DropMark();
                CToken::Skip_Token(in, TokenKind::R);
                array->Add(std::make_unique<PDFObjectReference>(ObjectNumberFrom(token.value),
                                                                GenerationFrom(ahead.value)));
                continue;
            }
            in.PopMark();
        }
        std::unique_ptr<PDFObject> element = spares ? spares->TakeElement(token) : nullptr;
        if (!element)
            element = Get_Obj_From_Token(in, token, number, generation, CAString());
        if (element)
            array->Add(std::move(element));
    }
    ThrowDecorated<CToken_Exception>(kErrorTokenMissing, "Unfinished array token");
}

std::unique_ptr<PDFObjectDictionary> CPDF_File::Load_Dictionary(CInput_Buffer& in, uint32_t number,
                                                                uint32_t generation)
{
    const NestingLevel level;
    auto dictionary = std::make_unique<PDFObjectDictionary>();
    TokenValue token;
    while (!in.IsEmpty()) {
        if (!ReadTokenSkippingComments(in, token))
            ThrowDecorated<CToken_Exception>(kErrorTokenMissing, "Dictionary end not found");
        if (token.kind == TokenKind::Dictionary_End)
            return dictionary;
        if (token.kind != TokenKind::Name)
            ThrowDecorated<CToken_Exception>(kErrorTokenMissing, "Dictionary Name no found");
        const CAString key = std::move(token.bytes);

        bool read = false;
        if (ReadUnrepresentableValue(in, token, read)) {
            // Such a value costs its entry alone, as other readers drop or keep it as a word:
            // the object, and every save of the file, goes on without it.
            WriteExecutionLog(CAString("Object ") + CAString::ConstructFromInt64(number) +
                              " " + CAString::ConstructFromInt64(generation) + ": the value of /" +
                              key + " is no number or object this reader can hold; the entry is dropped");
            continue;
        }
        if (!read)
            ThrowDecorated<CToken_Exception>(kErrorTokenMissing, "Cannot load token");
        if (token.kind == TokenKind::Int && CToken::Check_Next_Token(in, TokenKind::Int)) {
            // Two integers in a row must be a reference.
            int64_t referenceGeneration = 0;
            if (!CToken::Load_Token_Int(in, referenceGeneration))
                ThrowDecorated<CToken_Exception>(kErrorInvalidToken, "Load token int");
            if (!CToken::Skip_Token(in, TokenKind::R))
                ThrowDecorated<CToken_Exception>(kErrorWrongValueToken, "Type other than Reference");
            dictionary->Set(key, std::make_unique<PDFObjectReference>(ObjectNumberFrom(token.value),
                                                                      GenerationFrom(referenceGeneration)));
            continue;
        }
        std::unique_ptr<PDFObject> value = Get_Obj_From_Token(in, token, number, generation, key);
        if (value)
            dictionary->Set(key, std::move(value));
    }
    ThrowDecorated<CToken_Exception>(kErrorTokenMissing, "Unexpected end of token dictionary");
}

std::unique_ptr<PDFObjectStream>
CPDF_File::Load_Stream_Description(CInput_Buffer& in, std::unique_ptr<PDFObjectDictionary> dictionary,
                                   uint32_t number, uint32_t generation)
{
    if (!CToken::Load_Keyword(in, EKN_stream))
        ThrowDecorated<CToken_Exception>(kErrorObjKeywordExpected, "Wrong token instead of obj");
    // Stream data lies in the file; a stream inside other data (an object stream) has none.
    if (!dynamic_cast<CFile_Input_Buffer*>(&in))
        ThrowDecorated<CObjects_Exception>(kErrorWrongStreamFormat, "Wrong stream format");
    ResolveSteeringEntries(*dictionary);
    auto stream = std::make_unique<PDFObjectStream>(std::move(*dictionary));
    dictionary.reset();
    in.SkipEndOfLine();
    int64_t dataPosition = in.Tell();
    stream->SetDataPosition(static_cast<uint64_t>(dataPosition));
    stream->SetObjectNumber(number, generation);
    const int64_t length = ResolveLength(*stream);
    if (!EndstreamFollows(m_file, m_fileSize, dataPosition, length)) {
        // A Length that is missing, wrong or past the end of the file: the data runs to the
        // endstream keyword, as other readers take it, and the stream keeps that length (a save
        // writes it).
        const int64_t found = FindStreamDataEnd(m_file, m_fileSize, dataPosition);
        if (found < 0 || found > INT32_MAX)
            ThrowDecorated<CToken_Exception>(kErrorTokenMissing, "Unexpected end of token stream");
        stream->SetLength(static_cast<int32_t>(found));
    }
    return stream;
}

void CPDF_File::ResolveSteeringEntries(PDFObjectDictionary& dictionary)
{
    // An indirect value is as legal as a direct one; one that names no object is no entry.
    auto resolved = [this](const PDFObject& value) -> std::unique_ptr<PDFObject> {
        const auto* reference = ObjectCast<PDFObjectReference>(&value);
        if (!reference)
            return nullptr;
        std::shared_ptr<PDFObject> target = LoadObjByRef(*reference);
        return target->Clone();
    };
    for (const char* key : {"Filter", "DecodeParms", "DP", "FFilter", "FDecodeParms", "DL"}) {
        PDFObject* value = dictionary.Get(key);
        if (!value)
            continue;
        if (std::unique_ptr<PDFObject> direct = resolved(*value)) {
            dictionary.Set(CAString(key), std::move(direct));
            value = dictionary.Get(key);
        }
        // The elements of a filter or parameter array may be indirect too.
        if (const auto* array = ObjectCast<PDFObjectArray>(value)) {
            bool indirect = false;
            for (const auto& element : *array)
                indirect = indirect || element->GetType() == EPOT_Reference;
            if (!indirect)
                continue;
            auto direct = std::make_unique<PDFObjectArray>();
            for (const auto& element : *array) {
                std::unique_ptr<PDFObject> target = resolved(*element);
                direct->Add(target ? std::move(target) : element->Clone());
            }
            dictionary.Set(CAString(key), std::move(direct));
        }
    }
}

int64_t CPDF_File::ResolveLength(PDFObjectStream& stream)
{
    if (const PDFObjectReference* reference = stream.GetLengthReference();
        reference && !stream.IsLengthKnown()) {
        std::shared_ptr<PDFObject> value = LoadObjByRef(*reference);
        const auto* number = ObjectCast<PDFObjectInt>(value.get());
        int64_t length = number ? number->GetInteger() : 0;
        if (length < 0 || length > INT32_MAX)
            return -1;
        stream.SetLength(static_cast<int32_t>(length));
        return length;
    }
    return stream.GetLength();
}

std::unique_ptr<PDFObjectStream> CPDF_File::Copy_Stream(const PDFObjectStream& stream)
{
    OptionalLocker lock(m_lock);
    return CloneAs(stream);
}

bool CPDF_File::Read_Decoded_Data(const PDFObjectStream& stream, std::string& data)
{
    data.clear();
    std::unique_ptr<PDFObjectStream> copy = Copy_Stream(stream);
    if (!Decode_Copy(*copy))
        return false;
    const StreamDataState state = copy->GetDataState();
    if (state == StreamDataState::NotRead)
        return true; // an empty stream
    if (state != StreamDataState::Decoded)
        return false;
    data = copy->TakeData();
    return true;
}

bool CPDF_File::Read_Copy(PDFObjectStream& stream)
{
    uint64_t position = stream.GetDataPosition();
    if (position == 0)
        return false;
    stream.FreeData();
    int64_t length = ResolveLength(stream);
    if (length < 0 || position > static_cast<uint64_t>(m_fileSize) ||
        static_cast<uint64_t>(length) > static_cast<uint64_t>(m_fileSize) - position)
        return false;
    if (length == 0)
        return true;
    std::string data(static_cast<size_t>(length), '\0');
    int64_t got = 0;
    if (!m_file.ReadAt(data.data(), length, static_cast<int64_t>(position), got) || got != length)
        return false;
    stream.SetData(std::move(data));
    stream.SetDataState(StreamDataState::Source);
    return true;
}

bool CPDF_File::Decrypt_Copy(PDFObjectStream& stream)
{
    StreamDataState state = stream.GetDataState();
    if (state == StreamDataState::Decrypted)
        return true;
    if (state == StreamDataState::NotRead || state == StreamDataState::Decoded) {
        if (!Read_Copy(stream))
            return false;
        if (stream.GetDataState() == StreamDataState::NotRead)
            return true; // no data to decrypt
    }
    return DecryptStreamData(stream);
}

bool CPDF_File::Decode_Copy(PDFObjectStream& stream)
{
    StreamDataState state = stream.GetDataState();
    if (state == StreamDataState::Decoded)
        return true;
    if (state == StreamDataState::NotRead) {
        if (!Read_Copy(stream))
            return false;
        if (stream.GetDataState() == StreamDataState::NotRead)
            return true; // an empty stream: nothing to decode
        state = stream.GetDataState();
    }
    if (state == StreamDataState::Source && !DecryptStreamData(stream))
        return false;
    // JBIG2 data reaches its global segments through the file, read into a copy of their own:
    // the globals stream may be shared by every page that draws one of its images.
    return CCompressor::Decode(
        stream, [this](const PDFObjectReference& reference) { return Load_JBIG2_Globals(reference); },
        nullptr, nullptr, &m_decodeBudget);
}

std::shared_ptr<PDFObjectStream> CPDF_File::Load_JBIG2_Globals(const PDFObjectReference& reference)
{
    std::shared_ptr<PDFObjectStream> globals = LoadStreamByRef(reference);
    if (!globals)
        return nullptr;
    std::shared_ptr<PDFObjectStream> copy = Copy_Stream(*globals);
    if (!Decrypt_Copy(*copy))
        return copy;
    // No loader: a globals stream that is itself JBIG2 data (or names itself) gets no globals,
    // which also ends any chain of them.
    CCompressor::Decode(*copy, {}, nullptr, nullptr, &m_decodeBudget);
    return copy;
}

bool CPDF_File::DecryptStreamData(PDFObjectStream& stream)
{
    if (!m_security.IsEncrypted())
        return true;
    // Data made in memory (a rewritten content, a new image), with no place in this file, was
    // never encrypted: decrypting it with the file's key would turn it into noise.
    if (stream.GetDataState() == StreamDataState::Source && stream.GetDataPosition() == 0 &&
        stream.GetSourceFile().IsEmpty()) {
        stream.SetDataState(StreamDataState::Decrypted);
        return true;
    }
    // Cross-reference streams are never encrypted: the file's structure must be readable
    // before any key is known.
    const auto* type = ObjectCast<PDFObjectName>(stream.Get("Type"));
    if (type && type->GetName().EqualsText("XRef")) {
        stream.SetDataState(StreamDataState::Decrypted);
        return true;
    }
    return m_security.DecryptStreamData(stream);
}

std::shared_ptr<PDFObjectStream> CPDF_File::LoadStreamByRef(const PDFObjectReference& reference)
{
    std::shared_ptr<PDFObject> object = LoadObjByRef(reference);
    if (object->GetType() != EPOT_Stream)
        return nullptr;
    return std::static_pointer_cast<PDFObjectStream>(object);
}

std::unique_ptr<PDFObjectStream> CPDF_File::Load_Source_Copy(const PDFObjectReference& reference)
{
    std::shared_ptr<PDFObjectStream> stream = LoadStreamByRef(reference);
    if (!stream)
        ThrowDecorated<CObjects_Exception>(kErrorStreamNotReference, "Reference");
    std::unique_ptr<PDFObjectStream> copy = Copy_Stream(*stream);
    Decode_Copy(*copy);
    return copy;
}

bool CPDF_File::Save_Stream_To_File(const CUString& path, PDFObjectStream& stream)
{
    CDisk_File out;
    // An encrypted file's data must pass the security handler: decode it in memory.
    if (m_xrefTable && m_xrefTable->GetEncrypt()) {
        std::string data;
        bool written = Read_Decoded_Data(stream, data) && out.Create(path) &&
                       (data.empty() || out.Write(data.data(), static_cast<int64_t>(data.size())));
        bool closed = out.Close();
        return written && closed;
    }

    OptionalLocker lock(m_lock);
    uint64_t position = stream.GetDataPosition();
    int64_t length = ResolveLength(stream);
    if (position == 0 || length < 0 || position > static_cast<uint64_t>(m_fileSize) ||
        static_cast<uint64_t>(length) > static_cast<uint64_t>(m_fileSize) - position)
        return false;
    if (length > 0 && (stream.GetFilter() || stream.GetFilterArray()))
        return CCompressor::DecodeToFile(stream, path, m_file);
    if (!out.Create(path))
        return false;
    // Unfiltered data is copied as it lies in the file, a block at a time.
    bool copied = CopyStoredBytes(
        position, length, [&out](const char* bytes, int64_t count) { return out.Write(bytes, count); });
    bool closed = out.Close();
    return copied && closed;
}

bool CPDF_File::CopyStoredBytes(uint64_t position, int64_t length,
                                const std::function<bool(const char* bytes, int64_t count)>& sink)
{
    // A save copies every stream this way: the block is not cleared before the read fills it.
    const int64_t blockSize = std::min<int64_t>(length, kCopyBlockSize);
    if (blockSize <= 0)
        return true;
    const auto block = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(blockSize));
    for (int64_t done = 0; done < length;) {
        const int64_t want = std::min<int64_t>(length - done, blockSize);
        int64_t got = 0;
        if (!m_file.ReadAt(block.get(), want, static_cast<int64_t>(position) + done, got) || got <= 0 ||
            !sink(block.get(), got))
            return false;
        done += got;
    }
    return true;
}

void CPDF_File::Replace_Object(uint32_t number, std::shared_ptr<PDFObject> object)
{
    OptionalLocker lock(m_lock);
    if (!m_cache)
        m_cache = std::make_unique<IndirectObjectCache>(0);
    uint32_t generation = 0;
    if (auto loaded = m_cache->Loaded().find(number); loaded != m_cache->Loaded().end()) {
        generation = loaded->second->GetReference().GetGeneration();
        m_cache->Loaded().erase(loaded);
    } else if (auto changed = m_cache->Changed().find(number); changed != m_cache->Changed().end()) {
        generation = changed->second->GetReference().GetGeneration();
    }
    m_cache->Changed()[number] = std::make_shared<PDFObjectIndirect>(number, generation, std::move(object));
}

std::shared_ptr<PDFObjectReference> CPDF_File::Add_Object(std::shared_ptr<PDFObject> object)
{
    CountDanglingReferences();
    OptionalLocker lock(m_lock);
    if (!m_cache)
        m_cache = std::make_unique<IndirectObjectCache>(0);
    uint32_t number = m_cache->GetNextNumber();
    while (m_danglingNumbers.count(number))
        ++number;
    m_cache->SetNextNumber(number + 1);
    m_cache->Changed()[number] = std::make_shared<PDFObjectIndirect>(number, 0, std::move(object));
    return std::make_shared<PDFObjectReference>(number, 0);
}

void CPDF_File::MarkChanged(uint32_t number)
{
    OptionalLocker lock(m_lock);
    if (!m_cache)
        return;
    if (auto loaded = m_cache->Loaded().find(number); loaded != m_cache->Loaded().end()) {
        m_cache->Changed()[number] = loaded->second;
        m_cache->Loaded().erase(loaded);
    }
}

void CPDF_File::Clear_Object_Cache()
{
    OptionalLocker lock(m_lock);
    if (!m_cache)
        return;
    m_cache->Loaded().clear();
    m_cache->Changed().clear();
    m_objectStreams.Clear();
    m_failedLoads.clear();
}

} // namespace Zelk
