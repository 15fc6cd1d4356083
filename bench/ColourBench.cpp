// Colour conversion as images use it: a 3000 × 3000 image of CMYK, Lab, Separation (8-bit
// samples through a 256-entry level table, and Decode-mapped components) and DeviceN pixels
// (two colorants through a calculator tint transform into CMYK), converted once in bulk with a
// row converter and once colour by colour (MakeColor, then ToARGB, for every pixel). The two must
// give the same pixels; scripts/bench prints the ratio of their times.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/resources/Repository.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/filters/FilterType.h"
#include "engine/objects/syntax/PDFObjectStream.h"

#include "bench/BenchObjects.h"

using namespace Zelk;

namespace {

using ZelkBench::Names;
using ZelkBench::Numbers;

// Compares two ways of turning colour components into ARGB pixels. TheSpaces builds four colour
// spaces on first use from PDF objects made in memory, and Rows generates float samples for them.
// Bulk sends those rows through a row converter, while PerColour makes a colour for every pixel
// and then checks its last row against a converter. SeparationLevels generates byte samples
// instead and reads them through a prepared table. Spaces and samples are ready before the timed
// loops start, so their cost is not measured.
constexpr size_t kSide = 3000;
// Distinct rows, cycled through the image: enough that no row repeats its neighbour.
constexpr size_t kRows = 17;

struct Spaces
{
    // The order of these members matters: the file takes the lock's address and the repository the
    // file's, so each must be declared after the one it points to. Destruction runs in reverse,
    // releasing the colour spaces before the repository.
    CriticalSection lock;
    CPDF_File file{&lock};
    Repository repository{&file};
    std::shared_ptr<ColorSpace> cmyk;
    std::shared_ptr<ColorSpace> lab;
    std::shared_ptr<ColorSpace> separation;
    std::shared_ptr<ColorSpace> deviceN;

    std::shared_ptr<ColorSpace> Load(PDFObjectArray& array)
    {
        // The cast gives null both for no resource and for one that is not a colour space, so a
        // bad definition stops the run here and not inside a timed loop.
        auto space = std::dynamic_pointer_cast<ColorSpace>(repository.GetResource(&array, ERK_ColorSpace, 0));
        if (!space)
            throw std::runtime_error("colour space not made");
        return space;
    }

    Spaces()
    {
        cmyk = repository.GetColorSpaces().GetDeviceCMYK();

        auto labArray = Names({"Lab"});
        auto labParameters = std::make_unique<PDFObjectDictionary>();
        // PDF requires a WhitePoint for Lab. Range is left out, so a* and b* take the standard's
        // default of -100 to 100, the limits the Lab benchmarks pass.
        labParameters->Set(CAString("WhitePoint"), Numbers({0.9642f, 1.0f, 0.8249f}));
        labArray->Add(std::move(labParameters));
        lab = Load(*labArray);

        // An exponential function: each ink is C0 + tint^N × (C1 - C0). A tint of 0.5 gives
        // 0.5^1.4, about 0.38, and so CMYK of about 0.08, 0.38, 0.27, 0.04.
        auto tint = std::make_unique<PDFObjectDictionary>();
        tint->Set(CAString("FunctionType"), std::make_unique<PDFObjectInt>(2));
        tint->Set(CAString("Domain"), Numbers({0, 1}));
        tint->Set(CAString("C0"), Numbers({0, 0, 0, 0}));
        tint->Set(CAString("C1"), Numbers({0.2f, 1.0f, 0.7f, 0.1f}));
        tint->Set(CAString("N"), std::make_unique<PDFObjectReal>(1.4f));
        auto separationArray = Names({"Separation", "Spot", "DeviceCMYK"});
        separationArray->Add(std::move(tint));
        separation = Load(*separationArray);

        // With the colorants a and b on the stack, the program leaves 0.5ab, 0.3b, 0.8a and 0.1 as
        // CMYK. For a = 1 and b = 0.5 that is 0.25, 0.15, 0.8, 0.1.
        auto program = std::make_unique<PDFObjectStream>(
            "{ 2 copy mul 0.5 mul 3 1 roll 0.3 mul exch 0.8 mul 0.1 }", FilterType::None);
        program->Set(CAString("FunctionType"), std::make_unique<PDFObjectInt>(4));
        // One pair of limits per value: two inputs in Domain, four outputs in Range. A change to
        // the program's inputs or outputs must change these too.
        program->Set(CAString("Domain"), Numbers({0, 1, 0, 1}));
        program->Set(CAString("Range"), Numbers({0, 1, 0, 1, 0, 1, 0, 1}));
        auto deviceNArray = Names({"DeviceN"});
        deviceNArray->Add(Names({"Cyan", "Spot"}));
        deviceNArray->Add(std::make_unique<PDFObjectName>("DeviceCMYK"));
        deviceNArray->Add(std::move(program));
        deviceN = Load(*deviceNArray);
    }
};

Spaces& TheSpaces()
{
    // Built at the first call and shared by all the benchmarks. If the constructor throws, nothing
    // is kept and the next call tries again.
    static Spaces spaces;
    return spaces;
}

// kRows rows of components of the space, values spread over each component's range.
std::vector<std::vector<float>> Rows(const ColorSpace& space, float low, float high)
{
    const size_t n = static_cast<size_t>(space.GetComponentCount());
    std::vector<std::vector<float>> rows(kRows, std::vector<float>(kSide * n));
    // Adding i / n, the pixel's index, makes a four-component pixel start 29 codes after the one
    // before, not 28. For n = 4, y = 1 and i = 5 the code is 35 + 13 + 1 = 49, which is 0.19 in a
    // range of 0 to 1. The rows start at codes 0, 13, ... 208, all different because 16 × 13 stays
    // below 256.
    for (size_t y = 0; y < kRows; ++y)
        for (size_t i = 0; i < kSide * n; ++i)
            rows[y][i] = low + (high - low) * static_cast<float>((i * 7 + y * 13 + i / n) % 256) / 255.0f;
    return rows;
}

void Bulk(benchmark::State& state, const std::shared_ptr<ColorSpace>& space, float low, float high)
{
    const std::vector<std::vector<float>> rows = Rows(*space, low, high);
    std::vector<uint32_t> argb(kSide);
    for (auto _ : state) {
        // Made inside the loop so that each iteration, which stands for one image, also pays for
        // setting up its converter.
        const std::unique_ptr<ColorRowConverter> converter = space->CreateRowConverter(1.0f);
        for (size_t y = 0; y < kSide; ++y) {
            converter->Convert(rows[y % kRows], argb);
            // Each row overwrites the last in argb, so the buffer is marked as used to keep the
            // compiler from dropping the work.
            benchmark::DoNotOptimize(argb.data());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSide * kSide));
}

void PerColour(benchmark::State& state, const std::shared_ptr<ColorSpace>& space, float low, float high)
{
    const std::vector<std::vector<float>> rows = Rows(*space, low, high);
    const size_t n = static_cast<size_t>(space->GetComponentCount());
    std::vector<uint32_t> argb(kSide);
    std::vector<uint32_t> bulk(kSide);
    // Needed only for the check after the loop, so it is made outside the timing. It gets the same
    // 1.0f as ToARGB, or the pixels could not be compared.
    const std::unique_ptr<ColorRowConverter> converter = space->CreateRowConverter(1.0f);
    for (auto _ : state) {
        for (size_t y = 0; y < kSide; ++y) {
            const std::vector<float>& row = rows[y % kRows];
            // Component values lie side by side, so pixel x starts at x * n and the span covers
            // just its n values.
            for (size_t x = 0; x < kSide; ++x)
                argb[x] = space->MakeColorFromComponents(std::span<const float>(row.data() + x * n, n))
                              ->ToARGB(1.0f);
            benchmark::DoNotOptimize(argb.data());
        }
    }
    // The bulk conversion gives the same pixels.
    converter->Convert(rows[(kSide - 1) % kRows], bulk);
    // After the loop argb holds only the last row, number 2999 % 17 = 7, so that is the row
    // compared. A difference marks the whole run as an error.
    if (bulk != argb)
        state.SkipWithError("the bulk conversion differs from colour by colour");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSide * kSide));
}

