#pragma once

// CPDF_Function: a PDF function, mapping m input numbers to n output numbers, as colour spaces
// (tint transforms), shadings, soft masks and graphics states use them. The factories build one
// of the four kinds from its dictionary or stream; whoever loaded a function owns it. A loaded
// function never changes: it keeps no state between evaluations, so any number of threads may
// evaluate one function at once, and an evaluation allocates nothing beyond the caller's vector.
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace Zelk {

class CPDF_File;
class PDFObject;
class PDFObjectDictionary;
class PDFObjectStream;

class CPDF_Function
{
public:
    // The FunctionType values.
    static constexpr int32_t kTypeSampled = 0;
    static constexpr int32_t kTypeExponent = 2;
    static constexpr int32_t kTypeStitching = 3;
    static constexpr int32_t kTypePostScript = 4;

    // Stitching functions nested deeper than this are taken as failed subfunctions, so that a
    // long chain of them in a file cannot exhaust the stack when loading or evaluating. A
    // function shared within a load counts with its whole depth wherever it is used again.
    static constexpr int32_t kMaxNesting = 32;

    virtual ~CPDF_Function() = default;
    CPDF_Function(const CPDF_Function&) = delete;
    CPDF_Function& operator=(const CPDF_Function&) = delete;

    // A type 2 or 3 function from its dictionary; none for a FunctionType that is missing or
    // another, a missing Domain, or a stream kind of function. Raises CObjects_Exception 21
    // "Error while loading function" when an entry the type needs is missing.
    static std::unique_ptr<CPDF_Function> LoadFromDictionary(const PDFObjectDictionary& dictionary,
                                                             CPDF_File& file);
    // A type 0 or 4 function from its stream; none for a FunctionType that is missing or
    // another, or a missing Domain or Range. The stream's data is decoded through the file;
    // the function keeps its own copy. Raises as LoadFromDictionary.
    static std::unique_ptr<CPDF_Function> LoadFromStream(PDFObjectStream& stream, CPDF_File& file);
    // The function of a Function entry: a dictionary, a stream or a reference to one of them,
    // each through its factory; none for anything else.
    static std::unique_ptr<CPDF_Function> Load(const PDFObject* object, CPDF_File& file);

    // Replaces the outputs with the n values of the function at the inputs (the vector's storage
    // is reused). Inputs beyond the first m are ignored; fewer than m raise
    // ZelkList<float>::ZelkListException. A function whose data cannot give a value (a failed
    // calculator run, arrays too short for the function's size) gives n zeros. No output is
    // ever NaN or infinite.
    virtual void Evaluate(std::span<const float> inputs, std::vector<float>& outputs) const = 0;

    int32_t GetType() const { return m_type; }
    // m and n.
    int32_t GetInputCount() const { return m_inputCount; }
    int32_t GetOutputCount() const { return m_outputCount; }
    // Pairs minimum, maximum per input; per output (empty when the function has no Range).
    std::span<const float> GetDomain() const { return m_domain; }
    std::span<const float> GetRange() const { return m_range; }
    bool HasRange() const { return m_hasRange; }

protected:
    // What one load shares between the functions it builds: the file, the references whose
    // function is being loaded (met again, they are a cycle and load as none), the functions
    // already loaded by reference (met again, they are shared rather than built anew, so that a
    // file naming one function many times costs one function), and the stitching depth.
    struct LoadContext
    {
        explicit LoadContext(CPDF_File& f) : file(f) {}

        CPDF_File& file;
        std::set<std::pair<uint32_t, uint32_t>> loading;
        std::map<std::pair<uint32_t, uint32_t>, std::shared_ptr<const CPDF_Function>> loaded;
        int32_t depth = 0;
    };

    explicit CPDF_Function(int32_t type) : m_type(type) {}

    // A function by reference through the context's cycle guard and cache, or a direct
    // dictionary or stream; null for anything else, a cycle, or nesting past kMaxNesting.
    static std::shared_ptr<const CPDF_Function> LoadShared(const PDFObject* object, LoadContext& context);

    // The object, or what it refers to (held by holder) when it is a reference.
    static const PDFObject* Resolve(const PDFObject* object, CPDF_File& file,
                                    std::shared_ptr<PDFObject>& holder);
    // The entry's array (a reference followed) as numbers, elements of other kinds as 0; false
    // and no values when the entry is missing or no array.
    static bool ReadNumbers(const PDFObjectDictionary& dictionary, const char* key, CPDF_File& file,
                            std::vector<float>& values);
    // The entry as a number (a reference followed); false when missing or no number.
    static bool ReadNumber(const PDFObjectDictionary& dictionary, const char* key, CPDF_File& file,
                           float& value);
    static bool ReadInteger(const PDFObjectDictionary& dictionary, const char* key, CPDF_File& file,
                            int64_t& value);

    // At most limit bytes of the stream's decoded data (none when it cannot be decoded). Data
    // the stream did not hold before is let go again afterwards: the file can read it once more.
    static std::vector<uint8_t> CopyDecodedData(PDFObjectStream& stream, CPDF_File& file, size_t limit);

    static int32_t NestingOf(const CPDF_Function& function) { return function.m_nesting; }

    // Raises ZelkList<float>::ZelkListException when there are fewer inputs than m.
    void CheckInputCount(std::span<const float> inputs) const;
    // n zeros.
    void Fail(std::vector<float>& outputs) const;
    // The value clipped to the output's Range pair, when the function has that pair.
    float ClipToRange(float value, size_t output) const;

    int32_t m_type;
    int32_t m_inputCount = 0;
    int32_t m_outputCount = 0;
    std::vector<float> m_domain;
    std::vector<float> m_range;
    bool m_hasRange = false;
    // How many stitching functions deep the function goes (itself included): 0 for the others.
    int32_t m_nesting = 0;

private:
    // The common load steps (Domain, then Range, which types 0 and 4 require); false when the
    // function cannot be built.
    bool LoadDomainAndRange(const PDFObjectDictionary& dictionary, CPDF_File& file, bool rangeRequired);

    // A new function of the kind: the common steps, then the kind's own Load from the source
    // (its dictionary or stream); none when the common steps fail.
    template <class Kind, class Source>
    static std::unique_ptr<CPDF_Function> Build(Source& source, const PDFObjectDictionary& dictionary,
                                                LoadContext& context, bool rangeRequired);
    static std::unique_ptr<CPDF_Function> LoadDictionary(const PDFObjectDictionary& dictionary,
                                                         LoadContext& context);
    static std::unique_ptr<CPDF_Function> LoadStream(PDFObjectStream& stream, LoadContext& context);
    static std::unique_ptr<CPDF_Function> LoadObject(const PDFObject* object, LoadContext& context);
};

// v clipped to [low, high]; NaN gives low, so that no NaN leaves a clipped value.
inline float ClipValue(float v, float low, float high)
{
    if (!(v >= low))
        return low;
    return v > high ? high : v;
}

// NaN as 0 and an infinity as the largest float of its sign: what every output goes through.
inline float FiniteValue(float v)
{
    if (v != v)
        return 0.0f;
    if (v > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::max();
    if (v < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::max();
    return v;
}

// x mapped from [x0, x1] onto [y0, y1]: y0 at or below x0, y1 at or above x1.
inline float Interpolate(float x, float x0, float x1, float y0, float y1)
{
    if (x <= x0)
        return y0;
    if (x >= x1)
        return y1;
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

} // namespace Zelk
