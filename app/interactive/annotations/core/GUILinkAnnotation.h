#pragma once

// The links of a view: GUILinkAnnotation paints a link (its appearance, else its border) and its
// pressed highlight; GUILinkAnnotationManager keeps the link wrappers and answers the hand tool's
// mouse: a press on a link presses it, a release on the same link runs its action chain (else
// shows its destination), hovering a web link shows its address in the view's tip.
#include <cstdint>
#include <memory>

#include "app/interactive/annotations/core/GUIAnnotationsManager.h"

namespace Zelk {
class LinkAnnotation;
} // namespace Zelk

namespace Zelk::Gui {

// Cursor codes the link manager answers.
inline constexpr int32_t kCursorClosedHand = 9;
inline constexpr int32_t kCursorPointingHand = 10;

class GUILinkAnnotation final : public GUIAnnotation
{
public:
    GUILinkAnnotation(std::shared_ptr<LinkAnnotation> link, BasePage* page, const PagePlacement& placement,
                      WrapperHost* view);

    // Stores the page and the placement when the document is loaded and has the page; otherwise
    // the link keeps the ones it had.
    void SetPlacement(const PagePlacement& placement) override;
    // The appearance; without one, and unless selected (the frame shows it then), the border:
    // C (black without), the border width (nothing at 0), dashed or underlined as BS says.
    void Paint(Canvas& canvas) override;
    bool Remove() override;
    // Links have no popup.
    void TogglePopup() override {}

    LinkAnnotation* GetLink() const;
    void SetBorderWidth(float width);
    // The pressed highlight on the client area as the link's highlighting mode asks: inverted
    // (invert, push) or an inverted frame of the border width (outline), the view rectangle
    // widened by the border first; nothing for mode none.
    void DrawPressed(Canvas& canvas) const;
};

class GUILinkAnnotationManager final : public Gui::GUIAnnotationsManager, public App::GUILinkAnnotationManager
{
public:
    explicit GUILinkAnnotationManager(WrapperHost& view) : Gui::GUIAnnotationsManager(view) {}

    // Wraps every link of each laid-out page whose store is read.
    bool BuildWrappers() override;
    // A press on a link not pressed yet presses it: 9; otherwise -1.
    int32_t OnLButtonDown(const Point& point, int32_t pageIndex) override;
    // Ends the press; on the pressed link runs its actions (as the person's click), else goes to
    // its destination, then updates the view: 0. -1 when no link was pressed or the release is
    // off it.
    int32_t OnLButtonUp(const Point& point, int32_t pageIndex) override;
    // With the button down: 9 over the pressed link, else 10. With it up: -1 off every link, else
    // 10, and a web link shows its address in the tip (unless one shows or the link is being
    // moved).
    int32_t OnMouseMove(const Point& point, int32_t pageIndex, bool buttonDown) override;
    // The links, then the pressed link's highlight.
    void ForEachVisible(Canvas& canvas) override;
    // Also remembers the link found for the tip.
    GUIAnnotation* HitTest(const Point& point, int32_t pageIndex) override;

    GUILinkAnnotation* GetPressedLink() const { return m_pressed; }
    // The view's release outside every page.
    void ClearPressedLink() { m_pressed = nullptr; }

    // The commands' side.
    bool DeleteContextAnnotation() override { return Gui::GUIAnnotationsManager::DeleteContextAnnotation(); }
    bool HasContextAnnotation() const override { return Gui::GUIAnnotationsManager::HasContextAnnotation(); }
    // The view's link dialog on the context link: -1 without a loaded document or context link,
    // else the dialog's answer.
    int32_t EditContextLink() override;

protected:
    void Forget(GUIAnnotation* wrapper) override;

private:
    GUILinkAnnotation* m_pressed = nullptr;
    GUILinkAnnotation* m_lastHit = nullptr;
};

} // namespace Zelk::Gui
