#pragma once

// DocumentView: the window of one document that shows its pages. The pages view itself
// (layout, paint, scrolling arithmetic, caret) is DocumentViewCore; this window gives it the
// toolkit's side: real scroll bars, paint, size, wheel and key events, the blink and scroll timers,
// the cursor, and one copy of the offscreen picture to the screen per paint. Page images come from
// the engine document's render thread, which draws for the view's render target and asks for a
// repaint through a handle the view clears when it goes. The view belongs to its child frame; it
// borrows the document, which outlives it, and stops the document's render thread before it goes.
#include <wx/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/InteractiveServices.h"
#include "app/commands/core/services/PermissionGate.h"
#include "app/interactive/annotations/core/GUILinkAnnotation.h"
#include "app/interactive/annotations/core/MarkupDialogStore.h"
#include "app/interactive/annotations/core/WrapperHost.h"
#include "app/interactive/widgets/core/GUIWidgetAnnotationsManager.h"
#include "app/interactive/widgets/core/WidgetHost.h"
#include "app/operations/core/MissingGlyphWarning.h"
#include "app/panes/ViewBookmarks.h"
#include "app/view/WindowRenderTarget.h"
#include "app/view/core/AnnotationCreation.h"
#include "app/view/core/ContextMenus.h"
#include "app/view/core/DocumentViewCore.h"
#include "app/view/core/DoubleClick.h"
#include "app/view/core/FieldCreation.h"
#include "app/view/core/InteractionModes.h"
#include "app/view/core/SignatureMenuCommands.h"
#include "app/view/core/ViewEditing.h"
#include "app/view/core/ViewSelection.h"
#include "engine/content/canvas/CairoHandles.h"
#include "engine/document/document/RenderTarget.h"
#include "engine/editing/undo/UndoHistory.h"

namespace Zelk {
class CCaret;
class CPDF_Destination;
class LinkAnnotation;
class PageElement;
class RasterImage;
class RollableAction;
} // namespace Zelk

namespace Zelk::Gui {

class DocumentViewEditing;
class PDFDocument;
class PageOperations;

class DocumentView final : public wxWindow, public App::DocumentView
{
public:
    DocumentView(wxWindow* parent, PDFDocument& document);
    ~DocumentView() override;

    // Stops the render thread of the document (the view's target is borrowed by it) and forgets
    // the document: nothing is drawn or loaded for this view afterwards.
    void Detach();
    // Measures the screen on the pages, lays them out, and takes the keyboard focus.
    void OnDocumentLoaded();
    // The view's window became the active one (or stopped being it): the popups of the markup
    // annotations show with the active window only; while a destination is being picked for an
    // action or a bookmark, the pick goes on here.
    void OnActivated(bool active = true);

