/*
 * Draws the faces of check boxes, radio buttons and push buttons and moves a widget between its
 * appearance states. The state names in m_states come from the loaded appearances or from
 * SetStates, and BuildAppearance composes a normal face for each of them, plus rollover and down
 * faces when the highlight mode calls for them. Each face starts as a form made by the base class,
 * into which the icon and then the caption are drawn. Toggle draws nothing: it picks another state
 * name and has the matching stream selected again. Much of the behaviour depends on the field, so
 * a widget without a button field builds no faces.
 */
#include "engine/interactive/widgets/ButtonWidgetAnnotation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextAttributes.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/text/Text_Params.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/interactive/annotations/BorderStyle.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/ButtonFormField.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {

namespace {

// The font check boxes and radio buttons draw their symbol with, and the size it is asked for.
constexpr const char* kSymbolFont = "ZapfDingbats";
// Used just to look a font up, for the symbol and the fallback font alike; DrawCaption sets the
// real size afterwards.
constexpr float kSymbolFontRequestSize = 12.0f;
// A caption without a usable DA font is drawn in this one.
constexpr const char* kFallbackFont = "Helvetica";

// How the inner box is shared between the icon and the caption of a push button (MK TP).
constexpr float kCaptionBelowShare = 0.2f; // TP 2 and 3: the caption's part of the height
constexpr float kIconBesideShare = 0.34f;  // TP 4 and 5: the caption's part of the width

// The one state name treated as unchecked: it gets no caption, and a button that must stay on
// skips it.
const CAString kOff(ButtonFormField::kOffState);

// A rectangle by its lower left (x0, y0) and upper right (x1, y1) corners, with y growing upwards.
// Width and Height are plain differences, so they are negative when the corners are swapped;
// Normalized puts the corners in order.
struct Box
{
    float x0, y0, x1, y1;
    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
};

Box Normalized(const Rectangle& rect)
{
    return {std::min(rect.x1, rect.x2), std::min(rect.y1, rect.y2), std::max(rect.x1, rect.x2),
            std::max(rect.y1, rect.y2)};
}

// The DA of a field or widget dictionary, when it is a string.
bool ReadDefaultAppearance(const PDFObjectDictionary* dictionary, CAString& da)
{
    const auto* text = dictionary ? dynamic_cast<const PDFObjectString*>(dictionary->Get("DA")) : nullptr;
    if (text)
        da = text->GetString();
    // An empty DA string counts as found too, so it ends the caller's search at this level.
    return text != nullptr;
}

} // namespace

ButtonWidgetAnnotation::ButtonWidgetAnnotation(Document& document, CPDF_Root& catalog)
    : WidgetAnnotation(document, catalog)
{
}

// A new widget gets a black border (gray 0), provided the document has a repository to take the
// colour space from.
ButtonWidgetAnnotation::ButtonWidgetAnnotation(Document& document, CPDF_Root& catalog, const Rectangle& rect)
    : WidgetAnnotation(document, catalog)
{
    SetRect(rect);
    if (Repository* repository = document.GetRepository())
        SetBorderColor(std::make_shared<ColorDeviceGray>(repository->GetColorSpaces().GetDeviceGray(), 0.0f));
}

// Null when the widget has no field or its field is not a button, so callers test the result
// before using it.
std::shared_ptr<ButtonFormField> ButtonWidgetAnnotation::GetButtonField() const
{
    return std::dynamic_pointer_cast<ButtonFormField>(GetField());
}

bool ButtonWidgetAnnotation::IsPushButton() const
{
    const std::shared_ptr<ButtonFormField> field = GetButtonField();
    return field && field->IsPushButton();
}

bool ButtonWidgetAnnotation::IsRadio() const
{
    const std::shared_ptr<ButtonFormField> field = GetButtonField();
    return field && field->IsRadio();
}

// The state names are taken after the base class has loaded the dictionary, and the mode is set
// last so that a stream is selected for the state the widget starts in.
bool ButtonWidgetAnnotation::Load(const PDFObjectDictionary& dictionary, const PDFObject* reference)
{
    if (!WidgetAnnotation::Load(dictionary, reference))
        return false;
    m_states = GetAppearances().GetStateNames();
    SetAppearanceMode(kModeNormal);
    return true;
}

