// The document view's pointer: wx mouse events turned into PointerInput records for the
// interaction modes, the capture paired and the view's side of the pointer handlers.
#include "app/view/DocumentViewPointer.h"

#include <wx/utils.h>

#include "app/commands/core/ActionParams.h"
#include "app/commands/core/ActionStore.h"
#include "app/commands/core/CommandHost.h"
#include "app/commands/core/services/ShellServices.h"
#include "app/commands/core/services/SidePanes.h"
#include "app/operations/ActionEditors.h"
#include "app/operations/PDFDocument.h"
#include "app/view/ViewClipboard.h"
#include "app/view/ViewCursors.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Destination.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/interactive/annotations/LinkAnnotation.h"

namespace Zelk::Gui {

namespace {

// The zoom field of the status bar and the view tab.
constexpr uint32_t kZoomValueCommand = 2573;

// Copies the point, buttons and modifiers out of the event, so the modes work without wx types and
// a record can also be made up where no mouse event exists, as OnCaptureLost does.
PointerInput InputOf(PointerEventKind kind, const wxMouseEvent& event)
{
    PointerInput input;
    input.kind = kind;
    input.point = {event.GetX(), event.GetY()};
    input.leftHeld = event.LeftIsDown();
    input.rightHeld = event.RightIsDown();
    input.ctrl = event.ControlDown();
    input.shift = event.ShiftDown();
    input.alt = event.AltDown();
    return input;
}

// Goes through UTF-8 because wxString's wide characters differ in width between platforms, so
// UTF-16 units cannot simply be copied across.
wxString WxOf(const std::u16string& text)
{
    return wxString::FromUTF8(CUString(text).ToUtf8());
}

} // namespace

// ---- The window's events ----

void DocumentView::BindPointer()
{
    // Made first, because the callbacks and the capture handler set below use m_pointer without a
    // check.
    m_pointer = std::make_unique<PointerSide>(*this);
    // The page is asked for at each call rather than stored, so the core gets the page the
    // clipping work is on at that moment.
    m_core.SetPageKeeper([this] { return m_pointer->GetClippingWork().GetPageIndex(); });
    // A band or snapshot rectangle drawn before a relayout would frame another part of the pages.
    m_core.SetAfterUpdate([this] {
        // Runs after each update of the core, so the wrappers are current before anything
        // hit-tests the new layout.
        BuildWrappers();
        // A band still being drawn is active and is kept; one that is finished is forgotten.
        if (const ViewSelection* band = m_pointer->GetHandlers().GetBand(); band && !band->IsActive())
            m_pointer->GetHandlers().ForgetBand();
        // An update may come from a change of zoom, so the zoom field is refreshed along with it.
        App::ActionStore::Instance().Refresh(kZoomValueCommand);
    });
    Bind(wxEVT_LEFT_DOWN, &DocumentView::OnLeftDown, this);
    Bind(wxEVT_MOTION, &DocumentView::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &DocumentView::OnLeftUp, this);
    Bind(wxEVT_LEAVE_WINDOW, &DocumentView::OnLeave, this);
    // wx requires a window that captures the mouse to handle the loss of the capture, and it
    // raises an assertion otherwise.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { OnCaptureLost(); });
}

// The way by which the mouse handlers here reach the interaction modes. Returns the code the mode
// gave, or -1 when input is off and no mode was asked.
int32_t DocumentView::DispatchPointer(const PointerInput& input)
{
    // A modal worker (the text structuring a press or a hover starts) turns input off: the events
    // its dialog lets through do not reach the modes half-way through the handler that started it.
    if (!m_core.IsInputEnabled())
        return -1;
    const int32_t code = m_modes.Dispatch(input);
    // A handler may have switched the mode during the dispatch, so the core is told the mode as it
    // is afterwards.
    m_core.SetInteractionMode(GetMode());
    return code;
}

void DocumentView::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    // Keys follow the click.
    SetFocus();
    DispatchPointer(InputOf(PointerEventKind::LeftPress, event));
}

void DocumentView::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    // An old tip is hidden before the move is dispatched, so a tip the move itself brings up is
    // not taken down again.
    if (m_pointer)
        m_pointer->HideToolTipOutside({event.GetX(), event.GetY()});
    DispatchPointer(InputOf(PointerEventKind::Move, event));
}

