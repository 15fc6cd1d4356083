/*
 * Builds the two pages of the save optimizer and moves values between their controls and the
 * process-wide optimize settings. Each image group copies its settings when built, has typed
 * numbers checked when focus leaves an edit, and enables only what the chosen lists call for. The
 * metadata page works the other way round: a click changes a model, and every box is then redrawn
 * from it. OK asks each page in turn to store what it shows, then lets the toolkit close the
 * dialog.
 */
#include "app/operations/OptimizedSaveDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <array>
#include <optional>

#include "app/operations/DialogTexts.h"
#include "app/operations/core/OptimizeSettingsModel.h"
#include "app/shell/controls/ColorStatic.h"
#include "engine/objects/file/OptimizeSettings.h"

namespace Zelk::Gui {

namespace {

// The labels' colour, RGB(8, 55, 114) in Windows order.
constexpr uint32_t kLabelColour = 8 | (55 << 8) | (114 << 16);

// The ids of one group's controls, in the order of the group's rows.
struct GroupIds
{
    int box, downsampleLabel, downsampling, target, aboveLabel, threshold, dpiLabel, compressionLabel,
        compression, qualityLabel, quality, tileLabel, tile;
};
// The values are matched to the fields by position only, so a field moved in GroupIds shifts the
// ids in all three tables. The order is that of the rows, not of the numbers: here the label 7072
// stands before its list 7071.
constexpr GroupIds kColourIds{7070, 7072, 7071, 7073, 7075, 7074, 7076, 7080, 7077, 7081, 7078, 7082, 7079};
constexpr GroupIds kGreyIds{7083, 7085, 7084, 7086, 7087, 7089, 7088, 7090, 7091, 7092, 7093, 7094, 7095};
// The two -1 stand for the tile label and edit, which the constructor does not create for bilevel
// images.
constexpr GroupIds kBilevelIds{7096, 7098, 7097, 7099, 7100, 7102, 7101, 7103, 7104, 7105, 7106, -1, -1};

int32_t EditValue(const wxTextCtrl* edit)
{
    return App::ReadEditNumber(edit->GetValue().utf8_string());
}

// The position of a text is the value kept in the settings, so the order of the ids matters. A
// selection outside the list, such as 4 in a list of four, leaves nothing selected.
wxChoice* MakeList(wxWindow* parent, int id, std::initializer_list<uint32_t> texts, int32_t selection)
{
    auto* list = new wxChoice(parent, id);
    for (const uint32_t text : texts)
        list->Append(UiText(text));
    if (selection >= 0 && selection < static_cast<int32_t>(list->GetCount()))
        list->SetSelection(selection);
    return list;
}

// One group of the Images page: its lists and edits, their checks and their enabling.
class ImageGroup
{
public:
    ImageGroup(wxWindow* parent, wxSizer& sizer, const GroupIds& ids, int32_t kind)
        : m_kind(kind), m_bilevel(kind == ImageOptimizeSettings::kBilevel),
          m_group(ImageOptimizeSettings::Instance().GetGroup(kind)), m_edits(m_group)
    {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, UiText(static_cast<uint32_t>(ids.box)));
        wxWindow* area = box->GetStaticBox();
        area->SetId(ids.box);
        area->SetFont(area->GetFont().Bold());
        // Only the control id differs between the groups; the text is shared. The grey group's
        // label has id 7085 but shows text 7072, as the colour one does.
        auto label = [&](int id, uint32_t text) {
            return new App::ColorStatic(area, id, kLabelColour, UiText(text));
        };
        auto edit = [&](int id, int32_t value) {
            auto* control = new wxTextCtrl(area, id, wxString::Format("%d", value));
            // The handler captures the group's address, so the group may not be moved while its
            // edits live. Skip passes the event on, since the native edit has to see the focus
            // loss itself.
            control->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
                Validate();
                event.Skip();
            });
            return control;
        };
        auto* resolutions = new wxBoxSizer(wxHORIZONTAL);
        resolutions->Add(label(ids.downsampleLabel, 7072), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        m_downsampling = MakeList(area, ids.downsampling, {7107, 7108, 7109, 7110}, m_group.downsampling);
        resolutions->Add(m_downsampling, 0, wxRIGHT, 4);
        m_target = edit(ids.target, m_group.targetResolution);
        resolutions->Add(m_target, 0, wxRIGHT, 4);
        m_aboveLabel = label(ids.aboveLabel, 7075);
        resolutions->Add(m_aboveLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        m_threshold = edit(ids.threshold, m_group.thresholdResolution);
        resolutions->Add(m_threshold, 0, wxRIGHT, 4);
        m_dpiLabel = label(ids.dpiLabel, 7076);
        resolutions->Add(m_dpiLabel, 0, wxALIGN_CENTER_VERTICAL);
        box->Add(resolutions, 0, wxALL, 4);

        auto* encoding = new wxBoxSizer(wxHORIZONTAL);
        encoding->Add(label(ids.compressionLabel, 7080), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        // What an index means depends on the kind: 1 is text 7115 for bilevel images and text 7112
        // for the others.
        m_compression =
            m_bilevel ? MakeList(area, ids.compression, {7111, 7115, 7116, 7114, 7117}, m_group.compression)
                      : MakeList(area, ids.compression, {7111, 7112, 7113, 7114}, m_group.compression);
        encoding->Add(m_compression, 0, wxRIGHT, 4);
        m_qualityLabel = label(ids.qualityLabel, 7081);
        encoding->Add(m_qualityLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        // A bilevel group still gets a list, empty and then hidden, so m_quality is not null
        // there. Its m_tile does stay null, which Validate tests.
        m_quality = m_bilevel ? new wxChoice(area, ids.quality)
                              : MakeList(area, ids.quality, {7118, 7119, 7120, 7121, 7122}, m_group.quality);
        encoding->Add(m_quality, 0, wxRIGHT, 4);
        if (m_bilevel) {
            // Bilevel images have no quality to choose.
            m_qualityLabel->Hide();
            m_quality->Hide();
        } else {
            m_tileLabel = label(ids.tileLabel, 7082);
            encoding->Add(m_tileLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
            m_tile = edit(ids.tile, m_group.tileSize);
            encoding->Add(m_tile, 0);
        }
        box->Add(encoding, 0, wxALL, 4);
        sizer.Add(box, 0, wxEXPAND | wxALL, 6);

        m_downsampling->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ApplyEnabling(); });
        m_compression->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ApplyEnabling(); });
        // Setting a list's selection from code sends no event, so the first state has to be
        // applied by hand, once every control it touches exists.
        ApplyEnabling();
    }

