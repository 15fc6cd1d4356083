#pragma once

// KeyboardInput: what the document view does with a key or a typed character. Form fields come
// first; then the Delete key deletes the selection, the arrows nudge it, and while the engine
// caret is placed the keys edit and move through the text; otherwise the arrows scroll. The
// character handler types through the caret. The view hands it toolkit-neutral key and character
// records and a KeyboardHost for what it needs of the view; nothing here knows the toolkit.
#include <cstdint>

#include "app/commands/core/services/PermissionGate.h"
#include "app/view/core/PagesWindow.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk {
class CCaret;
}

namespace Zelk::App {
class PDFDocument;
}

namespace Zelk::Gui {

class Transformer;

// Our key codes. Letters are their upper-case character codes ('A' to 'Z').
enum KeyCode : int32_t
{
    kKeyNone = 0,
    kKeyBack = 8,
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyShift = 16,
    kKeyControl = 17,
    kKeyAlt = 18,
    kKeyEscape = 27,
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyDelete = 46,
    kKeyMenu = 93,
    kKeyF5 = 116,
};

// A key going down or up: its code, how often it repeated, and the modifier keys held.
struct KeyRecord
{
    int32_t key = kKeyNone;
    int32_t repeat = 1;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
};

// A typed character: its code point and whether Ctrl or Alt was held.
struct CharRecord
{
    char32_t code = 0;
    bool ctrl = false;
    bool alt = false;
};

// Command groups and commands the keys refresh besides the editing group and Save.
inline constexpr uint32_t kNavigationGroup = 2226;

// What the keys need of the view.
class KeyboardHost
{
public:
    virtual ~KeyboardHost() = default;

    virtual bool IsInputEnabled() const = 0;
    // The application document; null without one. Loaded means it opened.
    virtual App::PDFDocument* GetDocument() const = 0;
    virtual int32_t GetMode() const = 0;
    // The permission gate, its refusal shown when it refuses.
    virtual bool IsAllowed(App::PermissionOperation operation) = 0;
    // The engine caret of the document; null without a document.
    virtual CCaret* GetEngineCaret() const = 0;

    // ---- The on-page managers ----
    // The widget manager's key-down, key-up and character operations; true when it handled them.
    virtual bool WidgetKeyDown(const KeyRecord& key) = 0;
    virtual bool WidgetKeyUp(const KeyRecord& key) = 0;
    virtual bool WidgetChar(const CharRecord& character) = 0;
    // The widget manager deletes its selected widget (the form hierarchy pane told of it); true
    // when one was deleted.
    virtual bool DeleteSelectedWidget() = 0;
    // The text-markup manager deletes its selected highlight (undoably); true when one was.
    virtual bool DeleteSelectedHighlight() = 0;
    // The clipping manager deletes its selected clip; true when it did.
    virtual bool DeleteSelectedClip() = 0;
    // The manager of the annotation transformer's kind (note, link, stamp, ink) deletes its
    // selected annotation (undoably) and marks its visible wrappers for redrawing; true when one
    // was deleted (the selection's frame gone with it), false when the manager holds none.
    virtual bool DeleteSelectedAnnotation(uint32_t transformerKind) = 0;
    // The widget manager rebuilds its wrappers for the pages now shown.
    virtual void RebuildWidgets() = 0;
    // The annotation managers rebuild (drop) or re-lay out their wrappers.
    virtual void InvalidateAnnotations(bool drop) = 0;

    // ---- The selection ----
    virtual Transformer* GetTransformer() const = 0;
    virtual void DeleteTransformer() = 0;
    // The text block holding the engine caret becomes the current selection, shown on the page;
    // editable when activate.
    virtual void CreateTextBlockTransformer(int32_t pageIndex, bool activate) = 0;

    // ---- The caret view ----
    virtual bool IsCaretShown() const = 0;
    // Places the caret line at the engine caret and shows it.
    virtual void UpdateCaret() = 0;
    virtual void HideCaret() = 0;

    // ---- Layout, scrolling, geometry ----
    virtual void UpdateLayout() = 0;
    virtual void Invalidate() = 0;
    virtual void RefreshGroup(uint32_t group) = 0;
    virtual void RefreshCommand(uint32_t id) = 0;
    virtual bool IsPageLaidOut(int32_t pageIndex) const = 0;
    // The client point of a page point of a laid-out page.
    virtual ClientPoint PagePointToClient(int32_t pageIndex, const Point& point) const = 0;
    virtual ClientSize GetClientSize() const = 0;
    // One line of the scroll bars (the zoom's line steps): across when horizontal, backwards
    // (left, up) when back; true when the position changed. The view lays out again itself.
    virtual bool ScrollLine(bool horizontal, bool back) = 0;
    // The page manager scrolls by the client offset.
    virtual void ScrollBy(const ClientPoint& delta) = 0;
    // Brings the page point into view.
    virtual void ScrollToPagePoint(int32_t pageIndex, const Point& point) = 0;

    // ---- What the keys open ----
    // The missing-font warning, modal.
    virtual void WarnMissingGlyph() = 0;
    // The right press at the client point, which opens the context menu there.
    virtual void OpenContextMenuAt(const ClientPoint& point) = 0;
};

class KeyboardInput
{
public:
    explicit KeyboardInput(KeyboardHost& host) : m_host(host) {}

    // Each answers whether it consumed the key; the window lets its default processing run for
    // what was not consumed.
    bool OnKeyDown(const KeyRecord& key);
    void OnKeyUp(const KeyRecord& key);
    bool OnChar(const CharRecord& character);

    // The Delete key on a selection: the clip, highlight or widget selected, else the object.
    bool OnDeleteKey(const KeyRecord& key);
    // Deletes the selected image, multi-selection or annotation; never a crop frame. Outside the
    // text-copy mode, for Delete, with an editable transformer.
    bool DeleteSelectedObject(const KeyRecord& key);
    // Deletes the image of the current image transformer, through the header/footer manager when
    // a header or footer holds it; nothing when its page is not laid out.
    void DeleteSelectedImage();
    // An arrow moves the selection one step while no text is edited.
    bool NudgeSelection(const KeyRecord& key);
    // A key at the placed engine caret; true when consumed.
    bool EditTextKey(const KeyRecord& key);
    // An arrow scrolls the view while no text is edited.
    void ScrollByKey(const KeyRecord& key);
    // Scrolls so that the caret line keeps a margin to the client area's edges; true when it did.
    bool ScrollCaretIntoView();
    // Brings the caret's page and line into view; false without a placed caret.
    bool ScrollToCaret();

    // The page the caret is shown on: the header/footer frame's page while one is current, else
    // the caret's own; -1 unless the caret is placed.
    int32_t GetCaretPage() const;

    // The margins the caret line keeps: across, above, and the bottom test and the room left.
    static constexpr int32_t kSideMargin = 15;
    static constexpr int32_t kTopMargin = 10;
    static constexpr int32_t kBottomTest = 15;
    static constexpr int32_t kBottomRoom = 10;

private:
    bool IsLoaded() const;
    CCaret* PlacedCaret() const;
    // What follows every caret operation: the caret's block selected, the caret scrolled into
    // view and shown, the editing commands refreshed.
    void AfterCaretOperation();
    // The caret's block selected (editable), the caret scrolled into view, laid out and shown.
    void ShowCaretBlock();

    KeyboardHost& m_host;
};

} // namespace Zelk::Gui
