/*
 * Gives each open document its tab and keeps the main frame in step with it. PDFView::OnCreate
 * makes the ChildFrame, whose constructor fills it with one DocumentView. From then on the tab
 * passes its activation, moves and destruction to the main frame, which Frame() looks up afresh
 * for each call. PDFView::OnClose takes the tab down again once the document has agreed to close.
 */
#include "app/shell/ChildFrame.h"

#include <wx/app.h>
#include <wx/sizer.h>

#include "app/commands/core/ActionStore.h"
#include "app/operations/PDFDocument.h"
#include "app/shell/MainFrameWindow.h"
#include "app/view/DocumentView.h"

namespace Zelk::Gui {

wxIMPLEMENT_DYNAMIC_CLASS(PDFView, wxView);

ChildFrame::ChildFrame(wxDocument* document, wxView* view, wxAuiMDIParentFrame* parent)
    : ChildFrameBase(document, view, parent, wxID_ANY, document->GetUserReadableName())
{
    m_view = new DocumentView(this, *static_cast<PDFDocument*>(document));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_view, 1, wxEXPAND);
    SetSizer(sizer);
    Bind(wxEVT_ACTIVATE, &ChildFrame::OnActivate, this);
    // The first document window is activated while its base is built, before it hears events.
    CallAfter([] { App::ActionStore::Instance().RefreshAll(); });
    Bind(wxEVT_SIZE, &ChildFrame::OnSize, this);
    Bind(wxEVT_MOVE, &ChildFrame::OnMove, this);
}

MainFrameWindow* ChildFrame::Frame() const
{
    // Null when the parent is some other kind of tabbed frame, so callers test the result.
    return dynamic_cast<MainFrameWindow*>(GetMDIParentFrame());
}

void ChildFrame::OnDocumentShown()
{
    auto* frame = Frame();
    // A document that finishes loading in a background tab must not take over the bars.
    if (frame && frame->GetActiveChild() == this)
        frame->OnChildActivated(this, true);
}

bool ChildFrame::Destroy()
{
    auto* frame = Frame();
    // Taken before the base call and used after it, so that nothing is read from this tab once its
    // destruction has begun.
    if (frame)
        frame->OnChildDestroying(this);
    const bool destroyed = ChildFrameBase::Destroy();
    if (frame)
        frame->OnChildDestroyed();
    return destroyed;
}

void ChildFrame::OnSize(wxSizeEvent& event)
{
    if (auto* frame = Frame()) {
        // This is the main frame's active view, which need not be the one in this tab.
        if (App::DocumentView* view = frame->GetActiveDocumentView())
            view->InvalidateAnnotations(false);
    }
    // Without this the toolkit's own size handling would not run and the sizer would not fit the
    // view to the tab.
    event.Skip();
}

void ChildFrame::OnMove(wxMoveEvent& event)
{
    event.Skip();
    if (auto* frame = Frame())
        frame->OnChildMoved(true);
}

void ChildFrame::OnActivate(wxActivateEvent& event)
{
    // The commands follow the active document window.
    if (auto* frame = Frame())
        frame->OnChildActivated(this, event.GetActive());
    if (DocumentView* view = GetDocumentView())
        view->OnActivated(event.GetActive());
    // The tabbed frame names its new active child only after this event: refresh once it has.
    CallAfter([] { App::ActionStore::Instance().RefreshAll(); });
    event.Skip();
}

bool PDFView::OnCreate(wxDocument* document, long)
{
    // The main frame has to be the top window before a document opens; otherwise the view is not
    // created.
    auto* parent = dynamic_cast<wxAuiMDIParentFrame*>(wxTheApp->GetTopWindow());
    if (!parent)
        return false;
    auto* frame = new ChildFrame(document, this, parent);
    SetFrame(frame);
    return true;
}

bool PDFView::OnClose(bool deleteWindow)
{
    if (auto* frame = dynamic_cast<ChildFrame*>(GetFrame())) {
        if (frame->GetDocumentView())
            frame->GetDocumentView()->Detach();
    }
    // The base class closes the document; a refusal, such as a cancelled save prompt, leaves the
    // frame standing.
    if (!wxView::OnClose(deleteWindow))
        return false;
    Activate(false);
    if (deleteWindow && GetFrame()) {
        GetFrame()->Destroy();
        // The view must not keep a pointer to a frame that is being destroyed.
        SetFrame(nullptr);
    }
    return true;
}

} // namespace Zelk::Gui
