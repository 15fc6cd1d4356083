#pragma once

// SignatureData: the values of one signature dictionary (the V of a signature field): the
// signature bytes, the byte range they cover, the signer's name, the reason, the location and
// the signing time. A plain value; copies copy everything.
#include <cstdint>
#include <vector>

#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

class SignatureData
{
public:
    // What a field about to be signed reserves in the file: the signature's room in bytes (the
    // hex string written holds twice as many digits) and the number of zeros in the ByteRange
    // array, whose text is later overwritten in place by the four real numbers.
    static constexpr int32_t kPlaceholderContentsBytes = 2048;
    static constexpr int32_t kPlaceholderByteRangeCount = 128;

    // Empty: every member empty.
    SignatureData() = default;
    // The placeholder form: Contents of kPlaceholderContentsBytes zero bytes, ByteRange of
    // kPlaceholderByteRangeCount zeros, the texts empty.
    static SignatureData Placeholder();

    // The DER bytes of the signature (the hex string's bytes).
    const CAString& GetContents() const { return m_contents; }
    void SetContents(const CAString& contents) { m_contents = contents; }
    // True when Contents was read from a literal string (the bytes are the same; only where
    // they lie in the file is written otherwise).
    bool IsContentsLiteral() const { return m_contentsLiteral; }
    void SetContentsLiteral(bool literal) { m_contentsLiteral = literal; }
    // Offsets and lengths of the signed ranges, as read (64-bit: files beyond 2 GB are signed too).
    const std::vector<int64_t>& GetByteRange() const { return m_byteRange; }
    void SetByteRange(std::vector<int64_t> byteRange) { m_byteRange = std::move(byteRange); }
    // The signer's name, the reason and the location: PDF text strings in the file.
    const CUString& GetName() const { return m_name; }
    void SetName(const CUString& name) { m_name = name; }
    const CUString& GetReason() const { return m_reason; }
    void SetReason(const CUString& reason) { m_reason = reason; }
    const CUString& GetLocation() const { return m_location; }
    void SetLocation(const CUString& location) { m_location = location; }
    // The signing time as its bytes in the file (a PDF date "D:YYYYMMDDHHmmSS+hh'mm'").
    const CAString& GetM() const { return m_m; }
    void SetM(const CAString& m) { m_m = m; }

    // True when ByteRange has at least two numbers and the first two are 0: a signature not made
    // yet (or never finished by the program that wrote it).
    bool IsPlaceholder() const;
    // True when the data is more than a placeholder: Contents holds more than zeros, or the
    // ByteRange names ranges (a signature whose bytes were lost is still one, and broken).
    bool HoldsSignature() const;

private:
    CAString m_contents;
    std::vector<int64_t> m_byteRange;
    CUString m_name;
    CUString m_reason;
    CUString m_location;
    CAString m_m;
    bool m_contentsLiteral = false;
};

// The local time as a PDF date with its offset from UTC: "D:YYYYMMDDHHmmSS+hh'mm'" ("Z" at UTC
// has the form "+00'00'" too, which every reader takes).
CAString PdfDateNow();

} // namespace Zelk
