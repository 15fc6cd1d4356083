#pragma once

// The views of the two form panes. Until the form panes' contents come, each content is an empty
// panel; the properties view keeps the widget it was last given and the hierarchy view the form,
// both borrowed.
#include "app/commands/core/services/EngineTypes.h"
#include "app/panes/PaneView.h"

namespace Zelk::Gui {

class FormPropertiesPaneView final : public PaneView
{
public:
    // The widget whose properties the pane shows; null for none.
    void ShowWidget(Zelk::WidgetAnnotation* widget) { m_widget = widget; }
    Zelk::WidgetAnnotation* GetWidget() const { return m_widget; }
    // The pane's texts in the current language.
    void UpdateTexts() { ++m_textUpdates; }
    int GetTextUpdateCount() const { return m_textUpdates; }

protected:
    wxWindow* CreateContent() override;

private:
    Zelk::WidgetAnnotation* m_widget = nullptr;
    int m_textUpdates = 0;
};

class FormHierarchyPaneView final : public PaneView
{
public:
    void SetForm(Zelk::AcroForm* form) { m_form = form; }
    Zelk::AcroForm* GetForm() const { return m_form; }

protected:
    wxWindow* CreateContent() override;

private:
    Zelk::AcroForm* m_form = nullptr;
};

} // namespace Zelk::Gui
