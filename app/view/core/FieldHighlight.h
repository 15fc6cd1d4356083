#pragma once

// FieldHighlight: the view's switch of the form-field tint ("Highlight Form Fields"). While it is
// on, the widget of every field that can be filled in (a field that is not read-only, a widget
// shown on the screen) is painted over with a translucent blue-grey on the laid-out pages. It
// belongs to its view and borrows nothing; the repaint it asks for at each switch is the view's.
#include <cstdint>
#include <functional>

#include "app/commands/core/services/InteractiveServices.h"

namespace Zelk {
class Canvas;
class WidgetAnnotation;
} // namespace Zelk

namespace Zelk::Gui {

class DocumentViewCore;

class FieldHighlight final : public App::GUIWidgetAnnotationsManager
{
public:
    // The tint, ARGB: alpha 100 of 255 over the page.
    static constexpr uint32_t kTint = 0x649696C8;

    explicit FieldHighlight(std::function<void()> repaint) : m_repaint(std::move(repaint)) {}

    bool IsFieldHighlightOn() const override { return m_on; }
    // Inverts the switch and repaints the view.
    void ToggleFieldHighlight() override;

    // Whether the widget takes the tint: it has a field that is not read-only and it is shown.
    static bool IsTinted(const WidgetAnnotation& widget);
    // While on, paints the tint over the tinted widgets of every laid-out page whose annotations
    // are loaded, onto the view's canvas; nothing while off or without a document.
    void Paint(Canvas& canvas, const DocumentViewCore& core) const;

private:
    std::function<void()> m_repaint;
    bool m_on = false;
};

} // namespace Zelk::Gui
