#pragma once

// ButtonWidgetAnnotation: the on-page widget of a button field. It knows the appearance states of
// the widget (a check box or radio button has "Off" and one on-state, a push button the empty
// state), switches AS between them when clicked or when its field's value changes, and builds the
// appearances of every state from its captions, icons and the form's default appearance: a push
// button shows its caption and icon, a check box or radio button one ZapfDingbats symbol. The
// field is held weakly by the widget base; the icons are shared with the widget's MK.
#include <memory>
#include <set>

#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class ButtonFormField;
class GraphicsState;
class CText_Params;

class ButtonWidgetAnnotation : public WidgetAnnotation
{
public:
    // A widget to be loaded: no states.
    ButtonWidgetAnnotation(Document& document, CPDF_Root& catalog);
    // A new widget at the rectangle, its border colour (MK BC) DeviceGray black.
    ButtonWidgetAnnotation(Document& document, CPDF_Root& catalog, const Rectangle& rect);

    // The widget's keys; the states become those of its N, R and D together, and the normal
    // appearance of AS is selected.
    bool Load(const PDFObjectDictionary& dictionary, const PDFObject* reference) override;
    // The base selection for AS; a widget without AS that finds nothing for it turns "Off" and
    // selects again.
    void SetAppearanceMode(int32_t mode) override;

    // The state names, in byte order.
    const std::set<CAString>& GetStateNames() const { return m_states; }
    // The first state name that is not "Off"; empty when there is none.
    CAString GetOnStateName() const;
    // The states become exactly "Off" and the name; the appearances are built again and the
    // normal one of AS selected.
    void SetStates(const CAString& onState);
    // A click: a radio button (or a check box that may not turn off) moves on to its next state
    // that is not "Off", wrapping, and never turns off; a check box steps to its next state,
    // wrapping, from a state it does not know to the first. A widget with no state to move to
    // stays as it is. Then the appearance of the state is selected again.
    void Toggle();
    // The field's flags; false without a field.
    bool IsPushButton() const;
    bool IsRadio() const;

    // The appearances of every state: N from the normal caption (none for "Off") and icon; with
    // highlight Push or Toggle also R from the rollover ones and D from the down ones, drawn
    // inset where the border is beveled. A push button without states gets the empty state and a
    // beveled border of width 1. Nothing without a field.
    void BuildAppearance() override;

    // A new appearance element (the existing one's form reused) holding the frame and, in the
    // inner box, the caption and, for a push button, the icon laid out by MK TP.
    std::shared_ptr<RasterImage> ComposeFace(const CAString& da, const std::shared_ptr<RasterImage>& existing,
                                             const CUString& caption,
                                             const std::shared_ptr<XObjectForm>& icon);
    // Appends the icon to the form, fitted into the box by IF (when to scale, how, where).
    void PlaceIcon(const std::shared_ptr<XObjectForm>& form, const std::shared_ptr<XObjectForm>& icon,
                   const Rectangle& box);
    // Appends the caption to the form, centred in the box and shrunk to fit: a push button's text
    // in the DA font, or a check box's or radio button's first character as a ZapfDingbats code.
    void DrawCaption(const CAString& da, const CUString& caption, const Rectangle& box,
                     const std::shared_ptr<XObjectForm>& form);

private:
    std::shared_ptr<ButtonFormField> GetButtonField() const;
    // The DA the captions are drawn with: the widget's own, else its field's, else the form's.
    CAString DefaultAppearanceString() const;

    std::set<CAString> m_states;
};

} // namespace Zelk