    App::PDFDocument* GetDocument() const override;
    // Runs the chain for this view's document; nothing once the view is detached.
    void ExecuteAction(const Zelk::PDFActionTree& actions, bool userInitiated = false) override;
    // The interaction mode (the hand tool drags the pages); the window-free modes switch it.
    int32_t GetMode() const override { return m_modes.GetMode(); }
    void SetTool(bool on, int32_t mode) override;
    InteractionModes& GetModes() { return m_modes; }
    // The current transformer is the window-free view's.
    uint32_t GetTransformerType() const override { return m_core.GetTransformerType(); }
    // Builds the page's text blocks for editing under the builder's progress dialog, input off
    // meanwhile.
    void BuildTextBlocks(Page& page);
    // Makes the text block holding the text caret the selection, in a header or footer when the
    // caret works there; editable when activate.
    void CreateTextBlockTransformer(App::PDFDocument* document, int32_t pageIndex, bool activate);
    bool IsTransformerEditable() const override { return m_core.IsTransformerEditable(); }
    int32_t SetMode(int32_t mode) override;
    // The document's permissions, taken from its bits at the first layout; refusals are told.
    App::PermissionGate& GetPermissionGate() override { return m_gate; }
    App::BookmarkManager& GetBookmarkManager() override { return m_bookmarks.GetManager(); }
    BookmarkManager& GetBookmarks() { return m_bookmarks.GetManager(); }
    App::GUIWidgetAnnotationsManager& GetWidgetAnnotationsManager() override { return m_widgets; }
    bool AreCommentsHidden() const override { return m_core.AreCommentsHidden(); }
    // Hidden comments leave the pages' renderings as well as the view's own drawing.
    void SetCommentsHidden(bool hidden) override;
    void UpdateCaret() override { m_core.UpdateCaret(); }
    // Every selection dropped: the transformer, the caret's text and the annotations' frames.
    void ClearSelection() override;
    // The focused form field gives up the focus, which commits what was typed (before a save).
    void CommitFocusedField() { m_widgets.SetFocusedWidget(nullptr); }
    // Scrolls the caret inside the window with a margin; true when it scrolled.
    bool ScrollCaretIntoView() override;
    // Selects the next occurrence of the text after the caret (wrapping once), scrolls it into
    // view and puts the caret at its end; says that nothing was found otherwise.
    bool QuickFind(std::u16string_view text) override;
    // Shows the caret's selection as found text: its page scrolled to the caret (into the
    // window's middle when centre, else only when it is outside the window), the caret drawn.
    void ShowFoundText(bool centre);
    bool CanQuickFind() const override { return EngineDocument() != nullptr; }
    // The text caret of the document's pages; null before the document is loaded.
    Zelk::CCaret* GetTextCaret() const override { return m_textCaret.get(); }
    // Tells the user that characters just typed or inserted have no glyph in any font (the caret
    // raised AbsentProperSystemFontException), unless the user silenced it in this view: how the
    // warning ended, -1 when it did not show.
    int WarnMissingGlyph();
    // The window id another component gave this view to stand for it; 0 until one is given.
    uint32_t GetAttachedWindowId() const { return m_attachedWindowId; }
    void SetAttachedWindowId(uint32_t id) { m_attachedWindowId = id; }

    // ---- The pages view (the core's) ----
    int32_t GetPageCount() const override { return m_core.GetPageCount(); }
    int32_t GetCurrentPage() const override { return m_core.GetCurrentPage(); }
    int32_t FindCurrentPage() const override { return m_core.FindCurrentPage(); }
    std::u16string GetCurrentPageLabel() const override { return m_core.GetCurrentPageLabel(); }
    bool GoToPage(int32_t pageNumber) override;
    // Shows the destination by its fit (links, bookmarks and the GoTo family of actions alike).
    void GoToDestination(const Zelk::CPDF_Destination& destination);
    bool GoToPageLabel(std::u16string_view label) override;
    void GoToPreviousPage() override;
    void GoToNextPage() override;
    App::PageManager& GetPageManager() override { return m_core.GetPageManager(); }
    float GetZoom() const override { return m_core.GetZoom(); }
    void SetZoom(float percent) override { m_core.SetZoom(percent); }
    void ZoomIn() override { m_core.ZoomIn(); }
    void ZoomOut() override { m_core.ZoomOut(); }
    int32_t GetZoomMode() const override { return m_core.GetZoomMode(); }
    void SetZoomMode(int32_t mode, bool layOut) override { m_core.SetZoomMode(mode, layOut); }
    int32_t GetLayoutMode() const override { return m_core.GetLayoutMode(); }
    void SetLayoutMode(int32_t mode) override { m_core.SetLayoutMode(mode); }
    bool CanShowLayout(int32_t mode) const override { return m_core.CanShowLayout(mode); }
    int32_t GetRotation() const override { return m_core.GetRotation(); }
    void SetRotation(int32_t degrees) override { m_core.SetRotation(degrees); }
    void Update() override { m_core.Update(); }
    void Invalidate() override { Refresh(false); }
    void OnLayoutChanged() override { m_core.Update(); }