// Lets the base class select a stream first. If that finds none and the state is empty, the state
// becomes Off and the selection runs a second time; a state that has a name but no stream is left
// as it is.
void ButtonWidgetAnnotation::SetAppearanceMode(int32_t mode)
{
    WidgetAnnotation::SetAppearanceMode(mode);
    // A push button's one state is the empty one: it has no Off to fall back on.
    if (GetAppearanceStream() || !GetAppearanceState().IsEmpty() || IsPushButton())
        return;
    SetAppearanceState(kOff);
    WidgetAnnotation::SetAppearanceMode(mode);
}

// With several on states, the first in the set's order is returned. The result is empty when Off
// is the only state, and also for a push button whose single state is the empty name.
CAString ButtonWidgetAnnotation::GetOnStateName() const
{
    for (const CAString& state : m_states)
        if (state != kOff)
            return state;
    return CAString();
}

// The names must be in place before the faces are built, since BuildAppearance draws one per name,
// and the faces must exist before the mode is set, since that selects among them.
void ButtonWidgetAnnotation::SetStates(const CAString& onState)
{
    m_states = {kOff, onState};
    BuildAppearance();
    SetAppearanceMode(kModeNormal);
    SetModified(true);
}

// Steps to the next state name, wrapping at the end. With the names Off at 0 and Yes at 1, a plain
// check box goes from Off to (0 + 1) % 2 = 1, Yes, and from there to (1 + 1) % 2 = 0, Off. A push
// button keeps its state and only has its stream selected again.
void ButtonWidgetAnnotation::Toggle()
{
    if (!IsPushButton()) {
        const std::vector<CAString> names(m_states.begin(), m_states.end());
        const auto count = static_cast<int32_t>(names.size());
        const auto found = std::find(names.begin(), names.end(), GetAppearanceState());
        const int32_t at = found == names.end() ? -1 : static_cast<int32_t>(found - names.begin());
        const std::shared_ptr<ButtonFormField> field = GetButtonField();
        const bool stayOn =
            field && (field->IsRadio() || (field->GetFlags() & FieldFlags::kNoToggleToOff) != 0);
        const CAString* next = nullptr;
        // Off is passed over here. With Off at 0 and Yes at 1 and the widget on Yes, step 1 meets
        // Off and step 2 comes back to Yes, so nothing changes; from Off, step 1 already gives
        // Yes.
        if (stayOn) {
            // One pass at most: a widget whose only state is "Off", or whose AS is none of its
            // states, has nowhere to go and stays as it is.
            for (int32_t step = 1; at >= 0 && step <= count && !next; ++step) {
                const CAString& candidate = names[static_cast<size_t>((at + step) % count)];
                if (candidate != kOff)
                    next = &candidate;
            }
        } else if (count > 0) {
            // A current state that is not among the names starts again at the first one.
            next = &names[static_cast<size_t>(at < 0 ? 0 : (at + 1) % count)];
        }
        // The widget is marked modified only when the state really changes.
        if (next && *next != GetAppearanceState()) {
            SetAppearanceState(*next);
            SetModified(true);
        }
    }
    SetAppearanceMode(GetAppearanceMode());
}

// Looks for the DA from the nearest place outwards: the widget's own dictionary, the field's
// object in the file, then the form's default. The result is empty when there is no field or no
// form to ask.
CAString ButtonWidgetAnnotation::DefaultAppearanceString() const
{
    CAString da;
    if (ReadDefaultAppearance(GetLoadedDictionary(), da))
        return da;
    const std::shared_ptr<FormField> field = GetField();
    if (!field)
        return da;
    if (const PDFObjectReference* object = field->GetObject()) {
        // The shared pointer keeps the loaded object alive while the raw dictionary pointer taken
        // from it is read.
        const std::shared_ptr<PDFObject> held = GetDocument().GetFile().LoadObjByRef(*object);
        if (ReadDefaultAppearance(ObjectCast<PDFObjectDictionary>(held.get()), da))
            return da;
    }
    return field->GetForm() ? field->GetForm()->GetDefaultAppearance() : da;
}