void DocumentView::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    PointerInput input = InputOf(PointerEventKind::LeftRelease, event);
    // The record must show the button as up whatever state the event carries, or a mode could take
    // the release for a drag still going on.
    input.leftHeld = false;
    DispatchPointer(input);
    // Whatever the mode did, a release ends the capture.
    if (HasCapture())
        ReleaseMouse();
}

void DocumentView::OnLeave(wxMouseEvent& event)
{
    event.Skip();
    // A captured pointer still belongs to the drag.
    if (HasCapture())
        return;
    DispatchPointer(InputOf(PointerEventKind::Leave, event));
}

// wx has already taken the capture away, so unlike OnLeftUp there is no ReleaseMouse here. Without
// the made-up release the mode would remain in its drag, as no button event needs to follow.
void DocumentView::OnCaptureLost()
{
    // The drag ends as a release where the pointer was last seen.
    PointerInput input;
    input.kind = PointerEventKind::LeftRelease;
    input.point = m_pointer->GetHandlers().GetLastPoint();
    DispatchPointer(input);
}

int32_t DocumentView::ModeHost::RunHandler(PointerHandler handler, const PointerInput& input)
{
    // Answers -1 while the pointer side does not exist, the same code DispatchPointer gives for an
    // event no mode received.
    return m_view.m_pointer ? m_view.m_pointer->GetHandlers().Run(handler, input) : -1;
}

void DocumentView::ModeHost::ForgetPressedLink()
{
    if (m_view.m_pointer)
        m_view.m_linkManager.ClearPressedLink();
}

void DocumentView::ModeHost::FinishClipping()
{
    if (!m_view.m_pointer)
        return;
    ClippingMng& clipping = m_view.m_pointer->GetClippingWork();
    // The object's frame is restored while the clipping work still has its state; the reset comes
    // second because it clears that state.
    clipping.RestoreObjectTransformer(*m_view.m_pointer);
    clipping.Reset();
}

void DocumentView::ModeHost::ArmClipping(Transformer& transformer)
{
    if (!m_view.m_pointer)
        return;
    // A picture's frame alone gives the clipping work something to cut; with any other transformer
    // its present object is left unchanged.
    if (auto* picture = dynamic_cast<GraphicObjectsTransformer*>(&transformer))
        m_view.m_pointer->GetClippingWork().SetObject(&picture->GetObject(), picture->GetPageIndex());
}

void DocumentView::DrawClipping(Canvas& canvas) const
{
    // Clipping work can exist outside its mode, so the mode is checked too before anything is
    // drawn.
    if (m_pointer && GetMode() == App::kModeClipping)
        m_pointer->GetClippingWork().Draw(canvas);
}

ViewSelection* DocumentView::GetPointerBand() const
{
    // The handlers keep ownership of the band and may forget it after a relayout, so the pointer
    // should be fetched anew rather than stored. Null before BindPointer.
    return m_pointer ? m_pointer->GetHandlers().GetBand() : nullptr;
}

// ---- The view's side of the handlers ----

void DocumentView::PointerSide::ShowWidgetProperties(GUIWidgetAnnotation* widget)
{
    // Without a main frame there is no pane to show the widget in, and the call does nothing.
    if (App::MainFrame* frame = App::GetMainFrame())
        frame->GetPanesManager().ShowSelectedWidget(widget);
}

bool DocumentView::PointerSide::IsAllowed(App::PermissionOperation operation)
{
    return m_view.GetPermissionGate().IsAllowed(operation, true);
}

void DocumentView::PointerSide::CaptureMouse()
{
    // wx captures must be paired. The check keeps the view from capturing twice, so the one
    // release in OnLeftUp is enough to end a drag.
    if (!m_view.HasCapture())
        m_view.CaptureMouse();
}

void DocumentView::PointerSide::ReleaseMouse()
{
    // A mode may ask for the release after the capture was lost or already ended, and wx raises an
    // assertion when a window without it releases the mouse.
    if (m_view.HasCapture())
        m_view.ReleaseMouse();
}

bool DocumentView::PointerSide::IsLeftButtonDown() const
{
    // Reads the button as it is now, not as it was when the event being handled was made; the two
    // can differ after a slow handler.
    return wxGetMouseState().LeftIsDown();
}

void DocumentView::PointerSide::UpdateLayout()
{
    m_view.m_core.Update();
    // Repaints as well, where the keyboard host's UpdateLayout updates the core and leaves the
    // repaint to its caller.
    m_view.Refresh(false);
}

void DocumentView::PointerSide::RefreshGroup(uint32_t group)
{
    App::ActionStore::Instance().RefreshGroup(group);
}

