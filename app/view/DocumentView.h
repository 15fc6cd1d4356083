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

#include "app/operations/core/MissingGlyphWarning.h"
#include "app/panes/BookmarkManager.h"
#include "app/view/DocumentViewDefaults.h"
#include "app/view/WindowRenderTarget.h"
#include "app/view/core/AnnotationCreation.h"
#include "app/view/core/DocumentViewCore.h"
#include "app/view/core/FieldCreation.h"
#include "app/view/core/FieldHighlight.h"
#include "app/view/core/InteractionModes.h"
#include "app/view/core/ViewSelection.h"
#include "engine/content/canvas/CairoHandles.h"
#include "engine/document/document/RenderTarget.h"
#include "engine/editing/undo/UndoHistory.h"

namespace Zelk {
class CCaret;
class LinkAnnotation;
} // namespace Zelk

namespace Zelk::Gui {

class PDFDocument;
class PageOperations;

// Names the file in which a paint whose visible pages all came from current images lists their
// rectangles in screen pixels, one line "page N X Y W H" each (tests and scripts wait for it).

class DocumentView final : public wxWindow, public DocumentViewDefaults
{
public:
    DocumentView(wxWindow* parent, PDFDocument& document);
    ~DocumentView() override;

    // Stops the render thread of the document (the view's target is borrowed by it) and forgets
    // the document: nothing is drawn or loaded for this view afterwards.
    void Detach();
    // Measures the screen on the pages, lays them out, and takes the keyboard focus.
    void OnDocumentLoaded();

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
    App::BookmarkManager& GetBookmarkManager() override { return m_bookmarks; }
    App::GUIWidgetAnnotationsManager& GetWidgetAnnotationsManager() override { return m_fieldHighlight; }
    bool AreCommentsHidden() const override { return m_core.AreCommentsHidden(); }
    // Hidden comments leave the pages' renderings as well as the view's own drawing.
    void SetCommentsHidden(bool hidden) override;
    void UpdateCaret() override { m_core.UpdateCaret(); }
    // Selects the next occurrence of the text after the caret (wrapping once), scrolls it into
    // view and puts the caret at its end; says that nothing was found otherwise.
    bool QuickFind(std::u16string_view text) override;
    bool CanQuickFind() const override { return EngineDocument() != nullptr; }
    // The text caret of the document's pages; null before the document is loaded.
    Zelk::CCaret* GetTextCaret() const { return m_textCaret.get(); }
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
    // A stamp of the current kind over the rectangle, or at the point in its own size.
    std::shared_ptr<Zelk::Annotation> CreateStampInRect(int32_t pageIndex, const Rectangle& rect);
    std::shared_ptr<Zelk::Annotation> CreateStampAtPoint(int32_t pageIndex, const Point& point);
    // The stamp kind the stamp tool places (the stamp gallery sets it).
    void SetCurrentStamp(int32_t index) { m_currentStamp = index; }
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

    // ---- The selection as the image, crop and header commands change it ----
    // (DocumentViewSelection.cpp, the picture inserted DocumentViewImages.cpp). A crop frame records its crop when a drag of it ends, so the
    // frame never differs from the crop when the crop command ends cropping.
    int32_t GetTransformerPage() const override;
    // The object of the graphic-object selection; null for any other selection.
    Zelk::GraphicsObject* GetSelectedGraphicObject() const override;
    bool IsCropFrameChanged() const override { return false; }
    void BeginCrop() override;
    void EndCrop() override;
    void DeleteTransformer() override;
    App::MultiSelectionContents TakeMultiSelection() override;
    // The picture of the file (UTF-8 path) placed at its own size, held within the page, at the
    // middle of the current page, as one step of the view's record, and selected; a file that is
    // no picture is reported and changes nothing.
    void InsertImageFromFile(std::string_view path) override;

