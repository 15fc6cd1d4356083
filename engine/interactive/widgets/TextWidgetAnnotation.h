#pragma once

// TextWidgetAnnotation: the widget of a text field: the annotation that shows the field's value on
// a page and that the user types into. It joins the widget base to the editable text, and builds
// its normal appearance itself (the widget frame, then the text marked /Tx, clipped to the
// widget) whenever it is loaded and whenever its look changes, so the appearance a file brought
// is replaced by one that shows the value. The field is held weakly by the widget base; the text
// object the lines go into belongs to the appearance form.
#include <cstdint>
#include <memory>

#include "engine/interactive/widgets/VariableText.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"

namespace Zelk {

class TextFormField;

class TextWidgetAnnotation : public WidgetAnnotation, public VariableText
{
public:
    // The auto size of a multiline widget is at least this.
    static constexpr float kMinMultilineSize = 10.0f;

    // A widget to be loaded.
    TextWidgetAnnotation(Document& document, CPDF_Root& catalog);
    // A new widget at the rectangle, its border colour (MK BC) DeviceGray black.
    TextWidgetAnnotation(Document& document, CPDF_Root& catalog, const Rectangle& rect);
    ~TextWidgetAnnotation() override;

    // The widget's keys, then a fresh appearance from the field's value.
    bool Load(const PDFObjectDictionary& dictionary, const PDFObject* reference) override;
    // Lays the text out (so that the appearance written shows the value), writes the widget, and
    // gives the field the widget's appearance string when its text attributes are set.
    std::unique_ptr<PDFObjectReference> SaveSubtype(PDFObjectArray* annots,
                                                    const PDFObject* related) override;
    // Lays the text out, draws the appearance and, unless hidden widgets are being shown, inverts
    // the selection.
    void Draw(Canvas& canvas, bool showHidden) override;
    // A new normal appearance under the empty state: the frame, then /Tx BMC, the text object
    // clipped to the widget, EMC; the editable text bound to it and given the field's value
    // within its character limit. The appearance string is the field's DA, else the form's; one
    // that is empty, sets no font or names a font that neither the form's resources nor DR hold
    // gives Helvetica (entered as Helv), auto size and black. Without a text field: the base's.
    void BuildAppearance() override;
    // The text as the field gives it (within the character limit); nothing when it is the text
    // already shown, else the widget is marked modified.
    void SetText(const CUString& text) override;

    // The field's flags and entries through the widget (the field must be bound).
    bool IsMultiline() const;
    bool IsPassword() const;
    void SetMultiline(bool on);
    void SetPassword(bool on);
    int32_t GetQuadding() const;
    void SetQuadding(int32_t quadding);
    CUString GetDefaultValue() const;
    void SetDefaultValue(const CUString& value);

    // The caret's rectangle on the page.
    Rectangle GetCaretRect();
    // The anchor at the character under the page point; its index.
    int32_t SetAnchorAt(const Point& point);
    // The caret at the character under the page point.
    void SetCaretAt(const Point& point);

    // The font size the appearance uses when DA gives 0, for a widget of that height.
    static float AutoFontSize(float height, bool multiline);

private:
    std::shared_ptr<TextFormField> GetTextField() const;
    void SetTextFieldFlag(uint32_t flag, bool on);
    // The appearance laid out from the field, if the file's own is still the one shown.
    void EnsureBuilt();

    // The appearance was built with an automatic size for several lines: a new text is fitted
    // again.
    bool m_fitsMultiline = false;
};

} // namespace Zelk
