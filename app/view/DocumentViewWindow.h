#pragma once

// DocumentViewWindow: the window of one document that shows its pages, one under another on grey, at
// the view's zoom and rotation, and scrolls through them. Page images come from the engine
// document's render thread; each paint copies the current images (or the stale ones stretched,
// or white while none exists) into one reused cairo surface and puts that on the window. The
// view belongs to its child frame; it borrows the document, which outlives it, and stops the
// document's render thread before it goes, since the thread borrows the view's render target.
#include <wx/window.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/panes/BookmarkManager.h"
#include "app/view/DocumentViewDefaults.h"
#include "app/view/PageLayout.h"
#include "engine/content/canvas/CairoHandles.h"
#include "engine/document/document/RenderTarget.h"

namespace Zelk::Gui {

class PDFDocument;

class DocumentViewWindow final : public wxWindow, public DocumentViewDefaults, private App::PageManager
{
public:
    DocumentViewWindow(wxWindow* parent, PDFDocument& document);
    ~DocumentViewWindow() override;

    // Stops the render thread of the document (the view's target is borrowed by it) and forgets
    // the document: nothing is drawn or loaded for this view afterwards.
    void Detach();
    // Takes the page sizes of the loaded document and lays the pages out.
    void OnDocumentLoaded();

    App::PDFDocument* GetDocument() const override;
    // Runs the chain for this view's document; nothing once the view is detached.
    void ExecuteAction(const Zelk::PDFActionTree& actions, bool userInitiated = false) override;
    // The interaction mode: stored for the commands (the hand and text-copy tools come later).
    int32_t GetMode() const override { return m_mode; }
    int32_t SetMode(int32_t mode) override;
    App::BookmarkManager& GetBookmarkManager() override { return m_bookmarks; }
    // The window id another component gave this view to stand for it; 0 until one is given.
    uint32_t GetAttachedWindowId() const { return m_attachedWindowId; }
    void SetAttachedWindowId(uint32_t id) { m_attachedWindowId = id; }

    // The pages view.
    int32_t GetPageCount() const override;
    int32_t GetCurrentPage() const override { return m_currentPage; }
    int32_t FindCurrentPage() const override;
    std::u16string GetCurrentPageLabel() const override;
    bool GoToPage(int32_t pageNumber) override;
    bool GoToPageLabel(std::u16string_view label) override;
    void GoToPreviousPage() override;
    void GoToNextPage() override;
    App::PageManager& GetPageManager() override { return *this; }
    float GetZoom() const override { return m_zoom; }
    void SetZoom(float percent) override;
    void ZoomIn() override { SetZoom(m_zoom * 2.0f); }
    void ZoomOut() override { SetZoom(m_zoom / 2.0f); }
    int32_t GetZoomMode() const override { return m_zoomMode; }
    void SetZoomMode(int32_t mode, bool layOut) override;
    int32_t GetLayoutMode() const override { return m_layoutMode; }
    void SetLayoutMode(int32_t mode) override;
    // The pages are drawn one below the other until the other layouts come.
    bool CanShowLayout(int32_t mode) const override { return mode == App::kLayoutContinuous; }
    int32_t GetRotation() const override { return m_rotation; }
    void SetRotation(int32_t degrees) override;
    void Update() override;
    void Invalidate() override;
    void OnLayoutChanged() override { Update(); }

    // The layout, for tests and the frame.
    const StateContinuous& GetLayout() const { return m_layout; }
    // Scrolls by the amount of pixels down (negative: up).
    void ScrollBy(int32_t dy);
    // Scrolls across and down by the pixels given (the hand tool's drag moves the pages both ways).
    void ScrollBy(int32_t dx, int32_t dy);
    // Whether the last paint showed every visible page from a current image.
    bool IsPaintCurrent() const { return m_paintCurrent; }
    // The picture the last paint put on the window (device pixels), borrowed.
    cairo_surface_t* GetPaintedSurface() const { return m_target.GetSurface(); }
    // The pages the last layout placed in the client area.
    std::vector<PagePlacement> GetPlacements() const { return m_layout.MakePlacements(); }

private:
    // The window as the engine sees it: client size and resolution, the reused surface, and a
    // repaint posted to the UI thread through a handle that the view clears when it goes.
    class Target final : public Zelk::RenderTarget
    {
    public:
        explicit Target(DocumentViewWindow& view);
        ~Target() override;
        int32_t GetDeviceCaps(Zelk::DeviceCap cap) const override;
        cairo_surface_t* GetSurface() const override { return m_surface.get(); }
        void Invalidate() override;
        // A surface of the size, made anew only when the size changes.
        void EnsureSurface(int32_t width, int32_t height, double scale);
        void Forget() { *m_alive = nullptr; }

    private:
        std::shared_ptr<DocumentViewWindow*> m_alive;
        CairoSurface m_surface;
        int32_t m_width = 0;
        int32_t m_height = 0;
        double m_scale = 1.0;
    };

    bool IsAtFirstPage() const override { return m_layout.IsAtFirstPage(); }
    bool IsAtLastPage() const override { return m_layout.IsAtLastPage(); }

    Zelk::Document* EngineDocument() const;
    void LayOut();
    void UpdateScrollBars();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    // In hand mode a drag with the left button moves the pages with the pointer.
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    // Unloads the unmodified pages that an earlier paint showed and this one does not.
    void ReleaseHiddenPages(const std::set<int32_t>& shown);
    void WriteReadyFile(const std::vector<PagePlacement>& placements);
    // Takes the page under the centre as the current page; when it changed, the navigation
    // commands are told.
    void NoteCurrentPage();

    PDFDocument* m_document;
    Target m_target;
    StateContinuous m_layout;
    float m_zoom = 100.0f;
    int32_t m_zoomMode = App::kZoomActualSize;
    int32_t m_layoutMode = App::kLayoutContinuous;
    int32_t m_rotation = 0;
    int32_t m_currentPage = 1;
    int32_t m_mode = App::kModeSelect;
    // Where the hand tool's drag last was, while the left button is down in hand mode.
    std::optional<wxPoint> m_dragFrom;
    std::set<int32_t> m_shownPages;
    // Pages that left the view and are still to be unloaded.
    std::set<int32_t> m_hiddenPages;
    bool m_paintCurrent = false;
    DocumentBookmarks m_bookmarks{*this};
    uint32_t m_attachedWindowId = 0;
};

} // namespace Zelk::Gui
