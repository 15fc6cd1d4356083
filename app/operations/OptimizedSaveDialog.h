#pragma once

// OptimizedSaveDialog: the "Save Optimizer" with its "Images" and "Metadata" pages, which edit
// the process-wide optimize records. OK stores every page into its record; Cancel stores nothing.
// The pages' rules (the edits' ranges, the enabling, the three-state boxes) are the window-free
// models of app/operations/core/OptimizeSettingsModel.h.
#include <memory>
#include <vector>

#include "app/shell/dialogs/SkinDialog.h"

class wxNotebook;

namespace Zelk::Gui {

// A page that writes its controls into its record on OK.
class OptimizedSavePage
{
public:
    virtual ~OptimizedSavePage() = default;
    virtual void StoreSettings() = 0;
};

class OptimizedSaveDialog final : public App::SkinDialog
{
public:
    static constexpr int kTemplateId = 7050;
    static constexpr int kTabsId = 7069;

    explicit OptimizedSaveDialog(wxWindow* parent);

    wxNotebook* GetTabs() const { return m_tabs; }

private:
    void OnOk(wxCommandEvent& event);

    wxNotebook* m_tabs = nullptr;
    std::vector<OptimizedSavePage*> m_pages; // owned by the notebook
};

} // namespace Zelk::Gui
