#pragma once

// SignatureWidgetAnnotation: the on-page widget of a signature field. One placed by signing shows
// the built-in signature emblem with two lines of text, who signed and when (from the field's
// signature data, which the signing command fills from the signer's own certificate), fitted into
// its rectangle with one scale for both directions and centred. One loaded from a file keeps its
// loaded appearance: the name its signature dictionary gives was verified by nobody. The field is
// held weakly by the widget base; the emblem manager is the document's, lent; the text object of
// the lines belongs to the emblem's form.
#include <memory>

#include "engine/interactive/widgets/VariableText.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class PredefinedAppStreamsMan;
class SignatureValidator;

class SignatureWidgetAnnotation : public WidgetAnnotation, public VariableText
{
public:
    // The emblem's box is 296 units square; a widget placed at a point is a fifth of it.
    static constexpr float kPlacedSize = 296.0f / 5.0f;
    // The text starts this far right of the box's left edge and this high, first at this size;
    // L lines are set at (kTextHeight / L, in whole units) - kSizeReduction.
    static constexpr float kTextLeft = 50.0f;
    static constexpr float kTextBaseline = 40.0f;
    static constexpr float kFirstSize = 18.0f;
    static constexpr int32_t kTextHeight = 40;
    static constexpr float kSizeReduction = 1.15f;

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
    // rectangle's proportions, and while the field exists it gets the lines "Signed by: NAME" and
    // "Date: YYYY.MM.DD HH:MM" in the form's DA font (else Helvetica), laid out in the box right of
    // the emblem's mark and made smaller until they fit its height. Without a manager the loaded
    // normal appearance stays as it is. Either is entered under the empty state name.
    void BuildAppearance() override;

    // The signing time of a PDF date ("D:YYYYMMDDHHmm...") as "YYYY.MM.DD HH:MM"; any other text
    // as it is.
    static CUString FormatSigningTime(const CAString& date);
    // The appearance scaled by one factor into the rectangle and centred; half opacity for a
    // hidden widget drawn on request; the rectangle inverted while pressed when H is Invert.
    void Draw(Canvas& canvas, bool showHidden) override;

private:
    // The two lines on the emblem's form.
    void AddSignedBy(const std::shared_ptr<RasterImage>& appearance);

    PredefinedAppStreamsMan* m_manager = nullptr;
};

} // namespace Zelk
