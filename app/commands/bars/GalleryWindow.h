#pragma once

// The window side of the galleries: how each kind of item draws itself, and the drop-down that
// shows an item set (a transient popup over a scrolled area of items in rows, labels across the
// full width, the checked item marked, the item under the pointer lit). The ribbon's combo boxes
// and popups and the line-width combo open it with GalleryPopup::Open; it closes itself when an
// item is clicked or the user clicks elsewhere, and is destroyed once closed.
#include <wx/popupwin.h>
#include <wx/scrolwin.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "app/commands/core/controls/GalleryItems.h"

namespace Zelk {
class Document;
}

namespace Zelk::App {
class GalleryStamps;
}

namespace Zelk::Gui {

// The state an item is drawn in.
struct GalleryItemState
{
    bool enabled = true;
    bool hot = false;
    bool pressed = false;
    bool checked = false;
};

// The item in its rectangle of the device context. Stamps are drawn from the built-in stamp
// forms of the document (null, or a document without the stamp: the background only).
void DrawGalleryItem(wxDC& dc, const App::GalleryItem& item, const wxRect& rect,
                     const GalleryItemState& state, Zelk::Document* document);
// The engine document of the active view while it is loaded; null otherwise.
Zelk::Document* ActiveLoadedDocument();

// A scrolled area of gallery items in rows, `width` pixels wide: draws the items, lights the one
// under the pointer and reports where the left button went up (the item, or nullopt beside the
// items). The popup shows one; a bar may place one of its own for a gallery it shows in place.
class GalleryListWindow final : public wxScrolledCanvas
{
public:
    using LeftUpHandler = std::function<void(std::optional<size_t> index)>;

    GalleryListWindow(wxWindow* parent, App::GalleryItems& items, int width,
                      std::optional<size_t> checkedIndex, LeftUpHandler onLeftUp);

    const App::GalleryLayout& GetLayout() const { return m_layout; }
    // The item's rectangle in this window's client pixels (scrolled).
    wxRect GetItemRect(size_t index) const;
    std::optional<size_t> GetHotIndex() const { return m_hot; }
    void SetCheckedIndex(std::optional<size_t> index);
    void SetLeftUpHandler(LeftUpHandler onLeftUp) { m_onLeftUp = std::move(onLeftUp); }
    // The lit item moved by a key: to the next or previous item that is no label (from the
    // checked one, or the first, when none is lit), scrolled into view.
    void MoveHot(bool forward);
    // Lays the items out again, after the set changed.
    void Relayout();

private:
    void OnPaint(wxPaintEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    std::optional<size_t> ItemAt(const wxPoint& client) const;
    void SetHot(std::optional<size_t> hot);
    // The set may change while the window shows it (the document's fonts follow the active
    // document): a layout of another number of items is made again before it is drawn or hit.
    void FollowItems();

    App::GalleryItems& m_items;
    int m_width;
    LeftUpHandler m_onLeftUp;
    App::GalleryLayout m_layout;
    std::optional<size_t> m_checked;
    std::optional<size_t> m_hot;
    std::optional<size_t> m_pressed;
};

// A window that shows the stamp gallery control in place: its items, its checked item, and a left
// button going up handed to the control (which executes its command and tells the frame). Null
// when the control shows no items. The window belongs to its parent; the control and its items
// must outlive it.
GalleryListWindow* CreateGalleryWindow(wxWindow* parent, App::GalleryStamps& control, int width);

class GalleryPopup final : public wxPopupTransientWindow
{
public:
    // Called with the index of the clicked item, after the popup has closed.
    using ClickHandler = std::function<void(size_t index)>;

    struct Options
    {
        // The popup's width, of which a scroll bar takes its part when the items scroll; 0 takes
        // the rectangle's width.
        int width = 0;
        // The tallest the popup gets before it scrolls.
        int maxHeight = 420;
        // The item drawn as checked.
        std::optional<size_t> checkedIndex;
        // Whether the items take the keyboard (arrows move the lit item, Enter chooses it, Escape
        // closes); an editable field that opened the popup keeps it otherwise.
        bool takeFocus = true;
    };

    // Opens a popup of the items under the screen rectangle (above it where the screen has no room
    // below), replacing any gallery popup that is open. The items must outlive the popup. The
    // popup belongs to the toolkit; the pointer is valid until it closes. Without a parent the
    // program's top window holds it; null when there is none.
    static GalleryPopup* Open(wxWindow* parent, const wxRect& under, App::GalleryItems& items,
                              ClickHandler onClick, const Options& options);
    static GalleryPopup* Open(wxWindow* parent, const wxRect& under, App::GalleryItems& items,
                              ClickHandler onClick)
    {
        return Open(parent, under, items, std::move(onClick), Options());
    }
    // The popup that is open; null for none.
    static GalleryPopup* GetOpen();

    ~GalleryPopup() override;

    // Closes the popup as a click outside it would.
    void CloseGallery() { DismissAndNotify(); }
    GalleryListWindow& GetList() const { return *m_list; }
    // The item's rectangle on the screen.
    wxRect GetItemScreenRect(size_t index) const;

private:
    GalleryPopup(wxWindow* parent, App::GalleryItems& items, ClickHandler onClick, const Options& options,
                 int width);
    void OnDismiss() override;
    // The item was clicked: the popup closes, then the handler runs.
    void Choose(size_t index);

    GalleryListWindow* m_list = nullptr;
    ClickHandler m_onClick;
};

} // namespace Zelk::Gui
