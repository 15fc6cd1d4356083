/*
 * Gives a signature widget its appearance and paints it. For a widget with an emblem manager,
 * BuildAppearance first has AddSignedBy write the lines into the emblem's form, then widens the
 * form's box, and only then selects and stores the result; without one it stores the loaded
 * appearance again untouched. Draw takes whichever appearance is current and writes its placement
 * into that element's own matrix before painting. The text layout comes from the variable text
 * base and works on a text object that ends up inside the emblem's form.
 */
#include "engine/interactive/widgets/SignatureWidgetAnnotation.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/content/canvas/Canvas.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/text/Text_Params.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/interactive/appearance/PredefinedAppStreamsMan.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/signatures/SignatureFormField.h"
#include "engine/interactive/widgets/WidgetText.h"

namespace Zelk {

namespace {

// Other readers stretch an appearance's box onto the rectangle. Widened to the rectangle's
// proportions around the emblem, the box shows the emblem undistorted and centred everywhere, as
// this widget draws it.
void WidenToProportions(XObjectForm& form, const Rectangle& rect)
{
    Rectangle box = form.GetBox();
    box.Normalize();
    Rectangle target = rect;
    target.Normalize();
    // Written as a negated test so that a NaN side also leaves the box alone; a zero side would
    // otherwise be a divisor below.
    if (!(box.Width() > 0.0f && box.Height() > 0.0f && target.Width() > 0.0f && target.Height() > 0.0f))
        return;
    // The width the box would need at its present height. A 296 by 296 box for a 200 by 50
    // rectangle needs 296 * 200 / 50 = 1184, so each side moves out by (1184 - 296) / 2 = 444 and
    // the emblem stays in the middle.
    const float width = box.Height() * target.Width() / target.Height();
    if (width > box.Width()) {
        const float extra = (width - box.Width()) / 2.0f;
        box.x1 -= extra;
        box.x2 += extra;
    } else {
        // A rectangle narrower than the box's proportions gets extra height instead; with equal
        // proportions the extra is 0. Neither branch ever shrinks the box, so nothing of the
        // emblem is cut off.
        const float extra = (box.Width() * target.Height() / target.Width() - box.Height()) / 2.0f;
        box.y1 -= extra;
        box.y2 += extra;
    }
    form.SetBox(box);
}

} // namespace

SignatureWidgetAnnotation::SignatureWidgetAnnotation(Document& document, CPDF_Root& catalog)
    : WidgetAnnotation(document, catalog)
{
}

SignatureWidgetAnnotation::SignatureWidgetAnnotation(Document& document, CPDF_Root& catalog,
                                                     const Rectangle& rect, PredefinedAppStreamsMan& manager)
    : WidgetAnnotation(document, catalog), m_manager(&manager)
{
    SetRect(rect);
    if (Repository* repository = document.GetRepository())
        SetBorderColor(std::make_shared<ColorDeviceGray>(repository->GetColorSpaces().GetDeviceGray(), 0.0f));
}

// The y given is the top edge, since page coordinates grow upwards: the point (100, 700) gives a
// rectangle from (100, 640.8) to (159.2, 700).
SignatureWidgetAnnotation::SignatureWidgetAnnotation(Document& document, CPDF_Root& catalog, float x, float y,
                                                     PredefinedAppStreamsMan& manager)
    : SignatureWidgetAnnotation(
          document, catalog, Rectangle::ConstructFromValues(x, y - kPlacedSize, x + kPlacedSize, y), manager)
{
}

SignatureValidator* SignatureWidgetAnnotation::GetSignatureValidator() const
{
    const auto field = std::dynamic_pointer_cast<SignatureFormField>(GetField());
    return field ? field->GetSignatureValidator() : nullptr;
}

void SignatureWidgetAnnotation::BuildAppearance()
{
    std::shared_ptr<RasterImage> appearance =
        m_manager ? m_manager->GetSignatureForm() : GetAppearances().GetDefaultNormal();
    if (!appearance)
        return;
    // A loaded widget keeps what its file drew: the name in its signature dictionary is nobody's
    // word, and who signed is the validator's certificate subject.
    if (m_manager) {
        // The lines are laid out in the emblem's own box, before it is widened.
        AddSignedBy(appearance);
        if (const auto form = std::dynamic_pointer_cast<XObjectForm>(appearance->GetXObject()))
            WidenToProportions(*form, GetRect());
    }
    // Selected before it is stored, because the move below gives the pointer away.
    SelectAppearance(appearance);
    GetAppearances().SetDefaultNormal(std::move(appearance));
}

void SignatureWidgetAnnotation::AddSignedBy(const std::shared_ptr<RasterImage>& appearance)
{
    const auto field = std::dynamic_pointer_cast<SignatureFormField>(GetField());
    Repository* repository = GetDocument().GetRepository();
    // Without a field or a repository the emblem is still used, just without its lines.
    if (!field || !repository)
        return;
    AcroForm* acroForm = field->GetForm();
    const TextAppearanceForm made =
        TextAppearanceOf(appearance, *repository, acroForm ? acroForm->GetDefaultResources() : nullptr);
    if (!made.form)
        return;
    GraphicsState state(*repository);
    CText_Params textState;
    ReadTextAppearance(*this, acroForm ? acroForm->GetDefaultAppearance() : CAString(), state, textState,
                       made, *repository);
    // The font is entered in the emblem's own resources under a name of its own.
    const std::shared_ptr<FontResource> font = textState.GetFont().GetFont();
    // The form's resources must name the font, or the text operators written into the form could
    // not refer to it.
    if (font)
        textState.SetFont(CZelk_Font::ConstructFromResource(made.resources->GetName(font), font));
    // Replaces whatever size the appearance string gave; this first size only serves to find out
    // how many lines the text takes.
    textState.GetFont().SetSize(kFirstSize);
    state.ctm = Matrix(1.0f, 0.0f, 0.0f, 1.0f, kTextLeft, kTextBaseline);

    auto text = std::make_unique<TextObject>(state.clipList);
    TextObject* lines = text.get();
    // An empty phrase carries the graphics state and font from which the layout makes the lines.
    text->Add(std::make_unique<CPhrase>(state, lines, textState));
    Rectangle box = made.form->GetBox();
    box.Normalize();
    // Normalized first, so that x1 is surely the left edge; the lines then wrap between the
    // emblem's mark and the right edge.
    box.x1 += kTextLeft;
    const SignatureData data = field->GetSignatureData();
    // The carriage return forces the date onto a line of its own; a long name can still wrap and
    // raise the line count above two.
    const CUString signedBy = CUString::FromUtf8("Signed by: ") + data.GetName() + CUString(u"\r") +
                              CUString::FromUtf8("Date: ") + FormatSigningTime(data.GetM());
    // The rectangle is passed top edge first, as the text widget does; the last two arguments ask
    // for several lines and quadding 0.
    Init(lines, signedBy, Rectangle::ConstructFromValues(box.x1, box.y2, box.x2, box.y1), true, 0);
    Layout();
    // The more lines, the smaller they are set, so that all of them fit the emblem's height.
    if (const int32_t count = lines->Count(); count > 0) {
        // The first line is made again at the new size; the others follow it.
        textState.GetFont().SetSize(static_cast<float>(kTextHeight / count) - kSizeReduction);
        while (!lines->IsEmpty())
            lines->DeletePhraseAt(lines->Count() - 1);
        lines->Add(std::make_unique<CPhrase>(state, lines, textState));
        // The phrases were replaced directly in the text object, so the layout has to be told that
        // its earlier result no longer holds.
        SetLayoutDirty();
        Layout();
    }
    // Ownership passes to the form here; the raw pointer handed to Init stays valid because the
    // object itself does not move.
    made.form->GetContent()->Add(std::move(text));
    made.form->ReleaseContent();
}

CUString SignatureWidgetAnnotation::FormatSigningTime(const CAString& date)
{
    const std::string_view text(date.GetData(), static_cast<size_t>(date.GetLength()));
    // The prefix is optional: a date that starts straight with its digits is read the same way.
    std::string_view digits = text.substr(0, 2) == "D:" ? text.substr(2) : text;
    // Twelve digits reach down to the minutes. A shorter date, such as one with only year, month
    // and day, fails the test and is returned whole, prefix included.
    const bool dated = digits.size() >= 12 && std::all_of(digits.begin(), digits.begin() + 12,
                                                          [](char c) { return c >= '0' && c <= '9'; });
    if (!dated)
        return CUString::FromUtf8(std::string(text));
    std::string shown;
    // The time is shown as written: seconds and a time zone after the twelfth digit are dropped,
    // and nothing is converted to local time.
    shown.append(digits.substr(0, 4)).append(".").append(digits.substr(4, 2)).append(".");
    shown.append(digits.substr(6, 2)).append(" ").append(digits.substr(8, 2)).append(":");
    shown.append(digits.substr(10, 2));
    return CUString::FromUtf8(shown);
}

void SignatureWidgetAnnotation::Draw(Canvas& canvas, bool showHidden)
{
    const std::shared_ptr<RasterImage> appearance = GetAppearanceStream();
    if (!appearance || !appearance->GetXObject())
        return;
    const Rectangle box = appearance->GetXObject()->GetBBox();
    Rectangle rect = GetRect();
    rect.Normalize();
    // The box is not normalized, so its corners may come in either order; hence the absolute sizes
    // here and the smaller corner in the last translation.
    const float boxWidth = std::fabs(box.Width());
    const float boxHeight = std::fabs(box.Height());
    if (boxWidth <= 0.0f || boxHeight <= 0.0f)
        return;
    // The smaller ratio makes the whole box fit. A 100 by 50 box in a 200 by 200 rectangle has
    // ratios 2 and 4, so it is drawn 200 by 100 with 50 units free above and below.
    const float scale = std::min(rect.Width() / boxWidth, rect.Height() / boxHeight);
    if (!std::isfinite(scale) || scale <= 0.0f)
        return;
    // One scale for both directions, the scaled box centred in the rectangle.
    Matrix& placement = appearance->GetState().ctm;
    // The matrix belongs to the appearance and survives between draws, so without this reset each
    // draw would add its placement to the previous one.
    placement.SetIdentity();
    placement.Translate(rect.x1 + (rect.Width() - boxWidth * scale) / 2.0f,
                        rect.y1 + (rect.Height() - boxHeight * scale) / 2.0f, true);
    placement.ScalePercent(scale * 100.0f, true);
    // This shift is in the box's own units and brings its lower left corner to the origin before
    // the scaling; the first translation is in page units.
    placement.Translate(-std::min(box.x1, box.x2), -std::min(box.y1, box.y2), true);
    DrawPlacedAppearance(canvas, showHidden);

    if (GetAppearanceMode() == kModeDown && GetHighlight() == kHighlightInvert) {
        Rectangle pressed = rect;
        // The rectangle is taken through the canvas matrix here, so the inversion gets an identity
        // matrix; passing the canvas matrix as well would apply it twice. It follows the drawing
        // because it inverts what is already painted.
        canvas.GetMatrix().TransformRect(pressed);
        canvas.InvertRectangle(pressed, Matrix());
    }
}

} // namespace Zelk
