#pragma once

// GUITextWidgetAnnotation: the wrapper of a text field's widget, the box a person types into.
// Every change of the text (a typed character, Backspace, Delete, cut, paste) is first offered to
// the field's Keystroke scripts and applied only as they accept it; caret and selection moves are
// not offered. Focus shows the field's raw value for editing; blur, and Enter in a single-line
// field, commit it: the Keystroke scripts with willCommit and the Validate scripts may refuse it
// (then nothing is stored and the stored value shows again), else the value commit stores it and
// the Format scripts give the text shown. A focused text longer than its box shows a scroll bar
// over its right edge.
#include <memory>
#include <optional>

#include "app/interactive/widgets/core/GUIWidgetAnnotation.h"
#include "app/interactive/widgets/core/ScrollBar.h"

namespace Zelk {
class TextWidgetAnnotation;
} // namespace Zelk

namespace Zelk::Gui {

class GUITextWidgetAnnotation final : public GUIWidgetAnnotation, private ScrollBarOwner
{
public:
    GUITextWidgetAnnotation(std::shared_ptr<TextWidgetAnnotation> widget, BasePage* page, WrapperHost* view);
    ~GUITextWidgetAnnotation() override;

    TextWidgetAnnotation& GetTextWidget() const;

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
    // The bar placed over the right edge inside the border while the widget has the focus and
    // its text is longer than the box; hidden otherwise.
    void UpdateLayout() override;
    ScrollBar& GetScrollBar() const { return *m_scrollBar; }

    // The edit text committed: Keystroke with willCommit, Validate, the value commit, Format. A
    // refusal stores nothing and shows the stored value again; whether it was stored.
    bool CommitText();
    // The text offered as a change and committed, as a script's or the properties' value is.
    bool SetValue(const CUString& value);

    // ---- The field's text entries (the form properties' accessors) ----
    CUString GetTextValue() const;
    CUString GetDefaultValue() const;
    void SetDefaultValue(const CUString& value);
    bool IsMultiline() const;
    void SetMultiline(bool on);
    bool IsPassword() const;
    void SetPassword(bool on);
    // Q: 0 left, 1 centred, 2 right.
    int32_t GetAlignment() const;
    void SetAlignment(int32_t alignment);
    // MaxLen, 0 for none. A limit cuts the value and the text shown to as many characters; 0
    // removes the limit and keeps the text.
    int32_t GetCharLimit() const;
    void SetCharLimit(int32_t limit);

private:
    // Offers the change over the selection (or, with none, the range given) to the Keystroke
    // scripts; the change as accepted, or nothing when refused.
    std::optional<CUString> Offer(const CUString& change, int32_t start, int32_t end);
    // The selection's ends, smaller first; both the caret when there is no selection.
    std::pair<int32_t, int32_t> Selection() const;
    void ShowFieldValue() override;
    // After an edit or a move: the layout done again, the bar placed and the view repainted.
    void Relayout();
    // The appearance, then the bar.
    void PaintAppearance(Canvas& canvas) override;

    // ScrollBarOwner: the lines, and the first line shown.
    int32_t GetItemCount() const override;
    void ScrollTo(int32_t line) override;

    std::unique_ptr<ScrollBar> m_scrollBar;
    std::optional<Point> m_pressPoint;
    bool m_selecting = false;
    // Enter committed and the formatted value shows: the next edit starts from the raw value.
    bool m_needsRaw = false;
};

} // namespace Zelk::Gui
