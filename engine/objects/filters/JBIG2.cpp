#include "engine/objects/filters/JBIG2.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <span>

// jbig2.h uses the fixed-width integer types without including their header.
#include <jbig2.h>
#include <stdint.h>

namespace Zelk {

namespace {

// The page, its strips and symbol dictionaries are the decoder's; this much beyond the output
// bound is allowed for them.
constexpr size_t kDecoderWorkingMemory = size_t{64} << 20;

// An allocator that keeps the size of each block in front of it and refuses to hold more than
// its limit at once, so that a page or region size taken from the data cannot exhaust memory.
struct BoundedAllocator
{
    Jbig2Allocator base;
    size_t used;
    size_t limit;
};

constexpr size_t kHeader = alignof(std::max_align_t);

BoundedAllocator& Owner(Jbig2Allocator* allocator)
{
    return *reinterpret_cast<BoundedAllocator*>(allocator);
}

size_t& BlockSize(void* block)
{
    return *reinterpret_cast<size_t*>(static_cast<char*>(block) - kHeader);
}

void* Allocate(Jbig2Allocator* allocator, size_t size)
{
    BoundedAllocator& owner = Owner(allocator);
    if (size > owner.limit - owner.used)
        return nullptr;
    char* raw = static_cast<char*>(std::malloc(size + kHeader));
    if (!raw)
        return nullptr;
    owner.used += size;
    *reinterpret_cast<size_t*>(raw) = size;
    return raw + kHeader;
}

void Free(Jbig2Allocator* allocator, void* block)
{
    if (!block)
        return;
    Owner(allocator).used -= BlockSize(block);
    std::free(static_cast<char*>(block) - kHeader);
}

void* Reallocate(Jbig2Allocator* allocator, void* block, size_t size)
{
    if (!block)
        return Allocate(allocator, size);
    BoundedAllocator& owner = Owner(allocator);
    const size_t old = BlockSize(block);
    if (size > old && size - old > owner.limit - owner.used)
        return nullptr;
    char* raw = static_cast<char*>(std::realloc(static_cast<char*>(block) - kHeader, size + kHeader));
    if (!raw)
        return nullptr;
    owner.used = owner.used - old + size;
    *reinterpret_cast<size_t*>(raw) = size;
    return raw + kHeader;
}

// jbig2dec's messages describe damaged data that the caller learns of from the result.
void IgnoreMessage(void*, const char*, Jbig2Severity, uint32_t) {}

// A file header: sequential organisation, one page.
constexpr unsigned char kFileHeader[] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A,
                                         0x0A, 0x01, 0x00, 0x00, 0x00, 0x01};
// An end-of-page segment (number 3, page 1, no data), since embedded streams carry none.
constexpr unsigned char kEndOfPage[] = {0x00, 0x00, 0x00, 0x03, 0x31, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
// The start of an end-of-file segment (number 4).
constexpr unsigned char kEndOfFile[] = {0x00, 0x00, 0x00, 0x04, 0x33, 0x01, 0x00, 0x00, 0x00, 0x00};

constexpr size_t kFeedBlock = 4096;

uint32_t ReadU32(std::span<const uint8_t> data, size_t at)
{
    return uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 |
           data[at + 3];
}

// jbig2dec takes as long as a region says it has work, whatever the data holds: a text region
// announcing 2^28 symbol instances in a 20 x 18 region keeps it busy for minutes. Such counts
// are refused before decoding: no real encoder places more symbols, or halftone grid cells,
// than the region has pixels. Nor is a region larger than its page: jbig2dec would decode every
// pixel of it, however many fall outside. Walks the segment headers; false when a region's size
// or count is absurd.
bool RegionCountsArePlausible(std::span<const uint8_t> data)
{
    // The page's size once its information segment was seen (a height of 0xFFFFFFFF is not
    // known yet: the page grows by stripes).
    uint64_t pageWidth = UINT32_MAX;
    uint64_t pageHeight = UINT32_MAX;
    size_t pos = 0;
    while (pos + 11 <= data.size()) {
        const uint32_t number = ReadU32(data, pos);
        const uint8_t flags = data[pos + 4];
        const uint8_t referred = data[pos + 5];
        pos += 6;
        uint64_t referredCount = referred >> 5;
        if (referredCount == 7) { // long form: a 29-bit count and retention bits after it
            if (pos + 3 > data.size())
                return true;
            referredCount = ReadU32(data, pos - 1) & 0x1FFFFFFF;
            pos += 3 + (referredCount + 8) / 8;
        }
        const uint64_t referredSize = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
        pos += referredCount * referredSize + ((flags & 0x40) ? 4 : 1);
        if (pos + 4 > data.size())
            return true;
        const uint32_t length = ReadU32(data, pos);
        pos += 4;
        if (length == 0xFFFFFFFF || length > data.size() - pos)
            return true; // unknown or cut short: jbig2dec copes with what is there
        const std::span<const uint8_t> body = data.subspan(pos, length);
        const uint8_t type = flags & 0x3F;
        if (type == 48 && body.size() >= 8) {
            pageWidth = ReadU32(body, 0);
            pageHeight = ReadU32(body, 4);
        }
        const bool region = type == 4 || type == 6 || type == 7 || type == 20 || type == 22 || type == 23 ||
                            type == 36 || type == 38 || type == 39 || type == 40 || type == 42 || type == 43;
        if (region && body.size() >= 8 && (ReadU32(body, 0) > pageWidth || ReadU32(body, 4) > pageHeight))
            return false;
        if (body.size() >= 16) {
            const uint64_t area = uint64_t{ReadU32(body, 0)} * ReadU32(body, 4);
            if (type == 4 || type == 6 || type == 7) {
                // Region information, text region flags, Huffman flags, refinement AT pixels.
                size_t at = 19;
                if (body.size() >= 19) {
                    const uint16_t textFlags = static_cast<uint16_t>(body[17] << 8 | body[18]);
                    if (textFlags & 1)
                        at += 2;
                    if ((textFlags & 2) && !(textFlags & 0x8000))
                        at += 4;
                    if (at + 4 <= body.size() && ReadU32(body, at) > area)
                        return false;
                }
            } else if ((type == 20 || type == 22 || type == 23) && body.size() >= 26) {
                const uint64_t cells = uint64_t{ReadU32(body, 18)} * ReadU32(body, 22);
                if (cells > area)
                    return false;
            }
        }
        pos += length;
    }
    return true;
}

} // namespace

bool DecodeJBIG2(std::span<const uint8_t> data, std::string& out, size_t maxOutput)
{
    out.clear();
    if (data.empty() || !RegionCountsArePlausible(data))
        return false;
    BoundedAllocator allocator{{Allocate, Free, Reallocate}, 0, maxOutput + kDecoderWorkingMemory};
    Jbig2Ctx* context =
        jbig2_ctx_new(&allocator.base, static_cast<Jbig2Options>(0), nullptr, IgnoreMessage, nullptr);
    if (!context)
        return false;

    jbig2_data_in(context, kFileHeader, sizeof kFileHeader);
    for (size_t offset = 0; offset < data.size(); offset += kFeedBlock) {
        const size_t length = std::min(kFeedBlock, data.size() - offset);
        if (jbig2_data_in(context, data.data() + offset, length) < 0)
            break;
    }
    jbig2_data_in(context, kEndOfPage, sizeof kEndOfPage);
    jbig2_data_in(context, kEndOfFile, sizeof kEndOfFile);

    if (Jbig2Image* page = jbig2_page_out(context)) {
        const size_t size = size_t{page->stride} * page->height;
        if (page->data && size <= maxOutput) {
            out.resize(size);
            for (size_t i = 0; i < size; ++i)
                out[i] = static_cast<char>(~page->data[i]);
        }
        jbig2_release_page(context, page);
    }
    jbig2_ctx_free(context);
    return !out.empty();
}

} // namespace Zelk
