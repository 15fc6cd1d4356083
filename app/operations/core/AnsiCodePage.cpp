/*
 * Converts text between UTF-8 and one single-byte code page, opening a fresh iconv converter for
 * each call, so the functions share no state. The two directions treat bad input differently:
 * Utf8ToAnsi gives up on the whole text, AnsiToUtf8 replaces the byte and goes on. CutUtf8 looks
 * at the bytes alone.
 */
#include "app/operations/core/AnsiCodePage.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace Zelk::App {

namespace {

constexpr const char* kAnsiCodePage = "WINDOWS-1252";

struct IconvCloser
{
    void operator()(void* handle) const { ::iconv_close(static_cast<iconv_t>(handle)); }
};

using Converter = std::unique_ptr<void, IconvCloser>;

Converter Open(const char* to, const char* from)
{
    const iconv_t opened = ::iconv_open(to, from);
    // iconv_open reports failure as -1, not null; mapping it to null lets callers test the pointer
    // and keeps IconvCloser off an invalid handle.
    return Converter(opened == reinterpret_cast<iconv_t>(-1) ? nullptr : opened);
}

} // namespace

std::optional<std::string> Utf8ToAnsi(std::string_view utf8)
{
    const Converter converter = Open(kAnsiCodePage, "UTF-8");
    if (!converter)
        return std::nullopt;
    std::string in(utf8);
    // One byte per character at most: the output never outgrows the input.
    std::string out(in.size(), '\0');
    char* from = in.data();
    size_t fromLeft = in.size();
    char* to = out.data();
    size_t toLeft = out.size();
    if (::iconv(converter.get(), &from, &fromLeft, &to, &toLeft) == static_cast<size_t>(-1))
        return std::nullopt;
    out.resize(out.size() - toLeft);
    return out;
}

std::string AnsiToUtf8(std::string_view ansi)
{
    const Converter converter = Open("UTF-8", kAnsiCodePage);
    std::string out;
    char buffer[256];
    std::string in(ansi);
    char* from = in.data();
    size_t fromLeft = in.size();
    while (fromLeft > 0) {
        char* to = buffer;
        size_t toLeft = sizeof buffer;
        const size_t done =
            converter ? ::iconv(converter.get(), &from, &fromLeft, &to, &toLeft) : static_cast<size_t>(-1);
        out.append(buffer, static_cast<size_t>(to - buffer));
        // E2BIG only means that the buffer is full: the converted part is already appended and
        // from has moved on.
        if (done != static_cast<size_t>(-1) || (converter && errno == E2BIG))
            continue;
        // A byte the code page leaves undefined (or no converter at all).
        out += "\xEF\xBF\xBD";
        ++from;
        --fromLeft;
    }
    return out;
}

std::string CutUtf8(std::string_view utf8, size_t limit)
{
    if (utf8.size() <= limit)
        return std::string(utf8);
    // With limit 2, the bytes 61 C3 A9 would be cut before the continuation byte A9; end steps
    // back to 1 and only 61 stays.
    size_t end = limit;
    // Back over continuation bytes to the start of the character the limit splits.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    return std::string(utf8.substr(0, end));
}

} // namespace Zelk::App
