#pragma once

// ContextMenus: the document view's right press. It first adjusts the selection to what lies
// under the pointer (an annotation, the text or image clicked, or the selection kept) and then
// builds the menu of commands for it as a list of items, which the window shows as a popup menu;
// the chosen item runs its command by id through the command registry. The view gives it a
// ContextMenuHost for what it needs of the view; nothing here knows the toolkit.
#include <cstdint>
#include <string>
#include <vector>

#include "app/view/core/PagePlacement.h"
#include "app/view/core/PagesWindow.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk {
class CCaret;
class GraphicsObject;
} // namespace Zelk

namespace Zelk::App {
class PDFDocument;
}

namespace Zelk::Gui {

class Transformer;

// One item of a context menu: the command it runs, the id the toolkit reports when it is chosen,
// its caption and whether it begins a group (a separator is drawn before it).
struct MenuItem
{
    uint32_t command = 0;
    uint32_t controlId = 0;
    std::u16string caption;
    bool beginsGroup = false;
};

struct ContextMenu
{
    std::vector<MenuItem> items;

    bool IsEmpty() const { return items.empty(); }
    // The command of the item whose control id the toolkit reported; 0 for none.
    uint32_t CommandOf(uint32_t controlId) const;
};

// Commands of the menus.
inline constexpr uint32_t kCutCommand = 57635;
inline constexpr uint32_t kCopyCommand = 57634;
inline constexpr uint32_t kPasteCaptionId = 57637;
inline constexpr uint32_t kPasteAtPointerCommand = 2450;
// Command groups the right press refreshes.
inline constexpr uint32_t kTextGroup = 2218;
inline constexpr uint32_t kCommentGroup = 2241;
inline constexpr uint32_t kToolsGroup = 2247;

// An item for the command, captioned from its UI text; nothing for id 0.
void AddMenuItem(ContextMenu& menu, uint32_t command, bool beginsGroup = false);
// Paste at the pointer, captioned and identified as Paste.
void AddPasteItem(ContextMenu& menu);

// The menus of a selection kind, appended to the menu given; commentsShown leaves the link and
// highlight items in.
void BuildTextMenu(ContextMenu& menu, bool commentsShown);
void BuildImageMenu(ContextMenu& menu, bool commentsShown);
void BuildMultiSelectionMenu(ContextMenu& menu, bool commentsShown, bool inHeaderFooter);
void AddHighlightItems(ContextMenu& menu, bool commentsShown);
void BuildNoteMenu(ContextMenu& menu);
void BuildStampMenu(ContextMenu& menu);
void BuildInkMenu(ContextMenu& menu);
void BuildLinkMenu(ContextMenu& menu);
void BuildSignatureMenu(ContextMenu& menu);

// The annotation kinds that have a menu of their own.
enum class AnnotationMenuKind
{
    Note,
    Stamp,
    Ink,
    Link,
};

// What the right press needs of the view.
class ContextMenuHost
{
public:
    virtual ~ContextMenuHost() = default;

    virtual bool IsInputEnabled() const = 0;
    // The application document; null without one.
    virtual App::PDFDocument* GetDocument() const = 0;
    virtual int32_t GetMode() const = 0;
    virtual bool AreCommentsHidden() const = 0;
    // The main window is the program's main frame (not a dialog hosting a view).
    virtual bool IsInMainFrame() const = 0;
    virtual CCaret* GetEngineCaret() const = 0;

    // ---- Where the press happened ----
    virtual void SetContextPoint(const ClientPoint& point) = 0;
    // Where paste at the pointer puts what it pastes: the offset from the page rectangle's corner.
    virtual void SetPasteTarget(float x, float y, const PagePlacement& placement) = 0;
    // The placement of the page under the client point; its page index -1 when none.
    virtual PagePlacement FindPlacement(const ClientPoint& point) const = 0;
    virtual Point ClientPointToPage(const PagePlacement& placement, const ClientPoint& point) const = 0;

    // ---- The annotation managers ----
    virtual void ClearContextAnnotation(AnnotationMenuKind kind) = 0;
    // The manager's hit test at the page point; a hit becomes the current, selected and editable
    // selection of its kind and the manager's context annotation. False when nothing was hit.
    virtual bool TakeContextAnnotation(AnnotationMenuKind kind, int32_t pageIndex, const Point& point) = 0;
    // A highlight under the page point becomes the text-markup manager's context annotation.
    virtual bool TakeContextHighlight(int32_t pageIndex, const Point& point) = 0;
    // A signature widget under the client point becomes the widget manager's context annotation.
    virtual bool TakeContextSignature(const ClientPoint& point) = 0;

    // ---- The selection ----
    virtual Transformer* GetTransformer() const = 0;
    virtual void ClearSelection() = 0;
    // The caret placed at the client point as a press on text places it, its block selected.
    virtual void PlaceCaret(const ClientPoint& point) = 0;
    // The image becomes the current, editable selection.
    virtual void SelectImage(int32_t pageIndex, GraphicsObject& image) = 0;
    virtual bool SyncTransformer() = 0;
    virtual void CaptureMouse() = 0;

    virtual void UpdateLayout() = 0;
    virtual void RefreshGroup(uint32_t group) = 0;
    // Shows the menu at the client point; the chosen item runs its command.
    virtual void TrackMenu(const ContextMenu& menu, const ClientPoint& point) = 0;
};

class ContextMenus
{
public:
    explicit ContextMenus(ContextMenuHost& host) : m_host(host) {}

    // The right press at the client point, in the current mode.
    void OnRightPress(const ClientPoint& point);

    // Runs the command of the chosen item through the command registry; false when the control id
    // names no item of the menu.
    static bool RunChosenItem(const ContextMenu& menu, uint32_t controlId);

private:
    bool IsLoaded() const;
    // The page menu of the select and highlight modes.
    void PageMenu(const ClientPoint& point);
    // The menu of the annotation kind under the point, when there is one; whether it was shown.
    bool AnnotationMenu(AnnotationMenuKind kind, const ClientPoint& point);
    // The copy menu of the text-copy mode, over selected text only.
    void CopyMenu(const ClientPoint& point);
    // Whether the page point lies in the caret's selection, on the header/footer frame's page
    // while one is current, else on the page clicked.
    bool InCaretSelection(int32_t clickedPage, const Point& point) const;

    ContextMenuHost& m_host;
};

} // namespace Zelk::Gui
