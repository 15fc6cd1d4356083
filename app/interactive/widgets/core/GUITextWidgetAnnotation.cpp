/*
 * Edits a text field's value in place and commits it through the field's scripts. Focus loads the
 * raw value into the widget; typing, deleting, cutting and pasting then compute the affected range
 * with Selection, pass the change through Offer and apply what comes back. CommitText stores the
 * text on Enter in a single-line field, on blur or from SetValue, and a refusal brings the field's
 * value back through ShowFieldValue. Changes to text, caret or scroll position made during editing
 * end in Relayout, which lays the lines out, places the scroll bar and requests a repaint.
 */
#include "app/interactive/widgets/core/GUITextWidgetAnnotation.h"

#include <algorithm>

#include "app/interactive/widgets/core/WidgetHost.h"
#include "app/interactive/widgets/core/WidgetKeys.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/interactive/forms/TextFormField.h"
#include "engine/interactive/widgets/TextWidgetAnnotation.h"
#include "engine/interactive/widgets/WidgetText.h"

namespace Zelk::Gui {

namespace {

using namespace WidgetKeys;

} // namespace

GUITextWidgetAnnotation::GUITextWidgetAnnotation(std::shared_ptr<TextWidgetAnnotation> widget, BasePage* page,
                                                 WrapperHost* view)
    : GUIWidgetAnnotation(std::move(widget), page, view)
{
    ScrollBarOwner& owner = *this;
    m_scrollBar = ScrollBar::ForView(owner, view);
}

GUITextWidgetAnnotation::~GUITextWidgetAnnotation() = default;

TextWidgetAnnotation& GUITextWidgetAnnotation::GetTextWidget() const
{
    return static_cast<TextWidgetAnnotation&>(GetWidget());
}

std::u16string GUITextWidgetAnnotation::GetShownText() const
{
    return GetTextWidget().GetText().Str();
}

// The selected range in ascending order, whichever way it was dragged. A negative caret counts as
// the end of the text and a negative anchor as the caret, and both are capped at the length. With
// 5 characters, caret -1 and anchor 2 give (2, 5), while caret -1 and anchor -1 give (5, 5), an
// empty selection.
std::pair<int32_t, int32_t> GUITextWidgetAnnotation::Selection() const
{
    const TextWidgetAnnotation& text = GetTextWidget();
    const int32_t length = text.GetText().GetLength();
    int32_t caret = text.GetCaretPosition();
    int32_t anchor = text.GetSelectionAnchor();
    caret = caret < 0 ? length : std::min(caret, length);
    anchor = anchor < 0 ? caret : std::min(anchor, length);
    return {std::min(caret, anchor), std::max(caret, anchor)};
}

bool GUITextWidgetAnnotation::HasSelection() const
{
    const auto [start, end] = Selection();
    return start != end;
}

// To be called after a change to the text, caret or scroll position, since those setters are not
// relied on to repaint. A widget without a view is still laid out, only the repaint is skipped.
void GUITextWidgetAnnotation::Relayout()
{
    GetTextWidget().Layout();
    UpdateLayout();
    if (WrapperHost* view = GetView())
        view->InvalidateRect(GetViewRect());
}

void GUITextWidgetAnnotation::UpdateLayout()
{
    TextWidgetAnnotation& text = GetTextWidget();
    // Without the focus the bar is just hidden and no layout is done here; Relayout has already
    // done its own before calling.
    if (!IsFocused()) {
        m_scrollBar->SetVisible(false);
        return;
    }
    // The line counts and the top line read next must come from the current layout, as a caller
    // may not have laid the text out first.
    text.Layout();
    m_scrollBar->PlaceInList(GetRect(), text.GetBorderWidth(), text.IsScrollable(), text.GetLineCount(),
                             text.GetVisibleLineCount(), text.GetTopLine());
}

int32_t GUITextWidgetAnnotation::GetItemCount() const
{
    return GetTextWidget().GetLineCount();
}

void GUITextWidgetAnnotation::ScrollTo(int32_t line)
{
    TextWidgetAnnotation& text = GetTextWidget();
    // The last top line that still fills the box: 10 lines with 4 visible give 6. When all lines
    // fit the difference is negative and becomes 0, which also keeps the clamp's bounds in order.
    const int32_t last = std::max(text.GetLineCount() - text.GetVisibleLineCount(), 0);
    text.SetTopLine(std::clamp(line, 0, last));
    // The next paint draws the lines from the new first one.
    ReleaseAppearanceContent(text);
    Relayout();
}

void GUITextWidgetAnnotation::PaintAppearance(Canvas& canvas)
{
    GUIWidgetAnnotation::PaintAppearance(canvas);
    if (!m_scrollBar->IsVisible())
        return;
    canvas.SaveState();
    CanvasStateGuard restore(&canvas);
    // The bar was placed from GetRect, in page coordinates, so the page-to-view matrix goes in
    // front of the canvas's own. The state is saved first so that this matrix does not reach later
    // drawing.
    canvas.MatrixRef() = GetPageToViewMatrix() * canvas.GetMatrix();
    m_scrollBar->Draw(canvas);
}

// Replaces whatever the widget shows with the field's formatted value and drops the caret
// position, so text typed but not committed is lost. Without a field the shown text stays.
void GUITextWidgetAnnotation::ShowFieldValue()
{
    const std::shared_ptr<FormField> field = GetField();
    if (!field)
        return;
    TextWidgetAnnotation& text = GetTextWidget();
    text.SetText(OnFormat(field->GetValue()));
    text.ResetCaret();
    if (WrapperHost* view = GetView())
        view->InvalidateRect(GetViewRect());
}

std::optional<CUString> GUITextWidgetAnnotation::Offer(const CUString& change, int32_t start, int32_t end)
{
    // The scripts work on a copy and may rewrite it, so callers must apply the returned text and
    // not the one they offered. The range tells the scripts which part of the shown text would be
    // replaced.
    CUString accepted = change;
    if (!OnKeystroke(accepted, false, GetTextWidget().GetText(), start, end))
        return std::nullopt;
    return accepted;
}

// ---- Pointer ----

int32_t GUITextWidgetAnnotation::OnMouseEnter()
{
    GUIWidgetAnnotation::OnMouseEnter();
    return kCursorText;
}

int32_t GUITextWidgetAnnotation::OnMouseDown(const Point& point)
{
    GUIWidgetAnnotation::OnMouseDown(point);
    // The bar takes a press on it and leaves caret and selection where they are.
    if (IsFocused() && GetTextWidget().IsScrollable() && m_scrollBar->OnLButtonDown(point) >= 0)
        return kCursorHand;
    // Set even before the widget has the focus, so that a drag begun by the focusing click selects
    // text once the focus has arrived.
    m_selecting = true;
    if (!IsFocused()) {
        // The focus that follows places the caret here.
        m_pressPoint = point;
        return kCursorText;
    }
    TextWidgetAnnotation& text = GetTextWidget();
    // Anchor and caret start at the same point, which empties the selection; a drag then moves
    // only the caret and the selection grows from the anchor.
    text.SetAnchorAt(point);
    text.SetCaretAt(point);
    Relayout();
    return kCursorText;
}

int32_t GUITextWidgetAnnotation::OnMouseMoveInside(const Point& point, bool buttonDown)
{
    // The bar is asked first, so dragging its thumb does not also extend the selection.
    if (m_scrollBar->OnMouseMove(point, buttonDown) >= 0)
        return kCursorHand;
    if (buttonDown && m_selecting && IsFocused()) {
        GetTextWidget().SetCaretAt(point);
        Relayout();
    }
    return kCursorText;
}

int32_t GUITextWidgetAnnotation::OnMouseUp(const Point& point, bool byPointer)
{
    m_selecting = false;
    GUIWidgetAnnotation::OnMouseUp(point, byPointer);
    // The bar is told of every release, also one that did not start on it, so that no drag of it
    // stays open.
    m_scrollBar->OnLButtonUp(point);
    return kCursorText;
}

// ---- Focus ----

void GUITextWidgetAnnotation::OnFocus()
{
    GUIWidgetAnnotation::OnFocus();
    TextWidgetAnnotation& text = GetTextWidget();
    const std::shared_ptr<FormField> field = GetField();
    // The raw value is edited; the formatted one shows again at the commit.
    text.SetText(field ? field->GetValue() : CUString());
    text.SetFormatPending(false);
    text.SelectAll();
    if (m_pressPoint) {
        text.SetAnchorAt(*m_pressPoint);
        text.SetCaretAt(*m_pressPoint);
        m_pressPoint.reset();
    } else {
        // Focus that came without a press, such as from the keyboard, puts the caret after the
        // last character with nothing selected.
        text.SetCaretPosition(text.GetText().GetLength());
        text.SetSelectionAnchor(text.GetCaretPosition());
    }
    Relayout();
}

void GUITextWidgetAnnotation::OnBlur()
{
    GUIWidgetAnnotation::OnBlur();
    m_selecting = false;
    // A press point left over here would place the caret at the next focus, even one that came
    // without a click. The raw-value flag is cleared too, because OnFocus loads the raw value
    // itself.
    m_pressPoint.reset();
    m_needsRaw = false;
    m_scrollBar->SetVisible(false);
    // Ends a drag of the bar that the loss of focus interrupted; the point has no meaning here.
    m_scrollBar->OnLButtonUp({});
    GetTextWidget().ResetCaret();
    CommitText();
}

bool GUITextWidgetAnnotation::CommitText()
{
    TextWidgetAnnotation& text = GetTextWidget();
    const CUString typed = text.GetText();
    CUString nothing;
    const int32_t length = typed.GetLength();
    // The final check offers an empty change at the end of the text: for "abc" the range is (3,
    // 3). Validation runs only if the Keystroke scripts agreed, and the value is stored only if
    // both did.
    if (!OnKeystroke(nothing, true, typed, length, length) || !OnValidate(typed)) {
        // Refused: the field keeps what it holds and shows it.
        ShowFieldValue();
        return false;
    }
    CommitValue(typed);
    return true;
}

bool GUITextWidgetAnnotation::SetValue(const CUString& value)
{
    TextWidgetAnnotation& text = GetTextWidget();
    const int32_t length = text.GetText().GetLength();
    // The whole shown text is the range to replace. A refusal here leaves the widget as it was,
    // whereas a refusal in CommitText shows the field's stored value again.
    const std::optional<CUString> accepted = Offer(value, 0, length);
    if (!accepted)
        return false;
    text.SetText(*accepted);
    return CommitText();
}

// ---- The field's text entries ----

CUString GUITextWidgetAnnotation::GetTextValue() const
{
    const std::shared_ptr<FormField> field = GetField();
    return field ? field->GetValue() : CUString();
}

CUString GUITextWidgetAnnotation::GetDefaultValue() const
{
    return GetField() ? GetTextWidget().GetDefaultValue() : CUString();
}

void GUITextWidgetAnnotation::SetDefaultValue(const CUString& value)
{
    if (GetField())
        GetTextWidget().SetDefaultValue(value);
}

bool GUITextWidgetAnnotation::IsMultiline() const
{
    return GetField() && GetTextWidget().IsMultiline();
}

void GUITextWidgetAnnotation::SetMultiline(bool on)
{
    if (!GetField())
        return;
    GetTextWidget().SetMultiline(on);
    Relayout();
    Changed();
}

bool GUITextWidgetAnnotation::IsPassword() const
{
    return GetField() && GetTextWidget().IsPassword();
}

void GUITextWidgetAnnotation::SetPassword(bool on)
{
    if (!GetField())
        return;
    GetTextWidget().SetPassword(on);
    Relayout();
    Changed();
}

int32_t GUITextWidgetAnnotation::GetAlignment() const
{
    return GetField() ? GetTextWidget().GetQuadding() : 0;
}

void GUITextWidgetAnnotation::SetAlignment(int32_t alignment)
{
    if (!GetField())
        return;
    GetTextWidget().SetQuadding(alignment);
    Relayout();
    Changed();
}

int32_t GUITextWidgetAnnotation::GetCharLimit() const
{
    const auto field = std::dynamic_pointer_cast<TextFormField>(GetField());
    // 0 stands for no limit set, for a field of another kind or none at all, and for a negative
    // stored length.
    return field ? std::max(field->GetMaxLen(), 0) : 0;
}

void GUITextWidgetAnnotation::SetCharLimit(int32_t limit)
{
    const auto field = std::dynamic_pointer_cast<TextFormField>(GetField());
    if (!field)
        return;
    limit = std::max(limit, 0);
    // The new limit must be in place before the value is set again, because that second call is
    // what applies it to text already stored.
    field->SetMaxLen(limit);
    // The stored value is cut as the field sets it again.
    field->SetValue(field->GetValue());
    TextWidgetAnnotation& text = GetTextWidget();
    if (IsFocused()) {
        // What is being typed keeps its caret; a tighter limit cuts it too.
        text.SetMaxLength(static_cast<uint32_t>(limit));
        text.SetLayoutDirty();
    } else {
        // Nobody is typing, so the shown text can be replaced by the formatted value, which may
        // just have become shorter.
        text.BuildAppearance();
        ShowFieldValue();
    }
    Relayout();
    Changed();
}

// ---- Keys and characters ----

bool GUITextWidgetAnnotation::OnChar(char32_t code, bool ctrl)
{
    // False tells the caller that the character was not used; characters typed with Ctrl are never
    // inserted as text.
    if (ctrl || !IsFocused())
        return false;
    TextWidgetAnnotation& text = GetTextWidget();
    if (code == kEnter) {
        if (!text.IsMultiline()) {
            // Enter commits a single-line field and keeps the focus: the formatted value shows,
            // and the next edit starts from the raw value again.
            CommitText();
            text.SetFormatPending(false);
            text.SetCaretPosition(text.GetText().GetLength());
            text.SetSelectionAnchor(text.GetCaretPosition());
            m_needsRaw = true;
            Relayout();
            return true;
        }
        // In a multiline field Enter becomes a line break and goes on as an ordinary character.
        // The else keeps it from the test for codes below 32, which would drop it.
        code = u'\n';
    } else if (code < 32) {
        return false;
    }
    // After Enter the widget shows the formatted value, so the first character typed swaps the raw
    // one back in. If "1,234.00" is shown for a raw "1234", typing 5 gives "12345". This must come
    // before Selection, whose positions would otherwise refer to the formatted text.
    if (m_needsRaw) {
        const std::shared_ptr<FormField> field = GetField();
        text.SetText(field ? field->GetValue() : CUString());
        text.SetCaretPosition(text.GetText().GetLength());
        text.SetSelectionAnchor(text.GetCaretPosition());
        m_needsRaw = false;
    }
    const auto [start, end] = Selection();
    const std::optional<CUString> change = Offer(FromCodePoint(code), start, end);
    if (change && !change->IsEmpty())
        text.InsertText(*change);
    // A refused character still counts as handled, so the result is true either way.
    Relayout();
    return true;
}

bool GUITextWidgetAnnotation::OnKeyDown(const WidgetKey& key)
{
    if (!IsFocused())
        return false;
    TextWidgetAnnotation& text = GetTextWidget();
    const bool extend = key.shift;
    switch (key.code) {
    case kBack:
    case kDelete: {
        auto [start, end] = Selection();
        // With nothing selected the scripts are offered the one character that would go: at caret
        // 3 Backspace gives (2, 3) and Delete (3, 4). At the start or end of the text the range
        // stays empty.
        if (start == end) {
            const int32_t length = text.GetText().GetLength();
            if (key.code == kBack)
                start = std::max(start - 1, 0);
            else
                end = std::min(end + 1, length);
        }
        if (const std::optional<CUString> change = Offer(CUString(), start, end)) {
            // An accepted empty change is a plain deletion, and the key decides its direction when
            // nothing is selected. Scripts may also answer with text, which is then inserted.
            if (change->IsEmpty())
                text.DeleteText(key.code == kBack);
            else
                text.InsertText(*change);
        }
        break;
    }
    case kEnd:
        key.ctrl ? text.MoveCaretToEnd(extend) : text.MoveCaretToLineEnd(extend);
        break;
    case kHome:
        key.ctrl ? text.MoveCaretToStart(extend) : text.MoveCaretToLineStart(extend);
        break;
    case kLeft:
        text.MoveCaretLeft(extend);
        break;
    case kRight:
        text.MoveCaretRight(extend);
        break;
    case kUp:
        text.MoveCaretUp(extend);
        break;
    case kDown:
        text.MoveCaretDown(extend);
        break;
    case 'A':
        // The letter alone is not a command; typed characters arrive through OnChar.
        if (!key.ctrl)
            return false;
        text.SelectAll();
        break;
    default:
        return false;
    }
    Relayout();
    return true;
}

// ---- Clipboard and history ----

bool GUITextWidgetAnnotation::Copy()
{
    WidgetHost* host = GetWidgetHost();
    if (!IsFocused() || !host)
        return false;
    const CUString selected = GetTextWidget().GetSelectedText();
    // A password's characters never reach the clipboard, and an empty selection leaves the
    // clipboard's content as it is. Both still count as handled.
    if (!selected.IsEmpty() && !GetTextWidget().IsPassword())
        host->SetClipboardText(selected.Str());
    return true;
}

bool GUITextWidgetAnnotation::Cut()
{
    // Copy also checks the focus and the host, so a false from it means that nothing may be
    // deleted.
    if (!Copy())
        return false;
    const auto [start, end] = Selection();
    if (start == end)
        return true;
    if (const std::optional<CUString> change = Offer(CUString(), start, end)) {
        if (change->IsEmpty())
            GetTextWidget().DeleteText(true);
        else
            GetTextWidget().InsertText(*change);
    }
    Relayout();
    return true;
}

bool GUITextWidgetAnnotation::Paste()
{
    WidgetHost* host = GetWidgetHost();
    if (!IsFocused() || !host)
        return false;
    const std::u16string clipboard = host->GetClipboardText();
    const auto [start, end] = Selection();
    // The clipboard text replaces the selection as one change, offered to the scripts once. An
    // empty result is ignored, so pasting nothing does not delete the selected text.
    if (const std::optional<CUString> change = Offer(CUString(clipboard), start, end);
        change && !change->IsEmpty())
        GetTextWidget().InsertText(*change);
    Relayout();
    return true;
}

bool GUITextWidgetAnnotation::Undo()
{
    if (!IsFocused())
        return false;
    // The qualified name runs CommandInterface's own Undo, even if the widget class overrides it.
    GetTextWidget().CommandInterface::Undo();
    Relayout();
    return true;
}

bool GUITextWidgetAnnotation::Redo()
{
    if (!IsFocused())
        return false;
    GetTextWidget().CommandInterface::Redo();
    Relayout();
    return true;
}

// The caret's ends in page coordinates, with y growing upward, cut to the widget's box. False
// means there is no caret to draw: no focus, no caret position, or a line scrolled out of view.
bool GUITextWidgetAnnotation::GetCaretPoints(Point& top, Point& bottom)
{
    TextWidgetAnnotation& text = GetTextWidget();
    if (!IsFocused() || text.GetCaretPosition() < 0)
        return false;
    Rectangle caret = text.GetCaretRect();
    caret.Normalize();
    Rectangle box = GetRect();
    box.Normalize();
    const bool above = caret.y1 > box.y2;
    const bool below = caret.y2 < box.y1;
    // With a box from y 100 to 200, a multiline caret from 205 to 217 lies above it and is not
    // shown, while one from 195 to 207 is cut to 195 to 200. In a single-line field the caret is
    // always clamped, never hidden.
    if (text.IsMultiline() && (above || below))
        return false;
    const float x = std::clamp(caret.x1, box.x1, box.x2);
    top = {x, std::clamp(caret.y2, box.y1, box.y2)};
    bottom = {x, std::clamp(caret.y1, box.y1, box.y2)};
    return true;
}

} // namespace Zelk::Gui