    // ---- Undo and the page edits, each one step of the view's edit record ----
    bool CanUndo() const override { return m_history.CanUndo(); }
    bool CanRedo() const override { return m_history.CanRedo(); }
    void Undo() override;
    void Redo() override;
    void InsertPages(const std::shared_ptr<Zelk::Document>& source, int32_t position, int32_t count,
                     std::span<const App::PageRange> sourceRanges) override;
    void DeletePages(std::span<const App::PageRange> ranges) override;
    void MovePages(std::span<const App::PageRange> ranges, int32_t target) override;
    bool RotatePages(std::span<const App::PageRange> ranges, int32_t angle) override;
    void SetPageBackground(std::span<const App::PageRange> ranges,
                           const App::PageBackgroundChoice& background) override;
    void InvalidateAnnotations(bool drop) override;

    // ---- Annotations and fields made from the view, each one step of the view's edit record ----
    // A note whose top-left corner is the page point; null when none was made.
    std::shared_ptr<Zelk::Annotation> CreateNote(int32_t pageIndex, const Point& point);
    // A stamp of the kind last chosen in the frame's stamp gallery over the rectangle, or at the point
    // in its own size.
    std::shared_ptr<Zelk::Annotation> CreateStampInRect(int32_t pageIndex, const Rectangle& rect);
    std::shared_ptr<Zelk::Annotation> CreateStampAtPoint(int32_t pageIndex, const Point& point);
    // A highlight of the highlight colour over text quadrilaterals; null without any.
    std::shared_ptr<Zelk::Annotation> CreateHighlight(int32_t pageIndex, const Rectangle& bounds,
                                                      const std::vector<Zelk::Quadrangle>& quads);
    // A form field of the kind over the rectangle; -1 as the field tools answer.
    int32_t CreateField(FieldKind kind, int32_t pageIndex, const Rectangle& rect);
    // A link over the page rectangle, set up in the create-link dialog (the link tool's band); 0, or
    // -1 without a document or when the wrapper cannot be made. Cancelled, nothing changes.
    int32_t CreateLink(int32_t pageIndex, const Rectangle& rect);
    // The link edited in the create-link dialog; accepted, the page and the document are modified.
    int32_t EditLink(int32_t pageIndex, Zelk::LinkAnnotation& link);
    // A signature field over the page rectangle (the signature tool's band) or at the page point
    // (its click), signed at once into a copy the user names; -1 as the field tools answer.
    int32_t CreateSignatureFieldInRect(int32_t pageIndex, const Rectangle& rect);
    int32_t CreateSignatureFieldAtPoint(int32_t pageIndex, const Point& point);

