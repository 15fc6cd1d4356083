#pragma once

// The popup windows of a view's markup annotations. Each MarkupPopup is the state and the rules
// of one popup (the wrapper bound to it, where its window goes, its drag, its text and caption);
// the window itself is the toolkit's, reached through MarkupPopupWindow and made by a factory the
// view gives, so that the pool and the layout run in tests without any window. The store keeps
// the view's pool: five popups made at the view's first update, more on demand, never fewer;
// a popup is bound to a wrapper only while that wrapper's popup is open and placed.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/interactive/annotations/core/MarkupPopupLayout.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk::Gui {

class GUIMarkupAnnotation;
class MarkupPopup;
class WrapperHost;

// What a popup needs of its window. Screen pixels throughout.
class MarkupPopupWindow
{
public:
    virtual ~MarkupPopupWindow() = default;
    // Moves and sizes the window, repainted.
    virtual void Place(const WindowRect& screen) = 0;
    // Shows the window without activating it, or hides it.
    virtual void Show(bool shown) = 0;
    virtual bool IsShown() const = 0;
    virtual WindowRect GetScreenRect() const = 0;
    // Brings the window to the front, active.
    virtual void Raise() = 0;
    // The text box's text, set without a change event.
    virtual void LoadText(const std::u16string& text) = 0;
    // Background, frame and close button in the colour (0x00BBGGRR); the caption redrawn.
    virtual void SetColour(uint32_t colorRef) = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    // Translucent while inactive (where the window manager composes), opaque while active.
    virtual void SetTranslucent(bool translucent) = 0;
};

class MarkupPopup
{
public:
    using WindowFactory = std::function<std::unique_ptr<MarkupPopupWindow>(MarkupPopup&)>;

    // The window is made at once, hidden.
    MarkupPopup(WrapperHost& view, const WindowFactory& makeWindow);
    ~MarkupPopup();
    MarkupPopup(const MarkupPopup&) = delete;
    MarkupPopup& operator=(const MarkupPopup&) = delete;

    // Binds the wrapper: the flags cleared, its Contents loaded, the colour from C at alpha 0.5 (the
    // default without C), the text box read-only when annotations may not be changed.
    void AttachAnnotation(GUIMarkupAnnotation& wrapper);
    void DetachAnnotation();
    GUIMarkupAnnotation* GetWrapper() const { return m_wrapper; }
    void LoadText();
    void SetColor(uint32_t colorRef);
    uint32_t GetColor() const { return m_color; }
    // The next layout pushes the popup inside the view (once).
    void SetKeepInsideView(bool keep) { m_keepInsideView = keep; }
    bool IsOutsideView() const { return m_outsideView; }
    int32_t GetMargin() const { return kPopupMargin; }

    // The window placed where the popup Rect maps (kept inside when asked, the Rect following), and
    // shown while the popup is open, the annotation not deleted, inside the view, popups shown and
    // comments not hidden; hidden otherwise. The wrapper is no longer dirty.
    void UpdateLayout();
    // The popup Rect's screen rectangle; whether it lies inside the view (see ComputePopupRect).
    bool ComputePopupRect(WindowRect& screen);
    // The screen rectangle back into the popup Rect; the document and the page modified, no step
    // recorded. Nothing without a loaded document.
    void StorePopupRect(const WindowRect& screen);
    // The author and date of the bound annotation; empty texts without one.
    PopupCaption GetCaption() const;

    // ---- What the window reports ----
    // The text box changed: a different text is stored at once (no step recorded).
    void OnTextChanged(const std::u16string& text);
    // A press that drags the window: false (and nothing starts) when annotations may not be
    // changed, after the refusal was told. The Rect at the start is kept.
    bool BeginMove();
    // A press that sizes the window: as BeginMove, but the sizing is no step of the record.
    bool BeginResize();
    // The window dragged or sized to the screen rectangle: stored, kept inside at the next
    // layout, the view laid out again (which places the window).
    void MoveTo(const WindowRect& screen);
    void ResizeTo(const WindowRect& screen) { MoveTo(screen); }
    // The drag's release: a moved Rect is one step of the view's record; the page modified.
    void EndMove();
    bool IsMoving() const { return m_dragStartRect.has_value(); }
    // Activated, the wrapper is selected and the window opaque; deactivated, it is deselected and
    // the window translucent.
    void OnActivate(bool active);
    // The pointer over the window's own area: a text markup's wrapper is selected once.
    void OnPointerOver();
    void OnPointerLeft() { m_hoverSelected = false; }
    // The close button: when annotations may be changed (the refusal told otherwise), the popup
    // closes through its wrapper, a step of the record.
    void OnClose();

    MarkupPopupWindow& GetWindow() { return *m_window; }
    const MarkupPopupWindow& GetWindow() const { return *m_window; }

private:
    void Select(bool selected);

    WrapperHost& m_view;
    std::unique_ptr<MarkupPopupWindow> m_window;
    GUIMarkupAnnotation* m_wrapper = nullptr;
    uint32_t m_color = kDefaultPopupColor;
    bool m_outsideView = false;
    bool m_keepInsideView = false;
    bool m_hoverSelected = false;
    std::optional<Rectangle> m_dragStartRect;
};

struct MarkupDialogStoreItem
{
    bool free = true;
    std::unique_ptr<MarkupPopup> popup;
};

class MarkupDialogStore
{
public:
    static constexpr size_t kInitialPopups = 5;

    MarkupDialogStore() = default;
    MarkupDialogStore(const MarkupDialogStore&) = delete;
    MarkupDialogStore& operator=(const MarkupDialogStore&) = delete;

    // Five free items with hidden popups; once (later calls do nothing).
    void Create(WrapperHost& view, MarkupPopup::WindowFactory makeWindow);
    bool IsCreated() const { return m_view != nullptr; }
    // The first free item, else a new one appended; marked in use. Null before Create.
    std::shared_ptr<MarkupDialogStoreItem> Acquire();
    const std::vector<std::shared_ptr<MarkupDialogStoreItem>>& GetItems() const { return m_items; }
    // The popups drop their windows (the view goes).
    void Destroy() { m_items.clear(); }

private:
    std::shared_ptr<MarkupDialogStoreItem> MakeItem();

    WrapperHost* m_view = nullptr;
    MarkupPopup::WindowFactory m_makeWindow;
    std::vector<std::shared_ptr<MarkupDialogStoreItem>> m_items;
};

} // namespace Zelk::Gui
