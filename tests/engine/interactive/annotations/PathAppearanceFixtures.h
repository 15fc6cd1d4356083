#pragma once

// For the tests of the annotations that draw themselves as one path (highlights, ink): the form
// of an annotation's current appearance, its path's steps as one line of text, and the markup
// annotations of a file as qpdf reads them.
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/interactive/annotations/Annotation.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

namespace ZelkTest {

// The body of a form object of no content, 10 by 10: an annotation's own appearance.
inline const std::string kEmptyForm =
    "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 0 >>\nstream\n\nendstream";

// The form the annotation's current appearance places; null without one.
inline std::shared_ptr<Zelk::XObjectForm> AppearanceForm(const Zelk::Annotation& annotation)
{
    const auto element = annotation.GetAppearanceStream();
    return element ? std::dynamic_pointer_cast<Zelk::XObjectForm>(element->GetXObject()) : nullptr;
}

// To three decimals: single-precision arithmetic leaves traces below that.
inline std::string Rounded(float value)
{
    const double rounded = std::round(static_cast<double>(value) * 1000.0) / 1000.0;
    return ShortNumber(static_cast<float>(rounded == 0.0 ? 0.0 : rounded));
}

inline std::string BoxText(const Zelk::Rectangle& box)
{
    return Rounded(box.x1) + " " + Rounded(box.y1) + " " + Rounded(box.x2) + " " + Rounded(box.y2);
}

// The path element of a form that holds one; null otherwise.
inline const Zelk::VectorImage* FormPath(const Zelk::XObjectForm& form)
{
    const auto content = form.GetContent();
    if (!content || content->Count() != 1)
        return nullptr;
    return dynamic_cast<const Zelk::VectorImage*>(content->At(0));
}

// The steps of the path: "m x y", "l x y", "c x1 y1 x2 y2 x3 y3" and "h", apart by " | ".
inline std::string PathSteps(const Zelk::VectorImage& path)
{
    using namespace Zelk;
    std::string text;
    const CPE_Subpath* steps = path.GetPath();
    for (int32_t i = 0; steps && i < steps->Count(); ++i) {
        const CPath_Element& step = steps->At(i);
        std::string item;
        if (const auto* move = dynamic_cast<const CPE_Move*>(&step))
            item = "m " + Rounded(move->GetValues()[0]) + " " + Rounded(move->GetValues()[1]);
        else if (const auto* line = dynamic_cast<const CPE_Line*>(&step))
            item = "l " + Rounded(line->GetValues()[0]) + " " + Rounded(line->GetValues()[1]);
        else if (const auto* curve = dynamic_cast<const CPE_C_Curve*>(&step)) {
            item = "c";
            for (float value : curve->GetValues())
                item += " " + Rounded(value);
        } else if (dynamic_cast<const CPE_Closer*>(&step))
            item = "h";
        else
            item = "?";
        text += (text.empty() ? "" : " | ") + item;
    }
    return text;
}

// The text markup, ink and stamp annotations of a file as qpdf reads them (qpdf_markups.py): one
// line each, tab-separated columns page, obj, Subtype, QuadPoints, InkList, Name, Subj, C, Popup
// and AP.
inline std::string QpdfMarkups(const std::filesystem::path& path,
                               const std::optional<std::string>& password = {})
{
    std::vector<std::string> command{
        "python3", "-S",
        std::string(ZELK_TEST_SOURCE_DIR) + "/engine/interactive/annotations/qpdf_markups.py", path.string()};
    if (password && !password->empty())
        command.push_back(*password);
    const ProcessResult result = RunProcess(command, 120);
    return result.exitCode == 0 ? result.output : "failed: " + result.errorOutput;
}

} // namespace ZelkTest
