#include "app/panes/PanesManager.h"

#include <wx/panel.h>
#include <wx/sizer.h>

#include <string>

#include "app/shell/core/texts/Languages.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

wxString Caption(uint32_t id)
{
    return wxString::FromUTF8(CUString(App::LoadLocalizedString(id)).ToUtf8());
}

wxString PaneName(uint32_t id)
{
    return wxString::Format("pane%u", id);
}

} // namespace

void PanesManager::Create(App::MainFrame&)
{
    if (m_created)
        return;
    int row = 0;
    for (Pane& pane : m_panes) {
        pane.holder = new wxPanel(&m_frame, wxID_ANY);
        pane.holder->SetSizer(new wxBoxSizer(wxVERTICAL));
        m_manager.AddPane(pane.holder, wxAuiPaneInfo()
                                           .Name(PaneName(pane.id))
                                           .Caption(Caption(pane.id))
                                           .Right()
                                           .Layer(1)
                                           .Row(0)
                                           .Position(row++)
                                           .BestSize(220, 300)
                                           .CloseButton(true)
                                           .Hide());
    }
    m_created = true;
    m_manager.Update();
}

PanesManager::Pane* PanesManager::Find(uint32_t id)
{
    for (Pane& pane : m_panes) {
        if (pane.id == id)
            return m_created ? &pane : nullptr;
    }
    return nullptr;
}

void PanesManager::ShowPane(uint32_t id, bool show)
{
    Pane* pane = Find(id);
    if (!pane)
        return;
    if (show && !pane->view) {
        pane->view = new wxPanel(pane->holder, wxID_ANY);
        pane->holder->GetSizer()->Add(pane->view, 1, wxEXPAND);
        pane->holder->Layout();
    }
    m_manager.GetPane(pane->holder).Show(show);
    m_manager.Update();
}

bool PanesManager::IsAttached(uint32_t id) const
{
    for (const Pane& pane : m_panes) {
        if (pane.id == id)
            return pane.view != nullptr;
    }
    return false;
}

void PanesManager::UpdateCaptions()
{
    if (!m_created)
        return;
    for (Pane& pane : m_panes)
        m_manager.GetPane(pane.holder).Caption(Caption(pane.id));
    m_manager.Update();
}

} // namespace Zelk::Gui
