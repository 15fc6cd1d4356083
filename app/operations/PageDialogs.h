#pragma once

// The page dialogs' windows: delete, insert, move and rotate pages, the page background and the
// image resolution dialog. Each keeps its choices in its window-free model and only carries the
// controls, whose window ids are the layout's control ids; OK asks the model and shows its warning
// (the dialog stays open) or closes.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "app/operations/core/PagesDialogModel.h"
#include "app/shell/dialogs/SkinDialog.h"

class wxChoice;
class wxColourPickerCtrl;
class wxRadioButton;
class wxTextCtrl;
class wxButton;
class wxSpinCtrl;

namespace Zelk {
class Document;
}

namespace Zelk::App {
class RangeEdit;
class DocumentView;
} // namespace Zelk::App

namespace Zelk::Gui {

// The shared part: the page choice radios with the range box, and OK.
class PagesDialog : public App::SkinDialog
{
public:
    // Runs the dialog; whether it ended with OK.
    bool Run() { return ShowModal() == wxID_OK; }

protected:
    PagesDialog(wxWindow* parent, int templateId, const wxString& title, App::PagesDialogModel& model);

    // The radios (control id and choice, the first checked) and the range box, in a group box
    // titled with the text; returns the group's sizer.
    struct ChoiceRadio
    {
        int id;
        App::PageChoice choice;
        uint32_t text;
        bool colon = false;
    };
    wxSizer* MakeRangeGroup(const wxString& title, const std::vector<ChoiceRadio>& radios, int rangeId,
                            int labelId);
    // The OK and Cancel buttons, OK with the caption.
    wxSizer* MakeButtons(const wxString& okCaption);
    // What OK answers; the dialog closes when it closes.
    virtual App::OkAnswer Ok() = 0;
    // The page count an open range of the range box ends at.
    virtual int32_t RangeBound() const { return m_model.GetPageCount(); }
    virtual void OnChoice(App::PageChoice) {}
    void EnableRangeBox();

    App::PagesDialogModel& m_model;
    App::RangeEdit* m_rangeBox = nullptr;
    wxButton* m_ok = nullptr;

private:
    void OnOk();
};

class DeletePagesDialog final : public PagesDialog
{
public:
    static constexpr int kTemplateId = 3600;
    DeletePagesDialog(wxWindow* parent, int32_t pageCount, int32_t currentPage);
    // The pages to delete after OK; empty when the dialog ends as a cancel.
    std::vector<App::PageRange> RunForRanges();

private:
    App::OkAnswer Ok() override { return m_delete.Ok(); }
    App::DeletePagesModel m_delete;
};

class InsertPagesDialog final : public PagesDialog
{
public:
    static constexpr int kTemplateId = 3800;
    InsertPagesDialog(wxWindow* parent, int32_t pageCount, int32_t currentPage);
    App::InsertPagesModel& Model() { return m_insert; }
    // The open-file dialog's part once a file was picked: loaded with its password asked.
    void BrowseTo(const wxString& path);
    // Browse asks for the file through the function (empty: cancelled) instead of the toolkit's
    // open-file dialog, which tests cannot answer with a path.
    using PathAsker = std::function<wxString(wxWindow&)>;
    void SetPathAsker(PathAsker ask) { m_askPath = std::move(ask); }
    // The toolkit's open-file dialog for PDF files; empty when cancelled.
    static wxString AskSourcePath(wxWindow& parent);

private:
    App::OkAnswer Ok() override;
    int32_t RangeBound() const override { return m_insert.GetSourcePageCount(); }
    void OnBrowse();
    void OnPathChanged();
    void OnPositionChanged();
    void UpdateSourceControls();

    App::InsertPagesModel m_insert;
    wxRadioButton* m_blank = nullptr;
    wxRadioButton* m_fromFile = nullptr;
    wxTextCtrl* m_count = nullptr;
    wxTextCtrl* m_path = nullptr;
    wxButton* m_browse = nullptr;
    wxRadioButton* m_allPages = nullptr;
    wxRadioButton* m_rangeRadio = nullptr;
    wxChoice* m_direction = nullptr;
    std::vector<wxRadioButton*> m_positionRadios;
    wxTextCtrl* m_typedPage = nullptr;
    PathAsker m_askPath;
};

class RelocatePagesDialog final : public PagesDialog
{
public:
    static constexpr int kTemplateId = 4000;
    RelocatePagesDialog(wxWindow* parent, int32_t pageCount, int32_t currentPage);
    App::RelocatePagesModel& Model() { return m_move; }

private:
    App::OkAnswer Ok() override { return m_move.Ok(); }
    void OnTargetChanged();

    App::RelocatePagesModel m_move;
    wxChoice* m_direction = nullptr;
    wxTextCtrl* m_typedPage = nullptr;
};

class RotatePagesDialog final : public PagesDialog
{
public:
    static constexpr int kTemplateId = 4200;
    RotatePagesDialog(wxWindow* parent, int32_t pageCount, int32_t currentPage, int32_t presetRotation);
    App::RotatePagesModel& Model() { return m_rotate; }

private:
    App::OkAnswer Ok() override { return m_rotate.Ok(); }
    void OnChoice(App::PageChoice choice) override;
    void OnPaint();

    App::RotatePagesModel m_rotate;
};

class PageBackgroundDialog final : public PagesDialog
{
public:
    static constexpr int kTemplateId = 7500;
    PageBackgroundDialog(wxWindow* parent, int32_t pageCount, int32_t currentPage, App::DocumentView& view);
    App::PageBackgroundModel& Model() { return m_background; }

private:
    App::OkAnswer Ok() override;

    App::PageBackgroundModel m_background;
    App::DocumentView& m_view;
    wxColourPickerCtrl* m_picker = nullptr;
};

class ImageResolutionDlg final : public App::SkinDialog
{
public:
    static constexpr int kTemplateId = 6100;
    // change runs the resolution change with the accepted value.
    ImageResolutionDlg(wxWindow* parent, const App::ImageResolutionModel& model,
                       std::function<void(int32_t)> change);

private:
    void OnOk();

    App::ImageResolutionModel m_model;
    std::function<void(int32_t)> m_change;
    wxSpinCtrl* m_value = nullptr;
};

} // namespace Zelk::Gui
