#include "engine/document/forms/FormDataText.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "platform/registry/Registry.h"

namespace Zelk {
namespace {

// A code page name longer than this is no iconv name: the setting is taken as absent.
constexpr size_t kMaxCodePageName = 64;

struct IconvCloser
{
    void operator()(void* handle) const { ::iconv_close(static_cast<iconv_t>(handle)); }
};

// The length of the UTF-8 sequence a lead byte starts (1 for a byte that starts none).
size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

} // namespace

std::string FormDataText::ConfiguredCodePage()
{
    const auto value =
        Platform::QueryRegistryValue(Platform::HKEY_CURRENT_USER, kSettingsKey, kCodePageValue);
    if (!value || value->type != Platform::REG_SZ)
        return {};
    // UTF-16LE up to its terminator; a code page name is ASCII.
    std::string name;
    for (size_t at = 0; at + 1 < value->data.size(); at += 2) {
        const uint16_t unit = static_cast<uint16_t>(value->data[at] | (value->data[at + 1] << 8));
        if (unit == 0)
            break;
        if (unit > 0x7E || unit < 0x21 || name.size() >= kMaxCodePageName)
            return {};
        name += static_cast<char>(unit);
    }
    return name;
}

std::string FormDataText::Encode(const CUString& text, std::string_view codePage)
{
    std::string utf8 = text.ToUtf8();
    if (codePage.empty() || utf8.empty())
        return utf8;
    const std::string target(codePage);
    const iconv_t opened = ::iconv_open(target.c_str(), "UTF-8");
    if (opened == reinterpret_cast<iconv_t>(-1))
        return utf8;
    const std::unique_ptr<void, IconvCloser> handle(opened);

    std::string out;
    char buffer[256];
    char* in = utf8.data();
    size_t inLeft = utf8.size();
    while (inLeft > 0) {
        char* outAt = buffer;
        size_t outLeft = sizeof buffer;
        const size_t done = ::iconv(opened, &in, &inLeft, &outAt, &outLeft);
        out.append(buffer, static_cast<size_t>(outAt - buffer));
        if (done != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        // A character the code page cannot hold (or a sequence cut short) becomes "?".
        const size_t skip = std::min(SequenceLength(static_cast<unsigned char>(*in)), inLeft);
        out += '?';
        in += skip;
        inLeft -= skip;
    }
    // Stateful code pages end in their initial state.
    char* outAt = buffer;
    size_t outLeft = sizeof buffer;
    ::iconv(opened, nullptr, nullptr, &outAt, &outLeft);
    out.append(buffer, static_cast<size_t>(outAt - buffer));
    return out;
}

} // namespace Zelk
