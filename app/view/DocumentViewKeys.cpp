// The document view's keys, double click and context menu: the toolkit's events turned into the
// window-free handlers' records (KeyboardInput, DoubleClickInput, ContextMenus), and what those
// handlers ask of the view answered from the view's core, caret, managers and commands.
#include <wx/menu.h>

#include <functional>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/commands/FontStyleSync.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/interactive/widgets/core/GUIWidgetAnnotation.h"
#include "app/view/DocumentView.h"
#include "app/view/DocumentViewPointer.h"
#include "app/view/ViewCursors.h"
#include "app/view/ViewKeys.h"
#include "app/view/core/AnnotationTransformer.h"
#include "app/view/core/FieldCreation.h"
#include "app/view/core/GUIAnnotation.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "app/view/core/KeyboardInput.h"
#include "engine/content/elements/PageElement.h"
#include "engine/content/text/Phrase.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/LinkAnnotation.h"

namespace Zelk::Gui {

namespace {

// Hands out a reference to one static function shared by the whole process, so a chooser set
// through any view serves the menus of all of them. It starts empty, which tests false in
// TrackMenu and leads to the real popup menu.
std::function<uint32_t(const ContextMenu&)>& MenuChooser()
{
    static std::function<uint32_t(const ContextMenu&)> chooser;
    return chooser;
}

} // namespace

// What the window-free handlers ask of the view. The on-page managers of form fields, clips and
// annotation popups are not part of the view yet: their questions are answered "not handled".
class DocumentView::InputHost final : public KeyboardHost, public DoubleClickHost, public ContextMenuHost
{
public:
    explicit InputHost(DocumentView& view) : m_view(view) {}

    // Members are built in the order they are declared, so these three handlers receive the host
    // before m_view is bound. Their constructors may keep the reference but must not ask the host
    // anything.
    KeyboardInput keys{*this};
    DoubleClickInput clicks{*this};
    ContextMenus menus{*this};
    ClientPoint contextPoint{0, 0};
    // False until the first right press that reports a paste target; from then on each new target
    // overwrites the four values together.
    bool hasPasteTarget = false;
    float pasteX = 0;
    float pasteY = 0;
    PagePlacement pastePlacement;

    // ---- Shared ----
    bool IsInputEnabled() const override { return m_view.m_core.IsInputEnabled(); }
    App::PDFDocument* GetDocument() const override { return m_view.GetDocument(); }
    int32_t GetMode() const override { return m_view.GetMode(); }
    bool AreCommentsHidden() const override { return m_view.AreCommentsHidden(); }
    bool IsAllowed(App::PermissionOperation operation) override
    {
        return m_view.GetPermissionGate().IsAllowed(operation, true);
    }
    CCaret* GetEngineCaret() const override { return m_view.m_textCaret.get(); }
    Transformer* GetTransformer() const override { return m_view.m_core.GetTransformer(); }
    void CreateTextBlockTransformer(int32_t pageIndex, bool activate) override
    {
        m_view.CreateTextBlockTransformer(m_view.GetDocument(), pageIndex, activate);
    }
    void UpdateCaret() override
    {
        // The engine caret is the source and the core's caret its drawn copy. An unplaced caret
        // clears the copy; otherwise the first two points of the caret rectangle become its line
        // on the page. Call this after moving the engine caret, or the old line stays on screen.
        const CCaret* caret = GetEngineCaret();
        if (!caret || !caret->IsPlaced()) {
            m_view.m_core.ClearCaretPage();
            return;
        }
        const auto line = caret->GetCaretRect();
        m_view.m_core.SetCaretPagePoints(caret->GetPageIndex(), line[0], line[1]);
    }
    void UpdateLayout() override { m_view.m_core.Update(); }
    // Queues a repaint without erasing the background first, which avoids flicker; nothing is
    // painted inside this call.
    void Invalidate() override { m_view.Refresh(false); }
    void RefreshGroup(uint32_t group) override { App::ActionStore::Instance().RefreshGroup(group); }
    void RefreshCommand(uint32_t id) override { App::ActionStore::Instance().Refresh(id); }
    PagePlacement FindPlacement(const ClientPoint& point) const override
    {
        return m_view.m_core.GetManager().HitTest(point);
    }
    Point ClientPointToPage(const PagePlacement& placement, const ClientPoint& point) const override
    {
        return m_view.m_core.ClientPointToPage(placement, point);
    }

