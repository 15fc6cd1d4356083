#include "engine/interactive/signatures/SignedRanges.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/objects/file/PDF_File.h"
#include "engine/objects/file/PDF_Xref_Table.h"
#include "engine/objects/filters/ASCII_Codecs.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

constexpr std::string_view kEndObj = "endobj";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

// Where the needle first occurs in [from, to) of the file: its offset, -1 when it does not, -2
// when the file cannot be read.
int64_t FindInFile(CPDF_File& file, int64_t from, int64_t to, std::string_view needle)
{
    const int64_t overlap = static_cast<int64_t>(needle.size()) - 1;
    std::string block;
    for (int64_t at = from; at < to;) {
        const int64_t count = std::min(SignedRanges::kBlockSize + overlap, to - at);
        block.resize(static_cast<size_t>(count));
        int64_t got = 0;
        if (!file.GetDiskFile().ReadAt(block.data(), count, at, got) || got != count)
            return -2;
        const size_t found = block.find(needle);
        if (found != std::string::npos)
            return at + static_cast<int64_t>(found);
        if (count <= overlap)
            break;
        at += count - overlap;
    }
    return -1;
}

// Reads a decimal number after blanks at text[at]; false when there is none.
bool ReadNumber(std::string_view text, size_t& at, uint64_t& value)
{
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    const size_t begin = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - begin < 18)
        value = value * 10 + static_cast<uint64_t>(text[at++] - '0');
    return at > begin;
}

// The absolute offset of the object that holds the signature dictionary: the one given, or the
// object the table places last at or before the gap. -1 when there is none in the open (an
// object inside an object stream cannot hold the bytes of a gap).
int64_t SignatureObjectOffset(CPDF_File& file, const PDFObjectReference* object, int64_t gapStart,
                              uint32_t& number)
{
    const CPDF_Xref_Table* table = file.GetXrefTable();
    if (!table)
        return -1;
    const int64_t header = file.GetHeaderOffset();
    if (object) {
        XrefEntry entry;
        number = object->GetObjectNumber();
        if (!table->FindEntry(number, entry) || entry.type != 1 ||
            entry.offset > static_cast<uint64_t>(INT64_MAX - header))
            return -1;
        return static_cast<int64_t>(entry.offset) + header;
    }
    int64_t best = -1;
    for (const auto& [entryNumber, entry] : table->GetEntries()) {
        if (entry.type != 1 || entry.offset > static_cast<uint64_t>(INT64_MAX - header))
            continue;
        const int64_t at = static_cast<int64_t>(entry.offset) + header;
        if (at <= gapStart && at > best) {
            best = at;
            number = entryNumber;
        }
    }
    return best;
}

// True when the gap [gapStart, gapEnd) lies inside the object that starts at offset: "N G obj"
// there, no "endobj" before the gap and one after it.
bool GapInsideObject(CPDF_File& file, int64_t offset, uint32_t number, int64_t gapStart, int64_t gapEnd)
{
    if (offset < 0 || offset >= gapStart)
        return false;
    char head[64];
    int64_t got = 0;
    const int64_t want = std::min<int64_t>(sizeof head, gapStart - offset);
    if (!file.GetDiskFile().ReadAt(head, want, offset, got) || got != want)
        return false;
    const std::string_view text(head, static_cast<size_t>(got));
    size_t at = 0;
    uint64_t readNumber = 0;
    uint64_t generation = 0;
    if (!ReadNumber(text, at, readNumber) || readNumber != number || !ReadNumber(text, at, generation))
        return false;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    if (text.substr(at, 3) != "obj")
        return false;
    if (FindInFile(file, offset, gapStart, kEndObj) != -1)
        return false;
    return FindInFile(file, gapEnd, file.GetDiskFile().GetSize(), kEndObj) >= 0;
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
                                          SignedRanges& ranges)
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
    if (!GapHoldsContents(file, b1, b2, contents))
        return Check::Mismatch;
    uint32_t number = 0;
    const int64_t objectOffset = SignatureObjectOffset(file, signatureObject, b1, number);
    if (!GapInsideObject(file, objectOffset, number, b1, b2))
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
