#pragma once

// ChoiceWidgetAnnotation: the widget of a choice field, a combo box or a list box. It keeps the
// selected option (one at most), builds its normal appearance from the field's options (a combo
// box's one line of text, a list box's visible slice of the options with the selected line shown
// white on black), scrolls the list, turns clicks into undoable selection changes and lets the
// user type into an editable combo box through its editable text. A loaded widget shows the
// file's own appearance until its selection or look changes (or the form asks for new ones).
//
// Ownership: the field is held weakly by the widget base; the text object of the lines belongs to
// the appearance form and is replaced at every build. The drop-down list the GUI shows under a
// combo box is a second, temporary widget of the same field.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/interactive/widgets/VariableText.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class ChoiceFormField;
class TextObject;

class ChoiceWidgetAnnotation : public WidgetAnnotation, public VariableText
{
public:
    // A list's font size when DA gives 0.
    static constexpr float kListFontSize = 10.0f;
    // A combo box's font size when DA gives 0 is this share of its text box's height.
    static constexpr float kComboSizeShare = 0.7f;
    // A drop-down list is at most this high.
    static constexpr float kMaxDropDownHeight = 50.0f;
    // The drop-down button's width.
    static constexpr float kButtonWidth = 12.0f;

    // A selection change on the widget's stacks: Redo selects the new index; Undo selects again
    // the first option showing the text shown before, or shows that text when no option does.
    class SelChangeCommand : public CommandInterface::Command
    {
    public:
        SelChangeCommand(ChoiceWidgetAnnotation& owner, int32_t index);
        void Redo() override;
        void Undo() override;

    private:
        ChoiceWidgetAnnotation& m_owner;
        int32_t m_index;
        CUString m_previousText;
    };

    // A change of a multiple selection: Redo selects the new options, Undo the ones before.
    class SelSetCommand : public CommandInterface::Command
    {
    public:
        SelSetCommand(ChoiceWidgetAnnotation& owner, std::vector<int32_t> options, int32_t current);
        void Redo() override;
        void Undo() override;

    private:
        ChoiceWidgetAnnotation& m_owner;
        std::vector<int32_t> m_options;
        int32_t m_current;
        std::vector<int32_t> m_previousOptions;
        int32_t m_previousCurrent;
    };

    // A widget to be loaded.
    ChoiceWidgetAnnotation(Document& document, CPDF_Root& catalog);
    // A new widget at the rectangle, its border colour (MK BC) DeviceGray black.
    ChoiceWidgetAnnotation(Document& document, CPDF_Root& catalog, const Rectangle& rect);
    ~ChoiceWidgetAnnotation() override;

    // The drop-down list of a combo box: the combo's field and selected index, its border colour
    // (else black) and background (else white), a zero rectangle until the GUI places it. It is
    // built as a list box whatever the field's combo flag says.
    static std::shared_ptr<ChoiceWidgetAnnotation> MakeDropDownList(ChoiceWidgetAnnotation& combo);

    // The widget's keys; then the field's selected option (I, else the option V names). The file's
    // own appearance stays unless there is none or the form asks for new ones: then the
    // appearance is built and the widget marked modified.
    bool Load(const PDFObjectDictionary& dictionary, const PDFObject* reference) override;
    // Lays a combo box's text out (so that the appearance written shows it), writes the widget,
    // and gives the field the widget's appearance string when its text attributes are set.
    std::unique_ptr<PDFObjectReference> SaveSubtype(PDFObjectArray* annots,
                                                    const PDFObject* related) override;
    // Lays a combo box's text out, draws the appearance and, unless hidden widgets are being
    // shown, inverts a combo box's selected text.
    void Draw(Canvas& canvas, bool showHidden) override;
    // A new normal appearance under the empty state: the frame, then for a combo box its text
    // marked /Tx, for a list box the selected line's black bar and the visible lines marked /Tx,
    // each clipped inside the frame. A combo box shows the selected option's display text; with
    // none selected, an editable one shows the field's value and the others nothing. Without a
    // choice field: the base's.
    void BuildAppearance() override;
    // The text as given (the appearance is not rebuilt); nothing when it is the text shown, else
    // the widget is marked modified.
    void SetText(const CUString& text) override;