    DocumentViewCore& GetCore() { return m_core; }
    const DocumentViewCore& GetCore() const { return m_core; }
    // The layout state, for tests and the frame.
    const LayoutState& GetLayout() const { return m_core.GetManager().GetState(); }
    // Scrolls across and down by the pixels given (the hand tool's drag moves the pages both ways).
    void ScrollBy(int32_t dx, int32_t dy);
    // Whether the last paint showed every visible page from a current image.
    bool IsPaintCurrent() const { return m_paintCurrent; }
    // The picture the last paint put on the window (device pixels), borrowed.
    App::Pencil& GetPencil() override { return *m_pencil; }
    cairo_surface_t* GetPaintedSurface() const { return m_target.GetSurface(); }
    // The pages the last layout placed in the client area.
    std::vector<PagePlacement> GetPlacements() const { return m_core.GetManager().GetPlacements(); }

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
        void DropWidgetFocus() override { m_view.m_widgets.SetFocusWidget(nullptr); }
        void StartNewRadioGroup() override { m_view.m_widgets.StartNewRadioGroup(); }
        void DeselectAnnotations() override;
        void ForgetPressedLink() override {}
        bool ClearHeaderFooterSelection() override { return false; }
        void FinishClipping() override {}
        void ArmClipping(Transformer&) override {}
        void ResetCaret() override;
        bool RulersHitTest(const ClientPoint& point, int32_t& orientation) const override;
        int32_t RunHandler(PointerHandler, const PointerInput&) override { return -1; }

    private:
        DocumentView& m_view;
    };

    // The tools' recipe context on a page of this view's document, recorded in the view's record.
    AnnotationCreation CreationOn(int32_t pageIndex, AnnotationWrappers& manager);
    // After an annotation or field was made: the page drawn again and the commands refreshed.
    void AfterCreation(bool made);

    Zelk::Document* EngineDocument() const;
    // Runs a page edit on the document, then measures the pages again, lays them out, marks the
    // document modified and refreshes the commands; nothing without a document.
    void EditPages(const std::function<void(PageOperations&)>& edit);
    // After an edit of the record: the same refresh as after a page edit.
    void AfterEdit();
    void MeasurePages();
    // The snapshot band's press, drag and release (snapshot mode); at a release that picked a
    // region, the region as shown goes to the clipboard.
    void SnapshotPress(const wxPoint& point);
    void SnapshotDrag(const wxPoint& point);
    void SnapshotRelease(const wxPoint& point);
    // The band shown inverted over the painted picture.
    void InvertSnapshot(cairo_surface_t* surface, double scale);
    // The pencil's press (pencil mode): on a page a stroke begins, elsewhere the strokes end.
    void PencilPress(const wxPoint& point);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    // In hand mode a drag with the left button moves the pages with the pointer.
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnSetCursor(wxSetCursorEvent& event);
    void OnLeave(wxMouseEvent& event);
    void WriteReadyFile();

    PDFDocument* m_document;
    std::unique_ptr<Zelk::CCaret> m_textCaret;
    WindowRenderTarget m_target;
    Window m_window{*this};
    DocumentViewCore m_core;
    ModeHost m_modeHost{*this};
    InteractionModes m_modes{m_modeHost};
    // The on-page wrappers of the notes, stamps and text markups made here, and of the fields.
    AnnotationWrappers m_noteWrappers;
    AnnotationWrappers m_stampWrappers;
    AnnotationWrappers m_markupWrappers;
    AnnotationWrappers m_linkWrappers;
    WidgetWrappers m_widgets;
    FieldHighlight m_fieldHighlight{[this] { Refresh(false); }};
    int32_t m_currentStamp = 0;
    // Where the hand tool's drag last was, while the left button is down in hand mode.
    std::optional<wxPoint> m_dragFrom;
    bool m_paintCurrent = false;
    SnapshotTool m_snapshotTool{*this};
    std::unique_ptr<Snapshot> m_snapshot;
    std::unique_ptr<Pencil> m_pencil;
    // The record of the view's edits (pencil annotations and page edits), until the document keeps
    // one for all its edits.
    Zelk::UndoHistory m_history;
    std::unique_ptr<PageEdits> m_pageEdits;
    DocumentBookmarks m_bookmarks{*this};
    uint32_t m_attachedWindowId = 0;
    // Made anew at each initial update: a view's silencing holds for that view alone.
    App::MissingGlyphWarning m_glyphWarning;
};

} // namespace Zelk::Gui