    // ---- Clipboard, undo and the editing operations (DocumentViewEditing.cpp) ----
    bool HasTextSelection() const override;
    void CreateTextBlockTransformer(Zelk::Document& document, int32_t* pageIndex, bool activate) override;
    bool IsClipboardKind(int32_t kind) const override;
    bool CanCopy() const override;
    bool CanCut() const override;
    bool CanPaste() const override;
    // Selected text (the caret's, or a multi-selection's blocks) as text and RTF, else an editable
    // picture as drawn.
    void Copy() override;
    // Copies, then takes out what was copied as one step of the record.
    void Cut() override;
    // Clipboard text at the caret, or the clipboard picture as a new image where FindInsertionPoint
    // puts it (at the last right press when fromContextMenu); whether something was pasted.
    bool Paste(bool fromContextMenu) override;
    bool HasEditsSinceSave() const override;
    bool MultiSelectionHasNoImages() const override;
    bool CanChangeObjectOrder(bool front) const override;
    void MoveObjectToFront() override { MoveObject(true); }
    void MoveObjectToBack() override { MoveObject(false); }
    // Restyles the caret's selection, else the multi-selection's blocks; the mode becomes 0.
    void ApplyTextStyle(const Zelk::TextAttributes& attributes) override;
    // The selected text as a table: tab-separated rows, and an RTF table beside.
    void CopyTextAsTable() override;
    void InsertImageFromFile(std::string_view path) override;
    void CopySelectedImage(bool ownPixels) override;
    // The selected image element of an image XObject (a picture, not a form), and its picture.
    Zelk::GraphicsObject* GetSelectedImageObject() const override;
    const Zelk::Image* GetSelectedImage() const override;
    // The selected picture resampled to the resolution, lower than its own; one step of the record.
    void ChangeImageResolution(int32_t dotsPerInch) override;
    // The crop frame's area of the cropped picture kept; one step of the record.
    void CommitCrop() override;
    // The client point of the last right press, which Paste here and the links from a selection
    // use; the placement under it is kept with it.
    void SetContextPoint(const ClientPoint& point);
    void SetHighlightColor(uint32_t colour) override { m_modes.SetHighlightColor(colour); }
    // One highlight over the caret's selection on the caret's page, then no selection.
    void HighlightSelection() override;
    void SetAnnotationWidth(float width) override;
    void SetAnnotationColor(uint32_t colour) override;
    // The context annotation's popup opened or closed by its wrapper, one step of the record.
    void ToggleNotePopup() override { ToggleContextPopup(m_noteManager); }
    void ToggleHighlightPopup() override { ToggleContextPopup(m_markupManager); }
    void ToggleStampPopup() override { ToggleContextPopup(m_stampManager); }
    void ToggleInkPopup() override { ToggleContextPopup(m_inkManager); }
    App::GUITextAnnotationsManager& GetTextAnnotationsManager() override { return m_noteManager; }
    App::GUITextMarkupAnnotationsManager& GetTextMarkupAnnotationsManager() override
    {
        return m_markupManager;
    }
    App::GUIStampAnnotationsManager& GetStampAnnotationsManager() override { return m_stampManager; }
    App::GUIInkAnnotationsManager& GetInkAnnotationsManager() override { return m_inkManager; }
    App::GUILinkAnnotationManager& GetLinkAnnotationManager() override { return m_linkManager; }
    // ---- The signature field's context menu (DocumentViewSignature.cpp) ----
    // The signature widget of the last right press in the hand mode, while it is still on its page.
    bool HasContextSignature() const override;
    void RunSignatureCommand(App::SignatureCommand command) override;
    // The signature widget under the client point becomes the context signature; false (and none)
    // when there is none.
    bool TakeContextSignature(const ClientPoint& point);
    // A link over the selection's bounds on the page under the context point, set up in the
    // create-link dialog; nothing when that point is on no page.
    void LinkFromText() override;
    void LinkFromGraphic() override;
    void LinkFromMultiSelection() override;
    // The caret placed in the document's pages, the record taking its typing (tests and scripts
    // select text with it).
    Zelk::CCaret* AttachTextCaret();
    // The view's record of undoable edits.
    Zelk::UndoHistory& GetUndoHistory() { return m_history; }
    // ---- The selection as the image, crop and header commands change it ----
    // (DocumentViewSelection.cpp). A crop frame records its crop when a drag of it ends, so the
    // frame never differs from the crop when the crop command ends cropping.
    int32_t GetTransformerPage() const override;
    // The object of the graphic-object selection; null for any other selection.
    Zelk::GraphicsObject* GetSelectedGraphicObject() const override;
    bool IsCropFrameChanged() const override { return false; }
    void BeginCrop() override;
    void EndCrop() override;
    void DeleteTransformer() override;
    App::MultiSelectionContents TakeMultiSelection() override;