    // ---- The keys ----
    bool WidgetKeyDown(const KeyRecord& key) override
    {
        // The widgets get the key, Ctrl and Shift; the state of Alt is not passed to them.
        return m_view.m_widgets.OnKeyDown({key.key, key.ctrl, key.shift});
    }
    bool WidgetKeyUp(const KeyRecord& key) override
    {
        return m_view.m_widgets.OnKeyUp({key.key, key.ctrl, key.shift});
    }
    bool WidgetChar(const CharRecord& character) override
    {
        // A character typed with Alt held is refused before the widgets see it and reported as
        // unhandled, so it can still serve elsewhere.
        return !character.alt && m_view.m_widgets.OnChar(character.code, character.ctrl);
    }
    bool DeleteSelectedWidget() override
    {
        // The field widget the select tool's frame holds: off the page and out of its field, as
        // one step of the view's record.
        auto* widget = dynamic_cast<GUIWidgetAnnotation*>(
            dynamic_cast<WidgetAnnotationsTransformer*>(GetTransformer()) ? FramedAnnotation() : nullptr);
        App::PDFDocument* document = m_view.GetDocument();
        // DeleteWidget stands last so that it runs with both a widget and a document at hand. If
        // it fails, the frame and the panes stay as they were.
        if (!widget || !document || !DeleteWidget(m_view.m_widgets, *widget, *document, &m_view.m_history))
            return false;
        // The frame was built around the widget just deleted, so it goes before the pane update
        // and the repaint.
        m_view.m_core.DeleteTransformer();
        m_view.m_modeHost.UpdateHierarchyPane();
        m_view.Refresh(false);
        return true;
    }
    // Works from the manager's own selected highlight, while DeleteSelectedAnnotation works from
    // the frame.
    bool DeleteSelectedHighlight() override { return DeleteSelectedOf(m_view.m_markupManager); }
    bool DeleteSelectedClip() override
    {
        // The clip belongs to the pointer's side of the view, so before BindPointer there is
        // nothing to delete and the key counts as unhandled.
        if (!m_view.m_pointer || !m_view.m_pointer->GetClippingWork().DeleteClip(m_view.GetDocument()))
            return false;
        m_view.AfterEdit();
        return true;
    }
    bool DeleteSelectedAnnotation(uint32_t kind) override
    {
        // The transformer kind picks the manager, and a kind outside these four gives null and so
        // false. The typed null gives the chain of conditions the base pointer type in which the
        // different managers can meet.
        GUIAnnotationsManager* wrappers = kind == App::kTextAnnotationTransformer ? &m_view.m_noteManager
                                          : kind == App::kLinkTransformer         ? &m_view.m_linkManager
                                          : kind == App::kStampTransformer        ? &m_view.m_stampManager
                                          : kind == App::kInkTransformer
                                              ? &m_view.m_inkManager
                                              : static_cast<GUIAnnotationsManager*>(nullptr);
        // The annotation the selection's frame shows, whatever other wrapper still reads selected.
        GUIAnnotation* selected = wrappers ? FramedAnnotation() : nullptr;
        if (!selected)
            return false;
        const bool deleted = DeleteWrapper(*wrappers, *selected);
        m_view.Refresh(false);
        return deleted;
    }
    void RebuildWidgets() override { m_view.m_widgets.BuildWrappers(); }
    void InvalidateAnnotations(bool drop) override { m_view.InvalidateAnnotations(drop); }
    void DeleteTransformer() override { m_view.m_core.DeleteTransformer(); }
    // Asks the core's drawn caret, the one UpdateCaret sets and HideCaret clears, not the engine's
    // caret. The engine caret can thus stay placed while this answers false.
    bool IsCaretShown() const override { return m_view.m_core.GetCaret().IsVisible(); }
    void HideCaret() override { m_view.m_core.ClearCaretPage(); }
    bool IsPageLaidOut(int32_t pageIndex) const override
    {
        return m_view.m_core.GetManager().IsPagePlaced(pageIndex);
    }
    ClientPoint PagePointToClient(int32_t pageIndex, const Point& point) const override
    {
        return m_view.m_core.PagePointToClientByIndex(pageIndex, point);
    }
    ClientSize GetClientSize() const override { return m_view.m_core.GetClientSize(); }
    bool ScrollLine(bool horizontal, bool back) override
    {
        // The two line requests serve both axes: back picks LineUp for a horizontal scroll too.
        const ScrollRequest request = back ? ScrollRequest::LineUp : ScrollRequest::LineDown;
        return horizontal ? m_view.m_core.ScrollHorizontal(request) : m_view.m_core.ScrollVertical(request);
    }
    void ScrollBy(const ClientPoint& delta) override { m_view.m_core.GetManager().ScrollBy(delta); }
    void ScrollToPagePoint(int32_t pageIndex, const Point& point) override
    {
        m_view.m_core.ScrollToPagePoint(pageIndex, point, true);
    }
    void WarnMissingGlyph() override { m_view.WarnMissingGlyph(); }
    // A menu asked for from the keyboard takes the same path as a right press, so both choose
    // their items by the same rules.
    void OpenContextMenuAt(const ClientPoint& point) override { menus.OnRightPress(point); }

