#pragma once

// GUIChoiceWidgetAnnotation: the wrapper of a list box's or combo box's widget. A click on a list
// line, or on a line of the combo box's drop-down list, or Up and Down while it has the focus,
// chooses that option; the choice is offered to the field's Keystroke (willCommit) and Validate
// scripts and committed as the field's value (the option's export value), one undoable step. A
// refused choice stores nothing and the stored one shows again.
#include "app/interactive/widgets/core/GUIWidgetAnnotation.h"

namespace Zelk {
class ChoiceWidgetAnnotation;
} // namespace Zelk

namespace Zelk::Gui {

class GUIChoiceWidgetAnnotation final : public GUIWidgetAnnotation
{
public:
    GUIChoiceWidgetAnnotation(std::shared_ptr<ChoiceWidgetAnnotation> widget, BasePage* page,
                              WrapperHost* view);
    ~GUIChoiceWidgetAnnotation() override;

    ChoiceWidgetAnnotation& GetChoice() const;
    bool IsCombo() const;
    // The combo box's drop-down list while it is open; null otherwise.
    ChoiceWidgetAnnotation* GetDropDown() const { return m_dropDown.get(); }

    // The widget, and the open drop-down list below it.
    bool HitTest(const Point& point) const override;
    void Paint(Canvas& canvas) override;
    int32_t OnMouseDown(const Point& point) override;
    void OnBlur() override;
    bool OnKeyDown(const WidgetKey& key) override;
    bool Undo() override;
    bool Redo() override;
    std::u16string GetShownText() const override;

    // Chooses the option (an index beyond the options: none) and commits it; whether it was stored.
    bool Choose(int32_t index);
    void OpenDropDown();
    void CloseDropDown();

private:
    void ShowFieldValue() override;
    void Repaint();

    std::shared_ptr<ChoiceWidgetAnnotation> m_dropDown;
};

} // namespace Zelk::Gui
