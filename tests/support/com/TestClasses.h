#pragma once

// The classes of the class layer's test library (testclasses.so): Solo refuses aggregation, Part
// may be aggregated. Both answer ITestValue.
#include <string>

#include "platform/com/Unknown.h"

namespace ZelkTest {

inline constexpr Zelk::Com::CLSID kSoloClass = Zelk::Com::MakeGuid("{5D0C4F6A-2B1E-4C3A-9F7D-1A2B3C4D5E01}");
inline constexpr Zelk::Com::CLSID kPartClass = Zelk::Com::MakeGuid("{5D0C4F6A-2B1E-4C3A-9F7D-1A2B3C4D5E02}");
inline constexpr Zelk::Com::Guid kTestAppId = Zelk::Com::MakeGuid("{5D0C4F6A-2B1E-4C3A-9F7D-1A2B3C4D5E03}");
inline constexpr Zelk::Com::Guid kTestTypeLib = Zelk::Com::MakeGuid("{5D0C4F6A-2B1E-4C3A-9F7D-1A2B3C4D5E04}");
inline constexpr Zelk::Com::IID IID_ITestValue =
    Zelk::Com::MakeGuid("{5D0C4F6A-2B1E-4C3A-9F7D-1A2B3C4D5E05}");

class ITestValue : public Zelk::Com::IDispatch
{
public:
    // Dispatch ids, in member order.
    static constexpr int32_t kDispIdValue = 1;
    static constexpr int32_t kDispIdEcho = 2;

    // 7 for Solo, 8 for Part.
    virtual Zelk::Com::HRESULT get_Value(int32_t* value) = 0;
    // The text up to its first NUL, reversed.
    virtual Zelk::Com::HRESULT Echo(std::u16string_view text, std::u16string* result) = 0;
};

} // namespace ZelkTest