void DocumentView::PointerSide::RefreshCommand(uint32_t id)
{
    App::ActionStore::Instance().Refresh(id);
}

void DocumentView::PointerSide::RefreshCommandColour(uint32_t id, uint32_t colour)
{
    App::ActionStore::Instance().RefreshWithParams(id, App::Params<unsigned long>(colour));
}

void DocumentView::PointerSide::RefreshCommandWidth(uint32_t id, float width)
{
    App::ActionStore::Instance().RefreshWithParams(id, App::Params<float>(width));
}

// Gives the handlers the view's own manager for a kind of wrapper; the view keeps ownership. A
// value outside the listed kinds gives null.
GUIAnnotationsManager* DocumentView::PointerSide::GetManager(WrapperKind kind)
{
    switch (kind) {
    case WrapperKind::Note:
        return &m_view.m_noteManager;
    case WrapperKind::Stamp:
        return &m_view.m_stampManager;
    case WrapperKind::Link:
        return &m_view.m_linkManager;
    case WrapperKind::Markup:
        return &m_view.m_markupManager;
    case WrapperKind::Ink:
        return &m_view.m_inkManager;
    }
    return nullptr;
}

// Follows the same steps as the keyboard host's UpdateCaret, so a change to how the caret is drawn
// belongs in both.
void DocumentView::PointerSide::UpdateCaret()
{
    CCaret* caret = m_view.m_textCaret.get();
    if (!caret || !caret->IsPlaced()) {
        m_view.m_core.ClearCaretPage();
        return;
    }
    const auto line = caret->GetCaretRect();
    m_view.m_core.SetCaretPagePoints(caret->GetPageIndex(), line[0], line[1]);
}

void DocumentView::PointerSide::ShowToolTip(const WindowRect& rect, const ClientPoint& point,
                                            const std::u16string& title, const std::u16string& text)
{
    // The right and bottom edges lie outside: for a rectangle from 10 to 20, x from 10 to 19 shows
    // the tip and 20 does not.
    if (point.x < rect.left || point.x >= rect.right || point.y < rect.top || point.y >= rect.bottom)
        return;
    // The window is made at the first tip and used again for later ones.
    if (!m_tip)
        m_tip = new ViewTipWindow(&m_view);
    m_tipRect = rect;
    m_tip->ShowTip(WxOf(title), WxOf(text),
                   wxRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
}

bool DocumentView::PointerSide::CreateNote(int32_t pageIndex, const Point& point)
{
    return m_view.CreateNote(pageIndex, point) != nullptr;
}

bool DocumentView::PointerSide::CreateStampInRect(int32_t pageIndex, const Rectangle& rect)
{
    return m_view.CreateStampInRect(pageIndex, rect) != nullptr;
}

bool DocumentView::PointerSide::CreateStampAtPoint(int32_t pageIndex, const Point& point)
{
    return m_view.CreateStampAtPoint(pageIndex, point) != nullptr;
}

bool DocumentView::PointerSide::CreateHighlight(int32_t pageIndex, const Rectangle& bounds,
                                                const std::vector<Quadrangle>& quads)
{
    return m_view.CreateHighlight(pageIndex, bounds, quads) != nullptr;
}

// Turns a click on a page into the destination the dialog was waiting for. Whether or not one is
// added, picking is switched off and the dialog closed at the end, so a cancelled pick or a
// missing tree cannot leave the view in picking state.
void DocumentView::PointerSide::PickDestination(int32_t pageIndex, const Point& point)
{
    SelectDestinationDialog& dialog = SelectDestinationDialog::GetInstance();
    Document* engine = m_view.EngineDocument();
    App::PDFDocument* document = m_view.GetDocument();
    const std::shared_ptr<PDFActionTree> tree = dialog.GetActionTree();
    Page* page = engine ? engine->GetPage(pageIndex) : nullptr;
    if (page && document && tree && !dialog.IsCancelled()) {
        // A pick in the dialog's own document refers to the page by its object reference. A pick
        // in another one passes no reference, and the page number and file name have to identify
        // the place.
        const bool sameDocument = dialog.GetDocument() == document && page->GetPageDictionary();
        const auto append = [&](PDFActionTree& into) {
            AppendPickedDestination(
                into, sameDocument ? &page->GetPageDictionary()->GetOwnReference() : nullptr, pageIndex,
                point, m_view.GetZoom(), m_view.m_document->GetFilename().utf8_string());
        };
        // A waiting bookmark pick gets the destination first. The dialog's own tree receives it
        // when no such pick was pending, so one click adds it in one place.
        if (!DocumentBookmarks::FinishPendingPick(*tree, append))
            append(*tree);
    }
    SelectDestinationDialog::SetPicking(false);
    dialog.Close();
}

std::unique_ptr<ViewSelection> DocumentView::PointerSide::NewBand()
{
    return std::make_unique<ViewSelection>(m_view.m_snapshotTool);
}

std::unique_ptr<Snapshot> DocumentView::PointerSide::NewSnapshot()
{
    return m_view.MakeSnapshot();
}

void DocumentView::PointerSide::CopySnapshot(Snapshot& snapshot)
{
    Document* engine = m_view.EngineDocument();
    if (!engine)
        return;
    // Lives on the stack for this one call, so the snapshot must be done with the pages when
    // RenderToBitmap returns.
    EngineScreenPages pages(*engine, m_view.m_target, m_view.m_core.GetScreenAnnotations());
    // The picture is rendered from the pages rather than copied off the screen, with the
    // annotation layer painted through the callback. A null result leaves the clipboard as it was.
    const std::shared_ptr<Image> picture = snapshot.RenderToBitmap(
        pages, m_view.GetPlacements(), m_view.GetZoom(), static_cast<float>(m_view.GetRotation()),
        Zelk::Gui::PagesView::kBackgroundColour,
        [this](Canvas& canvas) { m_view.m_core.PaintAnnotationLayer(canvas); });
    if (picture)
        CopyBitmapToClipboard(*picture);
}

} // namespace Zelk::Gui