    // What the view's annotation wrappers reach of it.
    WrapperHost& GetAnnotationHost() { return m_annotationHost; }
    DocumentViewCore& GetCore() { return m_core; }
    const DocumentViewCore& GetCore() const { return m_core; }
    // The layout state, for tests and the frame.
    const LayoutState& GetLayout() const { return m_core.GetManager().GetState(); }
    // Scrolls across and down by the pixels given (the hand tool's drag moves the pages both ways).
    void ScrollBy(int32_t dx, int32_t dy);
    // Whether the last paint showed every visible page from a current image.
    bool IsPaintCurrent() const { return m_paintCurrent; }
    App::Pencil& GetPencil() override { return *m_pencil; }
    // The picture the last paint put on the window (device pixels), borrowed.
    cairo_surface_t* GetPaintedSurface() const { return m_target.GetSurface(); }
    // The pages the last layout placed in the client area.
    std::vector<PagePlacement> GetPlacements() const { return m_core.GetManager().GetPlacements(); }

    // ---- Keys, double click and context menu (DocumentViewKeys.cpp) ----
    // The double click at the client point, in the current mode: a word selected, a new text block
    // on empty page space, a link edited in the link tool.
    DoubleClickInput::Result DoubleClickAt(const ClientPoint& point);
    // The right press at the client point: the selection adjusted, then the context menu shown;
    // the chosen item runs its command. The menu key opens it at the caret.
    void OpenContextMenuAt(const ClientPoint& point);
    // Where the last right press happened, and where paste at the pointer puts what it pastes (the
    // offset from the page rectangle's corner, and that page's placement).
    ClientPoint GetContextPoint() const;
    bool GetPasteTarget(float& x, float& y, PagePlacement& placement) const;
    // Instead of showing a context menu, tests choose its item: the chooser gets the menu and
    // answers the chosen control id (0 for none). Empty: the menu is shown.
    static void SetMenuChooser(std::function<uint32_t(const ContextMenu&)> chooser);

private:
    // The window operations the core calls.
    class Window final : public PagesWindow
    {
    public:
        explicit Window(DocumentView& view) : m_view(view) {}
        Document* GetDocument() const override;
        ClientSize GetClientSize() const override;
        ClientSize GetScrollBarSizes() const override;
        WindowRect GetClientRect() const override;
        void CheckScrollBars(bool& hasHorizontal, bool& hasVertical) const override;
        void Invalidate() override { m_view.Refresh(false); }
        void GetFocusPoint(int32_t&, Point&) const override {}
        void OnCurrentPageChanged() override;
        void SetScrollPos(int32_t bar, int32_t position) override;
        void SetScrollRanges(const ClientSize& size) override;
        void SetScrollSizes(const ClientSize& size) override;
        void ShowHorzScrollBar(bool) override {}
        void ShowVertScrollBar(bool) override {}
        ClientPoint GetCursorPos() const override;
        void CaptureMouse() override
        {
            if (!m_view.HasCapture())
                m_view.CaptureMouse();
        }
        const Zelk::CCaret* GetTextCaret() const override { return m_view.m_textCaret.get(); }

    private:
        void ApplyBar(int orientation, int32_t range);

        DocumentView& m_view;
        ClientSize m_ranges;
    };

    // The snapshot and pencil tools' conversions, repaints, messages and ink.
    class SnapshotTool final : public PencilView, public SnapshotView
    {
    public:
        explicit SnapshotTool(DocumentView& view) : m_view(view) {}
        Point ClientToPage(const PagePlacement& placement, const ClientPoint& point) const override;
        ClientPoint PageToClient(const PagePlacement& placement, const Point& point) const override;
        void Repaint() override { m_view.Refresh(false); }
        void ShowCopiedMessage() override;
        void CreateInkAnnotation(const PagePlacement& placement, const Strokes& strokes, uint32_t colour,
                                 float width) override;
        void Invalidate(const WindowRect& rect) override
        {
            m_view.RefreshRect(wxRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                               false);
        }

    private:
        DocumentView& m_view;
    };

