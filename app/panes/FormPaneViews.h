#pragma once

// The views of the two form panes. The properties view shows the selected form widget's rows
// (FormPropertiesModel) in a property grid below a toolbar that switches between the properties
// and the events page, and hands every edited row to the model, which changes the widget as one
// undoable step of its view's record. The hierarchy view holds an empty tree. The widget shown is
// borrowed: the callers pass null before its view goes.
#include <functional>
#include <memory>
#include <vector>

#include "app/commands/core/services/EngineTypes.h"
#include "app/panes/PaneView.h"
#include "app/panes/core/FormPropertiesModel.h"

class wxPropertyGrid;
class wxPropertyGridEvent;
class wxPGProperty;
class wxToolBar;
class wxCommandEvent;

namespace Zelk {
class WidgetAnnotation;
}

namespace Zelk::Gui {

class GUIWidgetAnnotation;
class TreeView;
class WrapperHost;

class FormPropertiesPaneView final : public PaneView
{
public:
    static constexpr int kPropertiesTool = 6853;
    static constexpr int kEventsTool = 6854;

    // The widget whose properties the pane shows; null clears the grid. Rebuilds the grid. The
    // wrapper's view must outlive the pane's showing it (its callers pass null before it goes).
    void ShowWidget(GUIWidgetAnnotation* widget);
    GUIWidgetAnnotation* GetWidget() const { return m_widget; }
    // The pane's texts in the current language: the grid rebuilt, the tools re-captioned.
    void UpdateTexts();
    int GetTextUpdateCount() const { return m_textUpdates; }

    // The page shown; the tools' command.
    App::FormPropertiesModel::Page GetPage() const { return m_page; }
    void ShowPage(App::FormPropertiesModel::Page page);
    bool IsEditable() const { return m_editable; }
    wxPropertyGrid* GetGrid() const { return m_grid; }
    wxToolBar* GetToolBar() const { return m_toolBar; }
    // The grid's row of the caption's UI id; null when none is shown.
    wxPGProperty* FindRow(int32_t id) const;
    // A dialog row's button: opens the row's dialog (the value list, the icon, an event's actions).
    void OnItemButton(int32_t id);

    // The ready file's lines of the pane: "tool", "cat" and "grid" lines in screen pixels.
    std::string DescribeForReadyFile() const;

protected:
    wxWindow* CreateContent() override;

private:
    void Rebuild();
    void LayOut();
    void OnSize(wxSizeEvent& event);
    void OnTool(wxCommandEvent& event);
    void OnChanged(wxPropertyGridEvent& event);
    void Refresh(const App::PropertyRow& row);
    std::unique_ptr<App::FormPropertiesModel> MakeModel() const;
    void AfterChange();

    wxPropertyGrid* m_grid = nullptr;
    wxToolBar* m_toolBar = nullptr;
    // The wrapper given, for identity only: the view may wrap its pages afresh (after a save, a
    // page edit) while the pane shows the widget, so what the pane uses is taken when it is given.
    GUIWidgetAnnotation* m_widget = nullptr;
    std::shared_ptr<WidgetAnnotation> m_shown;
    WrapperHost* m_view = nullptr;
    int32_t m_kind = 0;
    int32_t m_pageIndex = -1;
    std::unique_ptr<App::FormPropertiesModel> m_model;
    bool m_editable = true;
    App::FormPropertiesModel::Page m_page = App::FormPropertiesModel::Page::Properties;
    int m_textUpdates = 0;
};

class FormHierarchyPaneView final : public PaneView
{
public:
    static constexpr int kTreeId = 255;

    void SetForm(Zelk::AcroForm* form) { m_form = form; }
    Zelk::AcroForm* GetForm() const { return m_form; }

protected:
    wxWindow* CreateContent() override;

private:
    Zelk::AcroForm* m_form = nullptr;
};

} // namespace Zelk::Gui
