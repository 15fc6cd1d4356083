/*
 * Reads a piecewise function of one input and evaluates it through one of its subfunctions. Load
 * fills the subfunction list, then reads the bounds and encode values as they stand. Evaluate
 * checks their lengths against that list, picks the interval, rescales the input and clips what
 * the chosen subfunction returns.
 */
#include "engine/content/colour/PDF_Function_Stitching.h"

#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

void CPDF_Function_Stitching::Load(const PDFObjectDictionary& dictionary, LoadContext& context)
{
    m_nesting = 1;
    std::shared_ptr<PDFObject> holder;
    const PDFObject* functions = Resolve(dictionary.Get("Functions"), context.file, holder);
    if (!functions)
        ThrowDecorated<CObjects_Exception>(kErrorObjectCannotLoad, "Error while loading function");
    if (const auto* array = ObjectCast<PDFObjectArray>(functions)) {
        for (const auto& element : *array) {
            std::shared_ptr<PDFObject> elementHolder;
            const PDFObject* target = Resolve(element.get(), context.file, elementHolder);
            // Only dictionaries and streams are functions; a failed load still takes its place.
            if (!ObjectCast<PDFObjectDictionary>(target) && !ObjectCast<PDFObjectStream>(target))
                continue;
            std::shared_ptr<const CPDF_Function> function = LoadShared(element.get(), context);
            // Keeps the nesting one above the deepest loaded subfunction: subfunctions of nesting
            // 1 and 3 raise it from 1 to 2, then to 4.
            if (function && NestingOf(*function) >= m_nesting)
                m_nesting = NestingOf(*function) + 1;
            m_functions.Add(std::move(function));
        }
    }
    // The empty list raises here. n is that of the first subfunction that loaded; with none, the
    // Range's (0 without one).
    m_functions.At(0);
    for (const auto& function : m_functions) {
        if (function) {
            m_outputCount = function->GetOutputCount();
            break;
        }
    }

    // The lengths are not compared with the number of subfunctions here; Evaluate does that on
    // each call.
    if (!ReadNumbers(dictionary, "Bounds", context.file, m_bounds) ||
        !ReadNumbers(dictionary, "Encode", context.file, m_encode))
        ThrowDecorated<CObjects_Exception>(kErrorObjectCannotLoad, "Error while loading function");
}

void CPDF_Function_Stitching::Evaluate(std::span<const float> inputs, std::vector<float>& outputs) const
{
    CheckInputCount(inputs);
    const size_t k = m_functions.Items().size();
    if (inputs.empty() || m_domain.size() < 2 || k == 0 || m_bounds.size() + 1 < k ||
        m_encode.size() < 2 * k) {
        Fail(outputs);
        return;
    }
    const float x = inputs[0];
    size_t i = 0;
    float low = m_domain[0];
    float high = m_domain[1];
    if (k >= 2) {
        if (x < m_bounds[0]) {
            high = m_bounds[0];
        } else if (x >= m_bounds[k - 2]) {
            i = k - 1;
            low = m_bounds[k - 2];
        } else {
            // An inner interval i lies between bounds i - 1 and i. With k = 4, bounds 0.2, 0.5,
            // 0.8 and x = 0.5, the scan moves from 1 to 2, giving low 0.5 and high 0.8.
            i = 1;
            while (i + 1 < k - 1 && x >= m_bounds[i])
                ++i;
            low = m_bounds[i - 1];
            high = m_bounds[i];
        }
    }
    const CPDF_Function* function = m_functions.Items()[i].get();
    if (!function || function->GetInputCount() > 1) {
        Fail(outputs);
        return;
    }
    const float encoded = Interpolate(x, low, high, m_encode[2 * i], m_encode[2 * i + 1]);
    function->Evaluate(std::span<const float>(&encoded, 1), outputs);
    // n came from the first loaded subfunction, and this one may return another number of outputs:
    // extra ones are cut, absent ones become 0 before clipping.
    outputs.resize(static_cast<size_t>(m_outputCount), 0.0f);
    for (size_t j = 0; j < outputs.size(); ++j)
        outputs[j] = ClipToRange(outputs[j], j);
}

} // namespace Zelk
