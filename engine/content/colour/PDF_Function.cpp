/*
 * Builds evaluators for the four function kinds out of PDF objects and supplies the checks and
 * clipping those kinds share. Each public factory starts a LoadContext of its own, and the path
 * then runs through LoadDictionary or LoadStream, which choose the kind by FunctionType, to Build.
 * LoadShared is the way in for functions met within a load: the context it is handed carries the
 * cache, the cycle guard and the stitching depth. Domain and Range are read before a kind's own
 * Load, which relies on the counts they give.
 */
#include "engine/content/colour/PDF_Function.h"

#include <algorithm>

#include "engine/content/colour/PDF_Function_Exponent.h"
#include "engine/content/colour/PDF_Function_PostScript.h"
#include "engine/content/colour/PDF_Function_Sampled.h"
#include "engine/content/colour/PDF_Function_Stitching.h"
#include "engine/objects/base/ZelkList.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

std::unique_ptr<CPDF_Function> CPDF_Function::LoadFromDictionary(const PDFObjectDictionary& dictionary,
                                                                 CPDF_File& file)
{
    LoadContext context(file);
    return LoadDictionary(dictionary, context);
}

std::unique_ptr<CPDF_Function> CPDF_Function::LoadFromStream(PDFObjectStream& stream, CPDF_File& file)
{
    LoadContext context(file);
    return LoadStream(stream, context);
}

std::unique_ptr<CPDF_Function> CPDF_Function::Load(const PDFObject* object, CPDF_File& file)
{
    LoadContext context(file);
    std::shared_ptr<PDFObject> holder;
    // The outermost reference does not pass through LoadShared, so it is marked as loading here.
    // Without the mark, a subfunction pointing back to this object would build it a second time
    // before the cycle was noticed. The mark needs no removal, since the context ends with this
    // call.
    if (const auto* reference = ObjectCast<PDFObjectReference>(object))
        context.loading.emplace(reference->GetObjectNumber(), reference->GetGeneration());
    return LoadObject(Resolve(object, file, holder), context);
}

std::unique_ptr<CPDF_Function> CPDF_Function::LoadObject(const PDFObject* object, LoadContext& context)
{
    if (const auto* dictionary = ObjectCast<PDFObjectDictionary>(object))
        return LoadDictionary(*dictionary, context);
    // A stream is brought to its decoded data in place, as every reader of the file's streams does.
    if (const auto* stream = ObjectCast<PDFObjectStream>(object))
        return LoadStream(const_cast<PDFObjectStream&>(*stream), context);
    return nullptr;
}

// A reference is either answered from the cache, refused because its function is still being
// built, or loaded and then cached. A direct object has no number to be known by, so it is built
// anew each time.
std::shared_ptr<const CPDF_Function> CPDF_Function::LoadShared(const PDFObject* object, LoadContext& context)
{
    const auto* reference = ObjectCast<PDFObjectReference>(object);
    if (!reference)
        return LoadObject(object, context);

    const std::pair<uint32_t, uint32_t> key(reference->GetObjectNumber(), reference->GetGeneration());
    if (auto found = context.loaded.find(key); found != context.loaded.end()) {
        // A cached function is not walked again, so the depth test in LoadDictionary would miss
        // it; its stored nesting stands in. At depth 30 a cached function of nesting 3 makes 33,
        // past the limit of 32, and gives null, while at depth 29 it is still accepted.
        const bool tooDeep = found->second && context.depth + found->second->m_nesting > kMaxNesting;
        return tooDeep ? nullptr : found->second;
    }
    if (!context.loading.insert(key).second)
        return nullptr; // the function leads back to itself
    // The destructor clears the mark on every way out, including an exception thrown by a kind's
    // Load.
    struct Unmark
    {
        LoadContext& context;
        std::pair<uint32_t, uint32_t> key;
        ~Unmark() { context.loading.erase(key); }
    } unmark{context, key};

    // LoadObject works on a plain pointer, so this holder must live until it returns.
    std::shared_ptr<PDFObject> held = context.file.LoadObjByRef(*reference);
    std::shared_ptr<const CPDF_Function> function = LoadObject(held.get(), context);
    // A null result is stored too, so a reference that failed is not loaded again within this
    // load.
    context.loaded[key] = function;
    return function;
}

// The order matters: a kind's Load may use or replace the counts set by LoadDomainAndRange. If
// Load throws, the unique_ptr frees the half-built function.
template <class Kind, class Source>
std::unique_ptr<CPDF_Function> CPDF_Function::Build(Source& source, const PDFObjectDictionary& dictionary,
                                                    LoadContext& context, bool rangeRequired)
{
    auto function = std::make_unique<Kind>();
    if (!function->LoadDomainAndRange(dictionary, context.file, rangeRequired))
        return nullptr;
    function->Load(source, context);
    return function;
}

