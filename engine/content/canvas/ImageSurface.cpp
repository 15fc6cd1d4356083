#include "engine/content/canvas/ImageSurface.h"

#include <sys/mman.h>
#include <unistd.h>

#include <memory>

namespace Zelk {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

const cairo_user_data_key_t kMappingKey{};

// The mapping that holds a surface's pixels.
struct Mapping
{
    void* address = nullptr;
    size_t length = 0;

    ~Mapping()
    {
        if (address)
            munmap(address, length);
    }
};

// length bytes of zeroed memory starting on a huge-page boundary, asked to be backed by huge
// pages; empty when no memory is left.
std::unique_ptr<Mapping> MapPixels(size_t length)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    length = (length + page - 1) / page * page;
    // Mapped with room to slide to a boundary; the slack on either side is given back.
    const size_t reserved = length + kHugePage;
    void* base = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(base);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start)
        munmap(base, aligned - start);
    const uintptr_t end = aligned + length;
    if (start + reserved > end)
        munmap(reinterpret_cast<void*>(end), start + reserved - end);
    auto mapping = std::make_unique<Mapping>();
    mapping->address = reinterpret_cast<void*>(aligned);
    mapping->length = length;
    // Only advice: without huge pages the memory is ordinary pages, as any other. A page renderer
    // maps its surface once and keeps it from page to page, so this is a cost of the first page:
    // an A4 page at 150 dpi (8.4 MB) faults in with about 2,100 fewer faults (the kernel zeroes the
    // same bytes either way), up to a tenth of a one-page run's processor time; over a whole
    // document the difference is below what a run can tell. The length is not rounded up to whole
    // huge pages, so the tail past the last one is ordinary pages and the resident size is what it
    // would be without the advice.
    madvise(mapping->address, length, MADV_HUGEPAGE);
    return mapping;
}

} // namespace

CairoSurface CreateImageSurface(cairo_format_t format, int32_t width, int32_t height)
{
    const int stride = cairo_format_stride_for_width(format, width);
    const bool large = stride > 0 && height > 0 &&
                       static_cast<uint64_t>(stride) * static_cast<uint64_t>(height) >= kMappedSurfaceBytes;
    if (!large)
        return CairoSurface(cairo_image_surface_create(format, width, height));
    std::unique_ptr<Mapping> mapping = MapPixels(static_cast<size_t>(stride) * static_cast<size_t>(height));
    if (!mapping)
        return CairoSurface(cairo_image_surface_create(format, width, height));
    CairoSurface surface(cairo_image_surface_create_for_data(static_cast<unsigned char*>(mapping->address),
                                                             format, width, height, stride));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return surface;
    // The surface owns the mapping from here on.
    if (cairo_surface_set_user_data(surface.get(), &kMappingKey, mapping.get(),
                                    [](void* owned) { const std::unique_ptr<Mapping> dropped(static_cast<Mapping*>(owned)); }) !=
        CAIRO_STATUS_SUCCESS)
        return CairoSurface(cairo_image_surface_create(format, width, height));
    mapping.release();
    return surface;
}

} // namespace Zelk