void ButtonWidgetAnnotation::BuildAppearance()
{
    const std::shared_ptr<ButtonFormField> field = GetButtonField();
    if (!field)
        return;
    // A push button without states gets the empty name as its single state, so that the loop below
    // has one face to draw, and a beveled border of width 1. A push button that already has a
    // state keeps its border style.
    if (m_states.empty() && field->IsPushButton()) {
        m_states.insert(CAString());
        auto style = std::make_shared<BorderStyle>(1.0f);
        style->SetStyle(BorderStyle::kBeveled);
        SetBorderStyleRecord(std::move(style));
    }
    const CAString da = DefaultAppearanceString();
    AppearanceDictionary& appearances = GetAppearances();
    const bool pressedFaces = GetHighlight() == kHighlightPush || GetHighlight() == kHighlightToggle;
    // Loops over a copy, so a change to m_states while faces are being composed cannot invalidate
    // the iteration.
    for (const CAString& state : std::set<CAString>(m_states)) {
        const bool off = state == kOff;
        std::shared_ptr<RasterImage> normal = ComposeFace(
            da, appearances.GetNormal(state), off ? CUString() : GetCaption(), GetIcon(kIconNormal));
        // Without a normal face the whole build stops, and the states not yet reached keep the
        // faces they had.
        if (!normal)
            return;
        appearances.SetNormal(state, normal);
        SelectAppearance(normal);
        if (!pressedFaces)
            continue;
        appearances.SetRollover(state,
                                ComposeFace(da, appearances.GetRollover(state),
                                            off ? CUString() : GetRolloverCaption(), GetIcon(kIconRollover)));
        // A pressed beveled button looks pushed in.
        const std::shared_ptr<BorderStyle> style = GetBorderStyleRecord();
        const bool beveled = style && style->GetStyle() == BorderStyle::kBeveled;
        // ComposeFace reads the border style from the widget, so the style is switched for this
        // one call and put back afterwards; otherwise the next state's normal face would be drawn
        // as inset.
        if (beveled)
            style->SetStyle(BorderStyle::kInset);
        appearances.SetDown(state, ComposeFace(da, appearances.GetDown(state),
                                               off ? CUString() : GetDownCaption(), GetIcon(kIconDown)));
        if (beveled)
            style->SetStyle(BorderStyle::kBeveled);
    }
    // The appearance dictionary has the last word on which states exist, so m_states is brought
    // into line with it.
    const std::set<CAString> names = appearances.GetStateNames();
    if (names != m_states)
        m_states = names;
    // The loop left the last state's face selected; this selects the face of the state the widget
    // is actually in.
    const std::shared_ptr<RasterImage> current = appearances.GetNormal(GetAppearanceState());
    SelectAppearance(current);
    if (current)
        if (const auto form = std::dynamic_pointer_cast<XObjectForm>(current->GetXObject()))
            form->ReleaseContent();
}

