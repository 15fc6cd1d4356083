#pragma once

// FormTemplateWizard: the New Form Assistant. A pale panel at the left lists the steps
// (WizardTaskPanel, drawn from WizardSteps), the current step's page shows at the right, and Back,
// Next (Finish at the last step) and Cancel move through them; a click on a step jumps there. The
// pages: Getting Started (a blank form or one from a template), Document Setup (the template),
// the company's name, logo, address and contact, and Form Return Setup (the Email and Print
// buttons). The answers are read after the dialog ends with OK.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <functional>
#include <map>

#include "app/operations/core/FormTemplates.h"
#include "app/operations/core/WizardSteps.h"
#include "app/shell/dialogs/SkinDialog.h"

namespace Zelk::Gui {

// The task panel: one row per visible step; the current one bold over a highlight, disabled
// ones grey. A click on a row reports its item index.
class WizardTaskPanel final : public wxPanel
{
public:
    static constexpr int kId = 8000;

    WizardTaskPanel(wxWindow* parent, const App::WizardSteps& steps, const wxRect& rect,
                    std::function<void(int32_t index)> clicked);
    // The row of each visible item, in panel coordinates (empty for hidden items).
    wxRect GetItemRect(int32_t index) const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnClick(wxMouseEvent& event);
    // Lays the rows out with the fonts given; the heights follow the captions.
    void Layout(wxDC& dc) const;

    const App::WizardSteps& m_steps;
    std::function<void(int32_t)> m_clicked;
    mutable std::vector<wxRect> m_rows;
};

class FormTemplateWizard final : public App::SkinDialog
{
public:
    static constexpr int kTemplateId = 8000;
    static constexpr int kBackId = 8001;
    static constexpr int kNextId = 8002;

    explicit FormTemplateWizard(wxWindow* parent);
    // Takes its lines out of the ready file.
    ~FormTemplateWizard() override;

    bool IsBasedOnTemplate() const { return m_steps.IsBasedOnTemplate(); }
    // The template's command (8055, 8057, 8059 or 8060); -1 for no choice.
    int32_t GetTemplateCommand() const;
    // What the person entered.
    App::FormTemplateAnswers GetAnswers() const;

    const App::WizardSteps& GetSteps() const { return m_steps; }
    // The page of the item id; null for an id without a page.
    wxWindow* GetPage(int32_t itemId) const;
    WizardTaskPanel* GetTaskPanel() const { return m_panel; }
    // The message shown when Finish finds the Email box checked without an address; a message
    // box unless replaced (tests record it).
    void SetMessageShower(std::function<void(const wxString&)> show) { m_showMessage = std::move(show); }

private:
    void AddPages();
    wxPanel* NewPage(int32_t itemId);
    void ShowCurrent();
    void OnNext();
    void OnBack();
    void OnPaint(wxPaintEvent& event);
    bool Validate(int32_t itemId);
    void UpdateEmailEdit();
    // The assistant's section of the ready file, for the current step.
    void PublishReadyFile();

    App::WizardSteps m_steps;
    WizardTaskPanel* m_panel = nullptr;
    wxButton* m_back = nullptr;
    wxButton* m_next = nullptr;
    std::map<int32_t, wxPanel*> m_pages;
    std::function<void(const wxString&)> m_showMessage;
    // The pages' controls.
    wxRadioButton* m_blank = nullptr;
    wxRadioButton* m_fromTemplate = nullptr;
    wxChoice* m_template = nullptr;
    wxTextCtrl* m_companyName = nullptr;
    wxTextCtrl* m_logoPath = nullptr;
    std::map<int, wxTextCtrl*> m_edits;
    wxCheckBox* m_email = nullptr;
    wxTextCtrl* m_returnEmail = nullptr;
    wxCheckBox* m_print = nullptr;
};

} // namespace Zelk::Gui