    void Store() const
    {
        // Starting from the copy taken at construction keeps the fields that have no control here:
        // a bilevel group writes back the quality and tile size it was loaded with.
        ImageOptimizeGroup group = m_group;
        group.downsampling = m_downsampling->GetSelection();
        group.targetResolution = EditValue(m_target);
        group.thresholdResolution = EditValue(m_threshold);
        group.compression = m_compression->GetSelection();
        if (!m_bilevel) {
            group.quality = m_quality->GetSelection();
            group.tileSize = EditValue(m_tile);
        }
        ImageOptimizeSettings::Instance().SetGroup(m_kind, group);
    }

private:
    // Focus left one of the edits: each edit whose text changed is checked, the target first.
    void Validate()
    {
        // LeaveTarget is given the threshold as well, so when the target has changed the threshold
        // is not checked again in the same pass. A threshold changed alone takes the second
        // branch.
        if (EditValue(m_target) != m_edits.GetTarget())
            m_edits.LeaveTarget(EditValue(m_target), EditValue(m_threshold));
        else if (EditValue(m_threshold) != m_edits.GetThreshold())
            m_edits.LeaveThreshold(EditValue(m_threshold));
        if (m_tile && EditValue(m_tile) != m_edits.GetTile())
            m_edits.LeaveTile(EditValue(m_tile));
        Show(m_target, m_edits.GetTarget());
        Show(m_threshold, m_edits.GetThreshold());
        if (m_tile)
            Show(m_tile, m_edits.GetTile());
    }
    static void Show(wxTextCtrl* edit, int32_t value)
    {
        // An edit that already reads as the wanted number keeps its text as typed. The empty text
        // is tested apart, so it is filled in whatever number it reads as. ChangeValue, unlike
        // SetValue, sends no text event.
        if (EditValue(edit) != value || edit->GetValue().empty())
            edit->ChangeValue(wxString::Format("%d", value));
    }
    void ApplyEnabling()
    {
        const App::ImageGroupEnabling enabling = App::GetImageGroupEnabling(
            m_downsampling->GetSelection(), m_compression->GetSelection(), m_bilevel);
        // The casts give the braced list a single element type, without which the loop could not
        // deduce one.
        for (wxWindow* control : {static_cast<wxWindow*>(m_target), static_cast<wxWindow*>(m_aboveLabel),
                                  static_cast<wxWindow*>(m_threshold), static_cast<wxWindow*>(m_dpiLabel)})
            control->Enable(enabling.resolutions);
        if (!m_bilevel) {
            m_qualityLabel->Enable(enabling.quality);
            m_quality->Enable(enabling.quality);
            m_tileLabel->Enable(enabling.tileSize);
            m_tile->Enable(enabling.tileSize);
        }
    }