    // What the annotation wrappers reach of the view: its document, layout, page matrices, tip,
    // actions, link dialog and edit record; and for the form fields its scripts, modifier keys,
    // clipboard and scrolling.
    class AnnotationHost final : public WidgetHost
    {
    public:
        explicit AnnotationHost(DocumentView& view) : m_view(view) {}
        App::PDFDocument* GetDocument() const override { return m_view.GetDocument(); }
        std::vector<PagePlacement> GetPlacements() const override { return m_view.GetPlacements(); }
        bool GetPageDeviceMatrix(int32_t pageIndex, Matrix& matrix) const override
        {
            return m_view.m_core.GetPageMatrix(pageIndex, matrix);
        }
        int32_t GetMode() const override { return m_view.GetMode(); }
        bool AreCommentsHidden() const override { return m_view.AreCommentsHidden(); }
        WindowRect GetClientRect() const override;
        void Invalidate() override { m_view.Refresh(false); }
        void InvalidateRect(const WindowRect& rect) override { m_view.m_snapshotTool.Invalidate(rect); }
        void Update() override { m_view.m_core.Update(); }
        bool IsToolTipVisible() const override;
        void ShowToolTip(const WindowRect& rect, const ClientPoint& point, const std::u16string& title,
                         const std::u16string& text) override;
        ClientPoint PagePointToClient(const Point& point, const PagePlacement& placement) const override
        {
            return m_view.m_snapshotTool.PageToClient(placement, point);
        }
        void ExecuteAction(const PDFActionTree& actions, bool userInitiated) override
        {
            m_view.ExecuteAction(actions, userInitiated);
        }
        void GoToDestination(const CPDF_Destination& destination) override
        {
            m_view.GoToDestination(destination);
        }
        void DeleteTransformer() override { m_view.DeleteTransformer(); }
        int32_t EditLink(const PagePlacement& placement, LinkAnnotation& link) override
        {
            return m_view.EditLink(placement.pageIndex, link);
        }
        UndoHistory* GetEditRecord() override { return &m_view.m_history; }
        App::DocumentCore* GetScriptDocument() const override;
        bool IsControlDown() const override;
        bool IsShiftDown() const override;
        std::u16string GetClipboardText() override;
        void SetClipboardText(const std::u16string& text) override;
        void ScrollToPagePoint(int32_t pageIndex, const Point& point) override;
        std::unique_ptr<ViewTimer> MakeTimer(std::function<void()> tick) override;
        bool OpenDocumentFile(const std::string& path) override;
        ClientPoint GetScreenOrigin() const override;
        bool MayChangeAnnotations(bool tellRefusal) override
        {
            return m_view.m_gate.IsAllowed(App::PermissionOperation::ModifyAnnotations, tellRefusal);
        }
        MarkupDialogStore* GetPopupStore() override { return &m_view.m_popups; }

    private:
        DocumentView& m_view;
    };

    // The page edits' side of the view: selection and caret put away, the current page.
    class PageEdits;

    // What the interaction modes work on: the core's transformer and rulers, the managers, the
    // commands and the cursor.
    class ModeHost final : public InteractionHost
    {
    public:
        explicit ModeHost(DocumentView& view) : m_view(view) {}
        bool IsDocumentLoaded() const override { return m_view.EngineDocument() != nullptr; }
        void RefreshCommand(uint32_t id) override;
        void RefreshGroup(uint32_t group) override;
        void SetCursor(int32_t code) override;
        void Invalidate() override { m_view.Refresh(false); }
        void UpdateLayout() override { m_view.m_core.Update(); }
        Transformer* GetTransformer() const override { return m_view.m_core.GetTransformer(); }
        void DeleteTransformer() override { m_view.m_core.DeleteTransformer(); }
        void DropWidgetFocus() override { m_view.m_widgets.SetFocusedWidget(nullptr); }
        void StartNewRadioGroup() override { m_view.m_widgets.EndRadioGroup(); }
        void DeselectAnnotations() override;
        void ForgetPressedLink() override;
        bool ClearHeaderFooterSelection() override { return m_view.m_core.ClearHeaderFooterSelection(); }
        void FinishClipping() override;
        void ArmClipping(Transformer& transformer) override;
        void ResetCaret() override;
        bool AreCommentsHidden() const override { return m_view.m_core.AreCommentsHidden(); }
        bool RulersHitTest(const ClientPoint& point, int32_t& orientation) const override;
        int32_t RunHandler(PointerHandler handler, const PointerInput& input) override;

