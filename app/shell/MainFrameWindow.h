#pragma once

// MainFrameWindow: the program's main window, a tabbed frame with one tab per open document (AUI), the
// document manager's parent frame. It answers the commands' questions about the active document
// window and takes the files a second start of the program hands over. The application owns it
// as its top window; side bars, panes and the ribbon come to it later.
// The toolkit's settings come first: the tabbed frame's header is empty without them.
#include <wx/defs.h>

#include <wx/aui/framemanager.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>

#include <memory>

#include "app/commands/core/services/ShellServices.h"
#include "app/commands/core/services/SidePanes.h"

namespace Zelk::Gui {

class ChildFrame;

using MainFrameBase = wxDocParentFrameAny<wxAuiMDIParentFrame>;

class MainFrameWindow final : public MainFrameBase, public App::MainFrame
{
public:
    explicit MainFrameWindow(wxDocManager* manager);
    ~MainFrameWindow() override;

    App::DocumentView* GetActiveDocumentView() const override;
    App::PanesManager& GetPanesManager() override { return m_panes; }
    App::SearchDialog& GetSearchDialog() override { return m_search; }
    bool IsWordInstalled() const override { return false; }
    bool IsExcelInstalled() const override { return false; }
    bool IsPowerPointInstalled() const override { return false; }
    void SetAnnotationColor(uint32_t) override {}
    void TogglePane(uint32_t) override {}
    void UpdateDocumentFonts() override {}
    bool EnsureOwnerAccess() override { return false; }

    // Opens the file a second start stored in "File" and brings the window to the front: 0 when
    // it opened, -1 otherwise.
    int32_t OnOpenStoredFile();
    // A child frame was activated or deactivated: the caption names the active document.
    void OnChildActivated(ChildFrame* child, bool active);

private:
    struct NoPanes final : App::PanesManager
    {
        void Create(App::MainFrame&) override {}
        void ShowFormPropertiesPane(bool) override {}
        void ShowSelectedWidget(Zelk::WidgetAnnotation*) override {}
        void UpdateHierarchyPane(Zelk::AcroForm*) override {}
        void UpdateCaptions() override {}
    };
    struct NoSearch final : App::SearchDialog
    {
        void StopSearch() override {}
        void ForgetView(App::DocumentView*) override {}
    };
    void OnClose(wxCloseEvent& event);
    // The command bars: the classic toolbars until the ribbon comes.
    void CreateCommandBars();

    wxAuiManager m_aui;
    NoPanes m_panes;
    NoSearch m_search;
};

} // namespace Zelk::Gui
