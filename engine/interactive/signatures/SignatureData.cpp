/*
 * Builds the placeholder values of a signature not yet made, tells them from real ones by Contents
 * and ByteRange, and formats the signing time.
 */
#include "engine/interactive/signatures/SignatureData.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

namespace Zelk {

SignatureData SignatureData::Placeholder()
{
    SignatureData data;
    data.m_contents = CAString(std::string(kPlaceholderContentsBytes, '\0'));
    data.m_byteRange.assign(kPlaceholderByteRangeCount, 0);
    return data;
}

bool SignatureData::IsPlaceholder() const
{
    // A finished range such as 0 1000 5098 4902 has a non-zero second number, since the file
    // begins before Contents.
    return m_byteRange.size() >= 2 && m_byteRange[0] == 0 && m_byteRange[1] == 0;
}

bool SignatureData::HoldsSignature() const
{
    const std::string_view bytes = m_contents.View();
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return c != 0; }) ||
           (m_byteRange.size() >= 2 && !IsPlaceholder());
}

CAString PdfDateNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const long offset = local.tm_gmtoff;
    // The sign is printed separately, so the magnitude is split: -12600 seconds gives 210 minutes
    // and ends the text with -03'30'.
    const long minutes = std::labs(offset) / 60;
    char text[96]; // room for any int, so the compiler sees no truncation
    std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld'", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return CAString(text);
}

} // namespace Zelk
