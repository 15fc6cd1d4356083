#pragma once

// SignatureData: the values of one signature dictionary. A stand-in with the members the
// validator reads, until the signature field brings its own.
#include <cstdint>
#include <vector>

#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

class SignatureData
{
public:
    const CAString& GetContents() const { return m_contents; }
    void SetContents(const CAString& contents) { m_contents = contents; }
    const std::vector<int64_t>& GetByteRange() const { return m_byteRange; }
    void SetByteRange(std::vector<int64_t> byteRange) { m_byteRange = std::move(byteRange); }
    const CUString& GetReason() const { return m_reason; }
    void SetReason(const CUString& reason) { m_reason = reason; }
    const CAString& GetM() const { return m_m; }
    void SetM(const CAString& m) { m_m = m; }

private:
    CAString m_contents;
    std::vector<int64_t> m_byteRange;
    CUString m_reason;
    CAString m_m;
};

} // namespace Zelk
