/*
 * Keeps the window title in step with the active tab, opens the file that another start has
 * stored, and closes the documents before the window. The active tab is asked for each time
 * instead of being remembered here.
 */
#include "app/shell/MainFrame.h"

#include "app/operations/OpenManager.h"
#include "app/shell/Application.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/core/InstanceHandOff.h"
#include "app/view/DocumentView.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

MainFrame::MainFrame(wxDocManager* manager)
    : MainFrameBase(manager, nullptr, wxID_ANY, "Zelk PDF", wxDefaultPosition, wxSize(1024, 768))
{
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
}

MainFrame::~MainFrame() = default;

App::DocumentView* MainFrame::GetActiveDocumentView() const
{
    auto* child = dynamic_cast<ChildFrame*>(const_cast<MainFrame*>(this)->GetActiveChild());
    return child ? child->GetDocumentView() : nullptr;
}

void MainFrame::OnChildActivated(ChildFrame* child, bool active)
{
    // A tab losing activation while another is active changes nothing here, as that one's own
    // activation sets the title; the plain title returns when no tab is left.
    if (active && child && child->GetDocument())
        SetTitle("Zelk PDF - " + child->GetDocument()->GetUserReadableName());
    else if (!GetActiveChild())
        SetTitle("Zelk PDF");
}

int32_t MainFrame::OnOpenStoredFile()
{
    std::u16string path;
    if (!App::ReadStoredFile(path))
        return -1;
    Application* application = GetGuiApplication();
    const bool opened = application && application->GetOpenManager().Open(CUString(path).ToUtf8());
    // The window comes forward even if the file did not open, but not if no stored path could be
    // read.
    Show(true);
    Raise();
    return opened ? 0 : -1;
}

void MainFrame::OnClose(wxCloseEvent& event)
{
    // The views stop drawing before their windows go.
    if (GetDocumentManager() && !GetDocumentManager()->Clear(!event.CanVeto())) {
        event.Veto();
        return;
    }
    event.Skip();
}

} // namespace Zelk::Gui
