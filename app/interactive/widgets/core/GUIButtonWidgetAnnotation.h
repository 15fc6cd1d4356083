#pragma once

// GUIButtonWidgetAnnotation: the wrapper of a push button's, check box's or radio button's
// widget. The pointer shows the rollover and down appearances; a release (or space or Enter let
// go while it has the focus) runs the activation action, moves a check box or radio button to its
// next state and commits that state as the field's value, one undoable step.
#include "app/interactive/widgets/core/GUIWidgetAnnotation.h"

namespace Zelk {
class ButtonWidgetAnnotation;
} // namespace Zelk

namespace Zelk::Gui {

class GUIButtonWidgetAnnotation final : public GUIWidgetAnnotation
{
public:
    // The appearance modes: normal, rollover, down.
    static constexpr int32_t kModeNormal = 0;
    static constexpr int32_t kModeRollover = 1;
    static constexpr int32_t kModeDown = 2;

    GUIButtonWidgetAnnotation(std::shared_ptr<ButtonWidgetAnnotation> widget, BasePage* page,
                              WrapperHost* view);

    ButtonWidgetAnnotation& GetButton() const;

    int32_t OnMouseEnter() override;
    int32_t OnMouseExit() override;
    int32_t OnMouseDown(const Point& point) override;
    int32_t OnMouseUp(const Point& point, bool byPointer = true) override;
    bool OnKeyDown(const WidgetKey& key) override;
    bool OnKeyUp(const WidgetKey& key) override;
    std::u16string GetShownText() const override;

private:
    // The next state (the engine's toggle rules) committed as the field's value; push buttons
    // hold none.
    void ToggleAndCommit();
    void SetMode(int32_t mode);
};

} // namespace Zelk::Gui
