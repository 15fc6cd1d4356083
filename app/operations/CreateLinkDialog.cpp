/*
 * Edits how a link looks and what it does. The constructor reads the link's appearance into four
 * choices and a colour and gives the action control a copy of the link's actions. Until OK the
 * edits stay in the controls and m_color; OnOk then writes both parts to the link, which must
 * outlive the dialog.
 */
#include "app/operations/CreateLinkDialog.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/operations/core/ActionTreeController.h"
#include "app/shell/controls/ColorButton.h"
#include "app/shell/controls/ColorStatic.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"
#include "engine/interactive/annotations/LinkAnnotation.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kNewTitleText = 5520;
constexpr uint32_t kEditTitleText = 5522;
constexpr uint32_t kLabelColour = 0x723708;
// The picture's place, and the room the left column leaves for it.
constexpr int kPictureX = 24;
constexpr int kPictureY = 20;

wxString Text(uint32_t id)
{
    return App::ToWxString(App::LoadLocalizedString(id));
}

} // namespace

CreateLinkDialog::CreateLinkDialog(LinkAnnotation& link, bool newLink, wxWindow* parent)
    : App::SkinDialog(parent, kTemplateId, Text(newLink ? kNewTitleText : kEditTitleText), wxDefaultSize),
      m_link(link), m_picture(5525, "PNG")
{
    const App::LinkAppearance appearance = App::LinkAppearance::Read(link);
    m_color = appearance.color;

    auto* left = new wxBoxSizer(wxVERTICAL);
    // The picture is painted on the dialog itself and is no control, so the sizer knows nothing of
    // it. The spacer keeps its room: a picture 64 pixels high gives 20 + 64 + 8 = 92.
    left->AddSpacer(kPictureY + m_picture.GetHeight() + 8);
    auto* intro = new App::ColorStatic(this, kIntroId, kLabelColour, Text(5554));
    intro->Wrap(230);
    left->Add(intro, 0, wxBOTTOM, 10);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    // The order of the rows fixes the indices in m_choices that ShowEnabling and OnOk use: 0 link
    // style, 1 highlight, 2 thickness, 3 line style. Each labelId serves both as the label's
    // control id and as the id of its text.
    const struct
    {
        int labelId;
        int choiceId;
        std::vector<uint32_t> items;
        int selected;
    } rows[] = {
        {5542, kLinkStyleId, {5556, 5557}, appearance.linkStyle},
        {5543, kHighlightId, {5558, 5559, 5560, 5561}, appearance.highlight},
        {5544, kThicknessId, {5562, 5563, 5564}, appearance.thickness},
        {5548, kLineStyleId, {5565, 5566, 5567}, appearance.lineStyle},
    };
    for (int i = 0; i < 4; ++i) {
        grid->Add(new App::ColorStatic(this, rows[i].labelId, kLabelColour, Text(rows[i].labelId)), 0,
                  wxALIGN_CENTER_VERTICAL);
        m_choices[i] = new wxChoice(this, rows[i].choiceId);
        for (uint32_t item : rows[i].items)
            m_choices[i]->Append(Text(item));
        m_choices[i]->SetSelection(rows[i].selected);
        grid->Add(m_choices[i], 1, wxEXPAND);
    }
    grid->Add(new App::ColorStatic(this, 5549, kLabelColour, Text(5549)), 0, wxALIGN_CENTER_VERTICAL);
    // The button works on m_color through this pointer, so m_color must be set before and OnOk
    // takes the colour from there.
    m_colorButton = new App::CColor_Button(this, kColorId, &m_color, wxDefaultPosition, wxSize(40, 22));
    grid->Add(m_colorButton);
    left->Add(grid);

    m_actions = new PDFActionControl(this);
    // The list works on a copy: only OK hands it to the link.
    m_actions->SetActions(App::CopyActionTree(*link.GetActions()));

    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(left, 0, wxALL, 10);
    columns->Add(m_actions, 0, wxTOP | wxRIGHT, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, Text(300));
    ok->SetDefault();
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, Text(301)));
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(columns);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

    m_choices[0]->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ShowEnabling(); });
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
    Bind(wxEVT_PAINT, &CreateLinkDialog::OnPaint, this);
    // Setting a selection from code sends no choice event, so the first state has to be set by
    // hand.
    ShowEnabling();
    UpdateFonts();
    CentreOnParent();
}

void CreateLinkDialog::ShowEnabling()
{
    // Thickness, line style and colour matter only for a visible link; the highlight stays
    // available either way. Disabled choices keep their selections, and OnOk still passes them on.
    const bool visible = m_choices[0]->GetSelection() == App::LinkAppearance::kVisible;
    m_choices[2]->Enable(visible);
    m_choices[3]->Enable(visible);
    m_colorButton->Enable(visible);
}

void CreateLinkDialog::OnOk()
{
    App::LinkAppearance appearance;
    appearance.linkStyle = m_choices[0]->GetSelection();
    appearance.highlight = m_choices[1]->GetSelection();
    appearance.thickness = m_choices[2]->GetSelection();
    appearance.lineStyle = m_choices[3]->GetSelection();
    appearance.color = m_color;
    // The appearance and the actions are written together, just before the dialog ends. The
    // handler does not skip the event, so the default OK handling does not run and EndModal has to
    // be called here.
    appearance.Apply(m_link);
    m_link.SetActions(m_actions->GetActions());
    EndModal(wxID_OK);
}

void CreateLinkDialog::OnPaint(wxPaintEvent&)
{
    // A paint handler must create a wxPaintDC, or some platforms keep sending paint events for the
    // same area.
    wxPaintDC dc(this);
    m_picture.DrawAt(kPictureX, kPictureY, dc);
}

} // namespace Zelk::Gui