std::unique_ptr<CPDF_Function> CPDF_Function::LoadDictionary(const PDFObjectDictionary& dictionary,
                                                             LoadContext& context)
{
    int64_t type = -1;
    if (!ReadInteger(dictionary, "FunctionType", context.file, type))
        return nullptr;
    if (type == kTypeExponent)
        return Build<CPDF_Function_Exponent>(dictionary, dictionary, context, false);
    // Depth counts the stitching functions already open around this one, so 32 levels load and the
    // 33rd gives null. Exponential functions have returned above and do not count.
    if (type != kTypeStitching || context.depth >= kMaxNesting)
        return nullptr;
    ++context.depth;
    // Lowers the depth once Build is done or has thrown, so that sibling subfunctions all start
    // from the same depth.
    struct Unnest
    {
        int32_t& depth;
        ~Unnest() { --depth; }
    } unnest{context.depth};
    return Build<CPDF_Function_Stitching>(dictionary, dictionary, context, false);
}

// Both stream kinds take their output count from Range alone, which is why Build is told to
// require it.
std::unique_ptr<CPDF_Function> CPDF_Function::LoadStream(PDFObjectStream& stream, LoadContext& context)
{
    const PDFObjectDictionary& dictionary = stream.GetDictionary();
    int64_t type = -1;
    if (!ReadInteger(dictionary, "FunctionType", context.file, type))
        return nullptr;
    if (type == kTypeSampled)
        return Build<CPDF_Function_Sampled>(stream, dictionary, context, true);
    if (type == kTypePostScript)
        return Build<CPDF_Function_PostScript>(stream, dictionary, context, true);
    return nullptr;
}

// The counts are numbers of whole pairs: a Domain of four numbers gives m = 2, and an odd last
// number is not counted. Without a Range n stays 0 until the kind's own Load sets it.
bool CPDF_Function::LoadDomainAndRange(const PDFObjectDictionary& dictionary, CPDF_File& file,
                                       bool rangeRequired)
{
    if (!ReadNumbers(dictionary, "Domain", file, m_domain))
        return false;
    m_inputCount = static_cast<int32_t>(m_domain.size() / 2);
    m_hasRange = ReadNumbers(dictionary, "Range", file, m_range);
    if (!m_hasRange && rangeRequired)
        return false;
    m_outputCount = static_cast<int32_t>(m_range.size() / 2);
    return true;
}

// The returned pointer may belong to the holder, so the caller must keep the holder alive as long
// as it uses the pointer. Just one reference is followed.
const PDFObject* CPDF_Function::Resolve(const PDFObject* object, CPDF_File& file,
                                        std::shared_ptr<PDFObject>& holder)
{
    const auto* reference = ObjectCast<PDFObjectReference>(object);
    if (!reference)
        return object;
    holder = file.LoadObjByRef(*reference);
    return holder.get();
}

bool CPDF_Function::ReadNumbers(const PDFObjectDictionary& dictionary, const char* key, CPDF_File& file,
                                std::vector<float>& values)
{
    values.clear();
    std::shared_ptr<PDFObject> holder;
    const auto* array = ObjectCast<PDFObjectArray>(Resolve(dictionary.Get(key), file, holder));
    if (!array)
        return false;
    values.reserve(static_cast<size_t>(array->Count()));
    for (const auto& element : *array) {
        const auto* number = dynamic_cast<const PDFObjectNumber*>(element.get());
        // An element that is no number still takes its place as 0, so the pairs after it do not
        // shift.
        values.push_back(number ? FiniteValue(number->GetReal()) : 0.0f);
    }
    return true;
}

bool CPDF_Function::ReadNumber(const PDFObjectDictionary& dictionary, const char* key, CPDF_File& file,
                               float& value)
{
    std::shared_ptr<PDFObject> holder;
    const auto* number = dynamic_cast<const PDFObjectNumber*>(Resolve(dictionary.Get(key), file, holder));
    if (!number)
        return false;
    value = FiniteValue(number->GetReal());
    return true;
}

// On failure the value is left as the caller set it, so a default put there beforehand survives.
bool CPDF_Function::ReadInteger(const PDFObjectDictionary& dictionary, const char* key, CPDF_File& file,
                                int64_t& value)
{
    std::shared_ptr<PDFObject> holder;
    const auto* number = dynamic_cast<const PDFObjectNumber*>(Resolve(dictionary.Get(key), file, holder));
    if (!number)
        return false;
    value = number->GetInteger();
    return true;
}

std::vector<uint8_t> CPDF_Function::CopyDecodedData(PDFObjectStream& stream, CPDF_File& file, size_t limit)
{
    // Decoded in a copy of its own: drawing threads may share the file's stream.
    std::vector<uint8_t> copy;
    std::string data;
    // The smaller of the two sizes keeps the end of the copy inside the data; a limit of SIZE_MAX
    // takes everything.
    if (file.Read_Decoded_Data(stream, data))
        copy.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min(limit, data.size())));
    return copy;
}

void CPDF_Function::CheckInputCount(std::span<const float> inputs) const
{
    if (inputs.size() < static_cast<size_t>(m_inputCount))
        throw ZelkList<float>::ZelkListException{};
}

void CPDF_Function::Fail(std::vector<float>& outputs) const
{
    outputs.assign(static_cast<size_t>(m_outputCount), 0.0f);
}

// Output j uses entries 2j and 2j + 1. With a Range of four numbers output 1 is clipped to the
// second pair, while output 2 has no pair and is just made finite.
float CPDF_Function::ClipToRange(float value, size_t output) const
{
    if (2 * output + 1 < m_range.size())
        return ClipValue(value, m_range[2 * output], m_range[2 * output + 1]);
    return FiniteValue(value);
}

} // namespace Zelk
