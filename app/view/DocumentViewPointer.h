#pragma once

// The document view's side of the pointer handlers: the window's capture, cursor, tip window,
// dialogs and recipes behind the window-free PointerHandlers. Private to DocumentView.
#include <memory>

#include "app/view/DocumentView.h"
#include "app/view/ViewTipWindow.h"
#include "app/view/core/ClippingMng.h"
#include "app/view/core/PointerHandlers.h"

namespace Zelk::Gui {

class DocumentView::PointerSide final : public PointerHost, public ClippingView
{
public:
    explicit PointerSide(DocumentView& view) : m_view(view) {}

    DocumentViewCore& GetCore() override { return m_view.m_core; }
    InteractionModes& GetModes() override { return m_view.m_modes; }
    App::PDFDocument* GetDocument() const override { return m_view.GetDocument(); }
    CCaret* GetEngineCaret() const override { return m_view.m_textCaret.get(); }
    bool IsAllowed(App::PermissionOperation operation) override;
    void CaptureMouse() override;
    void ReleaseMouse() override;
    void Invalidate() override { m_view.Refresh(false); }
    void UpdateLayout() override;
    void RefreshGroup(uint32_t group) override;
    void RefreshCommand(uint32_t id) override;
    void RefreshCommandColour(uint32_t id, uint32_t colour) override;
    void RefreshCommandWidth(uint32_t id, float width) override;
    GUIAnnotationsManager* GetManager(WrapperKind kind) override;
    GUILinkAnnotationManager* GetLinkManager() override { return &m_view.m_linkManager; }
    void BuildWrappers() override { m_view.BuildWrappers(); }
    GUIWidgetAnnotationsManager* GetWidgets() override { return &m_view.m_widgets; }
    WrapperHost* GetWrapperView() override { return &m_view.m_annotationHost; }
    // The pane shows the widget the press selected (or nothing); it does not open itself.
    void ShowWidgetProperties(GUIWidgetAnnotation* widget) override;
    void BuildTextBlocks(Page& page) override { m_view.BuildTextBlocks(page); }
    bool IsLeftButtonDown() const override;
    void UpdateCaret() override;
    void HideCaret() override { m_view.m_core.ClearCaretPage(); }
    bool IsToolTipVisible() const override { return m_tip && m_tip->IsShown(); }
    void ShowToolTip(const WindowRect& rect, const ClientPoint& point, const std::u16string& title,
                     const std::u16string& text) override;
    bool CreateNote(int32_t pageIndex, const Point& point) override;
    bool CreateStampInRect(int32_t pageIndex, const Rectangle& rect) override;
    bool CreateStampAtPoint(int32_t pageIndex, const Point& point) override;
    bool CreateHighlight(int32_t pageIndex, const Rectangle& bounds,
                         const std::vector<Quadrangle>& quads) override;
    int32_t CreateField(FieldKind kind, int32_t pageIndex, const Rectangle& rect) override
    {
        return m_view.CreateField(kind, pageIndex, rect);
    }
    int32_t CreateSignatureFieldInRect(int32_t pageIndex, const Rectangle& rect) override
    {
        return m_view.CreateSignatureFieldInRect(pageIndex, rect);
    }
    int32_t CreateSignatureFieldAtPoint(int32_t pageIndex, const Point& point) override
    {
        return m_view.CreateSignatureFieldAtPoint(pageIndex, point);
    }
    int32_t CreateLink(int32_t pageIndex, const Rectangle& rect) override
    {
        return m_view.CreateLink(pageIndex, rect);
    }
    void PickDestination(int32_t pageIndex, const Point& point) override;
    std::unique_ptr<ViewSelection> NewBand() override;
    std::unique_ptr<Snapshot> NewSnapshot() override;
    void CopySnapshot(Snapshot& snapshot) override;
    Pencil& GetPencil() override { return *m_view.m_pencil; }
    ClippingMng* GetClipping() override { return &m_clipping; }
    ClippingView* GetClippingView() override { return this; }

    // ---- The clipping work's view ----
    App::PDFDocument* GetLoadedDocument() const override { return m_view.GetDocument(); }
    bool GetPageDeviceMatrix(int32_t pageIndex, Matrix& matrix) const override
    {
        return m_view.m_core.GetPageDeviceMatrix(pageIndex, matrix);
    }
    void SetTransformer(std::unique_ptr<Transformer> transformer) override
    {
        m_view.m_core.SetTransformer(std::move(transformer));
    }

    PointerHandlers& GetHandlers() { return m_handlers; }
    ClippingMng& GetClippingWork() { return m_clipping; }
    // The tip goes when the pages move under it.
    void HideToolTip()
    {
        if (m_tip && m_tip->IsShown())
            m_tip->Hide();
    }
    // The tip goes when the pointer leaves what it tells of (it would lie over what is below).
    void HideToolTipOutside(const ClientPoint& point)
    {
        if (point.x < m_tipRect.left || point.x >= m_tipRect.right || point.y < m_tipRect.top ||
            point.y >= m_tipRect.bottom)
            HideToolTip();
    }

private:
    DocumentView& m_view;
    ClippingMng m_clipping;
    PointerHandlers m_handlers{*this};
    // A child of the view, which destroys it; made at the first tip.
    ViewTipWindow* m_tip = nullptr;
    // The client rectangle the shown tip tells of.
    WindowRect m_tipRect{};
};

} // namespace Zelk::Gui
