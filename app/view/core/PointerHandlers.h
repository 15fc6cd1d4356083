#pragma once

// PointerHandlers: what the document view does with the left button and the pointer in each
// interaction mode once InteractionModes has routed an event. In the select and highlight modes a
// press grabs the selection under its handles, an annotation, an image or the text (the caret);
// a move drags, extends or shows hover frames and tips; a release commits. The tools draw rubber
// bands that become stamps, links and fields, drag the pages, pick destinations, draw with the
// pencil and drag guides. The view gives it a PointerHost; nothing here knows the toolkit. Each
// handler answers a cursor code, -1 for none.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/core/services/PermissionGate.h"
#include "app/view/core/FieldCreation.h"
#include "app/view/core/InteractionModes.h"
#include "app/view/core/PagePlacement.h"
#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {
class BasePage;
class CCaret;
class PDFActionTree;
class PDFObjectReference;
class CPhrase;
class GraphicsObject;
class Page;
class PageElement;
} // namespace Zelk

namespace Zelk::App {
class DocumentView;
class PDFDocument;
} // namespace Zelk::App

namespace Zelk::Gui {

class GUIAnnotationsManager;
class GUILinkAnnotationManager;
class ClippingMng;
class ClippingView;
class DocumentViewCore;
class GUIAnnotation;
class GUIWidgetAnnotation;
class Pencil;
class Snapshot;
class ViewSelection;
class GUIWidgetAnnotationsManager;
class WrapperHost;

// Commands the pointer refreshes besides the editing and images groups.
inline constexpr uint32_t kLineWidthCommand = 2419;
inline constexpr uint32_t kLineColourCommand = 2421;
inline constexpr uint32_t kNoteCommand = 2300;
inline constexpr uint32_t kStampCommand = 2417;
inline constexpr uint32_t kPagesNavigationGroup = 2226;
// A band smaller than this either way makes a field of the tool's default size; a stamp or a
// signature field needs a rectangle larger than kLargeBand both ways.
inline constexpr float kSmallBand = 5.0f;
inline constexpr float kLargeBand = 20.0f;

// The on-page managers of annotations, in the order a press asks them.
enum class WrapperKind
{
    Note,
    Stamp,
    Ink,
    Link,
    Markup,
};

// What the pointer handlers need of the view.
class PointerHost
{
public:
    virtual ~PointerHost() = default;

    virtual DocumentViewCore& GetCore() = 0;
    virtual InteractionModes& GetModes() = 0;
    // The application document; null without one.
    virtual App::PDFDocument* GetDocument() const = 0;
    virtual CCaret* GetEngineCaret() const = 0;
    // The permission gate, its refusal shown when it refuses.
    virtual bool IsAllowed(App::PermissionOperation operation) = 0;

    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;
    virtual void Invalidate() = 0;
    virtual void UpdateLayout() = 0;
    virtual void RefreshGroup(uint32_t group) = 0;
    virtual void RefreshCommand(uint32_t id) = 0;
    // The command shows the colour (0x00BBGGRR) or the line width of what was selected.
    virtual void RefreshCommandColour(uint32_t id, uint32_t colour) = 0;
    virtual void RefreshCommandWidth(uint32_t id, float width) = 0;

    // ---- The on-page managers ----
    // The manager of the kind; null for a kind the view keeps none of.
    virtual GUIAnnotationsManager* GetManager(WrapperKind kind) = 0;
    // The link manager, which takes the hand's presses on links; null when the view keeps none.
    virtual GUILinkAnnotationManager* GetLinkManager() = 0;
    // The managers wrap what the laid-out pages brought along and is not wrapped yet.
    virtual void BuildWrappers() = 0;
    // The form fields' manager; null when the view keeps none.
    virtual GUIWidgetAnnotationsManager* GetWidgets() = 0;
    // The view that the wrappers of a page's own annotations name; null for none.
    virtual WrapperHost* GetWrapperView() { return nullptr; }
    // The form properties pane shows the widget (null: none).
    virtual void ShowWidgetProperties(GUIWidgetAnnotation* widget) = 0;

