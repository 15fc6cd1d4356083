/*
 * Lets a person pick, type and edit in combo boxes and list boxes, and turns the result into the
 * field's value. A picked option is put into the widget first and offered to the keystroke scripts
 * through Offer, then undone if refused; typed, pasted or deleted text is offered before the
 * widget changes. CommitChoice validates what is shown and writes the field; a refusal goes
 * through ShowFieldValue back to the stored value. A combo box's drop-down is a second widget,
 * m_dropDown, and List decides which of the two the scroll bar follows.
 */
#include "app/interactive/widgets/core/GUIChoiceWidgetAnnotation.h"

#include <algorithm>
#include <mutex>

#include "app/interactive/annotations/core/WrapperHost.h"
#include "app/interactive/widgets/core/WidgetHost.h"
#include "app/interactive/widgets/core/WidgetKeys.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/editing/forms/FormFieldChangeAction.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/forms/ChoiceFormField.h"
#include "engine/interactive/widgets/ChoiceWidgetAnnotation.h"

namespace Zelk::Gui {

namespace {

using namespace WidgetKeys;

} // namespace

GUIChoiceWidgetAnnotation::GUIChoiceWidgetAnnotation(std::shared_ptr<ChoiceWidgetAnnotation> widget,
                                                     BasePage* page, WrapperHost* view)
    : GUIWidgetAnnotation(std::move(widget), page, view)
{
    ScrollBarOwner& owner = *this;
    m_scrollBar = ScrollBar::ForView(owner, view);
}

GUIChoiceWidgetAnnotation::~GUIChoiceWidgetAnnotation() = default;

ChoiceWidgetAnnotation& GUIChoiceWidgetAnnotation::GetChoice() const
{
    return static_cast<ChoiceWidgetAnnotation&>(GetWidget());
}

std::shared_ptr<ChoiceFormField> GUIChoiceWidgetAnnotation::GetChoiceField() const
{
    // Null when there is no field or it is not a choice field; most callers then do nothing.
    return std::dynamic_pointer_cast<ChoiceFormField>(GetField());
}

bool GUIChoiceWidgetAnnotation::IsCombo() const
{
    return GetWidgetKind() == kComboBox;
}

bool GUIChoiceWidgetAnnotation::IsEditable() const
{
    return IsCombo() && GetChoice().IsEditable();
}

ChoiceWidgetAnnotation& GUIChoiceWidgetAnnotation::List() const
{
    // The drop-down outlives CloseDropDown, so once built it is also the answer for a closed combo
    // box.
    return m_dropDown ? *m_dropDown : GetChoice();
}

std::u16string GUIChoiceWidgetAnnotation::GetShownText() const
{
    return GetChoice().GetCurrentText().Str();
}

void GUIChoiceWidgetAnnotation::Repaint()
{
    // The whole view, not just the widget's rectangle, because an open list is drawn below it.
    if (WrapperHost* view = GetView())
        view->Invalidate();
}

bool GUIChoiceWidgetAnnotation::OverEditLine(const Point& point) const
{
    if (!IsEditable())
        return false;
    Rectangle rect = GetRect();
    rect.Normalize();
    // The edit line stops short of the arrow button: for a box ending at x 200, with a button 15
    // wide and a border of 1, it ends before x 184.
    return rect.ContainsPoint(point) &&
           point.x < rect.x2 - ChoiceWidgetAnnotation::kButtonWidth - GetChoice().GetBorderWidth();
}

// ---- The list and its bar ----

int32_t GUIChoiceWidgetAnnotation::GetItemCount() const
{
    return List().GetOptionCount();
}

void GUIChoiceWidgetAnnotation::ScrollTo(int32_t position)
{
    List().SetTopIndex(position);
    Repaint();
}

void GUIChoiceWidgetAnnotation::PlaceBar(bool show)
{
    ChoiceWidgetAnnotation& list = List();
    if (!show) {
        m_scrollBar->SetVisible(false);
        return;
    }
    // The border width comes from the field's own widget, everything else from List, which in a
    // combo box is the drop-down.
    m_scrollBar->PlaceInList(list.GetRect(), GetChoice().GetBorderWidth(), list.IsScrollable(),
                             list.GetOptionCount(), list.GetVisibleCount(), list.GetTopIndex());
}

void GUIChoiceWidgetAnnotation::RebuildDropDown()
{
    if (!IsCombo())
        return;
    // Made anew each time, so that it takes up the combo box's present options, rectangle and
    // selection.
    m_dropDown = ChoiceWidgetAnnotation::MakeDropDownList(GetChoice());
    Rectangle rect = GetRect();
    rect.Normalize();
    // The list hangs from the combo box's lower edge; its build makes it as high as its options.
    const float edge = rect.y1;
    // Page coordinates grow upwards, so the box's lower edge is the list's top. With that edge at
    // 500 and a maximum height of 100, the list starts out from 400 to 500.
    rect.y2 = edge;
    rect.y1 = edge - ChoiceWidgetAnnotation::kMaxDropDownHeight;
    m_dropDown->SetRect(rect);
    m_dropDown->BuildAppearance();
    m_dropDown->SelectOption(GetChoice().GetSelectedIndex());
    // An arrow key can build the list while it is closed; its bar then stays hidden.
    PlaceBar(m_open);
}

void GUIChoiceWidgetAnnotation::OpenDropDown()
{
    if (m_open || !IsCombo())
        return;
    // Set before the rebuild, which shows the bar only if the list counts as open.
    m_open = true;
    RebuildDropDown();
    Repaint();
}

void GUIChoiceWidgetAnnotation::CloseDropDown()
{
    if (!m_open)
        return;
    // The list itself is kept, since the arrow keys step through it while it is closed.
    m_open = false;
    m_scrollBar->SetVisible(false);
    Repaint();
}

bool GUIChoiceWidgetAnnotation::HitTest(const Point& point) const
{
    // The open list lies outside the widget's rectangle, so without this part a click on it would
    // miss the widget.
    return GUIWidgetAnnotation::HitTest(point) ||
           (m_open && m_dropDown && m_dropDown->GetRect().ContainsPoint(point));
}

void GUIChoiceWidgetAnnotation::Paint(Canvas& canvas)
{
    GUIWidgetAnnotation::Paint(canvas);
    const bool list = m_open && m_dropDown;
    if (!list && !m_scrollBar->IsVisible())
        return;
    canvas.SaveState();
    CanvasStateGuard restore(&canvas);
    // The list and the bar are laid out in page coordinates; this matrix takes them to the view.
    canvas.MatrixRef() = GetPageToViewMatrix() * canvas.GetMatrix();
    if (list) {
        std::lock_guard lock(AnnotationsManager::DrawingLock());
        m_dropDown->Draw(canvas, false);
    }
    m_scrollBar->Draw(canvas);
}

void GUIChoiceWidgetAnnotation::SetRect(const Rectangle& rect)
{
    // The base class goes first, because the list and the bar are placed from the new rectangle.
    GUIWidgetAnnotation::SetRect(rect);
    if (m_dropDown)
        RebuildDropDown();
    else
        PlaceBar(m_scrollBar->IsVisible());
}

// ---- Offers and commits ----

std::pair<int32_t, int32_t> GUIChoiceWidgetAnnotation::Selection() const
{
    const ChoiceWidgetAnnotation& choice = GetChoice();
    const int32_t length = choice.GetText().GetLength();
    int32_t caret = choice.GetCaretPosition();
    int32_t anchor = choice.GetSelectionAnchor();
    // A negative caret stands for the end of the text and a negative anchor for no selection. In a
    // text of 5, caret 2 and anchor 5 give {2, 5}, while -1 for both gives {5, 5}. Positions past
    // the end are pulled back to it.
    caret = caret < 0 ? length : std::min(caret, length);
    anchor = anchor < 0 ? caret : std::min(anchor, length);
    return {std::min(caret, anchor), std::max(caret, anchor)};
}

// Offers a change of the range from start to end to the keystroke scripts. Nothing means refused;
// an empty string is an accepted deletion, so callers have to tell the two apart.
std::optional<CUString> GUIChoiceWidgetAnnotation::Offer(const CUString& change, int32_t start, int32_t end)
{
    CUString accepted = change;
    if (!OnKeystroke(accepted, false, CUString(GetShownText()), start, end))
        return std::nullopt;
    return accepted;
}

void GUIChoiceWidgetAnnotation::CommitIfAsked()
{
    const std::shared_ptr<FormField> field = GetField();
    // Without the flag the choice stays in the widget until Enter or the loss of focus commits it.
    if (field && (field->GetFlags() & FieldFlags::kCommitOnSelChange) != 0)
        CommitChoice();
}

void GUIChoiceWidgetAnnotation::MoveSelection(int32_t index)
{
    ChoiceWidgetAnnotation& choice = GetChoice();
    const int32_t count = choice.GetOptionCount();
    if (count == 0)
        return;
    // With 3 options and the last one selected, Down asks for 3, gets 2 and stops at the next
    // check, so no event is sent. With nothing selected, -1, it gets 0 and selects the first
    // option.
    index = std::clamp(index, 0, count - 1);
    if (index == choice.GetSelectedIndex())
        return;
    // Measured before the selection changes, because the offer replaces the whole of the old text.
    const int32_t length = CUString(GetShownText()).GetLength();
    choice.ChangeSelection(index);
    const std::optional<CUString> accepted = Offer(choice.GetCurrentText(), 0, length);
    if (!accepted) {
        // Takes back the ChangeSelection above, so a refused move leaves the old option selected.
        choice.CommandInterface::Undo();
        return;
    }
    CommitIfAsked();
}

bool GUIChoiceWidgetAnnotation::TakeDropDownOption(int32_t index)
{
    ChoiceWidgetAnnotation& choice = GetChoice();
    // A click that hit no option arrives here as -1 and changes nothing.
    if (index < 0 || index >= choice.GetOptionCount())
        return false;
    const int32_t length = choice.GetText().GetLength();
    // The drop-down was made from this widget's options, so its index is valid here too.
    choice.ChangeSelection(index);
    const std::optional<CUString> accepted = Offer(choice.GetCurrentText(), 0, length);
    if (!accepted) {
        choice.CommandInterface::Undo();
        return false;
    }
    // A script may have changed the text taken.
    if (*accepted != choice.GetText())
        choice.SetText(*accepted);
    // The whole text is selected after it is final, so the next character typed replaces it.
    if (IsEditable())
        choice.SelectAll();
    CommitIfAsked();
    return true;
}

bool GUIChoiceWidgetAnnotation::IsMultiSelect() const
{
    const std::shared_ptr<ChoiceFormField> field = GetChoiceField();
    return field && !field->IsCombo() && field->IsMultiSelect();
}

// Works out the new set of selected options from the click, Ctrl and Shift, applies it as a single
// change and then offers it. A click beside the options does nothing.
void GUIChoiceWidgetAnnotation::ClickMultiple(const Point& point)
{
    ChoiceWidgetAnnotation& choice = GetChoice();
    const int32_t clicked = choice.OptionAt(point);
    if (clicked < 0)
        return;
    WidgetHost* host = GetWidgetHost();
    const bool ctrl = host && host->IsControlDown();
    const bool shift = host && host->IsShiftDown();
    std::vector<int32_t> options = choice.GetSelectedOptions();
    int32_t current = clicked;
    // With the anchor at 2, Shift and a click on 5 select 2 to 5. The anchor stays, so a further
    // Shift click on 1 selects 1 and 2. Before there is an anchor, Shift has no effect of its own.
    if (shift && m_rangeAnchor >= 0) {
        // The range from the anchor to the click, added to the selection with Ctrl, else alone.
        if (!ctrl)
            options.clear();
        for (int32_t i = std::min(m_rangeAnchor, clicked); i <= std::max(m_rangeAnchor, clicked); ++i)
            options.push_back(i);
    } else if (ctrl) {
        // The clicked option switched; taken out, the current one becomes the first still selected.
        const auto at = std::find(options.begin(), options.end(), clicked);
        // With options 1 and 3 selected, Ctrl and a click on 1 leave 3 as the current one; a click
        // on 5 instead adds it and makes it current.
        if (at != options.end()) {
            options.erase(at);
            current = options.empty() ? -1 : options.front();
        } else {
            options.push_back(clicked);
        }
        m_rangeAnchor = clicked;
    } else {
        options = {clicked};
        m_rangeAnchor = clicked;
    }
    const int32_t length = CUString(GetShownText()).GetLength();
    choice.ChangeSelections(options, current);
    // When the last option has been taken out, current is -1 and the empty text is offered.
    const CUString offered = current >= 0 ? choice.GetCurrentText() : CUString();
    if (!Offer(offered, 0, length))
        choice.CommandInterface::Undo();
    else
        CommitIfAsked();
    PlaceBar(m_scrollBar->IsVisible());
    Repaint();
}

// Commits a multiple selection as an array of export values. CommitChoice calls it with a field at
// hand and more than one option, and it relies on both: the field is not checked, and the first
// value is read directly.
bool GUIChoiceWidgetAnnotation::CommitSeveral(const std::vector<int32_t>& options)
{
    const std::shared_ptr<ChoiceFormField> field = GetChoiceField();
    std::vector<CUString> values;
    for (int32_t option : options)
        values.push_back(field->GetOption(option).first);
    const CUString shown(GetShownText());
    const int32_t length = shown.GetLength();
    CUString nothing;
    // A commit offers an empty change at the end of the text. Validation runs only if that is
    // accepted, and it sees just the first value.
    if (!OnKeystroke(nothing, true, shown, length, length) || !OnValidate(values.front())) {
        ShowFieldValue();
        return false;
    }
    // The same values again count as success, without an undo step or a recalculation.
    if (values == field->GetValues())
        return true;
    // The value commit, with the array of the selected values on the record.
    GetChoice().ClearRedoCommands();
    // The widget's own steps are dropped, as the commit becomes one step on the view's record.
    GetChoice().ClearUndoCommands();
    // The action is made before the field is written, while GetValues still gives the old values
    // it needs.
    if (WrapperHost* view = GetView())
        if (UndoHistory* record = view->GetEditRecord())
            record->Push(
                std::make_unique<FormFieldChangeAction>(field, values, field->GetValues(), GetPageIndex()));
    field->SetValuesFrom(values, &GetChoice());
    Recalculate();
    if (WrapperHost* view = GetView())
        view->Invalidate();
    MarkModified();
    return true;
}

// True when the value was committed or was already stored, false without a field or when a script
// refused.
bool GUIChoiceWidgetAnnotation::CommitChoice()
{
    const std::shared_ptr<ChoiceFormField> field = GetChoiceField();
    if (!field)
        return false;
    // A list box that allows several but has none or one selected goes on to the single-value path
    // below.
    if (IsMultiSelect())
        if (const std::vector<int32_t> options = GetChoice().GetSelectedOptions(); options.size() > 1)
            return CommitSeveral(options);
    const CUString shown(GetShownText());
    CUString nothing;
    const int32_t length = shown.GetLength();
    // The export value of the first option showing the text; typed text no option shows is the
    // value itself in an editable combo box, nothing elsewhere.
    CUString value;
    bool matched = false;
    // If an option shows "Netherlands" and exports "NL", that text commits "NL". When two options
    // show the same text, the earlier one wins.
    for (int32_t i = 0; i < field->GetOptionCount() && !matched; ++i)
        if (field->GetOption(i).second == shown) {
            value = field->GetOption(i).first;
            matched = true;
        }
    if (!matched && IsEditable())
        value = shown;
    if (!OnKeystroke(nothing, true, shown, length, length) || !OnValidate(value)) {
        // The refused text is discarded and the stored value shown again.
        ShowFieldValue();
        return false;
    }
    // A multiple selection narrowed to its first value is a change too.
    if (value == field->GetValue() && field->GetValues().size() < 2)
        return true;
    CommitValue(value);
    return true;
}

bool GUIChoiceWidgetAnnotation::SetValue(const CUString& text)
{
    const std::optional<CUString> accepted = Offer(text, 0, CUString(GetShownText()).GetLength());
    if (!accepted)
        return false;
    ChoiceWidgetAnnotation& choice = GetChoice();
    if (IsCombo()) {
        // The old option is deselected first; CommitChoice then finds the export value from the
        // text alone.
        choice.SelectOption(-1);
        choice.SetText(*accepted);
    } else {
        const std::shared_ptr<ChoiceFormField> field = GetChoiceField();
        // A text no option shows leaves the list box's selection as it was, and that selection is
        // what gets committed.
        for (int32_t i = 0; field && i < field->GetOptionCount(); ++i)
            if (field->GetOption(i).second == *accepted) {
                choice.SelectOption(i);
                break;
            }
    }
    return CommitChoice();
}

void GUIChoiceWidgetAnnotation::ShowFieldValue()
{
    const std::shared_ptr<ChoiceFormField> field = GetChoiceField();
    if (!field)
        return;
    ChoiceWidgetAnnotation& choice = GetChoice();
    choice.SetFormatPending(false);
    const int32_t stored = field->GetSelectedIndex();
    if (const std::vector<int32_t>& several = field->GetSelectedIndices();
        IsMultiSelect() && several.size() > 1) {
        // Touched only when it differs from the field, as are the single selection and the text
        // below.
        if (choice.GetSelectedOptions() != several)
            choice.SelectOptions(several, several.front());
    } else if (choice.GetSelectedIndex() != stored || choice.GetSelectedOptions().size() > 1 ||
               (IsCombo() && choice.GetText() != choice.GetCurrentText())) {
        choice.SelectOption(stored);
    }
    // No stored index means that the field holds a typed value, which is shown as it is.
    if (IsEditable() && stored < 0)
        choice.SetText(field->GetValue());
    if (IsCombo()) {
        // Formatting changes the text shown and not the field, so "1000" may read "1,000" while
        // the value stays "1000".
        const CUString formatted = OnFormat(choice.GetText());
        if (formatted != choice.GetText())
            choice.SetText(formatted);
    }
    Repaint();
}

void GUIChoiceWidgetAnnotation::ClearOptions()
{
    const std::shared_ptr<ChoiceFormField> field = GetChoiceField();
    if (!field)
        return;
    // Removed from the end, so the indices of the options that are left do not shift.
    while (field->GetOptionCount() > 0)
        field->RemoveOption(field->GetOptionCount() - 1);
    // The old selection and scroll position point at options that are gone.
    GetChoice().SelectOption(-1);
    GetChoice().SetTopIndex(0);
    if (m_dropDown)
        RebuildDropDown();
    PlaceBar(m_scrollBar->IsVisible());
    MarkModified();
    Repaint();
}

void GUIChoiceWidgetAnnotation::AddOption(const CUString& exportValue, const CUString& display)
{
    const std::shared_ptr<ChoiceFormField> field = GetChoiceField();
    if (!field)
        return;
    field->AddOption({exportValue, display});
    GetChoice().SetModified(true);
    GetChoice().BuildAppearance();
    // The drop-down took its options when it was made, so an existing one must be made again to
    // show the new option.
    if (m_dropDown)
        RebuildDropDown();
    PlaceBar(m_scrollBar->IsVisible());
    MarkModified();
    Repaint();
}

// ---- Pointer ----

int32_t GUIChoiceWidgetAnnotation::OnMouseEnter()
{
    GUIWidgetAnnotation::OnMouseEnter();
    // The base class's cursor is replaced by the hand.
    return kCursorHand;
}

int32_t GUIChoiceWidgetAnnotation::OnMouseDown(const Point& point)
{
    const int32_t cursor = GUIWidgetAnnotation::OnMouseDown(point);
    // A read-only widget gets the base handling but neither opens nor changes.
    if (IsReadOnly())
        return cursor;
    // The bar is asked first since it lies over the list; a negative answer means the press was
    // not on it.
    if (m_scrollBar->OnLButtonDown(point) >= 0)
        return kCursorHand;
    ChoiceWidgetAnnotation& choice = GetChoice();
    if (IsCombo()) {
        // The second test leaves a press on the box itself to the branches below, even with the
        // list open.
        if (m_open && m_dropDown && m_dropDown->GetRect().ContainsPoint(point) &&
            !GUIWidgetAnnotation::HitTest(point)) {
            m_dropDown->ClickList(point);
            TakeDropDownOption(m_dropDown->GetSelectedIndex());
            CloseDropDown();
        } else if (OverEditLine(point)) {
            if (IsFocused()) {
                // Anchor and caret go to the same point, which clears the selection; a drag later
                // moves the caret alone.
                choice.SetAnchorAt(point);
                choice.SetCaretAt(point);
                Repaint();
            } else {
                // The focus that follows places the caret here.
                m_pressPoint = point;
            }
            return kCursorText;
        } else if (m_open) {
            CloseDropDown();
        } else {
            OpenDropDown();
        }
        return cursor;
    }
    if (IsMultiSelect()) {
        ClickMultiple(point);
        return cursor;
    }
    const int32_t before = choice.GetSelectedIndex();
    const int32_t length = CUString(GetShownText()).GetLength();
    choice.ClickList(point);
    // A press on the option already selected offers and commits nothing.
    if (choice.GetSelectedIndex() != before) {
        if (!Offer(choice.GetCurrentText(), 0, length))
            choice.CommandInterface::Undo();
        else
            CommitIfAsked();
    }
    PlaceBar(m_scrollBar->IsVisible());
    Repaint();
    return cursor;
}

int32_t GUIChoiceWidgetAnnotation::OnMouseUp(const Point& point, bool byPointer)
{
    m_scrollBar->OnLButtonUp(point);
    return GUIWidgetAnnotation::OnMouseUp(point, byPointer);
}

int32_t GUIChoiceWidgetAnnotation::OnMouseMoveInside(const Point& point, bool buttonDown)
{
    // A negative answer means the bar has no interest in the move; otherwise the value is the
    // cursor to show.
    if (const int32_t bar = m_scrollBar->OnMouseMove(point, buttonDown); bar >= 0) {
        if (m_scrollBar->IsDragging())
            Repaint();
        return bar;
    }
    if (buttonDown && IsEditable() && IsFocused() && OverEditLine(point)) {
        // The anchor stays where the press put it, so the text in between becomes selected.
        GetChoice().SetCaretAt(point);
        Repaint();
    } else if (!buttonDown && m_open && m_dropDown && m_dropDown->GetRect().ContainsPoint(point)) {
        // The option under the pointer is the drop-down's current one.
        const int32_t before = m_dropDown->GetSelectedIndex();
        m_dropDown->ClickList(point);
        // Pointing at an option is not an edit, so the steps ClickList recorded are thrown away.
        m_dropDown->ClearUndoCommands();
        if (m_dropDown->GetSelectedIndex() != before)
            Repaint();
    }
    return OverEditLine(point) ? kCursorText : kCursorHand;
}

// ---- Focus ----

void GUIChoiceWidgetAnnotation::OnFocus()
{
    GUIWidgetAnnotation::OnFocus();
    ChoiceWidgetAnnotation& choice = GetChoice();
    if (IsCombo()) {
        const std::shared_ptr<ChoiceFormField> field = GetChoiceField();
        const int32_t stored = field ? field->GetSelectedIndex() : -1;
        // The raw option's text is edited; a free value of an editable one stays as it is.
        if (field && stored >= 0)
            choice.SetText(field->GetOption(stored).second);
        else if (field && IsEditable())
            choice.SetText(field->GetValue());
        else
            choice.SetText(CUString());
        choice.SetFormatPending(false);
        if (IsEditable()) {
            choice.SelectAll();
            // Comes after SelectAll, so a focus gained by a press puts the caret there instead of
            // selecting everything.
            if (m_pressPoint) {
                choice.SetAnchorAt(*m_pressPoint);
                choice.SetCaretAt(*m_pressPoint);
            }
        }
    } else {
        PlaceBar(true);
    }
    // Used for one focus only; a later focus by keyboard must not find an old point.
    m_pressPoint.reset();
    Repaint();
}

void GUIChoiceWidgetAnnotation::OnBlur()
{
    GUIWidgetAnnotation::OnBlur();
    m_scrollBar->SetVisible(false);
    CloseDropDown();
    m_pressPoint.reset();
    if (IsCombo())
        GetChoice().ResetCaret();
    // Each loss of focus commits, changed or not; CommitChoice stops early if the value is already
    // stored.
    CommitChoice();
}

// ---- Keys and characters ----

bool GUIChoiceWidgetAnnotation::OnChar(char32_t code, bool ctrl)
{
    if (!IsFocused() || !IsEditable() || ctrl)
        return false;
    // Tested ahead of the filter for control characters, which would turn Enter away.
    if (code == kEnter) {
        CloseDropDown();
        CommitChoice();
        GetChoice().SelectAll();
        Repaint();
        return true;
    }
    if (code < 32)
        return false;
    const auto [start, end] = Selection();
    // Offered before it is inserted. A script may swap the character for other text; an empty
    // answer inserts nothing.
    if (const std::optional<CUString> change = Offer(FromCodePoint(code), start, end);
        change && !change->IsEmpty())
        GetChoice().InsertText(*change);
    Repaint();
    // A refused character is still reported as handled.
    return true;
}

bool GUIChoiceWidgetAnnotation::OnKeyDown(const WidgetKey& key)
{
    if (!IsFocused())
        return false;
    ChoiceWidgetAnnotation& choice = GetChoice();
    const bool editable = IsEditable();
    // The arrows step through the drop-down's options whether it is open or not; a closed one is
    // built here on first use.
    if (IsCombo() && (key.code == kUp || key.code == kDown)) {
        if (!m_dropDown)
            RebuildDropDown();
        const int32_t current = m_dropDown->GetSelectedIndex();
        if (key.code == kDown)
            m_dropDown->SelectOption(current + 1);
        else if (current > 0)
            m_dropDown->SelectOption(current - 1);
        // At either end of the list the index does not move and no event is sent.
        if (m_dropDown->GetSelectedIndex() != current)
            TakeDropDownOption(m_dropDown->GetSelectedIndex());
        PlaceBar(m_open);
        Repaint();
        return true;
    }
    if (editable) {
        const bool extend = key.shift;
        switch (key.code) {
        case kBack:
        case kDelete: {
            auto [start, end] = Selection();
            // Without a selection the range covers one character: from caret 3, Backspace offers 2
            // to 3 and Delete 3 to 4. At the ends of the text it stays empty.
            if (start == end) {
                if (key.code == kBack)
                    start = std::max(start - 1, 0);
                else
                    end = std::min(end + 1, choice.GetText().GetLength());
            }
            // An empty answer carries out the deletion; text supplied by a script is inserted
            // instead.
            if (const std::optional<CUString> change = Offer(CUString(), start, end))
                change->IsEmpty() ? choice.DeleteText(key.code == kBack) : choice.InsertText(*change);
            break;
        }
        case kHome:
            choice.MoveCaretToStart(extend);
            break;
        case kEnd:
            choice.MoveCaretToEnd(extend);
            break;
        case kLeft:
            choice.MoveCaretLeft(extend);
            break;
        case kRight:
            choice.MoveCaretRight(extend);
            break;
        case 'A':
            // A plain A is left unhandled here, so that it can arrive as a character in OnChar.
            if (!key.ctrl)
                return false;
            choice.SelectAll();
            break;
        default:
            return false;
        }
        Repaint();
        return true;
    }
    // Reached by list boxes, and by combo boxes without an edit line for keys other than the
    // arrows.
    const int32_t current = choice.GetSelectedIndex();
    switch (key.code) {
    case kUp:
        // Up does nothing on the first option or with none selected.
        if (current > 0)
            MoveSelection(current - 1);
        break;
    case kDown:
        MoveSelection(current + 1);
        break;
    case kHome:
        MoveSelection(0);
        break;
    case kEnd:
        // An empty list gives -1 here, and MoveSelection returns before using it.
        MoveSelection(choice.GetOptionCount() - 1);
        break;
    default:
        return false;
    }
    // The engine keeps the selected option in view; the bar follows its top index.
    if (!IsCombo())
        PlaceBar(true);
    Repaint();
    return true;
}

// ---- Clipboard and history ----

bool GUIChoiceWidgetAnnotation::HasSelection() const
{
    // Only selected text counts; the selected options of a list box do not.
    if (!IsEditable())
        return false;
    const auto [start, end] = Selection();
    return start != end;
}

bool GUIChoiceWidgetAnnotation::Copy()
{
    WidgetHost* host = GetWidgetHost();
    if (!IsFocused() || !IsEditable() || !host)
        return false;
    const CUString selected = GetChoice().GetSelectedText();
    // An empty selection leaves the clipboard as it was, yet the command counts as handled.
    if (!selected.IsEmpty())
        host->SetClipboardText(selected.Str());
    return true;
}

bool GUIChoiceWidgetAnnotation::Cut()
{
    // The text is on the clipboard before the deletion is offered, and it stays there if a script
    // refuses.
    if (!Copy())
        return false;
    const auto [start, end] = Selection();
    if (start == end)
        return true;
    if (const std::optional<CUString> change = Offer(CUString(), start, end))
        change->IsEmpty() ? GetChoice().DeleteText(true) : GetChoice().InsertText(*change);
    Repaint();
    return true;
}

bool GUIChoiceWidgetAnnotation::Paste()
{
    WidgetHost* host = GetWidgetHost();
    if (!IsFocused() || !IsEditable() || !host)
        return false;
    const auto [start, end] = Selection();
    // The clipboard text is offered as one change over the selection, not character by character.
    if (const std::optional<CUString> change = Offer(CUString(host->GetClipboardText()), start, end);
        change && !change->IsEmpty())
        GetChoice().InsertText(*change);
    Repaint();
    return true;
}

bool GUIChoiceWidgetAnnotation::Undo()
{
    if (!IsFocused())
        return false;
    // Steps back through the widget's own edits, not the view's record of committed values.
    GetChoice().CommandInterface::Undo();
    // The step may have changed the selection or the top option, which the bar has to follow.
    PlaceBar(m_scrollBar->IsVisible());
    Repaint();
    return true;
}

bool GUIChoiceWidgetAnnotation::Redo()
{
    if (!IsFocused())
        return false;
    GetChoice().CommandInterface::Redo();
    PlaceBar(m_scrollBar->IsVisible());
    Repaint();
    return true;
}

// Gives the caret's two ends in page coordinates, false when no caret is shown.
bool GUIChoiceWidgetAnnotation::GetCaretPoints(Point& top, Point& bottom)
{
    ChoiceWidgetAnnotation& choice = GetChoice();
    if (!IsFocused() || !IsEditable() || choice.GetCaretPosition() < 0)
        return false;
    Rectangle caret = choice.GetCaretRect();
    caret.Normalize();
    // Normalized because std::clamp needs its lower bound not to exceed the upper one.
    Rectangle box = GetRect();
    box.Normalize();
    // A caret beyond the visible text is held at the edge: in a box from 100 to 200, a caret at
    // 230 is given as 200.
    const float x = std::clamp(caret.x1, box.x1, box.x2);
    top = {x, std::clamp(caret.y2, box.y1, box.y2)};
    bottom = {x, std::clamp(caret.y1, box.y1, box.y2)};
    return true;
}

} // namespace Zelk::Gui