    private:
        DocumentView& m_view;
    };

    // ---- The editing operations' own parts (DocumentViewEditing.cpp) ----
    friend class DocumentViewEditing;
    DocumentViewEditing& Editing() const;
    // The text ranges of the selected text: the multi-selection's blocks, else the caret's selection.
    std::vector<std::pair<Zelk::TextIterator, Zelk::TextIterator>> SelectedTextRanges() const;
    bool HasSelectedText() const;
    void CopySelectedText(bool asTable);
    bool PasteText();
    bool PasteImage(bool atSavedPoint);
    // The image element placed at the point in its own pixel size at the zoom, selected, and its
    // insertion one step of the record.
    void InsertImageObject(std::unique_ptr<Zelk::RasterImage> image, const InsertionPoint& at, int32_t width,
                           int32_t height);
    void MoveObject(bool front);
    // Performs the edit of the page's element and records it: in its header/footer block when one
    // holds it, else as a step of the view's record; the page and the document modified, the
    // selection fitted and the pages drawn anew.
    void RecordImageEdit(int32_t pageIndex, const Zelk::PageElement* element,
                         std::unique_ptr<Zelk::RollableAction> action);
    static void ToggleContextPopup(GUIAnnotationsManager& manager)
    {
        if (GUIAnnotation* wrapper = manager.GetContextAnnotation())
            wrapper->TogglePopup();
    }
    // The annotation of the wrapper deleted as a step of the view's record (the manager drops the
    // selection frame first); the document modified. False when it is none of the manager's.
    bool DeleteAnnotationWrapper(GUIAnnotationsManager& manager, GUIAnnotation& wrapper);
    // The managers in the order they are kept: notes, text markup, links, (form widgets), stamps,
    // ink.
    std::vector<GUIAnnotationsManager*> Managers();
    // After a relayout: each manager wraps what the laid-out pages brought along, then places its
    // wrappers (links first, as the pages' own order of drawing has them under the markup).
    void BuildWrappers();
    // The connectors from the selected markup annotations to their open popups.
    void PaintConnectors(Canvas& canvas);
    // The link over the page rectangle of the page under the context point; false off every page.
    bool LinkFromContextPage(const std::function<std::optional<Rectangle>(int32_t pageIndex)>& bounds);
    // No transformer and no text selection (the caret stays where it is).
    void DropSelection();
    // The caret's page and point brought into the window.
    void ShowTextCaret();
    // At a save: the record emptied and the selected object let go, as the save rewrites the
    // objects both hold.
    void EndUndoChain();
    // The record lent to the caret and the header/footer manager, and taken back.
    void LendEditRecord(bool lend);
    mutable std::unique_ptr<DocumentViewEditing> m_editing;
    std::optional<ClientPoint> m_contextPoint;
    std::optional<PagePlacement> m_contextPlacement;
    ClientPoint m_contextOffset;

    // The tools' recipe context on a page of this view's document, recorded in the view's record.
    AnnotationCreation CreationOn(int32_t pageIndex, GUIAnnotationsManager& manager);
    // After an annotation or field was made: the page drawn again and the commands refreshed.
    void AfterCreation(bool made);

    Zelk::Document* EngineDocument() const;
    // Runs a page edit on the document, then measures the pages again, lays them out, marks the
    // document modified and refreshes the commands; nothing without a document.
    void EditPages(const std::function<void(PageOperations&)>& edit);
    // After an edit of the record: the same refresh as after a page edit.
    void AfterEdit();
    void MeasurePages();
    // The snapshot band shown inverted over the painted picture.
    void InvertSnapshot(cairo_surface_t* surface, double scale);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnSetCursor(wxSetCursorEvent& event);

