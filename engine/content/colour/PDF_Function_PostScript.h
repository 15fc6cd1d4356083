#pragma once

// CPDF_Function_PostScript: the PostScript calculator function (type 4), a small program of
// arithmetic, boolean and stack operators run over the inputs. The function owns its parsed
// program; each evaluation has its own operand stack.
#include <memory>

#include "engine/content/colour/Calculator_Program.h"
#include "engine/content/colour/PDF_Function.h"

namespace Zelk {

class CPDF_Function_PostScript : public CPDF_Function
{
public:
    CPDF_Function_PostScript() : CPDF_Function(kTypePostScript) {}

    // The inputs clipped to the Domain, pushed as reals, the program run; the n deepest values
    // then are the outputs, the deepest first, clipped to the Range. n zeros when there is no
    // program, the run fails, or it leaves fewer than n values.
    void Evaluate(std::span<const float> inputs, std::vector<float>& outputs) const override;

    // The program; null when the text could not be read as one.
    const CalculatorProgram* GetProgram() const { return m_program.get(); }

private:
    friend class CPDF_Function;

    // The program from the decoded stream text.
    void Load(PDFObjectStream& stream, LoadContext& context);

    std::unique_ptr<CalculatorProgram> m_program;
};

} // namespace Zelk
