// Bitmaps built from image samples as pages need them: 3000 x 3000 pictures in DeviceCMYK, in a
// Separation space (an exponential tint transform into DeviceCMYK), in 16-bit DeviceRGB and at
// one bit per pixel in DeviceGray. Each run builds the bitmap from its own copy of the samples
// (the copy is not timed). Counters: megapixels per second, and the process's peak resident
// memory in MiB after the runs (the samples of all four pictures, 36 + 9 + 54 + 1 MiB, stay
// alive throughout, beside one bitmap of 34 MiB, or 1 MiB for the one-bit picture).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/content/colour/ColorSpace.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/ImageSamples_Bitmap.h"
#include "engine/content/resources/Repository.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/filters/ImageSamples.h"

#include "bench/BenchObjects.h"

using namespace Zelk;

namespace {

using ZelkBench::Numbers;

constexpr int32_t kSide = 3000;

struct Spaces
{
    CriticalSection lock;
    CPDF_File file{&lock};
    Repository repository{&file};
    std::shared_ptr<ColorSpace> gray = std::make_shared<ColorSpaceDeviceGray>();
    std::shared_ptr<ColorSpace> rgb = std::make_shared<ColorSpaceDeviceRGB>();
    std::shared_ptr<ColorSpace> cmyk = std::make_shared<ColorSpaceDeviceCMYK>();
    std::shared_ptr<ColorSpace> separation;

    Spaces()
    {
        auto tint = std::make_unique<PDFObjectDictionary>();
        tint->Set(CAString("FunctionType"), std::make_unique<PDFObjectInt>(2));
        tint->Set(CAString("Domain"), Numbers({0, 1}));
        tint->Set(CAString("C0"), Numbers({0, 0, 0, 0}));
        tint->Set(CAString("C1"), Numbers({0.2f, 1.0f, 0.7f, 0.1f}));
        tint->Set(CAString("N"), std::make_unique<PDFObjectReal>(1.4f));
        PDFObjectArray array;
        array.Add(std::make_unique<PDFObjectName>("Separation"));
        array.Add(std::make_unique<PDFObjectName>("Spot"));
        array.Add(std::make_unique<PDFObjectName>("DeviceCMYK"));
        array.Add(std::move(tint));
        separation = std::dynamic_pointer_cast<ColorSpace>(repository.GetResource(&array, ERK_ColorSpace, 0));
        if (!separation)
            throw std::runtime_error("colour space not made");
    }

    static Spaces& Get()
    {
        static Spaces spaces;
        return spaces;
    }
};

double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Smooth runs with some noise, as photographs and scans have.
std::vector<uint8_t> Samples(size_t count)
{
    std::vector<uint8_t> bytes(count);
    uint32_t state = 12345;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>((i / 7) + (state >> 28));
    }
    return bytes;
}

void Build(benchmark::State& state, const std::shared_ptr<ColorSpace>& space, int32_t bits)
{
    const std::vector<uint8_t> bytes =
        Samples(*ImageSamples::PictureBytes(kSide, kSide, space->GetComponentCount(), bits));
    for (auto _ : state) {
        state.PauseTiming();
        auto samples = ImageSamples::FromBytes(bytes);
        state.ResumeTiming();
        BuildBitmap(*samples, kSide, kSide, bits, {}, space);
        if (!samples->GetImage() || !samples->GetImage()->HasBitmap())
            state.SkipWithError("no bitmap");
        benchmark::DoNotOptimize(samples->GetImage());
    }
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(kSide) * kSide / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MiB"] = PeakMiB();
}

void BM_Build_CMYK(benchmark::State& state)
{
    Build(state, Spaces::Get().cmyk, 8);
}
void BM_Build_Separation(benchmark::State& state)
{
    Build(state, Spaces::Get().separation, 8);
}
void BM_Build_RGB16(benchmark::State& state)
{
    Build(state, Spaces::Get().rgb, 16);
}
void BM_Build_OneBit(benchmark::State& state)
{
    Build(state, Spaces::Get().gray, 1);
}

} // namespace

BENCHMARK(BM_Build_CMYK)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build_Separation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build_RGB16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build_OneBit)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