    // ---- The double click ----
    LinkAnnotation* HitLink(int32_t pageIndex, const Point& point) override
    {
        Page* page = EnginePage(pageIndex);
        if (!page)
            return nullptr;
        const auto& links = page->GetAnnotationsManager().GetLinkAnnotations();
        // Walks the links from last to first, so where two overlap the later one in the list wins:
        // with links 0 and 2 both under the point, link 2 is returned. Hidden and deleted links
        // are stepped over and do not block one beneath them.
        for (auto it = links.rbegin(); it != links.rend(); ++it)
            if (*it && (*it)->IsVisible() && !(*it)->IsDeleted() && (*it)->GetRect().ContainsPoint(point))
                return it->get();
        return nullptr;
    }
    int32_t EditLink(const PagePlacement& placement, LinkAnnotation& link) override
    {
        return m_view.EditLink(placement.pageIndex, link);
    }
    void SetCursor(int32_t code) override
    {
        // A negative code means no cursor was chosen and leaves the present one in place.
        if (code >= 0)
            ViewCursors::Set(code);
    }
    bool HasAnnotationAt(PopupAnnotationKind kind, int32_t pageIndex, const Point& point) override
    {
        GUIAnnotationsManager* wrappers = WrappersOf(kind);
        if (!wrappers || !EnginePage(pageIndex))
            return false;
        // Wrappers are brought up to date before the hit test, since an annotation without a
        // wrapper cannot be found by it.
        m_view.BuildWrappers();
        return wrappers->HitTest(point, pageIndex) != nullptr;
    }
    // The hit wrapper opens its popup (one step of the record), or brings an open one forward.
    void OpenAnnotationPopup(PopupAnnotationKind kind, int32_t pageIndex, const Point& point) override
    {
        GUIAnnotationsManager* wrappers = WrappersOf(kind);
        if (!wrappers || !EnginePage(pageIndex))
            return;
        // Hits wrappers that exist already, as this method does not build them the way
        // HasAnnotationAt does. A wrapper that is not a markup annotation has no popup here and is
        // passed over by the cast.
        if (auto* markup = dynamic_cast<GUIMarkupAnnotation*>(wrappers->HitTest(point, pageIndex)))
            markup->OpenPopup();
    }
    void BuildTextBlocks(int32_t pageIndex) override
    {
        if (Page* page = EnginePage(pageIndex))
            m_view.BuildTextBlocks(*page);
    }
    TextAttributes GetNewTextAttributes() override { return App::GetStyleFromFontActions(); }