    int32_t GetSelectedIndex() const { return m_selected; }
    // A negative index clears the selection; one beyond the options selects the last (none
    // without options). A list box scrolls the selected line into view. Rebuilds and marks the
    // widget modified.
    void SelectOption(int32_t index);
    // SelectOption as an undoable command on the widget's stacks.
    void ChangeSelection(int32_t index);
    // Every selected option, ascending: a list of a field that takes several (MultiSelect) may
    // show more than the selected one; one or none otherwise.
    std::vector<int32_t> GetSelectedOptions() const;
    // Selects the options (those beyond the count left out) with the current one among them (it
    // joins them when it is not; a negative one clears them all), as SelectOption does one.
    void SelectOptions(const std::vector<int32_t>& options, int32_t current);
    // SelectOptions as an undoable command on the widget's stacks.
    void ChangeSelections(const std::vector<int32_t>& options, int32_t current);
    // Selects the list line under the page point, undoably; nothing for a combo box or off the
    // lines.
    void ClickList(const Point& point);
    // The option of the list line under the page point; -1 for a combo box or off the lines.
    int32_t OptionAt(const Point& point);
    int32_t GetOptionCount() const;
    // A combo box's text, or with a list box line selected that option's display text.
    CUString GetCurrentText() const;
    int32_t GetVisibleCount() const { return m_visibleCount; }
    int32_t GetTopIndex() const { return m_topIndex; }
    // Scrolls the list so that the option is the first shown; rebuilds when it changes.
    void SetTopIndex(int32_t index);
    // Whether the list holds more options than it shows.
    bool IsScrollable() const { return m_overflowing && m_visibleCount != GetOptionCount(); }
    bool IsDropDownList() const { return m_dropDown; }
    // The bar behind the selected line in the appearance form's space.
    const Rectangle& GetSelectionRect() const { return m_selectionRect; }

    // The field's flags and entries through the widget (the field must be bound).
    bool IsEditable() const;
    void SetEditable(bool on);
    CUString GetDefaultValue() const;
    void SetDefaultValue(const CUString& value);
    int32_t GetQuadding() const;
    void SetQuadding(int32_t quadding);

    // The caret's rectangle on the page.
    Rectangle GetCaretRect();
    // The anchor, or the caret, at the character under the page point.
    void SetAnchorAt(const Point& point);
    void SetCaretAt(const Point& point);

    // Draws the button at the right edge of a combo box: a horizontal gradient, darker when
    // pressed, its outline and the arrow. Nothing for a hidden widget unless hidden ones are shown.
    void DrawDropDownButton(Canvas& canvas, bool pressed, bool showHidden);

private:
    std::shared_ptr<ChoiceFormField> GetChoiceField() const;
    // Whether the widget builds a list (a list box or a drop-down list).
    bool BuildsList() const;
    // The list's lines into a new text object; the selection bar is set on the way.
    std::unique_ptr<TextObject> BuildListContent(ChoiceFormField& field, GraphicsState& state,
                                                 CText_Params& textState, float border);
    // Selects the first option showing the text, or shows the text when none does.
    void RestoreText(const CUString& text);

    int32_t m_selected = -1;
    // The options selected beside m_selected (a multiple selection), ascending.
    std::vector<int32_t> m_alsoSelected;
    // The bars behind the lines of m_alsoSelected that show, in the appearance form's space.
    std::vector<Rectangle> m_alsoBars;
    Rectangle m_selectionRect = Rectangle::ConstructFromValues(0.0f, 0.0f, 0.0f, 0.0f);
    // Lent by the appearance form; null for a combo box and before the first build.
    TextObject* m_listText = nullptr;
    bool m_dropDown = false;
    // Set while a drop-down list is built again at its new height.
    bool m_sizing = false;
    bool m_overflowing = false;
    int32_t m_visibleCount = 0;
    int32_t m_topIndex = 0;
};

} // namespace Zelk
