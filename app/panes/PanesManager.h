#pragma once

// PanesManager: the docking panes of the form tools, pane 6600 "Form Properties" and pane 6601
// "Form Hierarchy", on the main frame's AUI manager, with the auto-hide that AUI lacks: an
// auto-hidden pane is a tab on a strip at the frame's right edge, slides out beside the strip on
// a click and back when the focus or a click goes elsewhere in the frame; the pin in its caption
// docks it for good, and pins it back to the strip. Each pane's view is created hidden with the
// frame as parent and attached to its pane the first time the pane shows. The frame owns the
// manager; the AUI manager and the frame are borrowed, and the windows belong to the frame.
#include <wx/aui/framemanager.h>
#include <wx/bitmap.h>
#include <wx/eventfilter.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/core/services/SidePanes.h"

namespace Zelk::Gui {

class AutoHideStrip;
class FormHierarchyPaneView;
class FormPropertiesPaneView;
class GUIWidgetAnnotation;
class PaneView;

class PanesManager final : public App::PanesManager
{
public:
    static constexpr uint32_t kFormPropertiesPane = 6600;
    static constexpr uint32_t kFormHierarchyPane = 6601;
    // The notification a pane sends when it needs its window.
    static constexpr int kPaneNeedsWindow = 1;

    enum class PaneState
    {
        Closed,
        // A tab on the strip, the pane hidden.
        AutoHidden,
        // A tab on the strip, the pane shown beside it until the focus goes elsewhere.
        SlidOut,
        // Shown for good, no tab.
        Docked
    };

    PanesManager(wxAuiManager& manager, wxWindow& frame);
    ~PanesManager() override;

    // Adds both panes (6600 auto-hidden once shown, 6601 closed), their views and the strip; a
    // second call does nothing.
    void Create(App::MainFrame& frame) override;
    // true leaves pane 6600 auto-hidden (a tab on the strip); false closes it.
    void ShowFormPropertiesPane(bool show) override;
    void ShowSelectedWidget(GUIWidgetAnnotation* widget) override;
    void UpdateHierarchyPane(Zelk::AcroForm* form) override;
    // Re-titles both panes (closed ones too), the properties view's texts and the caption font.
    void UpdateCaptions() override;

    // Docks the pane for good, or closes it; nothing before Create or for another id.
    void ShowPane(uint32_t id, bool show);
    void AutoHide(uint32_t id);
    // The tab's click: the auto-hidden pane shows beside the strip.
    void SlideOut(uint32_t id);
    // Every slid-out pane goes back to its tab.
    void SlideBack();
    // The caption's pin: a slid-out pane docks for good, a docked one goes back to the strip.
    void TogglePin(uint32_t id);
    // The pane asks for its window (kPaneNeedsWindow): its view is attached the first time; 1.
    // Any other code: 0.
    int OnPaneNotify(int code, uint32_t id);

    bool IsCreated() const { return m_created; }
    PaneState GetState(uint32_t id) const;
    bool IsAttached(uint32_t id) const;
    // How many times a view was attached (once a pane at most).
    int GetAttachCount() const { return m_attachCount; }
    // The window AUI shows for the pane; null before Create or for another id.
    wxWindow* GetPaneWindow(uint32_t id) const;
    AutoHideStrip* GetStrip() const { return m_strip; }
    FormPropertiesPaneView* GetPropertiesView() const { return m_propertiesView; }
    FormHierarchyPaneView* GetHierarchyView() const { return m_hierarchyView; }
    GUIWidgetAnnotation* GetSelectedWidget() const;
    Zelk::AcroForm* GetHierarchyForm() const;
    // The bar, pane and tab lines of the ready file.
    std::string DescribeForReadyFile() const;

private:
    struct Pane
    {
        uint32_t id;
        wxWindow* holder = nullptr;
        PaneView* view = nullptr;
        bool attached = false;
        PaneState state = PaneState::Closed;
        wxBitmap icon;
    };
    class SlideBackFilter;

    Pane* Find(uint32_t id);
    const Pane* Find(uint32_t id) const;
    void SetState(Pane& pane, PaneState state);
    void Apply();
    bool IsInsideSlidOut(wxWindow* window, const wxPoint* framePoint) const;
    void OnOutsideEvent(wxWindow* window, const wxPoint* framePoint);
    void OnPaneButton(wxAuiManagerEvent& event);
    void OnPaneClose(wxAuiManagerEvent& event);

    wxAuiManager& m_manager;
    wxWindow& m_frame;
    bool m_created = false;
    Pane m_panes[2] = {Pane{kFormPropertiesPane, nullptr, nullptr, false, PaneState::Closed, wxBitmap()},
                       Pane{kFormHierarchyPane, nullptr, nullptr, false, PaneState::Closed, wxBitmap()}};
    // The panes with a tab, in the order they were hidden.
    std::vector<uint32_t> m_tabOrder;
    FormPropertiesPaneView* m_propertiesView = nullptr;
    FormHierarchyPaneView* m_hierarchyView = nullptr;
    AutoHideStrip* m_strip = nullptr;
    std::unique_ptr<wxEventFilter> m_filter;
    int m_attachCount = 0;
};

} // namespace Zelk::Gui
