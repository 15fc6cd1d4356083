/*
 * Builds small PDF function objects as text, loads them through the engine and checks what they
 * evaluate to, for the exponential, stitching, sampled and calculator kinds. A table of cases
 * covers the ordinary path: its objects go to LoadFunctionFile, the function or error that comes
 * back is checked, and only a function that loaded is evaluated and compared by ExpectOutputs. Bad
 * input can end as no function, as a load error, or as a function that loads and gives zeros, and
 * the table keeps these apart. The remaining tests cover list exceptions, sharing of subfunctions
 * and sample tables, the nesting bound, calculator operators, the process locale and concurrent
 * evaluation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/colour/PDF_Function.h"
#include "engine/content/colour/PDF_Function_PostScript.h"
#include "engine/content/colour/PDF_Function_Sampled.h"
#include "engine/content/colour/PDF_Function_Stitching.h"
#include "engine/objects/base/ZelkList.h"
#include "tests/engine/content/colour/FunctionFixtures.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// How loading must end. CasesLoadAndEvaluate switches on this to decide which checks apply and
// whether there is anything to evaluate.
enum class Outcome
{
    // Also the outcome for functions whose entries do not fit together, such as Bounds that are
    // too short or a calculator program with an unknown word: they load, and the fault shows as
    // zeros when they are evaluated.
    Loads,
    None,      // the factory gives no function
    LoadError, // CObjects_Exception 21
};

// One call of Evaluate and what it must give. The number of outputs is checked as well as their
// values, so a function that fails must still give one zero for each output.
struct Evaluation
{
    // One value for each pair in the Domain. There must be at least one, because the test's trace
    // message reads the first.
    std::vector<float> inputs;
    std::vector<float> outputs;
};

// One row of the table: the objects of a small file, how loading them must end, and the
// evaluations to make afterwards.
struct Case
{
    std::string name;
    std::map<int, std::string> objects; // object 1 is the function
    Outcome outcome;
    // Empty unless the outcome is Loads: for the other two there is no function to call, and the
    // test moves on before reading this.
    std::vector<Evaluation> evaluations;
};

// Gives back its input, so at any input but 0 a working subfunction can be told from a refused
// one, which gives 0.
const std::string kIdentity = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";

// The entries join FunctionType in the stream's dictionary and the samples become its data.
// Leaving out an entry, or passing fewer bytes than the grid needs, is how the cases make faulty
// functions.
std::string Sampled(const std::string& entries, const std::string& samples)
{
    return StreamBody("/FunctionType 0 " + entries, samples);
}

// The program is passed with its own braces, so that cases can leave a block open or nest blocks
// to a chosen depth. Domain and Range come as one string, so that a case can drop the Range.
std::string Calculator(const std::string& domainAndRange, const std::string& program)
{
    return StreamBody("/FunctionType 4 " + domainAndRange, program);
}

// Takes the bytes as numbers so that zeros survive: a string made from a plain literal would end
// at its first zero byte.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    // Values from 128 to 255 do not fit a signed char; the cast keeps their bit pattern, so 0xFF
    // is stored as the byte FF.
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

// A program pushing 1 count times.
std::string Pushes(int count)
{
    // The function's input is already on the stack when the program starts, so Pushes(99) reaches
    // 100 values and Pushes(100) reaches 101. The single output is taken from the bottom of the
    // stack, which is why the case that fits expects the input 0.5 and not 1.
    std::string program = "{";
    for (int i = 0; i < count; ++i)
        program += " 1";
    return program + " }";
}

// A chain of stitching functions, object i using object i + 1, ending in the identity.
std::map<int, std::string> StitchingChain(int length)
{
    // Every link passes its input on unchanged, so the chain gives x when all its links load. If a
    // link is refused for its depth, its zero comes up through the links above it: 0.5 gives 0.5
    // at the bound and 0 one link past it.
    std::map<int, std::string> objects;
    // A stitching function needs one bound fewer than it has subfunctions, so with a single
    // subfunction Bounds is empty, though it must still be present.
    for (int i = 1; i <= length; ++i)
        objects[i] = "<< /FunctionType 3 /Domain [0 1] /Range [0 1] /Functions [" + std::to_string(i + 1) +
                     " 0 R] /Bounds [] /Encode [0 1] >>";
    // The chain needs an end that is not a stitching function, so the objects number length + 1
    // while the nesting is length.
    objects[length + 1] = kIdentity;
    return objects;
}

// Rows are grouped by function kind. In the first stitching row the input 0.5 lies on the bound
// and so belongs to the second interval, whose Encode [1 0] turns it into 1: the result is 10 + 1
// * (20 - 10) = 20. At 0.75 the encoded input is 0.5 and the result 15. Rows that expect zeros use
// inputs at which a working function would give something else.
std::vector<Case> Cases()
{
    // In the sampled row with Encode and Decode, input 0.5 under Encode [2 0] lands on grid point
    // 1, sample 51, and Decode [1 0] gives 1 - 51/255 = 0.8. The 12-bit row splits AB C1 23 into
    // 0xABC = 2748 and 0x123 = 291. The row with too many inputs has 2^17 one-bit samples, only 16
    // KB, so it is refused for its inputs and not for its size, unlike the 65536 by 65536 grid of
    // 32-bit samples, which would need 16 GB.
    return {
        // ---- exponential ----
        {"x squared, input clipped to the Domain",
         {{1, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 2 >>"}},
         Outcome::Loads,
         {{{0.5f}, {0.25f}}, {{2.0f}, {1.0f}}, {{-1.0f}, {0.0f}}}},
        {"no C0, C1 or Range: one output x^N",
         {{1, "<< /FunctionType 2 /Domain [0 10] /N 3 >>"}},
         Outcome::Loads,
         {{{2.0f}, {8.0f}}}},
        {"C0 and C1 blend per output, Range clips",
         {{1, "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 4] /N 1 /Range [0 1 0 1 0 2] >>"}},
         Outcome::Loads,
         {{{0.25f}, {0.75f, 0.25f, 1.0f}}}},
        {"non-numbers in C1 read as 0",
         {{1, "<< /FunctionType 2 /Domain [0 1] /C1 [/x 1] /N 1 >>"}},
         Outcome::Loads,
         {{{1.0f}, {0.0f, 1.0f}}}},
        {"C0 and C1 of different lengths give zeros",
         {{1, "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1] /N 1 >>"}},
         Outcome::Loads,
         {{{0.5f}, {0.0f, 0.0f}}}},
        {"arrays behind references",
         {{1, "<< /FunctionType 2 /Domain 2 0 R /C1 3 0 R /N 4 0 R >>"}, {2, "[0 1]"}, {3, "[2]"}, {4, "1"}},
         Outcome::Loads,
         {{{0.5f}, {1.0f}}}},
        {"exponential without N", {{1, "<< /FunctionType 2 /Domain [0 1] >>"}}, Outcome::LoadError, {}},
        {"no Domain", {{1, "<< /FunctionType 2 /N 1 >>"}}, Outcome::None, {}},
        {"no FunctionType", {{1, "<< /Domain [0 1] /N 1 >>"}}, Outcome::None, {}},
        {"unknown FunctionType", {{1, "<< /FunctionType 1 /Domain [0 1] /N 1 >>"}}, Outcome::None, {}},
        {"a stream type given as a dictionary",
         {{1, "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>"}},
         Outcome::None,
         {}},
        {"a dictionary type given as a stream",
         {{1, StreamBody("/FunctionType 2 /Domain [0 1] /N 1", "")}},
         Outcome::None,
         {}},
        {"not a function", {{1, "[0 1]"}}, Outcome::None, {}},

        // ---- stitching ----
        {"a bound belongs to the interval that starts there, Encode maps each interval",
         {{1, "<< /FunctionType 3 /Domain [0 1] /Functions [2 0 R 3 0 R] /Bounds [0.5] /Encode [0 1 1 0] >>"},
          {2, kIdentity},
          {3, "<< /FunctionType 2 /Domain [0 1] /C0 [10] /C1 [20] /N 1 >>"}},
         Outcome::Loads,
         {{{0.25f}, {0.5f}}, {{0.5f}, {20.0f}}, {{0.75f}, {15.0f}}, {{1.0f}, {10.0f}}, {{-5.0f}, {0.0f}}}},
        {"three intervals with direct subfunctions and a Range",
         {{1, "<< /FunctionType 3 /Domain [0 3] /Range [0 2.5] /Bounds [1 2] /Encode [0 1 0 1 0 1] "
              "/Functions [<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> "
              "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [2] /N 1 >> "
              "<< /FunctionType 2 /Domain [0 1] /C0 [2] /C1 [3] /N 1 >>] >>"}},
         Outcome::Loads,
         {{{0.5f}, {0.5f}}, {{1.0f}, {1.0f}}, {{1.5f}, {1.5f}}, {{2.0f}, {2.0f}}, {{2.9f}, {2.5f}}}},
        {"Bounds too short give zeros",
         {{1, "<< /FunctionType 3 /Domain [0 1] /Functions [2 0 R 2 0 R 2 0 R] /Bounds [0.5] "
              "/Encode [0 1 0 1 0 1] >>"},
          {2, kIdentity}},
         Outcome::Loads,
         {{{0.25f}, {0.0f}}}},
        {"Encode too short gives zeros",
         {{1, "<< /FunctionType 3 /Domain [0 1] /Functions [2 0 R 2 0 R] /Bounds [0.5] /Encode [0 1] >>"},
          {2, kIdentity}},
         Outcome::Loads,
         {{{0.25f}, {0.0f}}}},
        {"a subfunction that fails to load gives zeros in its interval",
         {{1, "<< /FunctionType 3 /Domain [0 1] /Functions [2 0 R 3 0 R] /Bounds [0.5] /Encode [0 1 0 1] >>"},
          {2, kIdentity},
          {3, "<< /FunctionType 9 /Domain [0 1] >>"}},
         Outcome::Loads,
         {{{0.25f}, {0.5f}}, {{0.75f}, {0.0f}}}},
        {"a stitching function that names itself stops at the repeated reference",
         {{1, "<< /FunctionType 3 /Domain [0 1] /Functions [2 0 R 1 0 R] /Bounds [0.5] /Encode [0 1 0 1] >>"},
          {2, kIdentity}},
         Outcome::Loads,
         {{{0.25f}, {0.25f * 2}}, {{0.75f}, {0.0f}}}},
        {"two stitching functions that name each other",
         {{1, "<< /FunctionType 3 /Domain [0 1] /Functions [3 0 R] /Bounds [] /Encode [0 1] >>"},
          {3, "<< /FunctionType 3 /Domain [0 1] /Functions [2 0 R 1 0 R] /Bounds [0.5] /Encode [0 1 0 1] >>"},
          {2, kIdentity}},
         Outcome::Loads,
         {{{0.25f}, {0.5f}}, {{0.75f}, {0.0f}}}},
        {"a chain of stitching functions within the nesting bound",
         StitchingChain(CPDF_Function::kMaxNesting),
         Outcome::Loads,
         {{{0.5f}, {0.5f}}}},
        {"a chain of stitching functions past the nesting bound gives zeros",
         StitchingChain(CPDF_Function::kMaxNesting + 1),
         Outcome::Loads,
         {{{0.5f}, {0.0f}}}},
        {"stitching without Functions",
         {{1, "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] >>"}},
         Outcome::LoadError,
         {}},
        {"stitching without Bounds",
         {{1, "<< /FunctionType 3 /Domain [0 1] /Functions [2 0 R] /Encode [0 1] >>"}, {2, kIdentity}},
         Outcome::LoadError,
         {}},
        {"stitching without Encode",
         {{1, "<< /FunctionType 3 /Domain [0 1] /Functions [2 0 R] /Bounds [] >>"}, {2, kIdentity}},
         Outcome::LoadError,
         {}},

        // ---- sampled ----
        {"8-bit samples 0 and 255: linear between them",
         {{1, Sampled("/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8", Bytes({0, 255}))}},
         Outcome::Loads,
         {{{0.25f}, {0.25f}}, {{1.0f}, {1.0f}}, {{7.0f}, {1.0f}}}},
        {"4-bit samples: 0x1F holds 1, then 15",
         {{1, Sampled("/Domain [0 1] /Range [0 15] /Size [2] /BitsPerSample 4", Bytes({0x1F}))}},
         Outcome::Loads,
         {{{0.0f}, {1.0f}}, {{1.0f}, {15.0f}}, {{0.5f}, {8.0f}}}},
        {"1-bit samples, high bit first",
         {{1, Sampled("/Domain [0 3] /Range [0 1] /Size [4] /BitsPerSample 1", Bytes({0xB0}))}},
         Outcome::Loads,
         {{{0.0f}, {1.0f}}, {{1.0f}, {0.0f}}, {{2.0f}, {1.0f}}, {{3.0f}, {1.0f}}}},
        {"2-bit samples",
         {{1, Sampled("/Domain [0 3] /Range [0 3] /Size [4] /BitsPerSample 2", Bytes({0x1B}))}},
         Outcome::Loads,
         {{{0.0f}, {0.0f}}, {{1.0f}, {1.0f}}, {{2.0f}, {2.0f}}, {{3.0f}, {3.0f}}}},
        {"12-bit samples across byte boundaries",
         {{1,
           Sampled("/Domain [0 1] /Range [0 4095] /Size [2] /BitsPerSample 12", Bytes({0xAB, 0xC1, 0x23}))}},
         Outcome::Loads,
         {{{0.0f}, {2748.0f}}, {{1.0f}, {291.0f}}}},
        {"16-bit samples",
         {{1, Sampled("/Domain [0 1] /Range [0 65535] /Size [2] /BitsPerSample 16",
                      Bytes({0x12, 0x34, 0xFF, 0xFF}))}},
         Outcome::Loads,
         {{{0.0f}, {4660.0f}}, {{1.0f}, {65535.0f}}}},
        {"24-bit samples",
         {{1, Sampled("/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 24",
                      Bytes({0, 0, 0, 0xFF, 0xFF, 0xFF}))}},
         Outcome::Loads,
         {{{0.5f}, {0.5f}}, {{1.0f}, {1.0f}}}},
        {"32-bit samples",
         {{1, Sampled("/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 32",
                      Bytes({0x80, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}))}},
         Outcome::Loads,
         {{{0.0f}, {0.5f}}, {{1.0f}, {1.0f}}}},
        {"two inputs, the first varying fastest, bilinear between the corners",
         {{1, Sampled("/Domain [0 1 0 1] /Range [0 255] /Size [2 2] /BitsPerSample 8",
                      Bytes({0, 100, 200, 255}))}},
         Outcome::Loads,
         {{{1.0f, 0.0f}, {100.0f}},
          {{0.0f, 1.0f}, {200.0f}},
          {{0.5f, 0.5f}, {138.75f}},
          {{0.25f, 0.75f}, {0.1875f * 0 + 0.0625f * 100 + 0.5625f * 200 + 0.1875f * 255}}}},
        {"two outputs per grid point",
         {{1, Sampled("/Domain [0 1] /Range [0 1 0 1] /Size [2] /BitsPerSample 8", Bytes({0, 255, 255, 0}))}},
         Outcome::Loads,
         {{{0.25f}, {0.25f, 0.75f}}}},
        {"Encode and Decode",
         {{1, Sampled("/Domain [0 1] /Range [0 1] /Size [3] /BitsPerSample 8 /Encode [2 0] /Decode [1 0]",
                      Bytes({0, 51, 255}))}},
         Outcome::Loads,
         {{{0.0f}, {0.0f}}, {{0.5f}, {0.8f}}, {{1.0f}, {1.0f}}}},
        {"samples beyond the data read as 0",
         {{1, Sampled("/Domain [0 1] /Range [0 1] /Size [3] /BitsPerSample 8", Bytes({0, 255}))}},
         Outcome::Loads,
         {{{0.5f}, {1.0f}}, {{1.0f}, {0.0f}}, {{0.75f}, {0.5f}}}},
        {"a sample only partly in the data reads as 0",
         {{1,
           Sampled("/Domain [0 1] /Range [0 65535] /Size [2] /BitsPerSample 16", Bytes({0x12, 0x34, 0xFF}))}},
         Outcome::Loads,
         {{{0.0f}, {4660.0f}}, {{1.0f}, {0.0f}}}},
        {"Encode too short gives zeros",
         {{1, Sampled("/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 /Encode [0]", Bytes({0, 255}))}},
         Outcome::Loads,
         {{{0.5f}, {0.0f}}}},
        {"a grid past the bound on decoded data",
         {{1, Sampled("/Domain [0 1 0 1] /Range [0 1] /Size [65536 65536] /BitsPerSample 32", "")}},
         Outcome::LoadError,
         {}},
        {"a grid whose size would overflow 64 bits",
         {{1, Sampled("/Domain [0 1 0 1 0 1] /Range [0 1] /Size [2000000000 2000000000 2000000000] "
                      "/BitsPerSample 32",
                      "")}},
         Outcome::LoadError,
         {}},
        {"too many inputs to interpolate",
         {{1,
           Sampled(
               "/Domain [0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1] /Range [0 1] "
               "/Size [2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2] /BitsPerSample 1",
               "")}},
         Outcome::LoadError,
         {}},
        {"Size below 1",
         {{1, Sampled("/Domain [0 1] /Range [0 1] /Size [0] /BitsPerSample 8", "")}},
         Outcome::LoadError,
         {}},
        {"fewer Size values than inputs",
         {{1, Sampled("/Domain [0 1 0 1] /Range [0 1] /Size [2] /BitsPerSample 8", "")}},
         Outcome::LoadError,
         {}},
        {"BitsPerSample not a sample width",
         {{1, Sampled("/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 7", "")}},
         Outcome::LoadError,
         {}},
        {"BitsPerSample 8 plus 2^32, never cut to 32 bits",
         {{1, Sampled("/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 4294967304", "")}},
         Outcome::LoadError,
         {}},
        {"sampled without Size",
         {{1, Sampled("/Domain [0 1] /Range [0 1] /BitsPerSample 8", "")}},
         Outcome::LoadError,
         {}},
        {"sampled without BitsPerSample",
         {{1, Sampled("/Domain [0 1] /Range [0 1] /Size [2]", "")}},
         Outcome::LoadError,
         {}},
        {"sampled without Range",
         {{1, Sampled("/Domain [0 1] /Size [2] /BitsPerSample 8", Bytes({0, 255}))}},
         Outcome::None,
         {}},

        // ---- calculator ----
        {"2 exp",
         {{1, Calculator("/Domain [0 10] /Range [0 100]", "{ 2 exp }")}},
         Outcome::Loads,
         {{{3.0f}, {9.0f}}}},
        {"1 exch sub",
         {{1, Calculator("/Domain [0 1] /Range [0 1]", "{ 1 exch sub }")}},
         Outcome::Loads,
         {{{0.25f}, {0.75f}}}},
        {"threshold with ifelse",
         {{1, Calculator("/Domain [0 1] /Range [0 1]", "{ 0.5 ge { 1 } { 0 } ifelse }")}},
         Outcome::Loads,
         {{{0.7f}, {1.0f}}, {{0.3f}, {0.0f}}}},
        {"two outputs, the deepest first",
         {{1, Calculator("/Domain [0 1] /Range [0 10 0 10]", "{ dup 2 mul }")}},
         Outcome::Loads,
         {{{1.0f}, {1.0f, 2.0f}}}},
        {"inputs are clipped, outputs clipped to the Range",
         {{1, Calculator("/Domain [0 1] /Range [0 1.5]", "{ 2 mul }")}},
         Outcome::Loads,
         {{{5.0f}, {1.5f}}, {{-5.0f}, {0.0f}}}},
        {"0 0 idiv fails the run: zeros for all outputs",
         {{1, Calculator("/Domain [0 1] /Range [0 1 0 1]", "{ 0 0 idiv }")}},
         Outcome::Loads,
         {{{0.5f}, {0.0f, 0.0f}}}},
        {"too few operands",
         {{1, Calculator("/Domain [0 1] /Range [0 1]", "{ add }")}},
         Outcome::Loads,
         {{{0.5f}, {0.0f}}}},
        {"too few values left for the outputs",
         {{1, Calculator("/Domain [0 1] /Range [0 1 0 1]", "{ }")}},
         Outcome::Loads,
         {{{0.5f}, {0.0f, 0.0f}}}},
        {"100 values fit the stack",
         {{1, Calculator("/Domain [0 1] /Range [0 1]", Pushes(99))}},
         Outcome::Loads,
         {{{0.5f}, {0.5f}}}},
        {"the 101st value fails the run",
         {{1, Calculator("/Domain [0 1] /Range [0 1]", Pushes(100))}},
         Outcome::Loads,
         {{{0.5f}, {0.0f}}}},
        {"100 nested blocks run",
         {{1, Calculator("/Domain [0 1] /Range [0 2]",
                         std::string(100, '{') + " 1 add " + std::string(100, '}'))}},
         Outcome::Loads,
         {{{0.5f}, {1.5f}}}},
        {"101 nested blocks are refused",
         {{1, Calculator("/Domain [0 1] /Range [0 2]",
                         std::string(101, '{') + " 1 add " + std::string(101, '}'))}},
         Outcome::Loads,
         {{{0.5f}, {0.0f}}}},
        {"a word not in the table leaves no program",
         {{1, Calculator("/Domain [0 1] /Range [0 2]", "{ 1 foo }")}},
         Outcome::Loads,
         {{{0.5f}, {0.0f}}}},
        {"an open block leaves no program",
         {{1, Calculator("/Domain [0 1] /Range [0 2]", "{ 1 add")}},
         Outcome::Loads,
         {{{0.5f}, {0.0f}}}},
        {"no spaces needed around braces and numbers",
         {{1, Calculator("/Domain [0 1] /Range [0 2]", "\t\n{1 add}")}},
         Outcome::Loads,
         {{{0.5f}, {1.5f}}}},
        {"calculator without Range", {{1, Calculator("/Domain [0 1]", "{ }")}}, Outcome::None, {}},
    };
}

// The tolerance is 0.0001 for expected values up to 1 in size and grows in proportion above that,
// because a float near 2147483647 cannot be held to a fixed small error.
void ExpectOutputs(const std::vector<float>& actual, const std::vector<float>& expected)
{
    // Must come before the loop, which indexes actual by the length of expected. A failed ASSERT
    // returns from this helper only, so the calling test goes on to its next check.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t j = 0; j < expected.size(); ++j)
        EXPECT_NEAR(actual[j], expected[j], 1e-4 * std::max(1.0f, std::fabs(expected[j]))) << "output " << j;
}

// Runs the whole table in one test. A failed ASSERT in the body itself ends the run at that row,
// while a failed EXPECT lets the rows after it be checked.
TEST(PDF_Function, CasesLoadAndEvaluate)
{
    // The range-for keeps the returned vector alive for the whole loop, so c may refer into it.
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        LoadedFunction loaded = LoadFunctionFile(c.objects);
        switch (c.outcome) {
        case Outcome::Loads:
            // Code -1 stands for no error. It is checked before the pointer so that a failure
            // prints the text of the error.
            ASSERT_EQ(loaded.error.code, -1) << loaded.error.text;
            ASSERT_NE(loaded.function, nullptr);
            break;
        case Outcome::None:
            EXPECT_EQ(loaded.error.code, -1) << loaded.error.text;
            EXPECT_EQ(loaded.function, nullptr);
            // Continues the loop over the cases, not the switch: the evaluation below would go
            // through a null pointer.
            continue;
        case Outcome::LoadError:
            // This and the None case both end with a null function; the error code is what tells a
            // function that was recognised but could not load from one the factory did not make.
            EXPECT_EQ(loaded.error.code, 21);
            EXPECT_TRUE(loaded.error.HasLine("Message: Error while loading function")) << loaded.error.text;
            EXPECT_EQ(loaded.function, nullptr);
            continue;
        }
        // Starts longer than any row's outputs and filled with a value that no row expects, so
        // Evaluate must both set the size and overwrite what is there. The same vector serves all
        // evaluations of a row, so results left from the previous call would show too.
        std::vector<float> outputs{42.0f, 42.0f, 42.0f, 42.0f, 42.0f};
        for (const Evaluation& e : c.evaluations) {
            SCOPED_TRACE("input " + std::to_string(e.inputs[0]));
            loaded.function->Evaluate(e.inputs, outputs);
            ExpectOutputs(outputs, e.outputs);
        }
    }
}

// The error names the function kind that could not load.
TEST(PDF_Function, LoadErrorsNameTheirFunction)
{
    // Each row leaves out one required entry: N, then Functions, then BitsPerSample. The expected
    // name is the fully qualified method that raised the error.
    const struct
    {
        std::map<int, std::string> objects;
        const char* function;
    } cases[] = {
        {{{1, "<< /FunctionType 2 /Domain [0 1] >>"}}, "Zelk::CPDF_Function_Exponent::Load"},
        {{{1, "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] >>"}},
         "Zelk::CPDF_Function_Stitching::Load"},
        {{{1, Sampled("/Domain [0 1] /Range [0 1] /Size [2]", "")}}, "Zelk::CPDF_Function_Sampled::Load"},
    };
    for (const auto& c : cases) {
        const LoadedFunction loaded = LoadFunctionFile(c.objects);
        EXPECT_EQ(loaded.error.code, 21);
        EXPECT_TRUE(loaded.error.HasLine(std::string("In function: ") + c.function)) << loaded.error.text;
    }
}

// An empty Functions array passes the check for a missing entry but fails when the list is used.
// The exception type belongs to the list, unlike the load error with code 21 that a missing
// Functions gives.
TEST(PDF_Function, EmptyFunctionsListRaisesTheListException)
{
    PdfBuilder builder;
    ScratchFolder folder("functions");
    builder.SetObject(1, "<< /FunctionType 3 /Domain [0 1] /Functions [] /Bounds [] /Encode [] >>");
    builder.SetObject(2, "<< /Type /Catalog >>");
    // The file needs a catalog for its trailer to name as Root; object 2 serves only for that, and
    // the function stays object 1.
    WriteFile(folder / "f.pdf", builder.Build("/Root 2 0 R"));
    std::unique_ptr<OpenFile> open = Open((folder / "f.pdf").string());
    const PDFObjectReference reference(1, 0);
    // Calls the factory directly, so that the exception reaches EXPECT_THROW with its own type
    // rather than as an error record.
    EXPECT_THROW(CPDF_Function::Load(&reference, open->file),
                 CPDF_Function_Stitching::Functions::ZelkListException);
}

// The Domain has two pairs, so Evaluate needs two inputs. Loading succeeds, since the function
// itself is sound; it is the call with a single input that raises the exception.
TEST(PDF_Function, FewerInputsThanTheDomainRaiseTheListException)
{
    const LoadedFunction loaded = LoadFunctionFile(
        Sampled("/Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8", Bytes({0, 1, 2, 3})));
    ASSERT_NE(loaded.function, nullptr);
    std::vector<float> outputs;
    const std::vector<float> one{0.5f};
    EXPECT_THROW(loaded.function->Evaluate(one, outputs), ZelkList<float>::ZelkListException);
}

// How many stitching functions deep a function goes.
int StitchingDepth(const CPDF_Function& function)
{
    // The cast gives null for the other function kinds, which count as depth 0: the identity alone
    // is 0, and a stitching function around it is 1.
    const auto* stitching = dynamic_cast<const CPDF_Function_Stitching*>(&function);
    if (!stitching)
        return 0;
    // Stays 0 when all subfunctions are null or of other kinds, so a stitching function counts at
    // least itself. Null entries are skipped because a refused subfunction leaves its place empty.
    // A shared subfunction is walked again at each place it is used, so a structure that doubles
    // at each level, like the first one in the next test, would take millions of visits.
    int deepest = 0;
    for (const auto& sub : stitching->GetFunctions())
        if (sub)
            deepest = std::max(deepest, StitchingDepth(*sub));
    return deepest + 1;
}

// A function named by many stitching functions is loaded once and shared; a shared function
// deeper than the nesting bound allows at the place it is used again is refused there.
TEST(PDF_Function, SubfunctionsNamedAgainAreShared)
{
    // Object k uses object k + 1 twice: without sharing, 2^24 loads.
    std::map<int, std::string> objects;
    // Must not exceed kMaxNesting, or the innermost levels would be refused and the result below
    // would be 0 instead of 1.
    constexpr int kLevels = 24;
    for (int k = 1; k <= kLevels; ++k) {
        const std::string next = std::to_string(k + 1) + " 0 R";
        objects[k] = "<< /FunctionType 3 /Domain [0 1] /Functions [" + next + " " + next +
                     "] /Bounds [0.5] /Encode [0 1 0 1] >>";
    }
    objects[kLevels + 1] = kIdentity;
    LoadedFunction loaded = LoadFunctionFile(objects);
    ASSERT_NE(loaded.function, nullptr);
    // The cast relies on object 1 being written with FunctionType 3. The count is asserted before
    // the two entries are indexed.
    const auto& functions = static_cast<const CPDF_Function_Stitching&>(*loaded.function).GetFunctions();
    ASSERT_EQ(functions.Count(), 2);
    // Compares addresses and not behaviour: two separate loads of object 2 would evaluate alike
    // but differ here.
    EXPECT_EQ(functions[0].get(), functions[1].get());
    std::vector<float> outputs;
    // 1 falls in the second interval, [0.5 1], and Encode maps it to 1 again, so it goes through
    // all the levels unchanged. A refused level would turn it into 0.
    const std::vector<float> input{1.0f};
    loaded.function->Evaluate(input, outputs);
    ExpectOutputs(outputs, {1.0f});

    // Objects 3, 4, ... each use the one before, so each is one stitching deeper; object 1 lists
    // them all. Each is used again inside the next one: where that would nest deeper than the
    // bound it is refused there, and no evaluation goes deeper than the bound.
    std::map<int, std::string> ladder{{2, kIdentity}};
    std::string all;
    std::string bounds;
    std::string encode;
    // Three times the bound, so the steps go well past the depth at which refusal begins.
    constexpr int kSteps = 3 * CPDF_Function::kMaxNesting;
    for (int s = 0; s < kSteps; ++s) {
        // Object 1 is the outer function and object 2 the identity, so the steps start at object
        // 3. Step 2 is object 5, which uses 4, then 3, then 2: three stitching functions, and four
        // with the outer one.
        const int k = s + 3;
        ladder[k] = "<< /FunctionType 3 /Domain [0 1] /Functions [" + std::to_string(k - 1) +
                    " 0 R] /Bounds [] /Encode [0 1] >>";
        all += std::to_string(k) + " 0 R ";
        // Step 0 starts at the lower end of the Domain and needs no bound. The others start at 1,
        // 2 and so on, which gives one bound fewer than there are subfunctions.
        if (s > 0)
            bounds += std::to_string(s) + " ";
        encode += "0 1 ";
    }
    // Interval s runs from s to s + 1 and is encoded to 0 to 1, so the input s + 0.5 reaches
    // object s + 3 as 0.5. This lets each step be evaluated on its own.
    ladder[1] = "<< /FunctionType 3 /Domain [0 " + std::to_string(kSteps) + "] /Functions [" + all +
                "] /Bounds [" + bounds + "] /Encode [" + encode + "] >>";
    LoadedFunction deep = LoadFunctionFile(ladder);
    ASSERT_NE(deep.function, nullptr);
    // Exactly the bound, neither more nor less: a smaller depth would mean that subfunctions still
    // within the bound had been refused too.
    EXPECT_EQ(StitchingDepth(*deep.function), CPDF_Function::kMaxNesting);
    for (int s = 0; s < kSteps; ++s) {
        SCOPED_TRACE(s);
        // Step s holds s + 2 stitching functions, the outer one included.
        const std::vector<float> at{static_cast<float>(s) + 0.5f};
        deep.function->Evaluate(at, outputs);
        // The last step that still works is kMaxNesting - 2. From the next one on, the refused
        // function inside gives 0, and the identity Encodes carry that up to the result.
        ExpectOutputs(outputs, {s + 2 <= CPDF_Function::kMaxNesting ? 0.5f : 0.0f});
    }
}

// Sampled functions of different objects (here, of different files) whose sample bytes are equal
// hold one table; a function with other bytes, or with a grid that reads fewer of them, holds its
// own; each evaluates as it would alone, and a table outlives a function that shared it.
TEST(PDF_Function, EqualSampleTablesAreHeldOnce)
{
    // A gradient of 200 steps over three outputs: 600 bytes, a table worth sharing.
    std::string ramp;
    // Step i holds the bytes i, 255 - i and i / 2. With i at most 199 they all fit in a byte, and
    // step 100 holds 100, 155 and 50.
    for (int i = 0; i < 200; ++i)
        ramp += Bytes({i, 255 - i, i / 2});
    std::string other = ramp;
    other[301] = static_cast<char>(7); // the second output at the 101st step
    const std::string entries = "/Domain [0 1] /Range [0 1 0 1 0 1] /BitsPerSample 8 /Size ";
    // A lambda that returns a value cannot use ASSERT, which returns nothing, so it only notes a
    // failure; the null checks that stop the test come after all four loads.
    const auto load = [&](const std::string& size, const std::string& bytes) {
        LoadedFunction loaded = LoadFunctionFile(Sampled(entries + size, bytes));
        EXPECT_NE(loaded.function, nullptr);
        return loaded;
    };
    const auto bytesOf = [](const LoadedFunction& loaded) {
        return static_cast<const CPDF_Function_Sampled&>(*loaded.function).GetSampleBytes();
    };
    // Held in an optional so that it can be destroyed in the middle of the test while the others
    // live on.
    std::optional<LoadedFunction> first = load("[200]", ramp);
    const LoadedFunction second = load("[200]", ramp);
    const LoadedFunction changed = load("[200]", other);
    // Given the same 600 bytes, but its grid of 199 points with three outputs reads only 597 of
    // them, so its table is not equal to the others.
    const LoadedFunction shorter = load("[199]", ramp);
    ASSERT_TRUE(first->function && second.function && changed.function && shorter.function);
    // Equal contents would not be enough here: the same address shows that the two functions hold
    // one table.
    EXPECT_EQ(bytesOf(*first).data(), bytesOf(second).data());
    EXPECT_NE(bytesOf(changed).data(), bytesOf(second).data());
    EXPECT_NE(bytesOf(shorter).data(), bytesOf(second).data());
    EXPECT_EQ(bytesOf(shorter).size(), 597u);

    // Encoded onto the grid from 0 to 199 this is point 100, so the outputs are that step's bytes
    // divided by 255, with no blending beyond rounding.
    const std::vector<float> at{100.0f / 199.0f};
    std::vector<float> outputs;
    second.function->Evaluate(at, outputs);
    ExpectOutputs(outputs, {100.0f / 255.0f, 155.0f / 255.0f, 50.0f / 255.0f});
    changed.function->Evaluate(at, outputs);
    ExpectOutputs(outputs, {100.0f / 255.0f, 7.0f / 255.0f, 50.0f / 255.0f});
    // The first function gone, the second still reads the table they shared.
    first.reset();
    // The outputs still hold the results of the changed function, whose second value is 7/255, so
    // the 155/255 expected next can only come from a new evaluation.
    second.function->Evaluate(at, outputs);
    ExpectOutputs(outputs, {100.0f / 255.0f, 155.0f / 255.0f, 50.0f / 255.0f});
}

// Matches the ends of the Range used in CalculatorOperators. It lies beyond the limits of a 32-bit
// integer, so saturated integers pass unclipped, while 1 0 div comes out as the upper end and 0 0
// div as the lower.
constexpr float kWide = 4000000000.0f;

// The operators, each from values pushed by the program itself (the input is popped first).
TEST(PDF_Function, CalculatorOperators)
{
    // Outputs are listed from the bottom of the stack up. In 1 2 3 3 1 roll the last two numbers
    // are the count and the shift, so 1 2 3 turns by one place into 3 1 2; a shift of 4 over three
    // values does the same, as 4 mod 3 is 1. Likewise 1 33 bitshift gives 2, a shift by 1. A lone
    // minus sign reads as 0, and a block with no if or ifelse after it simply runs. The failed
    // runs expect a single 0.
    const struct
    {
        const char* program;
        std::vector<float> outputs;
    } cases[] = {
        {"-3 abs", {3}},
        {"1 2 add", {3}},
        {"0 1 atan", {0}},
        {"1 0 atan", {90}},
        {"-1 0 atan", {270}},
        {"1 -1 atan", {135}},
        {"2.1 ceiling -2.1 ceiling", {3, -2}},
        {"60 cos", {0.5f}},
        {"2.7 cvi -2.7 cvi", {2, -2}},
        {"3 cvr 2 div", {1.5f}},
        {"7 2 div", {3.5f}},
        {"2 10 exp", {1024}},
        {"2.7 floor -2.7 floor", {2, -3}},
        {"7 2 idiv -7 2 idiv", {3, -3}},
        {"1 ln 100 log", {0, 2}},
        {"10 3 mod -7 2 mod 7 -2 mod", {1, -1, 1}},
        {"3 4 mul", {12}},
        {"3 neg", {-3}},
        {"2.5 round -2.5 round 2.4 round", {3, -2, 2}},
        {"30 sin", {0.5f}},
        {"16 sqrt", {4}},
        {"1 3 sub", {-2}},
        {"2.7 truncate -2.7 truncate", {2, -2}},
        {"12 10 and 12 10 or 12 10 xor", {8, 14, 6}},
        {"true false and true false or true true xor", {0, 1, 0}},
        {"1 4 bitshift -16 -2 bitshift 1 33 bitshift", {16, -4, 2}},
        {"1 1 eq 1 2 eq 1 2 ne 2 1 ge 1 1 gt 1 2 le 2 1 lt", {1, 0, 1, 1, 0, 1, 0}},
        {"1 1.0 eq", {1}},
        {"true not 0 not 3 not", {0, 1, 0}},
        {"false true", {0, 1}},
        {"1 2 2 copy", {1, 2, 1, 2}},
        {"1 2 0 copy", {1, 2}},
        {"5 dup", {5, 5}},
        {"1 2 exch", {2, 1}},
        {"1 2 3 2 index", {1, 2, 3, 1}},
        {"1 2 pop", {1}},
        {"1 2 3 3 1 roll", {3, 1, 2}},
        {"1 2 3 3 -1 roll", {2, 3, 1}},
        {"1 2 3 3 4 roll", {3, 1, 2}},
        {"1 2 3 0 1 roll 2 0 roll", {1, 2, 3}},
        {"1 { 2 } if", {2}},
        {"0 { 2 } if 7", {7}},
        {"true { 1 } { 2 } ifelse false { 1 } { 2 } ifelse", {1, 2}},
        {"{ 4 } 5", {4, 5}},
        {"5 - add", {5}},
        {"1 2 ne", {1}},
        {"1.5 neg", {-1.5f}},
        {"99999999999 1000000 div", {100000}},
        {"-2147483648 -1 idiv -2147483648 -1 mod", {2147483647.0f, 0}},
        {"2147483648 cvi -2147483649 cvi", {2147483647.0f, -2147483648.0f}},
        // Every form a number takes: a point without digits before or after it, either sign, an
        // exponent (a real too large for an integer saturates).
        {".5 -.5 5. +3 +.25 -7", {0.5f, -0.5f, 5.0f, 3.0f, 0.25f, -7.0f}},
        {"1e30 cvi 2.5E-1 -1e+1", {2147483647.0f, 0.25f, -10.0f}},
        {"1 0 div 0 0 div -1 sqrt -1 ln", {kWide, -kWide, -kWide, -kWide}},
        // failed runs
        {"1 0 mod", {0}},
        {"1 index", {0}},
        {"-1 index", {0}},
        {"1 2 3 copy", {0}},
        {"1 2 3 1 roll", {0}},
        {"1 -1 1 roll", {0}},
        {"exch", {0}},
        {"{ 1 } if", {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        // One pair for each expected value, because the length of the Range sets how many outputs
        // the function gives.
        std::string range;
        for (size_t j = 0; j < c.outputs.size(); ++j)
            range += "-4000000000 4000000000 ";
        // The leading pop removes the input 0.5, which would otherwise lie deepest and become the
        // first output. It also leaves the stack empty for the rows that must fail for lack of
        // operands.
        const LoadedFunction loaded = LoadFunctionFile(
            Calculator("/Domain [0 1] /Range [" + range + "]", std::string("{ pop ") + c.program + " }"));
        ASSERT_NE(loaded.function, nullptr);
        std::vector<float> outputs;
        const std::vector<float> input{0.5f};
        loaded.function->Evaluate(input, outputs);
        ExpectOutputs(outputs, c.outputs);
    }
}

// Numbers are read the same in any locale of the process: the point is never a comma.
TEST(PDF_Function, CalculatorNumbersIgnoreTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later call of setlocale may overwrite the string that the pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    // The French locale is tried only if the German one is not installed. When both calls fail the
    // locale is unchanged, so the skip has nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    // The program is loaded while the comma is in force. A reader that followed the locale would
    // stop at the point and take 2.25 as 2.
    const LoadedFunction loaded = LoadFunctionFile(Calculator("/Domain [0 1] /Range [0 10]", "{ pop 2.25 }"));
    // Restored before the first ASSERT, so that a failure cannot leave the comma locale set for
    // the tests that follow in this process.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_NE(loaded.function, nullptr);
    std::vector<float> outputs;
    const std::vector<float> input{0.0f};
    loaded.function->Evaluate(input, outputs);
    ExpectOutputs(outputs, {2.25f});
}

// One calculator function evaluated by two threads at once gives each its own results.
TEST(PDF_Function, TwoThreadsEvaluateOneCalculator)
{
    // Gives the sum, the smaller input and 0. For 0.8 and 0.2 the stack becomes 0.8 0.2 1.0, then
    // 1.0 0.8 0.2 after the roll; gt is true, so exch gives 1.0 0.2 0.8, and pop and 0 leave 1.0
    // 0.2 0.
    const LoadedFunction loaded = LoadFunctionFile(Calculator(
        "/Domain [0 1 0 1] /Range [0 2 0 1 0 1]", "{ 2 copy add 3 1 roll 2 copy gt { exch } if pop 0 }"));
    ASSERT_NE(loaded.function, nullptr);
    const CPDF_Function& function = *loaded.function;
    // Each thread has its own output vector and its own counter, so the function is all they
    // share. Mismatches are counted here and checked after the threads have ended.
    auto work = [&function](float a, float b, int& mismatches) {
        std::vector<float> outputs;
        for (int i = 0; i < 20000; ++i) {
            // Steps through 100 inputs, from a to a + 0.099, so results change from call to call.
            // The values stay inside the Domain and are not clipped.
            const float x = a + static_cast<float>(i % 100) / 1000.0f;
            const std::vector<float> inputs{x, b};
            function.Evaluate(inputs, outputs);
            const float expected[] = {x + b, std::min(x, b), 0.0f};
            // The size is tested first, so a wrong number of outputs counts as a mismatch and the
            // vector is not indexed past its end.
            if (outputs.size() != 3 || std::fabs(outputs[0] - expected[0]) > 1e-5f ||
                std::fabs(outputs[1] - expected[1]) > 1e-5f)
                ++mismatches;
        }
    };
    int first = 0;
    int second = 0;
    // The first thread keeps x below b and skips the exch, the second keeps it above and runs it.
    // Their second outputs never meet, 0.1 to 0.199 against 0.2, so a mixed-up stack shows.
    // std::ref is needed because std::thread copies its arguments and the lambda takes the counter
    // by reference.
    std::thread one(work, 0.1f, 0.9f, std::ref(first));
    std::thread two(work, 0.8f, 0.2f, std::ref(second));
    // Both threads must be joined before the counters are read, or the reads would race with the
    // increments.
    one.join();
    two.join();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
}

} // namespace
