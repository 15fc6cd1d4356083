#pragma once

// PanesManager: the docking panes of the form tools, pane 6600 "Form Properties" and pane 6601
// "Form Hierarchy", as panes of the main frame's AUI manager. Until the form panes proper come,
// each view is an empty panel, attached to its pane when the pane is first shown; the widget and
// the form they were last given are kept for them. The main frame owns the manager; the AUI
// manager and the frame are borrowed, and the panes' windows belong to the frame.
#include <wx/aui/framemanager.h>

#include <cstdint>

#include "app/commands/core/services/SidePanes.h"

namespace Zelk::Gui {

class PanesManager final : public App::PanesManager
{
public:
    static constexpr uint32_t kFormPropertiesPane = 6600;
    static constexpr uint32_t kFormHierarchyPane = 6601;

    PanesManager(wxAuiManager& manager, wxWindow& frame) : m_manager(manager), m_frame(frame) {}

    // Adds both panes, hidden, with their captions; a second call does nothing.
    void Create(App::MainFrame& frame) override;
    void ShowFormPropertiesPane(bool show) override { ShowPane(kFormPropertiesPane, show); }
    void ShowSelectedWidget(Zelk::WidgetAnnotation* widget) override { m_widget = widget; }
    void UpdateHierarchyPane(Zelk::AcroForm* form) override { m_form = form; }
    void UpdateCaptions() override;

    // Shows (attaching its view on the first showing) or hides the pane; nothing before Create or
    // for another id.
    void ShowPane(uint32_t id, bool show);
    bool IsCreated() const { return m_created; }
    bool IsAttached(uint32_t id) const;
    Zelk::WidgetAnnotation* GetSelectedWidget() const { return m_widget; }
    Zelk::AcroForm* GetHierarchyForm() const { return m_form; }

private:
    struct Pane
    {
        uint32_t id;
        wxWindow* holder = nullptr;
        wxWindow* view = nullptr;
    };
    Pane* Find(uint32_t id);

    wxAuiManager& m_manager;
    wxWindow& m_frame;
    bool m_created = false;
    Pane m_panes[2] = {{kFormPropertiesPane}, {kFormHierarchyPane}};
    Zelk::WidgetAnnotation* m_widget = nullptr;
    Zelk::AcroForm* m_form = nullptr;
};

} // namespace Zelk::Gui
