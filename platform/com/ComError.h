#pragma once

// A failing call on another program's object, as callers of its interfaces catch it: the HRESULT
// and the identity of the interface whose member failed.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/com/Errors.h"
#include "platform/com/Guid.h"

namespace Zelk::Com {

class ComError : public std::runtime_error
{
public:
    explicit ComError(HRESULT result, const IID& iid = {})
        : std::runtime_error(Describe(result, iid)), m_result(result), m_iid(iid)
    {
    }
    HRESULT Result() const { return m_result; }
    const IID& Interface() const { return m_iid; }

private:
    static std::string Describe(HRESULT result, const IID& iid)
    {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<uint32_t>(result));
        return std::string(code) + " from " + FormatGuid(iid);
    }

    HRESULT m_result;
    IID m_iid;
};

} // namespace Zelk::Com