namespace Zelk::Gui {

WindowRect DocumentView::AnnotationHost::GetClientRect() const
{
    return m_view.m_window.GetClientRect();
}

ClientPoint DocumentView::AnnotationHost::GetScreenOrigin() const
{
    // The screen position of the client area's corner. With the origin at 300,200 a client point
    // 10,20 lies at 310,220 on the screen.
    const wxPoint origin = m_view.ClientToScreen(wxPoint(0, 0));
    return {origin.x, origin.y};
}

bool DocumentView::AnnotationHost::IsToolTipVisible() const
{
    return m_view.m_pointer && m_view.m_pointer->IsToolTipVisible();
}

void DocumentView::AnnotationHost::ShowToolTip(const WindowRect& rect, const ClientPoint& point,
                                               const std::u16string& title, const std::u16string& text)
{
    if (m_view.m_pointer)
        m_view.m_pointer->ShowToolTip(rect, point, title, text);
}

} // namespace Zelk::Gui

namespace Zelk::Gui {

App::DocumentCore* DocumentView::AnnotationHost::GetScriptDocument() const
{
    return m_view.m_document ? &m_view.m_document->Core() : nullptr;
}

bool DocumentView::AnnotationHost::IsControlDown() const
{
    // Reads the keyboard at the moment of the call, as no event is at hand here to carry the
    // modifiers.
    return wxGetKeyState(WXK_CONTROL);
}

bool DocumentView::AnnotationHost::IsShiftDown() const
{
    return wxGetKeyState(WXK_SHIFT);
}

std::u16string DocumentView::AnnotationHost::GetClipboardText()
{
    // The namespace is needed: the bare name would find this method and call itself without end.
    return Zelk::Gui::GetClipboardText();
}

void DocumentView::AnnotationHost::SetClipboardText(const std::u16string& text)
{
    Zelk::Gui::SetClipboardText(text, std::u16string_view());
}

void DocumentView::AnnotationHost::ScrollToPagePoint(int32_t pageIndex, const Point& point)
{
    // Scrolls when the point is out of sight and otherwise leaves the view still, so moving
    // between visible places does not make the page jump.
    const ClientPoint at = m_view.m_core.PagePointToClientByIndex(pageIndex, point);
    const wxSize client = m_view.wxWindow::GetClientSize();
    // The position means something for a placed page alone, so an unplaced page scrolls whatever
    // the numbers say. In a client area of 800 by 600, the point 799,599 is in sight and 800,10 is
    // not.
    if (!m_view.m_core.GetManager().IsPagePlaced(pageIndex) || at.x < 0 || at.y < 0 || at.x >= client.x ||
        at.y >= client.y)
        m_view.m_core.ScrollToPagePoint(pageIndex, point, false);
}

} // namespace Zelk::Gui
