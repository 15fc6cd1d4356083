#pragma once

// GUIChoiceWidgetAnnotation: the wrapper of a list box's or combo box's widget. A click on a list
// line, a line of the combo box's drop-down list, or the selection keys change the shown option in
// place (undoable while the widget has the focus); each change is first offered to the field's
// Keystroke scripts and a refused one is taken back. An editable combo box also takes typing into
// its edit line. The field's value changes when the widget loses the focus (or at once when the
// field asks to commit on every selection change): the Keystroke (willCommit) and Validate scripts
// may refuse it, then nothing is stored and the stored option shows again. A list longer than its
// box shows a scroll bar while the widget has the focus (the open drop-down always).
#include <memory>
#include <optional>
#include <vector>

#include "app/interactive/widgets/core/GUIWidgetAnnotation.h"
#include "app/interactive/widgets/core/ScrollBar.h"

namespace Zelk {
class ChoiceFormField;
class ChoiceWidgetAnnotation;
} // namespace Zelk

namespace Zelk::Gui {

class GUIChoiceWidgetAnnotation final : public GUIWidgetAnnotation, private ScrollBarOwner
{
public:
    GUIChoiceWidgetAnnotation(std::shared_ptr<ChoiceWidgetAnnotation> widget, BasePage* page,
                              WrapperHost* view);
    ~GUIChoiceWidgetAnnotation() override;

    ChoiceWidgetAnnotation& GetChoice() const;
    bool IsCombo() const;
    // An editable combo box: one with an edit line.
    bool IsEditable() const;
    // The combo box's drop-down list while it is open; null otherwise.
    ChoiceWidgetAnnotation* GetDropDown() const { return m_open ? m_dropDown.get() : nullptr; }
    ScrollBar& GetScrollBar() const { return *m_scrollBar; }

    // The widget, and the open drop-down list below it.
    bool HitTest(const Point& point) const override;
    void Paint(Canvas& canvas) override;
    int32_t OnMouseEnter() override;
    int32_t OnMouseDown(const Point& point) override;
    int32_t OnMouseUp(const Point& point, bool byPointer = true) override;
    int32_t OnMouseMoveInside(const Point& point, bool buttonDown) override;
    void OnFocus() override;
    void OnBlur() override;
    bool OnKeyDown(const WidgetKey& key) override;
    bool OnChar(char32_t code, bool ctrl) override;
    bool Copy() override;
    bool Cut() override;
    bool Paste() override;
    bool Undo() override;
    bool Redo() override;
    bool HasSelection() const override;
    bool GetCaretPoints(Point& top, Point& bottom) override;
    std::u16string GetShownText() const override;
    void SetRect(const Rectangle& rect) override;

    // The shown text committed as the field's value (the export value of the option showing it;
    // the text itself in an editable combo box when no option shows it). Whether the field holds
    // it afterwards.
    bool CommitChoice();
    // The text offered as a change and, accepted, shown and committed.
    bool SetValue(const CUString& text);
    // Every option removed; an option appended (export value and display text).
    void ClearOptions();
    void AddOption(const CUString& exportValue, const CUString& display);

    // A list box whose field takes several options (MultiSelect): a click selects one option,
    // Ctrl+click adds or removes one, Shift+click selects the range from the last click.
    bool IsMultiSelect() const;

    void OpenDropDown();
    void CloseDropDown();

private:
    std::shared_ptr<ChoiceFormField> GetChoiceField() const;
    // The list the keys and the bar work on: the drop-down of a combo box, else the widget.
    ChoiceWidgetAnnotation& List() const;
    // A new drop-down copy hung from the combo box's lower edge, its bar placed.
    void RebuildDropDown();
    // The bar placed over the list's right edge, shown or hidden.
    void PlaceBar(bool show);
    // The change offered to the Keystroke scripts over the range of the shown text; the change as
    // accepted, or nothing when refused.
    std::optional<CUString> Offer(const CUString& change, int32_t start, int32_t end);
    // The option of the widget moved in place and offered; a refusal takes it back.
    void MoveSelection(int32_t index);
    // The drop-down's option taken into the combo box; false when the scripts refused it.
    bool TakeDropDownOption(int32_t index);
    // A click on a list that takes several options, with the modifiers held.
    void ClickMultiple(const Point& point);
    // Several options committed as the array of their export values.
    bool CommitSeveral(const std::vector<int32_t>& options);
    // After an accepted selection change: committed at once when the field asks so.
    void CommitIfAsked();
    std::pair<int32_t, int32_t> Selection() const;
    void ShowFieldValue() override;
    void Repaint();
    bool OverEditLine(const Point& point) const;

    // ScrollBarOwner
    int32_t GetItemCount() const override;
    void ScrollTo(int32_t position) override;

    std::shared_ptr<ChoiceWidgetAnnotation> m_dropDown;
    bool m_open = false;
    std::unique_ptr<ScrollBar> m_scrollBar;
    std::optional<Point> m_pressPoint;
    // The option a Shift+click's range starts from: the last click without Shift.
    int32_t m_rangeAnchor = -1;
};

} // namespace Zelk::Gui