    // ---- Text ----
    // Builds the page's text blocks for editing (a modal worker, input off meanwhile). Presses
    // ask for it; a hover never does.
    virtual void BuildTextBlocks(Page& page) = 0;
    // Whether the left button is down now (a modal worker may have taken its release).
    virtual bool IsLeftButtonDown() const = 0;
    // The caret line at the engine caret, shown; or hidden.
    virtual void UpdateCaret() = 0;
    virtual void HideCaret() = 0;

    // ---- The tip window ----
    virtual bool IsToolTipVisible() const = 0;
    virtual void ShowToolTip(const WindowRect& rect, const ClientPoint& point, const std::u16string& title,
                             const std::u16string& text) = 0;

    // ---- What the tools make (each recorded as one undoable step) ----
    virtual bool CreateNote(int32_t pageIndex, const Point& point) = 0;
    virtual bool CreateStampInRect(int32_t pageIndex, const Rectangle& rect) = 0;
    virtual bool CreateStampAtPoint(int32_t pageIndex, const Point& point) = 0;
    virtual bool CreateHighlight(int32_t pageIndex, const Rectangle& bounds,
                                 const std::vector<Quadrangle>& quads) = 0;
    // Each answers a cursor code, -1 for none.
    virtual int32_t CreateField(FieldKind kind, int32_t pageIndex, const Rectangle& rect) = 0;
    virtual int32_t CreateSignatureFieldInRect(int32_t pageIndex, const Rectangle& rect) = 0;
    virtual int32_t CreateSignatureFieldAtPoint(int32_t pageIndex, const Point& point) = 0;
    virtual int32_t CreateLink(int32_t pageIndex, const Rectangle& rect) = 0;
    // The destination picked at the page point for the select-destination dialog, which closes.
    virtual void PickDestination(int32_t pageIndex, const Point& point) = 0;

    // ---- Bands and the pencil ----
    // A rubber band over the view's pages, and the snapshot tool's band.
    virtual std::unique_ptr<ViewSelection> NewBand() = 0;
    virtual std::unique_ptr<Snapshot> NewSnapshot() = 0;
    // The finished snapshot's region, as shown, goes to the clipboard.
    virtual void CopySnapshot(Snapshot& snapshot) = 0;
    virtual Pencil& GetPencil() = 0;
    // The clipping work of the clipping mode and the view it puts its frames into; null while the
    // view has none.
    virtual ClippingMng* GetClipping() { return nullptr; }
    virtual ClippingView* GetClippingView() { return nullptr; }
};

// The fields' manager wraps the laid-out pages whose widgets it has not wrapped yet (none
// recorded as an edit).
void WrapPageWidgets(PointerHost& host, BasePage& page);

// The destination picked at a page point for an action chain: a go-to action to the page object
// (page given) when the chain belongs to the view's own document, else a go-to-remote action to
// the page's index in this document's file (its path, UTF-8). The zoom is the view's, in percent.
void AppendPickedDestination(PDFActionTree& tree, const PDFObjectReference* page, int32_t pageIndex,
                             const Point& point, float zoomPercent, const std::string& path);

// The default size of a field made by a click of the tool (page units).
Extent DefaultFieldSize(int32_t mode);
// The rectangle of the band, or of the tool's default size from the release point to the right and
// down when the band is smaller than kSmallBand either way (or there is none).
Rectangle FieldRectangle(const Rectangle* band, const Point& release, int32_t mode);

class PointerHandlers
{
public:
    explicit PointerHandlers(PointerHost& host) : m_host(host) {}

    // Runs the handler of an event; its cursor code, -1 for none.
    int32_t Run(PointerHandler handler, const PointerInput& input);