    int32_t m_kind;
    bool m_bilevel;
    // The settings as they were when the group was built. It must be declared before m_edits,
    // which is initialised from it.
    ImageOptimizeGroup m_group;
    App::ImageGroupEdits m_edits;
    wxChoice* m_downsampling = nullptr;
    wxTextCtrl* m_target = nullptr;
    wxWindow* m_aboveLabel = nullptr;
    wxTextCtrl* m_threshold = nullptr;
    wxWindow* m_dpiLabel = nullptr;
    wxChoice* m_compression = nullptr;
    wxWindow* m_qualityLabel = nullptr;
    wxChoice* m_quality = nullptr;
    wxWindow* m_tileLabel = nullptr;
    wxTextCtrl* m_tile = nullptr;
};

class ImagesPage final : public wxPanel, public OptimizedSavePage
{
public:
    explicit ImagesPage(wxWindow* parent) : wxPanel(parent, 7051)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_groups[0].emplace(this, *sizer, kColourIds, ImageOptimizeSettings::kColour);
        m_groups[1].emplace(this, *sizer, kGreyIds, ImageOptimizeSettings::kGrey);
        m_groups[2].emplace(this, *sizer, kBilevelIds, ImageOptimizeSettings::kBilevel);
        SetSizer(sizer);
    }
    void StoreSettings() override
    {
        for (const auto& group : m_groups)
            group->Store();
    }

private:
    // Optional lets each group be built in place by emplace once the panel exists. ImageGroup then
    // needs neither a default constructor nor a move, which the handlers bound to its address
    // would not survive.
    std::array<std::optional<ImageGroup>, 3> m_groups;
};

