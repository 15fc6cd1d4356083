#pragma once

// The window of one open document: a tab of the main frame holding the document's view window,
// and the framework view that ties the two to the document. The frame belongs to the main frame
// (the framework destroys it when its document closes); the view window belongs to the frame.
// The toolkit's settings come first: the tabbed frame's header is empty without them.
#include <wx/defs.h>

#include <wx/aui/tabmdi.h>
#include <wx/docview.h>

namespace Zelk::Gui {

class DocumentView;
class MainFrameWindow;

using ChildFrameBase = wxDocChildFrameAny<wxAuiMDIChildFrame, wxAuiMDIParentFrame>;

class ChildFrame final : public ChildFrameBase
{
public:
    ChildFrame(wxDocument* document, wxView* view, wxAuiMDIParentFrame* parent);
    DocumentView* GetDocumentView() const { return m_view; }
    // The document was loaded and shown: when this is the active child, the main frame's bars and
    // form panes follow its document now (the tab was activated before the document was loaded).
    void OnDocumentShown();
    // Tells the main frame before and after the tab goes, so that its bars forget this document.
    bool Destroy() override;

private:
    MainFrameWindow* Frame() const;
    void OnActivate(wxActivateEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    DocumentView* m_view = nullptr;
};

// The framework's view of a document: it makes the child frame and its view window, and stops
// the view's drawing before the frame goes.
class PDFView final : public wxView
{
public:
    bool OnCreate(wxDocument* document, long flags) override;
    bool OnClose(bool deleteWindow) override;
    void OnDraw(wxDC*) override {}

private:
    wxDECLARE_DYNAMIC_CLASS(PDFView);
};

} // namespace Zelk::Gui