    // The rubber band of the last band press (null before one).
    ViewSelection* GetBand() const { return m_band.get(); }
    void ForgetBand() { m_band.reset(); }
    // The pointer left the window: a guide drag is cancelled and the mode before it comes back.
    void CancelGuideDrag();
    // The last point the pointer was seen at, for a release the toolkit never sent.
    ClientPoint GetLastPoint() const { return m_lastPoint; }

private:
    int32_t SelectPress(const PointerInput& input);
    int32_t SelectMove(const PointerInput& input);
    int32_t SelectRelease(const PointerInput& input);
    int32_t HighlightRelease(const PointerInput& input);
    int32_t Hand(const PointerInput& input);
    int32_t SnapshotTool(const PointerInput& input);
    int32_t NoteTool(const PointerInput& input);
    int32_t LinkTool(const PointerInput& input);
    int32_t BandOrSelectMove(const PointerInput& input);
    int32_t StampTool(const PointerInput& input);
    int32_t DestinationTool(const PointerInput& input);
    int32_t PencilTool(const PointerInput& input);
    int32_t FieldBand(const PointerInput& input);
    int32_t FieldCreate(const PointerInput& input);
    int32_t Clipping(const PointerInput& input);
    int32_t Guide(const PointerInput& input);
    int32_t TextSelect(const PointerInput& input);
    int32_t Crop(const PointerInput& input);

    // The laid-out page under the client point; its page index -1 when none.
    PagePlacement PlacementAt(const ClientPoint& point) const;
    // The page of the placement when it is laid out and loads; null otherwise.
    Page* PageOf(const PagePlacement& placement) const;
    // The element under the page point of the page; null when none.
    PageElement* ElementAt(Page* page, const Point& point) const;
    // The text run under the page point once the page's text blocks are built: by the view's
    // worker, or quietly by the engine. Building cuts the page's runs at word ends, so a run found
    // before it may have lost the part under the point. Null when no run lies there.
    const CPhrase* BuiltPhraseAt(Page& page, const Point& point, bool quietly);
    // The annotation managers offered a press in turn; -2 when none took it.
    int32_t PressAnnotation(int32_t pageIndex, Page& page, const Point& point);
    // Ctrl+click on an element while a selection is editable; true when it was handled.
    bool CtrlClickSelect(const PagePlacement& placement, const ClientPoint& point);
    // The text caret at the phrase's point, its block the editable selection.
    void PlaceCaret(int32_t pageIndex, const CPhrase& phrase, const Point& point);
    // The caret's selection extended to the point while the button is held (automatic scrolling
    // outside the client area).
    int32_t ExtendCaret(const PointerInput& input);
    // The hover frame or cursor of what lies under the pointer.
    int32_t HoverObject(PageElement& element, int32_t pageIndex, const Point& point);
    // The annotation tips and the highlight under the pointer; true when one was found.
    bool HoverAnnotation(const PagePlacement& placement, const Point& point);
    // The pointer snapped to the guides when the dragged selection's edges come within reach.
    ClientPoint SnapToGuides(const ClientPoint& point);
    // A new band at the point on the placement's page.
    void BeginBand(const PagePlacement& placement, const ClientPoint& point);
    int32_t DragBand(const ClientPoint& point);
    // Ends the band: whether it made a rectangle, and its page rectangle on its page in rect.
    bool EndBand(const ClientPoint& point, bool& made, int32_t& pageIndex, Rectangle& rect);
    // Ends the band of the stamp and signature tools: a band larger than kLargeBand both ways
    // makes the thing in its rectangle; a smaller band, or a click on a page, makes it at the
    // release point in its own size. The layout is updated after either.
    void EndBandOrClick(const PointerInput& input,
                        const std::function<void(int32_t, const Rectangle&)>& inRect,
                        const std::function<void(int32_t, const Point&)>& atPoint);
    bool IsCaretExtending() const;
    void StopExtending();

    PointerHost& m_host;
    std::unique_ptr<ViewSelection> m_band;
    // The hand's press went to the page (a drag) or a link, not to a form field.
    bool m_handDragging = false;
    ClientPoint m_lastPoint{-1, -1};
    // Where the dragged selection was last put, snapped (the press point at first).
    ClientPoint m_dragPoint{-1, -1};
};

} // namespace Zelk::Gui
