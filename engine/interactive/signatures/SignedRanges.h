#pragma once

// SignedRanges: the two byte ranges of the open file that a signature covers, accepted only
// after their numbers and the gap between them were checked against the file: four integers, the
// first range from the file's start, the gap exactly the Contents string of the signature, inside
// the object that holds its dictionary, the second range inside the file. Nothing of the file is read into
// memory and nothing is sized by the numbers before they passed. A value type; the file is lent
// to each call.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "engine/objects/base/AString.h"

namespace Zelk {

class CPDF_File;
class PDFObjectReference;

class SignedRanges
{
public:
    enum class Check
    {
        Accepted,
        // The signature holds no bytes (or only the zeros of a placeholder).
        NoSignature,
        // The numbers or the gap do not describe this signature in this file (or the file
        // cannot be read where they point).
        Mismatch,
    };

    // Bytes read from the file at a time.
    static constexpr int64_t kBlockSize = 65536;

    SignedRanges() = default;

    // Checks the ByteRange numbers against the file: exactly four, b0 = 0, b1 > 0, b2 > b1,
    // b3 >= 0, b2 + b3 within the file; the gap [b1, b2) is "<", hexadecimal digits and ">"
    // decoding to contents (for literal contents: one literal string of those bytes); the gap
    // lies inside the value of the object that holds the signature dictionary, as parsed from
    // its "N G obj". The object is the one given, or else the object the file's
    // cross-reference table places last at or before b1. On Accepted, ranges holds the numbers.
    static Check Examine(std::span<const int64_t> byteRange, const CAString& contents, CPDF_File& file,
                         const PDFObjectReference* signatureObject, SignedRanges& ranges,
                         bool literal = false);

    int64_t GetFirstLength() const { return m_firstLength; }
    int64_t GetSecondOffset() const { return m_secondOffset; }
    int64_t GetSecondLength() const { return m_secondLength; }
    // b2 + b3: where the signed bytes end.
    int64_t GetEnd() const { return m_secondOffset + m_secondLength; }
    // b1 + b3: how many bytes are signed.
    int64_t GetSignedSize() const { return m_firstLength + m_secondLength; }
    // The number of the object that holds the gap (the signature dictionary's).
    uint32_t GetObjectNumber() const { return m_objectNumber; }

    // Hands the signed bytes to the sink a block at a time, the first range then the second;
    // false when a read comes up short or the sink refuses.
    bool Read(CPDF_File& file, const std::function<bool(const char* bytes, size_t count)>& sink) const;
    // The bytes [0, b2 + b3) a block at a time: the file as it was when it was signed.
    bool ReadRevision(CPDF_File& file,
                      const std::function<bool(const char* bytes, size_t count)>& sink) const;

private:
    int64_t m_firstLength = 0;
    int64_t m_secondOffset = 0;
    int64_t m_secondLength = 0;
    uint32_t m_objectNumber = 0;
};

// Passes the bytes [offset, offset + length) of the file to the sink in blocks; false when a read
// comes up short or the sink refuses.
bool ReadFileRange(CPDF_File& file, int64_t offset, int64_t length,
                   const std::function<bool(const char* bytes, size_t count)>& sink);

} // namespace Zelk
