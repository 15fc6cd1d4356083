// Feeds arbitrary bytes to the content parser as one content stream and traps when an invariant
// breaks: an operator that cannot be written, a written list that does not read back as the same
// operator types, or a failure that is not an engine error. Engine errors (and the object list's
// index error) are the expected outcome of bad content and are ignored.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/io/Output_Buffer.h"

using namespace Zelk;

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The operators of the bytes; false when the parser refused them.
bool Parse(const std::string& bytes, CPDF_File& file, OperatorList& operators)
{
    CMemory_Input_Buffer in(static_cast<int64_t>(bytes.size()), bytes.data());
    try {
        CPDF_Content_Stream::ReadObjects(operators, in, file);
        return true;
    } catch (const CZelk_Exception&) {
    }
    return false;
}

std::string Written(const OperatorList& operators, std::vector<EPOP>& types)
{
    CMemory_Output_Buffer out;
    for (const auto& op : operators) {
        const int64_t before = out.Tell();
        op->Write(out);
        if (out.Tell() != before)
            types.push_back(op->GetType());
    }
    return out.GetData();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPDF_File file(nullptr);
    OperatorList operators;
    if (!Parse(std::string(reinterpret_cast<const char*>(data), size), file, operators))
        return 0;
    // Whatever parses writes, and what is written reads back as the same operators.
    std::vector<EPOP> types;
    const std::string text = Written(operators, types);
    OperatorList again;
    Require(Parse(text, file, again));
    std::vector<EPOP> typesAgain;
    Written(again, typesAgain);
    Require(typesAgain == types);
    return 0;
}
