/*
 * Narrows a widget's current appearance to its form, or to null when there is none, then walks
 * that form's content and gathers the runs of each text object for tests to inspect.
 */
#pragma once

// The text runs a widget's current appearance form holds, in content order, for the tests of the
// widgets that lay text out.
#include <memory>
#include <vector>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"

namespace ZelkTest {

inline std::shared_ptr<Zelk::XObjectForm> AppearanceForm(const Zelk::WidgetAnnotation& widget)
{
    const std::shared_ptr<Zelk::RasterImage> appearance = widget.GetAppearanceStream();
    return appearance ? std::dynamic_pointer_cast<Zelk::XObjectForm>(appearance->GetXObject()) : nullptr;
}

// The runs are pointed to, not copied, and the local hold on the form ends on return, so the
// widget must keep its appearance while they are used. No form or no content gives an empty list.
inline std::vector<const Zelk::CPhrase*> AppearanceRuns(const Zelk::WidgetAnnotation& widget)
{
    std::vector<const Zelk::CPhrase*> runs;
    const auto form = AppearanceForm(widget);
    if (!form || !form->GetContent())
        return runs;
    form->GetContent()->ForEachLeaf([&](Zelk::PageElement& element) {
        if (element.GetKind() == Zelk::kElementTextObject)
            for (int32_t i = 0; i < static_cast<Zelk::TextObject&>(element).Count(); ++i)
                runs.push_back(static_cast<Zelk::TextObject&>(element).At(i));
    });
    return runs;
}

} // namespace ZelkTest