// 8-bit Separation samples looked up in the level table a converter builds once per image.
void SeparationLevels(benchmark::State& state)
{
    const std::shared_ptr<ColorSpace>& space = TheSpaces().separation;
    std::vector<float> levels(256);
    // The table maps each byte code to its component value, as a Decode of 0 to 1 would: code 51
    // becomes 0.2.
    for (size_t code = 0; code < 256; ++code)
        levels[code] = static_cast<float>(code) / 255.0f;
    std::vector<std::vector<uint8_t>> rows(kRows, std::vector<uint8_t>(kSide));
    for (size_t y = 0; y < kRows; ++y)
        for (size_t x = 0; x < kSide; ++x)
            rows[y][x] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
    std::vector<uint32_t> argb(kSide);
    for (auto _ : state) {
        const std::unique_ptr<ColorRowConverter> converter = space->CreateRowConverter(1.0f);
        // The levels must be prepared before ConvertLevels can look codes up. Doing it inside the
        // loop counts the table's cost once per image.
        converter->PrepareLevels(levels);
        for (size_t y = 0; y < kSide; ++y) {
            converter->ConvertLevels(rows[y % kRows], argb);
            benchmark::DoNotOptimize(argb.data());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSide * kSide));
}

// The wrappers below choose the space and the range of its values. Both ways of converting a space
// must be given the same range, or their times would cover different colours.
void BM_Bulk_CMYK(benchmark::State& state)
{
    Bulk(state, TheSpaces().cmyk, 0.0f, 1.0f);
}
void BM_PerColour_CMYK(benchmark::State& state)
{
    PerColour(state, TheSpaces().cmyk, 0.0f, 1.0f);
}
void BM_Bulk_Lab(benchmark::State& state)
{
    Bulk(state, TheSpaces().lab, -100.0f, 100.0f);
}
void BM_PerColour_Lab(benchmark::State& state)
{
    PerColour(state, TheSpaces().lab, -100.0f, 100.0f);
}
void BM_Bulk_Separation(benchmark::State& state)
{
    Bulk(state, TheSpaces().separation, 0.0f, 1.0f);
}
void BM_Bulk_SeparationLevels(benchmark::State& state)
{
    SeparationLevels(state);
}
void BM_PerColour_Separation(benchmark::State& state)
{
    PerColour(state, TheSpaces().separation, 0.0f, 1.0f);
}
void BM_Bulk_DeviceN(benchmark::State& state)
{
    Bulk(state, TheSpaces().deviceN, 0.0f, 1.0f);
}
void BM_PerColour_DeviceN(benchmark::State& state)
{
    PerColour(state, TheSpaces().deviceN, 0.0f, 1.0f);
}

} // namespace

// The iteration counts are fixed because one iteration already converts 9,000,000 pixels; the
// colour-by-colour runs make do with a single pass.
BENCHMARK(BM_Bulk_CMYK)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PerColour_CMYK)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Bulk_Lab)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PerColour_Lab)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Bulk_Separation)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Bulk_SeparationLevels)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PerColour_Separation)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Bulk_DeviceN)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PerColour_DeviceN)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
