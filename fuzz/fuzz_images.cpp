// Feeds arbitrary bytes to the JPEG and JPEG 2000 decoder, the format told by the data as the
// stream filters hand it over. Traps when an invariant breaks: samples beyond the decoded-size
// bound, or samples whose size is not width x height x components. Seeded from the images of the
// outside corpus (scripts/fuzz fuzz_images).
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/content/images/ImageDecoder.h"
#include "engine/objects/filters/DecodeLimit.h"
#include "engine/objects/filters/ImageSamples.h"

using namespace Zelk;

namespace {

constexpr size_t kBound = size_t{64} << 20;

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool bounded = (SetMaxDecodedSize(kBound), true);
    (void)bounded;
    auto samples = DecodeCodedImage(std::span<const uint8_t>(data, size));
    if (samples) {
        const size_t expected = size_t(samples->GetWidth()) * size_t(samples->GetHeight()) *
                                size_t(samples->GetComponents());
        Require(samples->GetSampleBytes().size() == expected);
        Require(expected > 0 && expected <= kBound);
    }
    return 0;
}