// Makes one face: the base class supplies the form, then the icon and caption go into the area
// inside the border. Returns null when no element could be made, and the bare frame when there is
// nothing to put in it.
std::shared_ptr<RasterImage> ButtonWidgetAnnotation::ComposeFace(const CAString& da,
                                                                 const std::shared_ptr<RasterImage>& existing,
                                                                 const CUString& caption,
                                                                 const std::shared_ptr<XObjectForm>& icon)
{
    std::shared_ptr<RasterImage> element;
    CreateAppearanceForm(element, existing);
    if (!element)
        return nullptr;
    const auto form = std::dynamic_pointer_cast<XObjectForm>(element->GetXObject());
    // An icon is used on push buttons alone; check boxes and radio buttons show just their symbol.
    const bool withIcon = icon && IsPushButton();
    // An icon-only button still shows its icon; without an icon an empty caption leaves the frame.
    if (!form || (caption.IsEmpty() && !withIcon))
        return element;

    const std::shared_ptr<BorderStyle> style = GetBorderStyleRecord();
    float inset = GetBorderWidth();
    const bool shaded =
        style && (style->GetStyle() == BorderStyle::kBeveled || style->GetStyle() == BorderStyle::kInset);
    // Shaded styles take one more unit on each side. A beveled border of width 1 on a 100 by 30
    // widget gives an inset of 2 and an inner box from (2, 2) to (98, 28).
    if (shaded)
        inset += 1.0f;
    const Extent size = AppearanceSize();
    Box inner{inset, inset, size.width - inset, size.height - inset};
    // The content of a pressed face moves one unit right and one down: the box from (2, 2) to (98,
    // 28) becomes (3, 1) to (99, 27).
    if (style && style->GetStyle() == BorderStyle::kInset) {
        inner.x0 += 1.0f;
        inner.x1 += 1.0f;
        inner.y0 -= 1.0f;
        inner.y1 -= 1.0f;
    }

    // Without an icon the text position plays no part, and the caption gets the whole inner box.
    if (!withIcon) {
        DrawCaption(da, caption, Rectangle::ConstructFromValues(inner.x0, inner.y0, inner.x1, inner.y1),
                    form);
        return element;
    }
    const float width = inner.Width();
    const float height = inner.Height();
    std::optional<Box> iconBox;
    std::optional<Box> captionBox;
    // Shares the inner box out by text position. For a box of 100 by 100 at the origin, 2 puts the
    // caption at heights 0 to 20 under the icon, and 3 puts it at 80 to 100 above. 4 puts it at
    // widths 66 to 100, right of the icon, and 5 at 0 to 34, left of it. 0 shows the caption
    // alone, 1 the icon alone, and another value leaves the frame empty.
    switch (GetTextPosition()) {
    case 0:
        captionBox = inner;
        break;
    case 1:
        iconBox = inner;
        break;
    case 2:
        iconBox = Box{inner.x0, inner.y0 + kCaptionBelowShare * height, inner.x1, inner.y1};
        captionBox = Box{inner.x0, inner.y0, inner.x1, inner.y1 - (1.0f - kCaptionBelowShare) * height};
        break;
    case 3:
        iconBox = Box{inner.x0, inner.y0, inner.x1, inner.y1 - kCaptionBelowShare * height};
        captionBox = Box{inner.x0, inner.y0 + (1.0f - kCaptionBelowShare) * height, inner.x1, inner.y1};
        break;
    case 4:
        iconBox = Box{inner.x0, inner.y0, inner.x1 - kIconBesideShare * width, inner.y1};
        captionBox = Box{inner.x0 + (1.0f - kIconBesideShare) * width, inner.y0, inner.x1, inner.y1};
        break;
    case 5:
        iconBox = Box{inner.x0 + kIconBesideShare * width, inner.y0, inner.x1, inner.y1};
        captionBox = Box{inner.x0, inner.y0, inner.x1 - (1.0f - kIconBesideShare) * width, inner.y1};
        break;
    case 6:
        iconBox = inner;
        captionBox = inner;
        break;
    default:
        break;
    }
    // The icon is added before the caption, so at position 6, where both have the same box, the
    // caption is painted over it.
    if (iconBox)
        PlaceIcon(form, icon,
                  Rectangle::ConstructFromValues(iconBox->x0, iconBox->y0, iconBox->x1, iconBox->y1));
    if (captionBox && !caption.IsEmpty())
        DrawCaption(
            da, caption,
            Rectangle::ConstructFromValues(captionBox->x0, captionBox->y0, captionBox->x1, captionBox->y1),
            form);
    return element;
}

void ButtonWidgetAnnotation::PlaceIcon(const std::shared_ptr<XObjectForm>& form,
                                       const std::shared_ptr<XObjectForm>& icon, const Rectangle& rect)
{
    Repository* repository = GetDocument().GetRepository();
    const std::shared_ptr<PageElementSequence> content = form ? form->GetContent() : nullptr;
    if (!icon || !content || !repository)
        return;
    const Box box = Normalized(rect);
    const Box bounds = Normalized(icon->GetBox());
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // An icon box without area would mean dividing by zero, so such an icon keeps the scale 1.
    if (bounds.Width() > 0.0f && bounds.Height() > 0.0f) {
        const float sx = std::fabs(box.Width() / bounds.Width());
        const float sy = std::fabs(box.Height() / bounds.Height());
        const int32_t when = GetIconScaleWhen();
        // A always scales, B when the icon is too large for the box in some direction, S when it
        // is smaller in some direction; another value keeps the icon's size. An icon of 20 by 20
        // in a box of 40 by 20 gives sx = 2 and sy = 1, so S scales it and B does not.
        const bool scale = when == 'A' || (when == 'B' && (sx < 1.0f || sy < 1.0f)) ||
                           (when == 'S' && (sx > 1.0f || sy > 1.0f));
        if (scale) {
            // P keeps the proportions by using the smaller factor for both directions, so the icon
            // fits the box; otherwise each direction is stretched to fill it.
            if (GetIconScaleType() == 'P') {
                scaleX = scaleY = std::min(sx, sy);
            } else {
                scaleX = sx;
                scaleY = sy;
            }
        }
    }
    const Box scaled{bounds.x0 * scaleX, bounds.y0 * scaleY, bounds.x1 * scaleX, bounds.y1 * scaleY};
    // The position is the fraction of the spare room left before the icon. With a box of width 40
    // at x0 = 2, an icon of width 20 and a position of 0.5, dx is 20 * 0.5 + 2 = 12. Subtracting
    // scaled.x0 cancels an icon box that does not start at 0. The spare room is negative when an
    // unscaled icon is larger than the box.
    const float dx = (box.Width() - scaled.Width()) * GetIconPositionX() + box.x0 - scaled.x0;
    const float dy = (box.Height() - scaled.Height()) * GetIconPositionY() + box.y0 - scaled.y0;
    auto element = std::make_unique<RasterImage>(CAString("icon"), icon, GraphicsState(*repository));
    element->GetState().ctm.SetValues(scaleX, 0.0f, 0.0f, scaleY, dx, dy);
    content->Add(std::move(element));
}

