#include "engine/interactive/signatures/SignedRanges.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/file/PDF_Xref_Table.h"
#include "engine/objects/filters/ASCII_Codecs.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "engine/objects/syntax/Tokens.h"

namespace Zelk {

namespace {

// The number of the object that holds the signature dictionary: the one given, or the object
// the table places last at or before the gap. 0 when there is none in the open (an object inside
// an object stream cannot hold the bytes of a gap).
uint32_t SignatureObjectNumber(CPDF_File& file, const PDFObjectReference* object, int64_t gapStart)
{
    if (object)
        return object->GetObjectNumber();
    const CPDF_Xref_Table* table = file.GetXrefTable();
    if (!table)
        return 0;
    const int64_t header = file.GetHeaderOffset();
    int64_t best = -1;
    uint32_t number = 0;
    for (const auto& [entryNumber, entry] : table->GetEntries()) {
        if (entry.type != 1 || entry.offset > static_cast<uint64_t>(INT64_MAX - header))
            continue;
        const int64_t at = static_cast<int64_t>(entry.offset) + header;
        if (at <= gapStart && at > best) {
            best = at;
            number = entryNumber;
        }
    }
    return number;
}

// True when the gap [gapStart, gapEnd) lies inside the value of the object, as parsed from its
// "N G obj": the bytes of a text entry that only look like the object's end change nothing.
bool GapInsideObject(CPDF_File& file, uint32_t number, int64_t gapStart, int64_t gapEnd)
{
    int64_t begin = 0;
    int64_t end = 0;
    return number != 0 && file.Find_Object_Extent(number, begin, end) && begin < gapStart && gapEnd <= end;
}

// True when the gap is exactly one literal string whose bytes are the contents.
bool GapHoldsLiteral(CPDF_File& file, int64_t gapStart, int64_t gapEnd, const CAString& contents)
{
    try {
        CFile_Input_Buffer in(gapStart, file.GetDiskFile(), 4096);
        TokenValue token;
        return CToken::Read_Token(in, token) && token.kind == TokenKind::Literal_String &&
               in.Tell() == gapEnd && token.bytes == contents;
    } catch (const CZelk_Exception&) {
        return false;
    }
}

// True when the gap's bytes are "<", hexadecimal digits, ">" and the digits decode to contents.
bool GapHoldsContents(CPDF_File& file, int64_t gapStart, int64_t gapEnd, const CAString& contents)
{
    const int64_t digits = gapEnd - gapStart - 2;
    const auto size = static_cast<int64_t>(contents.GetLength());
    if (digits < 0 || (digits + 1) / 2 != size)
        return false;
    const std::string_view expected = contents.View();
    int64_t index = 0; // the digit's place among the digits
    int high = 0;
    bool ok = true;
    const bool read = ReadFileRange(file, gapStart, gapEnd - gapStart, [&](const char* bytes, size_t count) {
        for (size_t i = 0; i < count && ok; ++i, ++index) {
            const char c = bytes[i];
            if (index == 0) {
                ok = c == '<';
                continue;
            }
            if (index == digits + 1) {
                ok = c == '>';
                continue;
            }
            const int value = HexDigitValue(static_cast<unsigned char>(c));
            if (value < 0) {
                ok = false;
            } else if ((index - 1) % 2 == 0) {
                high = value;
                // An odd last digit stands for its byte's high half.
                if (index == digits)
                    ok = static_cast<unsigned char>(expected[static_cast<size_t>((index - 1) / 2)]) ==
                         high << 4;
            } else {
                ok = static_cast<unsigned char>(expected[static_cast<size_t>((index - 1) / 2)]) ==
                     (high << 4 | value);
            }
        }
        return ok;
    });
    return read && ok;
}

} // namespace

bool ReadFileRange(CPDF_File& file, int64_t offset, int64_t length,
                   const std::function<bool(const char* bytes, size_t count)>& sink)
{
    std::vector<char> block(static_cast<size_t>(std::min(length, SignedRanges::kBlockSize)));
    for (int64_t done = 0; done < length;) {
        const int64_t count = std::min(SignedRanges::kBlockSize, length - done);
        int64_t got = 0;
        if (!file.GetDiskFile().ReadAt(block.data(), count, offset + done, got) || got != count)
            return false;
        if (!sink(block.data(), static_cast<size_t>(count)))
            return false;
        done += count;
    }
    return true;
}

SignedRanges::Check SignedRanges::Examine(std::span<const int64_t> byteRange, const CAString& contents,
                                          CPDF_File& file, const PDFObjectReference* signatureObject,
                                          SignedRanges& ranges, bool literal)
{
    const std::string_view bytes = contents.View();
    if (bytes.empty() || std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; }))
        return Check::NoSignature;
    if (byteRange.size() != 4)
        return Check::Mismatch;
    const int64_t b0 = byteRange[0];
    const int64_t b1 = byteRange[1];
    const int64_t b2 = byteRange[2];
    const int64_t b3 = byteRange[3];
    const int64_t size = file.GetDiskFile().GetSize();
    // Each comparison keeps the next from overflowing: b2 + b3 is formed only once both lie
    // within the file's size.
    if (b0 != 0 || b1 <= 0 || b2 <= b1 || b3 < 0 || b2 > size || b3 > size - b2)
        return Check::Mismatch;
    if (literal ? !GapHoldsLiteral(file, b1, b2, contents) : !GapHoldsContents(file, b1, b2, contents))
        return Check::Mismatch;
    const uint32_t number = SignatureObjectNumber(file, signatureObject, b1);
    if (!GapInsideObject(file, number, b1, b2))
        return Check::Mismatch;
    ranges.m_firstLength = b1;
    ranges.m_secondOffset = b2;
    ranges.m_secondLength = b3;
    ranges.m_objectNumber = number;
    return Check::Accepted;
}

bool SignedRanges::Read(CPDF_File& file,
                        const std::function<bool(const char* bytes, size_t count)>& sink) const
{
    return ReadFileRange(file, 0, m_firstLength, sink) &&
           ReadFileRange(file, m_secondOffset, m_secondLength, sink);
}

bool SignedRanges::ReadRevision(CPDF_File& file,
                                const std::function<bool(const char* bytes, size_t count)>& sink) const
{
    return ReadFileRange(file, 0, GetEnd(), sink);
}

} // namespace Zelk
