#include "app/shell/MainFrameWindow.h"

#include "app/commands/bars/RibbonBarCreator.h"
#include "app/operations/OpenManager.h"
#include "app/shell/Application.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/core/InstanceHandOff.h"
#include "app/view/DocumentViewWindow.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

MainFrameWindow::MainFrameWindow(wxDocManager* manager)
    : MainFrameBase(manager, nullptr, wxID_ANY, "Zelk PDF", wxDefaultPosition, wxSize(1024, 768))
{
    m_aui.SetManagedWindow(this);
    m_aui.AddPane(GetClientWindow(), wxAuiPaneInfo().Name("documents").CenterPane().PaneBorder(false));
    CreateCommandBars();
    m_aui.Update();
    Bind(wxEVT_CLOSE_WINDOW, &MainFrameWindow::OnClose, this);
}

MainFrameWindow::~MainFrameWindow()
{
    m_aui.UnInit();
}

void MainFrameWindow::CreateCommandBars()
{
    RibbonBarCreator::Instance().CreateToolbars(*this);
}

App::DocumentView* MainFrameWindow::GetActiveDocumentView() const
{
    auto* child = dynamic_cast<ChildFrame*>(const_cast<MainFrameWindow*>(this)->GetActiveChild());
    return child ? child->GetDocumentView() : nullptr;
}

void MainFrameWindow::OnChildActivated(ChildFrame* child, bool active)
{
    if (active && child && child->GetDocument())
        SetTitle("Zelk PDF - " + child->GetDocument()->GetUserReadableName());
    else if (!GetActiveChild())
        SetTitle("Zelk PDF");
}

int32_t MainFrameWindow::OnOpenStoredFile()
{
    std::u16string path;
    if (!App::ReadStoredFile(path))
        return -1;
    Application* application = GetGuiApplication();
    const bool opened = application && application->GetOpenManager().Open(CUString(path).ToUtf8());
    Show(true);
    Raise();
    return opened ? 0 : -1;
}

void MainFrameWindow::OnClose(wxCloseEvent& event)
{
    // The views stop drawing before their windows go.
    if (GetDocumentManager() && !GetDocumentManager()->Clear(!event.CanVeto())) {
        event.Veto();
        return;
    }
    event.Skip();
}

} // namespace Zelk::Gui