// Draws the caption centred in the rectangle: as a run of text on a push button, as a single
// symbol on a check box or radio button. The DA supplies colour, size and, for push buttons, the
// font.
void ButtonWidgetAnnotation::DrawCaption(const CAString& da, const CUString& caption, const Rectangle& rect,
                                         const std::shared_ptr<XObjectForm>& form)
{
    Repository* repository = GetDocument().GetRepository();
    const std::shared_ptr<PageElementSequence> content = form ? form->GetContent() : nullptr;
    const std::shared_ptr<PageRepository> resources = form ? form->GetResources() : nullptr;
    // The test for an empty caption also makes sure that caption[0] exists for the symbol below.
    if (caption.IsEmpty() || !content || !resources || !repository)
        return;
    GraphicsState state(*repository);
    CText_Params textState;
    try {
        ParseDefaultAppearance(da, state, textState, form);
    } catch (const CZelk_Exception&) {
        // A DA that sets no font (or cannot be read) leaves the defaults: black text.
    }
    ApplyTextAttributes(state, textState, form);
    state.ctm.SetIdentity();

    const Box box = Normalized(rect);
    float size = textState.GetFont().GetSize();
    // A font size of 0 asks for automatic sizing: the text starts as tall as the box and is shrunk
    // further down if it does not fit.
    if (size == 0.0f)
        size = box.Height();
    CZelk_Font font;
    const bool symbol = !IsPushButton();
    if (symbol)
        font =
            resources->GetFont(TextAttributes::FromFont(CAString(kSymbolFont), 0, kSymbolFontRequestSize, 0));
    else if (textState.GetFont().GetFont())
        font = textState.GetFont();
    else
        font = resources->GetFont(
            TextAttributes::FromFont(CAString(kFallbackFont), 0, kSymbolFontRequestSize, 0));
    // Without a usable font the face keeps what was drawn before, and no text is added.
    if (!font.GetFont())
        return;
    font.SetSize(size);
    textState.SetFont(font);

    // The run is given a plain pointer to the text object, which stays valid when ownership moves,
    // because the object itself does not move in memory.
    auto text = std::make_unique<TextObject>(nullptr);
    auto run = std::make_unique<CPhrase>(state, text.get(), textState);
    if (symbol) {
        // The caption's first character is the symbol's code in the font's own encoding.
        run->AddSymbol(CSymbol(static_cast<uint32_t>(caption[0]) & 0xFFu, run->GetTextState()));
    } else {
        for (int32_t i = 0; i < caption.GetLength(); ++i)
            run->InsertSymbol(caption[i], run->GetSymbolCount());
    }

    Rectangle bounds = run->GetBoundingRect();
    Box measured = Normalized(bounds);
    // Text measuring 80 by 20 in a box of 40 by 20 gives min(0.5, 1) = 0.5, so size 20 becomes 10.
    // A run that measures zero can make the quotient infinite or not a number, which the test
    // below rejects.
    const float fit = std::min(box.Width() / measured.Width(), box.Height() / measured.Height());
    // Shrunk to fit, never enlarged.
    if (std::isfinite(fit) && fit > 0.0f && fit < 1.0f) {
        run->TextStateRef().GetFont().SetSize(size * fit);
        // The metrics still belong to the old size, so they are updated before the run is measured
        // again for centring.
        run->UpdateSymbolMetrics();
        measured = Normalized(run->GetBoundingRect());
    }
    const Point origin = run->GetOrigin();
    const float x = (box.Width() - measured.Width()) / 2.0f + box.x0;
    // The run is placed by its baseline, not by the bottom of its bounds, so the distance between
    // the two is taken out. With a box of height 20 at y0 = 2, text 10 high and bounds starting 3
    // below the baseline, y is 5 + 2 + 3 = 10, and the text's bottom lies at 7.
    const float y = (box.Height() - measured.Height()) / 2.0f + box.y0 - (measured.y0 - origin.y);
    run->MoveTo(Point{x, y});
    text->Add(std::move(run));
    content->Add(std::move(text));
}

} // namespace Zelk
