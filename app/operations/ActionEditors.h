#pragma once

// The editors of an action chain: the action list a host dialog embeds (PDFActionControl) and the
// small editors of each kind of action: a web address (EditURIDialog), a script
// (JavaScriptActionDialog with its CodeEdit) and a page position picked in a document view
// (SelectDestinationDialog). The chain's rules are the ActionListModel's; these windows show it.
#include <functional>
#include <memory>
#include <string>

#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "app/operations/core/ActionListModel.h"
#include "app/panes/TreeView.h"
#include "app/shell/dialogs/SkinDialog.h"
#include "app/shell/images/SmartBitmap.h"

namespace Zelk::App {
class DocumentView;
class PDFDocument;
class UnborderButton;
} // namespace Zelk::App

namespace Zelk::Gui {

// A multi-line edit in which Tab inserts four spaces over the selection instead of moving the
// focus.
class CodeEdit : public wxTextCtrl
{
public:
    CodeEdit(wxWindow* parent, wxWindowID id, const wxString& text);

private:
    void OnKeyDown(wxKeyEvent& event);
};

class JavaScriptActionDialog final : public App::SkinDialog
{
public:
    static constexpr int kTemplateId = 7300;
    static constexpr int kEditId = 7301;
    static constexpr int kMinWidth = 219;
    static constexpr int kMinHeight = 107;

    JavaScriptActionDialog(const std::string& script, wxWindow* parent);
    // The edited text after OK (UTF-8).
    const std::string& GetScript() const { return m_script; }

private:
    std::string m_script;
    CodeEdit* m_edit = nullptr;
};

class EditURIDialog final : public App::SkinDialog
{
public:
    static constexpr int kTemplateId = 5521;
    static constexpr int kComboId = 5570;
    static constexpr int kLabelId = 5571;

    // The caller's address (UTF-8) receives the entered one on OK.
    EditURIDialog(std::string& uri, wxWindow* parent);

private:
    void OnOk();

    std::string& m_uri;
    wxComboBox* m_combo = nullptr;
};

// The small window shown while the user picks a page position in a document view: one per
// process, hidden between uses. The view reads it when the user clicks the position.
class SelectDestinationDialog final : public App::SkinDialog
{
public:
    static constexpr int kTemplateId = 5528;
    static constexpr int kLabelId = 5575;

    // Made on first use, hidden and modeless, as a child of the main window.
    static SelectDestinationDialog& GetInstance();
    // Whether a position is being picked: a view that becomes active then enters picking mode.
    static bool IsPicking() { return s_picking; }
    static void SetPicking(bool picking) { s_picking = picking; }
    // The mode a view picks positions in.
    static constexpr int32_t kPickingMode = 7;

    using wxDialog::Show;
    // Keeps the chain, the view and the host (hidden while picking), clears cancelled, shows.
    void Show(std::shared_ptr<PDFActionTree> tree, App::DocumentView* view, wxWindow* host);
    std::shared_ptr<PDFActionTree> GetActionTree() const { return m_tree; }
    // The view's document; null when none.
    App::PDFDocument* GetDocument() const;
    bool IsCancelled() const { return m_cancelled; }
    // Gives the host back (shown, enabled, modal again over a disabled main window) and hides.
    void Close();
    // The host window while a pick runs.
    wxWindow* GetHost() const { return m_host; }

private:
    explicit SelectDestinationDialog(wxWindow* parent);
    void SetTexts();
    void OnCancel();

    static inline bool s_picking = false;
    std::shared_ptr<PDFActionTree> m_tree;
    bool m_cancelled = false;
    App::DocumentView* m_view = nullptr;
    wxWindow* m_host = nullptr;
    wxStaticText* m_label = nullptr;
    wxButton* m_cancel = nullptr;
};

class PDFActionControl final : public wxPanel
{
public:
    static constexpr int kTemplateId = 7250;
    static constexpr int kChooseLabelId = 7251;
    static constexpr int kArrangeLabelId = 7252;
    static constexpr int kAddId = 7253;
    static constexpr int kUpId = 7254;
    static constexpr int kDownId = 7255;
    static constexpr int kDeleteId = 7256;
    static constexpr int kDeleteAllId = 7257;
    static constexpr int kRowsId = 7258;
    static constexpr int kTypeListId = 7260;

    explicit PDFActionControl(wxWindow* parent);

    // The chain to edit; the first action selected.
    void SetActions(std::shared_ptr<PDFActionTree> tree);
    std::shared_ptr<PDFActionTree> GetActions() const { return m_model.GetActions(); }
    App::ActionListModel& GetModel() { return m_model; }
    // Rows and buttons shown afresh from the model.
    void ShowChain();
    // Where "Go to a Page" finds the view to pick in (the main window's active view by default).
    void SetViewSource(std::function<App::DocumentView*()> source) { m_viewSource = std::move(source); }
    // Opens the row's script for editing when it is a script action (a double click).
    void EditScript(App::ActionTreeController::Node* node);

private:
    void OnAdd();
    void OnPaint(wxPaintEvent& event);

    App::ActionListModel m_model;
    wxListBox* m_types = nullptr;
    // The rows: icon and text, the selected row's text in dark blue.
    TreeView* m_rows = nullptr;
    App::UnborderButton* m_buttons[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    std::function<App::DocumentView*()> m_viewSource;
};

} // namespace Zelk::Gui