// The model m_choices holds the state and the boxes only show it: a click is reported to the model
// and then all boxes are set again, so a choice that alters others shows at once.
class MetadataPage final : public wxPanel, public OptimizedSavePage
{
public:
    explicit MetadataPage(wxWindow* parent)
        : wxPanel(parent, 7052), m_choices(MetadataOptimizeSettings::Instance())
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // The id serves as the text id too. The indent draws the tree: level 2 starts 6 + 2 * 18 =
        // 42 pixels from the left.
        auto box = [&](int id, bool threeState, int indent) {
            // wxCHK_3STATE alone lets the code set the undetermined state, but not the user by
            // clicking.
            auto* check = new wxCheckBox(this, id, UiText(static_cast<uint32_t>(id)), wxDefaultPosition,
                                         wxDefaultSize, threeState ? wxCHK_3STATE : wxCHK_2STATE);
            sizer->AddSpacer(6);
            sizer->Add(check, 0, wxLEFT, 6 + indent * 18);
            return check;
        };
        m_remove = box(7123, true, 0);
        m_leaves[App::MetadataChoices::kDocument] = box(7124, false, 1);
        m_leaves[App::MetadataChoices::kPages] = box(7125, false, 1);
        m_external = box(7126, true, 1);
        m_leaves[App::MetadataChoices::kForms] = box(7127, false, 2);
        m_leaves[App::MetadataChoices::kImages] = box(7128, false, 2);
        m_leaves[App::MetadataChoices::kFonts] = box(7129, false, 1);
        m_leaves[App::MetadataChoices::kColorSpaces] = box(7130, false, 1);
        SetSizer(sizer);
        m_remove->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            m_choices.ClickRemoveMetadata();
            ShowChoices();
        });
        m_external->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            m_choices.ClickExternalObjects();
            ShowChoices();
        });
        // Each leaf value is an index into m_leaves, so all of them must have been given a box
        // above, or this loop would call through null.
        for (int leaf = 0; leaf < App::MetadataChoices::kLeafCount; ++leaf) {
            m_leaves[static_cast<size_t>(leaf)]->Bind(wxEVT_CHECKBOX, [this, leaf](wxCommandEvent&) {
                m_choices.ClickLeaf(static_cast<App::MetadataChoices::Leaf>(leaf));
                ShowChoices();
            });
        }
        ShowChoices();
    }
    void StoreSettings() override { m_choices.Store(MetadataOptimizeSettings::Instance()); }

private:
    static wxCheckBoxState ToWx(App::CheckState state)
    {
        return state == App::CheckState::Checked         ? wxCHK_CHECKED
               : state == App::CheckState::Indeterminate ? wxCHK_UNDETERMINED
                                                         : wxCHK_UNCHECKED;
    }
    void ShowChoices()
    {
        // Setting a box from code sends no checkbox event, so this does not call the click
        // handlers again.
        m_remove->Set3StateValue(ToWx(m_choices.GetRemoveMetadata()));
        m_external->Set3StateValue(ToWx(m_choices.GetExternalObjects()));
        for (int leaf = 0; leaf < App::MetadataChoices::kLeafCount; ++leaf)
            m_leaves[static_cast<size_t>(leaf)]->SetValue(
                m_choices.IsChecked(static_cast<App::MetadataChoices::Leaf>(leaf)));
    }

    App::MetadataChoices m_choices;
    wxCheckBox* m_remove = nullptr;
    wxCheckBox* m_external = nullptr;
    std::array<wxCheckBox*, App::MetadataChoices::kLeafCount> m_leaves{};
};

} // namespace

OptimizedSaveDialog::OptimizedSaveDialog(wxWindow* parent)
    : App::SkinDialog(parent, kTemplateId, UiText(kTemplateId), wxDefaultSize)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_tabs = new wxNotebook(this, kTabsId);
    auto* images = new ImagesPage(m_tabs);
    auto* metadata = new MetadataPage(m_tabs);
    m_tabs->AddPage(images, UiText(7051), true);
    m_tabs->AddPage(metadata, UiText(7052));
    m_pages = {images, metadata};
    sizer->Add(m_tabs, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK, UiText(300));
    auto* cancel = new wxButton(this, wxID_CANCEL, UiText(301));
    buttons->AddButton(ok);
    buttons->AddButton(cancel);
    buttons->Realize();
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);
    ok->Bind(wxEVT_BUTTON, &OptimizedSaveDialog::OnOk, this);
    UpdateFonts();
}

void OptimizedSaveDialog::OnOk(wxCommandEvent& event)
{
    // Focus leaving an edit checks it; the values as they stand now are stored.
    for (OptimizedSavePage* page : m_pages)
        page->StoreSettings();
    // Without Skip the toolkit's own handling of the OK button would not run and the dialog would
    // stay open.
    event.Skip();
}

} // namespace Zelk::Gui
