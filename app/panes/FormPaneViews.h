#pragma once

// The views of the two form panes. Until the properties grid comes, the properties view's content
// is an empty panel; the hierarchy view's is a tree (id 255) without a controller, so without
// rows. The properties view keeps the widget it was last given and the hierarchy view the form,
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
    static constexpr int kTreeId = 255;

    void SetForm(Zelk::AcroForm* form) { m_form = form; }
    Zelk::AcroForm* GetForm() const { return m_form; }

protected:
    wxWindow* CreateContent() override;

private:
    Zelk::AcroForm* m_form = nullptr;
};

} // namespace Zelk::Gui