    // ---- The right press ----
    bool IsInMainFrame() const override { return true; }
    void SetContextPoint(const ClientPoint& point) override { contextPoint = point; }
    // Keeps the point together with the placement it was measured on; GetPasteTarget hands them
    // back as one set.
    void SetPasteTarget(float x, float y, const PagePlacement& placement) override
    {
        hasPasteTarget = true;
        pasteX = x;
        pasteY = y;
        pastePlacement = placement;
    }
    void ClearContextAnnotation(AnnotationMenuKind kind) override
    {
        if (GUIAnnotationsManager* wrappers = WrappersOf(kind))
            wrappers->SetContextAnnotation(nullptr);
    }
    // On a hit the annotation becomes the selection: it gets a frame of its kind, is marked
    // selected, and is remembered by its manager as the one the menu acts on. On a miss it returns
    // false and leaves the present selection and context annotation alone.
    bool TakeContextAnnotation(AnnotationMenuKind kind, int32_t pageIndex, const Point& point) override
    {
        GUIAnnotationsManager* wrappers = WrappersOf(kind);
        Page* page = EnginePage(pageIndex);
        // The annotations the file brought along are found as well as those made here.
        if (page)
            m_view.BuildWrappers();
        GUIAnnotation* hit = wrappers && page ? wrappers->HitTest(point, pageIndex) : nullptr;
        if (!hit)
            return false;
        std::unique_ptr<Transformer> frame;
        // The cases must match those of WrappersOf. A kind unknown there gives no hit and has
        // already returned, so the frame is set whenever this switch is passed; a kind added there
        // but not here would install a null frame that is then dereferenced.
        switch (kind) {
        case AnnotationMenuKind::Note:
            frame = std::make_unique<TextAnnotationTransformer>(pageIndex, *hit);
            break;
        case AnnotationMenuKind::Stamp:
            frame = std::make_unique<StampAnnotationsTransformer>(pageIndex, *hit);
            break;
        case AnnotationMenuKind::Ink:
            frame = std::make_unique<InkAnnotationsTransformer>(pageIndex, *hit);
            break;
        case AnnotationMenuKind::Link:
            frame = std::make_unique<LinkAnnotationsTransformer>(pageIndex, *hit);
            break;
        }
        // Ownership moves to the core here and the local pointer is empty afterwards, which is why
        // the next steps reach the frame through GetTransformer.
        m_view.m_core.SetTransformer(std::move(frame));
        hit->SetSelected(true);
        m_view.m_core.GetTransformer()->SetEditable(true);
        m_view.m_core.SyncTransformer();
        wrappers->SetContextAnnotation(hit);
        return true;
    }
    bool TakeContextHighlight(int32_t pageIndex, const Point& point) override
    {
        if (EnginePage(pageIndex))
            m_view.BuildWrappers();
        GUIAnnotation* hit =
            EnginePage(pageIndex) ? m_view.m_markupManager.HitTest(point, pageIndex) : nullptr;
        // Set on a miss as well: the null wipes the highlight of an earlier right press, so its
        // commands cannot act on something no longer under the pointer. No frame is made for a
        // highlight.
        m_view.m_markupManager.SetContextAnnotation(hit);
        return hit != nullptr;
    }
    bool TakeContextSignature(const ClientPoint& point) override
    {
        return m_view.TakeContextSignature(point);
    }
    void ClearSelection() override { m_view.m_modes.ClearSelection(); }
    // Puts the text caret into the run under the point. Each early return leaves the caret where
    // it was: no page, no caret, or something other than text under the point.
    void PlaceCaret(const ClientPoint& point) override
    {
        const PagePlacement placement = FindPlacement(point);
        // EnginePage rejects an index outside the document, so a placement without a real page
        // ends at the check below.
        Page* page = EnginePage(placement.pageIndex);
        CCaret* caret = GetEngineCaret();
        if (!page || !caret)
            return;
        const Point at = ClientPointToPage(placement, point);
        // Building the blocks cuts the page's runs at word ends: the run is looked up afterwards.
        if (!page->AreTextBlocksBuilt())
            m_view.BuildTextBlocks(*page);
        PageElement* hit = nullptr;
        int32_t stamp = 0;
        // The kind check is what permits the static_cast to a phrase further down; a picture or a
        // path under the point stops here.
        if (!page->HitTest(at, hit, stamp) || !hit || hit->GetKind() != kElementPhrase)
            return;
        // The engine document needs no null check of its own, because EnginePage could not have
        // found a page without it.
        caret->PlaceAt(m_view.EngineDocument()->GetPageList(), placement.pageIndex,
                       static_cast<const CPhrase*>(hit), at);
        // The text block frame is made for the page the caret now stands on, and the drawn caret
        // is then brought in line with the engine's.
        CreateTextBlockTransformer(placement.pageIndex, true);
        UpdateCaret();
    }
    void SelectImage(int32_t pageIndex, GraphicsObject& image) override
    {
        auto frame = std::make_unique<GraphicObjectsTransformer>(m_view.GetDocument(), pageIndex, image);
        // Made editable before it is handed over, as the local pointer is empty after the move.
        frame->SetEditable(true);
        m_view.m_core.SetTransformer(std::move(frame));
    }
    bool SyncTransformer() override { return m_view.m_core.SyncTransformer(); }
    // The popup menu holds the pointer itself while it shows; a capture of the view's would
    // outlive it with no release to end it.
    void CaptureMouse() override {}
    void TrackMenu(const ContextMenu& menu, const ClientPoint& point) override;

private:
    // The wrapper the current annotation frame edits; null for any other selection.
    GUIAnnotation* FramedAnnotation() const
    {
        // A note's frame is tried under its own type first, then the general annotation frame.
        // With no selection the transformer is null, both casts fail and the result is null.
        Transformer* transformer = m_view.m_core.GetTransformer();
        if (auto* note = dynamic_cast<TextAnnotationTransformer*>(transformer))
            return &note->GetAnnotation();
        if (auto* frame = dynamic_cast<AnnotationTransformer*>(transformer))
            return &frame->GetAnnotation();
        return nullptr;
    }
    // The range check for page numbers coming from placements and handlers. In a document of 3
    // pages, 0 to 2 give a page, while -1 and 3 give null, as does a view without a document.
    Page* EnginePage(int32_t pageIndex) const
    {
        Zelk::Document* engine = m_view.EngineDocument();
        return engine && pageIndex >= 0 && pageIndex < engine->GetPageCount() ? engine->GetPage(pageIndex)
                                                                              : nullptr;
    }
    // Maps a menu kind to the manager of its wrappers; the pointer refers to a member of the view
    // and is not the caller's to delete. TakeContextAnnotation relies on null for a kind not
    // listed.
    GUIAnnotationsManager* WrappersOf(AnnotationMenuKind kind) const
    {
        switch (kind) {
        case AnnotationMenuKind::Note:
            return &m_view.m_noteManager;
        case AnnotationMenuKind::Stamp:
            return &m_view.m_stampManager;
        case AnnotationMenuKind::Link:
            return &m_view.m_linkManager;
        case AnnotationMenuKind::Ink:
            return &m_view.m_inkManager;
        }
        return nullptr;
    }
    GUIAnnotationsManager* WrappersOf(PopupAnnotationKind kind) const
    {
        // Highlights have no counterpart among the menu kinds, so they are settled here. Of the
        // rest, whatever is neither a note nor a stamp is taken as ink, so a new popup kind needs
        // its own branch.
        if (kind == PopupAnnotationKind::Highlight)
            return &m_view.m_markupManager;
        return WrappersOf(kind == PopupAnnotationKind::Note    ? AnnotationMenuKind::Note
                          : kind == PopupAnnotationKind::Stamp ? AnnotationMenuKind::Stamp
                                                               : AnnotationMenuKind::Ink);
    }
    // The selected annotation of the wrappers deleted undoably, on the page it lies on.
    bool DeleteSelectedOf(GUIAnnotationsManager& wrappers)
    {
        GUIAnnotation* selected = wrappers.GetSelectedAnnotation();
        return selected && DeleteWrapper(wrappers, *selected);
    }
    bool DeleteWrapper(GUIAnnotationsManager& wrappers, GUIAnnotation& wrapper)
    {
        return m_view.DeleteAnnotationWrapper(wrappers, wrapper);
    }

