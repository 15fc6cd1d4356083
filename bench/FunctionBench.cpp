// Function evaluation as shadings and Separation or DeviceN images use it: once per colour stop
// or pixel. A calculator tint transform (one input to CMYK), a two-input sampled function with
// three outputs and a stitching of four exponentials are each evaluated many times over
// changing inputs. The allocations counter must stay 0: an evaluation reuses the caller's vector
// and keeps its operand stack on the stack.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/content/colour/PDF_Function.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/filters/FilterType.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"

#include "bench/BenchObjects.h"

namespace {

using ZelkBench::Numbers;

// Measures how fast PDF functions evaluate and whether doing so touches the heap. The replaced
// global operator new raises this counter; three functions are loaded once and shared, and a
// common loop evaluates the chosen one and reports the counter's rise. Loading and buffer set-up
// come before the first reading, so they stay out of the result.
std::atomic<long long> g_allocations{0};

} // namespace

// Replaces the operator for the whole program. The default array form forwards here and is counted
// too; direct malloc calls are not.
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may return null for zero bytes, which would be taken for exhaustion here.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

// Memory comes from malloc above, so both delete forms must return it with free.
void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

using namespace Zelk;

namespace {

struct Functions
{
    // Declared before the file, which takes its address. Members are destroyed in reverse:
    // functions, file, then lock.
    CriticalSection lock;
    CPDF_File file{&lock};
    std::unique_ptr<CPDF_Function> calculator;
    std::unique_ptr<CPDF_Function> sampled;
    std::unique_ptr<CPDF_Function> stitching;

    Functions()
    {
        // Each dup and exch keeps the input on top of the finished products until the last mul
        // consumes it. Input 1 leaves 0.15, 0.6, 0.95, 0.05.
        PDFObjectStream program("{ dup 0.15 mul exch dup 0.6 mul exch dup 0.95 mul exch 0.05 mul }",
                                FilterType::None);
        program.Set(CAString("FunctionType"), std::make_unique<PDFObjectInt>(4));
        program.Set(CAString("Domain"), Numbers({0, 1}));
        program.Set(CAString("Range"), Numbers({0, 1, 0, 1, 0, 1, 0, 1}));
        calculator = CPDF_Function::LoadFromStream(program, file);

        std::string samples;
        // The first input varies fastest, as sampled functions require. Factor 17 spreads 0 to 15
        // over 0 to 255; x = 1, y = 2 gives bytes 17, 34, 24.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                samples +=
                    {static_cast<char>(x * 17), static_cast<char>(y * 17), static_cast<char>((x + y) * 8)};
        PDFObjectStream grid(samples, FilterType::None);
        grid.Set(CAString("FunctionType"), std::make_unique<PDFObjectInt>(0));
        grid.Set(CAString("Domain"), Numbers({0, 1, 0, 1}));
        grid.Set(CAString("Range"), Numbers({0, 1, 0, 1, 0, 1}));
        grid.Set(CAString("Size"), Numbers({16, 16}));
        grid.Set(CAString("BitsPerSample"), std::make_unique<PDFObjectInt>(8));
        sampled = CPDF_Function::LoadFromStream(grid, file);

        PDFObjectDictionary stops;
        stops.Set(CAString("FunctionType"), std::make_unique<PDFObjectInt>(3));
        stops.Set(CAString("Domain"), Numbers({0, 1}));
        // Three bounds split the domain among four functions, and Encode stretches each part to 0
        // to 1: input 0.3 becomes (0.3 - 0.25) / 0.25 = 0.2 in the second.
        stops.Set(CAString("Bounds"), Numbers({0.25f, 0.5f, 0.75f}));
        stops.Set(CAString("Encode"), Numbers({0, 1, 0, 1, 0, 1, 0, 1}));
        auto list = std::make_unique<PDFObjectArray>();
        for (int i = 0; i < 4; ++i) {
            auto exponential = std::make_unique<PDFObjectDictionary>();
            exponential->Set(CAString("FunctionType"), std::make_unique<PDFObjectInt>(2));
            exponential->Set(CAString("Domain"), Numbers({0, 1}));
            exponential->Set(CAString("C0"), Numbers({0.1f * i, 0.2f, 0.9f - 0.1f * i}));
            exponential->Set(CAString("C1"), Numbers({0.1f * i + 0.1f, 0.8f, 0.8f - 0.1f * i}));
            exponential->Set(CAString("N"), std::make_unique<PDFObjectReal>(1.5f));
            list->Add(std::move(exponential));
        }
        stops.Set(CAString("Functions"), std::move(list));
        stitching = CPDF_Function::LoadFromDictionary(stops, file);
    }

    static Functions& Get()
    {
        static Functions functions;
        return functions;
    }
};

void Evaluate(benchmark::State& state, const CPDF_Function* function)
{
    if (!function) {
        state.SkipWithError("the function did not load");
        return;
    }
    const int32_t m = function->GetInputCount();
    std::vector<float> inputs(static_cast<size_t>(m), 0.0f);
    std::vector<float> outputs;
    // Room for up to four outputs is made before counting starts, so filling the vector need not
    // allocate.
    outputs.reserve(8);
    long long evaluations = 0;
    const long long before = g_allocations.load();
    for (auto _ : state) {
        // Each input stays within 0 to 1 and moves at its own pace: evaluation 400 uses 200/999
        // and 600/999.
        for (int32_t i = 0; i < m; ++i)
            inputs[static_cast<size_t>(i)] = static_cast<float>((evaluations * (i + 3)) % 1000) / 999.0f;
        function->Evaluate(inputs, outputs);
        benchmark::DoNotOptimize(outputs.data());
        ++evaluations;
    }
    // The right side is evaluated first, so creating the counter's map entry is not counted.
    state.counters["allocations"] = static_cast<double>(g_allocations.load() - before);
    state.SetItemsProcessed(evaluations);
}

void BM_CalculatorTintTransform(benchmark::State& state)
{
    Evaluate(state, Functions::Get().calculator.get());
}

void BM_SampledTwoInputs(benchmark::State& state)
{
    Evaluate(state, Functions::Get().sampled.get());
}

void BM_StitchingOfExponentials(benchmark::State& state)
{
    Evaluate(state, Functions::Get().stitching.get());
}

BENCHMARK(BM_CalculatorTintTransform)->Iterations(3000000);
BENCHMARK(BM_SampledTwoInputs)->Iterations(3000000);
BENCHMARK(BM_StitchingOfExponentials)->Iterations(3000000);

} // namespace

BENCHMARK_MAIN();