    // ---- Pointer input (DocumentViewPointer.cpp) ----
    // The pointer handlers' side of the view: capture, tips, recipes and dialogs.
    class PointerSide;
    // Binds the left button, the moves, leaving and a lost capture to the interaction modes.
    void BindPointer();
    // One record through the modes; the cursor code applied, -1 for none.
    int32_t DispatchPointer(const PointerInput& input);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    // A lost capture ends the drag as a release at the last point.
    void OnCaptureLost();
    // The rubber band or snapshot of the last band press; null before one.
    ViewSelection* GetPointerBand() const;
    // The snapshot tool's band on the view's timers.
    std::unique_ptr<Snapshot> MakeSnapshot();
    // The clipping mode's frame and band over the pages.
    void DrawClipping(Canvas& canvas) const;
    // After a paint whose visible pages all came from current images: their rectangles in screen
    // pixels into the ready file, one line "page N X Y W H" each (tests and scripts wait for it),
    // then one line "popup NM X Y W H" for each popup window shown.
    void WriteReadyFile();
    // Before a paint, once a page rendering ended since the last time: the managers build their
    // wrappers again.
    void WrapRenderedPages(Zelk::Document& engine);
    // The render thread's count of renderings at that build.
    int64_t m_wrappedAtRenders = -1;
    // Before a paint: the form fields' wrappers built and placed for the annotation layer.
    void PlaceWidgets();
    // After a paint: the fields still to be formatted get their Format scripts, posted.
    void FormatWidgetsAfterPaint();
    // A pass of the fields' Format scripts is posted to run after the paint.
    bool m_formatPosted = false;

    // ---- Keys, double click and context menu (DocumentViewKeys.cpp) ----
    class InputHost;
    // Deletes the host where its class is known.
    struct InputDeleter
    {
        void operator()(InputHost* host) const;
    };
    // Binds the key, double-click and right-press events to the window-free input handling.
    void BindInput();
    void OnInputKeyDown(wxKeyEvent& event);
    void OnInputKeyUp(wxKeyEvent& event);
    void OnInputChar(wxKeyEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);

    PDFDocument* m_document;
    App::PermissionGate m_gate;
    std::unique_ptr<Zelk::CCaret> m_textCaret;
    WindowRenderTarget m_target;
    Window m_window{*this};
    DocumentViewCore m_core;
    ModeHost m_modeHost{*this};
    AnnotationHost m_annotationHost{*this};
    InteractionModes m_modes{m_modeHost};
    // The popup windows of the markup annotations; it outlives the wrappers bound to its windows.
    MarkupDialogStore m_popups;
    // The on-page managers of the annotations (the form fields' manager below).
    GUITextAnnotationsManager m_noteManager{m_annotationHost};
    GUITextMarkupAnnotationsManager m_markupManager{m_annotationHost};
    GUILinkAnnotationManager m_linkManager{m_annotationHost};
    GUIStampAnnotationsManager m_stampManager{m_annotationHost};
    GUIInkAnnotationsManager m_inkManager{m_annotationHost};
    // The form fields: filled with the hand tool, painted over the page images.
    GUIWidgetAnnotationsManager m_widgets{m_annotationHost};
    bool m_paintCurrent = false;
    SnapshotTool m_snapshotTool{*this};
    std::unique_ptr<Pencil> m_pencil;
    // The record of the view's edits (pencil annotations and page edits), until the document keeps
    // one for all its edits.
    Zelk::UndoHistory m_history;
    std::unique_ptr<PageEdits> m_pageEdits;
    DocumentBookmarks m_bookmarks{*this, m_history};
    uint32_t m_attachedWindowId = 0;
    ContextSignature m_contextSignature;
    std::unique_ptr<PointerSide> m_pointer;
    // Made anew at each initial update: a view's silencing holds for that view alone.
    App::MissingGlyphWarning m_glyphWarning;
    // The keys, the double click and the right press, over the view (DocumentViewKeys.cpp).
    std::unique_ptr<InputHost, InputDeleter> m_input;
};

} // namespace Zelk::Gui
