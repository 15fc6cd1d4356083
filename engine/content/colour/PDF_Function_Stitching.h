#pragma once

// CPDF_Function_Stitching: the stitching function (type 3), which splits its one input's Domain
// at the Bounds into k intervals and hands each to its own subfunction. Subfunctions are shared
// with the other functions of the same load that name the same object.
#include <memory>
#include <vector>

#include "engine/content/colour/PDF_Function.h"
#include "engine/objects/base/ZelkList.h"

namespace Zelk {

class CPDF_Function_Stitching : public CPDF_Function
{
public:
    using Functions = ZelkList<std::shared_ptr<const CPDF_Function>>;

    CPDF_Function_Stitching() : CPDF_Function(kTypeStitching) {}

    // The subfunction of the interval holding the first input (a value equal to a bound belongs
    // to the interval that starts there), on the input mapped through the interval's Encode pair;
    // n outputs, clipped to the Range when there is one. n zeros when the Bounds or Encode are
    // too short, or the subfunction failed to load or wants more than one input.
    void Evaluate(std::span<const float> inputs, std::vector<float>& outputs) const override;

    // The subfunctions in order; an element is null where the file's function did not load.
    const Functions& GetFunctions() const { return m_functions; }

private:
    friend class CPDF_Function;

    // Functions, Bounds and Encode, each required (CObjects_Exception 21). An empty Functions
    // list raises Functions::ZelkListException. n becomes the first loaded subfunction's n.
    void Load(const PDFObjectDictionary& dictionary, LoadContext& context);

    Functions m_functions;
    std::vector<float> m_bounds;
    std::vector<float> m_encode;
};

} // namespace Zelk
