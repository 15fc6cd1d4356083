// Feeds arbitrary bytes to calculator functions: the first byte chooses the counts of inputs and
// outputs, the next bytes give the inputs, the rest is the program text, loaded from a stream as
// a file's function would be and evaluated. Traps when an evaluation breaks its promise: an
// output count other than n, a NaN or infinite output, a value outside the Range. Engine errors
// are the expected outcome of bad input and are ignored.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/colour/PDF_Function.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/filters/FilterType.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"

using namespace Zelk;

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::unique_ptr<PDFObjectArray> Pairs(size_t count, float low, float high)
{
    auto array = std::make_unique<PDFObjectArray>();
    for (size_t i = 0; i < count; ++i) {
        array->Add(std::make_unique<PDFObjectReal>(low));
        array->Add(std::make_unique<PDFObjectReal>(high));
    }
    return array;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t inputCount = data[0] % 8;
    const size_t outputCount = (data[0] >> 3) % 8;
    if (size < 1 + inputCount)
        return 0;
    std::vector<float> inputs;
    for (size_t i = 0; i < inputCount; ++i)
        inputs.push_back(static_cast<float>(data[1 + i]) / 64.0f - 2.0f);
    const std::string program(reinterpret_cast<const char*>(data) + 1 + inputCount, size - 1 - inputCount);

    static CriticalSection lock;
    static CPDF_File file(&lock);
    PDFObjectStream stream(program, FilterType::None);
    stream.Set(CAString("FunctionType"), std::make_unique<PDFObjectInt>(4));
    stream.Set(CAString("Domain"), Pairs(inputCount, -1.0f, 1.0f));
    stream.Set(CAString("Range"), Pairs(outputCount, -100.0f, 100.0f));
    try {
        std::unique_ptr<CPDF_Function> function = CPDF_Function::LoadFromStream(stream, file);
        Require(function != nullptr);
        std::vector<float> outputs;
        function->Evaluate(inputs, outputs);
        Require(outputs.size() == outputCount);
        for (float value : outputs)
            Require(std::isfinite(value) && value >= -100.0f && value <= 100.0f);
    } catch (const CZelk_Exception&) {
    }
    return 0;
}
