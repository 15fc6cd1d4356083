#include "app/interactive/widgets/core/GUIChoiceWidgetAnnotation.h"

#include <algorithm>
#include <mutex>

#include "app/interactive/annotations/core/WrapperHost.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/forms/ChoiceFormField.h"
#include "engine/interactive/widgets/ChoiceWidgetAnnotation.h"

namespace Zelk::Gui {

namespace {

constexpr int32_t kUp = 38;
constexpr int32_t kDown = 40;

} // namespace

GUIChoiceWidgetAnnotation::GUIChoiceWidgetAnnotation(std::shared_ptr<ChoiceWidgetAnnotation> widget,
                                                     BasePage* page, WrapperHost* view)
    : GUIWidgetAnnotation(std::move(widget), page, view)
{
}

GUIChoiceWidgetAnnotation::~GUIChoiceWidgetAnnotation() = default;

ChoiceWidgetAnnotation& GUIChoiceWidgetAnnotation::GetChoice() const
{
    return static_cast<ChoiceWidgetAnnotation&>(GetWidget());
}

bool GUIChoiceWidgetAnnotation::IsCombo() const
{
    return GetWidgetKind() == kComboBox;
}

std::u16string GUIChoiceWidgetAnnotation::GetShownText() const
{
    return GetChoice().GetCurrentText().Str();
}

void GUIChoiceWidgetAnnotation::Repaint()
{
    if (WrapperHost* view = GetView())
        view->Invalidate();
}

bool GUIChoiceWidgetAnnotation::HitTest(const Point& point) const
{
    return GUIWidgetAnnotation::HitTest(point) || (m_dropDown && m_dropDown->GetRect().ContainsPoint(point));
}

void GUIChoiceWidgetAnnotation::Paint(Canvas& canvas)
{
    GUIWidgetAnnotation::Paint(canvas);
    if (!m_dropDown)
        return;
    canvas.SaveState();
    CanvasStateGuard restore(&canvas);
    canvas.MatrixRef() = GetPageToViewMatrix() * canvas.GetMatrix();
    std::lock_guard lock(AnnotationsManager::DrawingLock());
    m_dropDown->Draw(canvas, false);
}

void GUIChoiceWidgetAnnotation::OpenDropDown()
{
    if (m_dropDown || !IsCombo())
        return;
    m_dropDown = ChoiceWidgetAnnotation::MakeDropDownList(GetChoice());
    Rectangle rect = GetRect();
    rect.Normalize();
    // The list hangs from the combo box's lower edge; its build makes it as high as its options.
    const float top = rect.y1;
    rect.y2 = top;
    rect.y1 = top - ChoiceWidgetAnnotation::kMaxDropDownHeight;
    m_dropDown->SetRect(rect);
    m_dropDown->BuildAppearance();
    Repaint();
}

void GUIChoiceWidgetAnnotation::CloseDropDown()
{
    if (!m_dropDown)
        return;
    m_dropDown.reset();
    Repaint();
}

int32_t GUIChoiceWidgetAnnotation::OnMouseDown(const Point& point)
{
    const int32_t cursor = GUIWidgetAnnotation::OnMouseDown(point);
    if (IsReadOnly())
        return cursor;
    if (m_dropDown) {
        if (m_dropDown->GetRect().ContainsPoint(point) && !GUIWidgetAnnotation::HitTest(point)) {
            m_dropDown->ClickList(point);
            const int32_t chosen = m_dropDown->GetSelectedIndex();
            CloseDropDown();
            if (chosen >= 0)
                Choose(chosen);
        } else {
            CloseDropDown();
        }
        return cursor;
    }
    if (IsCombo()) {
        OpenDropDown();
        return cursor;
    }
    const int32_t before = GetChoice().GetSelectedIndex();
    GetChoice().ClickList(point);
    const int32_t chosen = GetChoice().GetSelectedIndex();
    if (chosen >= 0 && chosen != before)
        Choose(chosen);
    return cursor;
}

void GUIChoiceWidgetAnnotation::OnBlur()
{
    CloseDropDown();
    GUIWidgetAnnotation::OnBlur();
}

bool GUIChoiceWidgetAnnotation::OnKeyDown(const WidgetKey& key)
{
    if (!IsFocused() || (key.code != kUp && key.code != kDown))
        return false;
    const int32_t count = GetChoice().GetOptionCount();
    if (count == 0)
        return true;
    const int32_t current = GetChoice().GetSelectedIndex();
    const int32_t next = std::clamp(key.code == kDown ? current + 1 : current - 1, 0, count - 1);
    if (next != current)
        Choose(next);
    return true;
}

bool GUIChoiceWidgetAnnotation::Choose(int32_t index)
{
    ChoiceWidgetAnnotation& choice = GetChoice();
    const std::shared_ptr<ChoiceFormField> field = std::dynamic_pointer_cast<ChoiceFormField>(GetField());
    if (!field || index < 0 || index >= field->GetOptionCount())
        return false;
    const CUString value = field->GetOption(index).first;
    CUString nothing;
    if (!OnKeystroke(nothing, true, value, 0, value.GetLength()) || !OnValidate(value)) {
        ShowFieldValue();
        return false;
    }
    choice.SelectOption(index);
    choice.SetModified(true);
    CommitValue(value);
    return true;
}

void GUIChoiceWidgetAnnotation::ShowFieldValue()
{
    const std::shared_ptr<ChoiceFormField> field = std::dynamic_pointer_cast<ChoiceFormField>(GetField());
    if (!field)
        return;
    GetChoice().SetFormatPending(false);
    if (GetChoice().GetSelectedIndex() == field->GetSelectedIndex())
        return;
    GetChoice().SelectOption(field->GetSelectedIndex());
    Repaint();
}

bool GUIChoiceWidgetAnnotation::Undo()
{
    return IsFocused();
}

bool GUIChoiceWidgetAnnotation::Redo()
{
    return IsFocused();
}

} // namespace Zelk::Gui
