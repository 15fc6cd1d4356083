/*
 * Loads and evaluates the PDF functions found in real files of the test corpus. For each selected
 * file the test walks the cross-reference table, loads each object in use, and gathers both the
 * objects that are functions themselves and the function dictionaries nested inside them.
 * CheckFunction works out from the dictionary alone whether a function can be built, compares that
 * with what the loader returned, and then samples the result. The file has to be opened and its
 * security settled before objects are read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/colour/PDF_Function.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/security/FileSecurity.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/support/Corpus.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/RaisedError.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Every object of the corpus files with shadings, Separation or DeviceN spaces that has a
// FunctionType: it loads (or gives none exactly where the file lacks its Domain, or the Range
// of a sampled or calculator function), without an engine error, and evaluates at the low
// ends, the middle and the high ends of its Domain to n finite values within its Range.
class FunctionCorpus : public testing::TestWithParam<CorpusFile>
{
};

// Gives null for anything but a stream or a dictionary. The result points into the object, which
// must outlive it.
const PDFObjectDictionary* DictionaryOf(const PDFObject& object)
{
    if (const auto* stream = ObjectCast<PDFObjectStream>(&object))
        return &stream->GetDictionary();
    return ObjectCast<PDFObjectDictionary>(&object);
}

// Accepts null. A true answer guarantees a dictionary with an integer FunctionType, which
// CheckFunction dereferences without asking again.
bool IsFunction(const PDFObject* object)
{
    const PDFObjectDictionary* dictionary = object ? DictionaryOf(*object) : nullptr;
    return dictionary && ObjectCast<PDFObjectInt>(dictionary->Get("FunctionType"));
}

// The function dictionaries written directly inside the value (not the value itself).
void DirectFunctionsIn(const PDFObject& value, std::vector<const PDFObjectDictionary*>& found, int depth)
{
    // Bounds the recursion on deeply nested values; functions below that depth are not collected.
    if (depth > 32)
        return;
    // A match is searched further as well, so a stitching function nested in the value that holds
    // two exponential ones adds three entries.
    auto visit = [&](const PDFObject& inner) {
        if (const auto* dictionary = ObjectCast<PDFObjectDictionary>(&inner);
            dictionary && IsFunction(dictionary))
            found.push_back(dictionary);
        DirectFunctionsIn(inner, found, depth + 1);
    };
    if (const auto* array = ObjectCast<PDFObjectArray>(&value)) {
        for (const auto& element : *array)
            visit(*element);
    } else if (const PDFObjectDictionary* dictionary = DictionaryOf(value)) {
        for (const auto& [key, entry] : *dictionary)
            visit(*entry);
    }
}

// Expects an object that passed IsFunction. The caller supplies the loader because nested
// functions have no reference to load through. A fatal check here leaves only this helper, so the
// test goes on with the next function.
void CheckFunction(const PDFObject& object, const std::function<std::unique_ptr<CPDF_Function>()>& load)
{
    const PDFObjectDictionary& dictionary = *DictionaryOf(object);
    const bool stream = ObjectCast<PDFObjectStream>(&object) != nullptr;
    std::unique_ptr<CPDF_Function> function;
    const RaisedError error = CatchEngineError([&] { function = load(); });
    ASSERT_EQ(error.code, -1) << error.text;
    const int64_t kind = ObjectCast<PDFObjectInt>(dictionary.Get("FunctionType"))->GetInteger();
    const bool streamKind = kind == 0 || kind == 4;
    // Types 0 and 4 must be streams with Domain and Range; types 2 and 3 must be plain
    // dictionaries with Domain, their Range being optional. Any other type must give no function.
    const bool buildable = (streamKind ? stream : (kind == 2 || kind == 3) && !stream) &&
                           dictionary.Get("Domain") && (!streamKind || dictionary.Get("Range"));
    ASSERT_EQ(function != nullptr, buildable);
    if (!function)
        return;
    EXPECT_EQ(function->GetType(), kind);

    const std::span<const float> domain = function->GetDomain();
    const std::span<const float> range = function->GetRange();
    std::vector<float> outputs;
    for (float t : {0.0f, 0.5f, 1.0f}) {
        std::vector<float> inputs;
        // All inputs move together: for a Domain of -1 3 the samples are -1, 1 and 3.
        for (int32_t i = 0; i < function->GetInputCount(); ++i)
            inputs.push_back(domain[2 * i] + t * (domain[2 * i + 1] - domain[2 * i]));
        function->Evaluate(inputs, outputs);
        ASSERT_EQ(outputs.size(), static_cast<size_t>(function->GetOutputCount()));
        for (size_t j = 0; j < outputs.size(); ++j) {
            EXPECT_TRUE(std::isfinite(outputs[j])) << "output " << j;
            // Without a Range only finiteness is checked; with one of four numbers, outputs 0 and
            // 1 are also held to their bounds.
            if (2 * j + 1 < range.size()) {
                EXPECT_GE(outputs[j], range[2 * j]) << "output " << j;
                EXPECT_LE(outputs[j], range[2 * j + 1]) << "output " << j;
            }
        }
    }
}

TEST_P(FunctionCorpus, EveryFunctionLoadsAndEvaluates)
{
    const CorpusFile& entry = GetParam();
    std::unique_ptr<OpenFile> open;
    const RaisedError opened = CatchEngineError([&] {
        open = Open(CorpusPath(entry));
        SettleFileSecurity(open->file, CAString(CorpusFile::Password(entry.userPassword).value_or("")));
    });
    if (opened.code != -1)
        GTEST_SKIP() << "the reader refuses this file: " << opened.text;

    CPDF_File& file = open->file;
    int functions = 0;
    // Starts at 1 because object 0 heads the list of free entries.
    for (uint32_t number = 1; number <= file.GetXrefTable()->GetHighestNumber(); ++number) {
        XrefEntry where;
        if (!file.GetXrefTable()->FindEntry(number, where) || (where.type != 1 && where.type != 2))
            continue;
        // For a type 2 entry, an object inside an object stream, the generation is 0 by
        // definition.
        const PDFObjectReference reference(number, where.type == 1 ? where.generation : 0);
        const std::shared_ptr<PDFObject> object = file.LoadObjByRef(reference);
        SCOPED_TRACE("object " + std::to_string(number));
        // The object itself, through its reference, and the functions written inside it.
        if (IsFunction(object.get())) {
            ++functions;
            CheckFunction(*object, [&] { return CPDF_Function::Load(&reference, file); });
        }
        // These pointers lead into the loaded object, which stays alive until the end of this
        // pass.
        std::vector<const PDFObjectDictionary*> direct;
        DirectFunctionsIn(*object, direct, 0);
        for (const PDFObjectDictionary* dictionary : direct) {
            ++functions;
            CheckFunction(*dictionary, [&] { return CPDF_Function::LoadFromDictionary(*dictionary, file); });
        }
    }
    // Puts the count in the test report; a file with no functions still passes.
    RecordProperty("functions", functions);
}

std::vector<CorpusFile> FilesWithFunctions()
{
    std::vector<CorpusFile> files;
    for (const CorpusFile& file : CorpusFiles()) {
        // The shading tag is matched as a substring, so tags that merely contain it count too.
        const bool tagged = file.HasTag("cs-separation") || file.HasTag("cs-devicen") ||
                            file.tags.find("shading-type") != std::string::npos;
        if (tagged && CorpusFile::Password(file.userPassword))
            files.push_back(file);
    }
    return files;
}

INSTANTIATE_TEST_SUITE_P(Corpus, FunctionCorpus, testing::ValuesIn(FilesWithFunctions()),
                         [](const testing::TestParamInfo<CorpusFile>& info) { return info.param.testName; });
// With no matching files the suite has no instances, which gtest would otherwise report as a
// failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FunctionCorpus);

} // namespace
