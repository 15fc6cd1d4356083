#pragma once

// SignatureWidgetAnnotation: the on-page widget of a signature field. One placed by signing shows
// the built-in signature emblem, fitted into its rectangle with one scale for both directions and
// centred; one loaded from a file keeps its loaded appearance. The field is held weakly by the
// widget base; the emblem manager is the document's, lent.
#include <memory>

#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class PredefinedAppStreamsMan;
class SignatureValidator;

class SignatureWidgetAnnotation : public WidgetAnnotation
{
public:
    // The emblem's box is 296 units square; a widget placed at a point is a fifth of it.
    static constexpr float kPlacedSize = 296.0f / 5.0f;

    // A widget to be loaded: no emblem manager.
    SignatureWidgetAnnotation(Document& document, CPDF_Root& catalog);
    // A new widget at the rectangle, its border colour (MK BC) DeviceGray black.
    SignatureWidgetAnnotation(Document& document, CPDF_Root& catalog, const Rectangle& rect,
                              PredefinedAppStreamsMan& manager);
    // A new widget whose top-left corner is the point, kPlacedSize square.
    SignatureWidgetAnnotation(Document& document, CPDF_Root& catalog, float x, float y,
                              PredefinedAppStreamsMan& manager);

    // The validator of the widget's field; null when the field is gone or has none.
    SignatureValidator* GetSignatureValidator() const;

    // With a manager, a fresh emblem becomes the normal appearance, its box widened to the
    // rectangle's proportions; without one, the loaded normal appearance stays. Either is entered
    // under the empty state name.
    void BuildAppearance() override;
    // The appearance scaled by one factor into the rectangle and centred; half opacity for a
    // hidden widget drawn on request; the rectangle inverted while pressed when H is Invert.
    void Draw(Canvas& canvas, bool showHidden) override;

private:
    PredefinedAppStreamsMan* m_manager = nullptr;
};

} // namespace Zelk