    // The view owns this host through m_input, so the reference holds for as long as the host is
    // in use.
    DocumentView& m_view;
};

// Defined where InputHost is a complete type, so that a pointer to it can be owned by code that
// knows no more than its declaration.
void DocumentView::InputDeleter::operator()(InputHost* host) const
{
    delete host;
}

// Shows the menu, or asks the chooser in its place, and runs the chosen item before returning. The
// chooser answers with a control id and the popup with an item number, which is turned into a
// control id, so both end at the same RunChosenItem call.
void DocumentView::InputHost::TrackMenu(const ContextMenu& menu, const ClientPoint& point)
{
    if (menu.IsEmpty())
        return;
    // Zero stands for no choice, so a menu item needs a control id other than zero to be run.
    uint32_t chosen = 0;
    if (MenuChooser()) {
        chosen = MenuChooser()(menu);
    } else {
        // The toolkit takes menu ids below 0x7FFF only: the items are numbered in order instead.
        constexpr int kFirstItem = 1;
        wxMenu popup;
        App::ActionStore& store = App::ActionStore::Instance();
        for (size_t index = 0; index < menu.items.size(); ++index) {
            const MenuItem& item = menu.items[index];
            // The count check keeps a separator from opening the menu when its first item begins a
            // group.
            if (item.beginsGroup && popup.GetMenuItemCount() > 0)
                popup.AppendSeparator();
            // The id is the item's index plus one: item 0 gets id 1 and item 4 gets id 5. The
            // conversion back after the menu closes depends on this.
            wxMenuItem* added = popup.Append(kFirstItem + static_cast<int>(index),
                                             wxString::FromUTF8(CUString(item.caption).ToUtf8()));
            // A command that cannot run now shows greyed, as its button does.
            const std::shared_ptr<App::Action> action = store.Get(item.command);
            // A command the store does not know is greyed too, since no action could answer for
            // it.
            added->Enable(action && action->IsEnabled());
        }
        // Blocks until the menu closes. The point is in the view's client coordinates, as wx
        // expects here.
        const int answer = m_view.GetPopupMenuSelectionFromUser(popup, wxPoint(point.x, point.y));
        // A dismissed menu answers with an id outside the numbered range and leaves the choice at
        // zero. With 3 items the valid answers are 1 to 3, and answer 2 picks items[1].
        if (answer >= kFirstItem && answer < kFirstItem + static_cast<int>(menu.items.size()))
            chosen = menu.items[static_cast<size_t>(answer - kFirstItem)].controlId;
    }
    if (chosen != 0)
        ContextMenus::RunChosenItem(menu, chosen);
}

// Replaces the popup menu with a function that picks an item by control id, for each view in the
// process. An empty function brings the popup menu back.
void DocumentView::SetMenuChooser(std::function<uint32_t(const ContextMenu&)> chooser)
{
    MenuChooser() = std::move(chooser);
}

void DocumentView::BindInput()
{
    // The host exists before any event is bound, since the key and mouse handlers use m_input
    // unchecked. It goes through release because make_unique returns a pointer with the default
    // deleter, while m_input has its own.
    m_input.reset(std::make_unique<InputHost>(*this).release());
    Bind(wxEVT_KEY_DOWN, &DocumentView::OnInputKeyDown, this);
    Bind(wxEVT_KEY_UP, &DocumentView::OnInputKeyUp, this);
    Bind(wxEVT_CHAR, &DocumentView::OnInputChar, this);
    Bind(wxEVT_LEFT_DCLICK, &DocumentView::OnLeftDoubleClick, this);
    Bind(wxEVT_RIGHT_DOWN, &DocumentView::OnRightDown, this);
}

// Like the context menu call below, this needs BindInput to have run, as m_input is not checked.
DoubleClickInput::Result DocumentView::DoubleClickAt(const ClientPoint& point)
{
    return m_input->clicks.OnDoubleClick(point);
}

void DocumentView::OpenContextMenuAt(const ClientPoint& point)
{
    m_input->menus.OnRightPress(point);
}

ClientPoint DocumentView::GetContextPoint() const
{
    return m_input->contextPoint;
}

// Without a target it returns false and leaves the three outputs as the caller had them.
bool DocumentView::GetPasteTarget(float& x, float& y, PagePlacement& placement) const
{
    if (!m_input->hasPasteTarget)
        return false;
    x = m_input->pasteX;
    y = m_input->pasteY;
    placement = m_input->pastePlacement;
    return true;
}

void DocumentView::OnInputKeyDown(wxKeyEvent& event)
{
    const bool consumed = m_input->keys.OnKeyDown(ToKeyRecord(event));
    if (!consumed) {
        // The page keys and the arrows without a document page through the view.
        OnKeyDown(event);
        return;
    }
    // Reached for a consumed key alone. wx makes the character event out of a key down that was
    // skipped, so a key that must still arrive in OnInputChar has to be let through although it
    // was handled.
    if (KeyDownPassesOn(event, consumed))
        event.Skip();
}

void DocumentView::OnInputKeyUp(wxKeyEvent& event)
{
    // Skipped whatever the handler does with it, so a key release goes on to other handlers even
    // when a widget used it.
    event.Skip();
    m_input->keys.OnKeyUp(ToKeyRecord(event));
}

void DocumentView::OnInputChar(wxKeyEvent& event)
{
    // A character the handlers used stops here; any other goes on through wx.
    if (!m_input->keys.OnChar(ToCharRecord(event)))
        event.Skip();
}

void DocumentView::OnLeftDoubleClick(wxMouseEvent& event)
{
    event.Skip();
    // The keys typed next go to the text the double click picked.
    SetFocus();
    // GTK sends a plain press first, which began extending the caret's selection: the pointer
    // handlers end that before the word is selected, so that the moves and the release after the
    // double click leave the word alone.
    PointerInput input;
    input.kind = PointerEventKind::DoubleClick;
    input.point = {event.GetX(), event.GetY()};
    input.leftHeld = event.LeftIsDown();
    DispatchPointer(input);
    // Runs after the pointer handlers have ended the press, on the same point. Reversed, their
    // DoubleClick handling would come after the word was selected and could disturb it.
    DoubleClickAt({event.GetX(), event.GetY()});
}

void DocumentView::OnRightDown(wxMouseEvent& event)
{
    event.Skip();
    SetFocus();
    // Paste here and the links made from a selection work at the point of the right press.
    SetContextPoint({event.GetX(), event.GetY()});
    // The menu opens and its chosen item is run inside this call, so the context point has to be
    // stored beforehand.
    OpenContextMenuAt({event.GetX(), event.GetY()});
}

void DocumentView::ClearSelection()
{
    // The host's ClearSelection takes this same step without the repaint.
    m_modes.ClearSelection();
    Refresh(false);
}

bool DocumentView::ScrollCaretIntoView()
{
    // May be called before BindInput; it then reports that nothing was scrolled.
    return m_input && m_input->keys.ScrollCaretIntoView();
}

} // namespace Zelk::Gui
