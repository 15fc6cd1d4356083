/*
 * Lets the user choose and order the commands of a custom ribbon tab. The left list shows the
 * available commands, the right one the tab, and the buttons between them edit the tab. All edits
 * go to m_model, after which ShowTab redraws the right list and the button states from it; the
 * list boxes hold no state of their own beyond their selections. Only OnOk passes the result to
 * the ribbon, so Cancel simply drops the model with the dialog.
 */
#include "app/operations/CustomTabDlg.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>

#include "app/commands/bars/RibbonBarCreator.h"
#include "app/commands/core/ActionStore.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kTitleText = 2590;
constexpr uint32_t kOkText = 300;
constexpr uint32_t kCancelText = 301;
constexpr int kButtonSize = 26;
constexpr int kArrowSize = 16;
constexpr int kGap = 6;
const wxSize kListSize(220, 300);

enum class Glyph
{
    Right,
    Left,
    DoubleLeft,
    Up,
    Down
};

// The buttons' pictures: dark triangles on a transparent ground.
wxBitmap DrawGlyph(Glyph glyph)
{
    wxBitmap bitmap(kArrowSize, kArrowSize, 32);
    bitmap.UseAlpha();
    {
        // The inner scope ends the memory DC, which releases the bitmap before it is converted
        // below.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(wxPen(wxColour(60, 60, 66)));
        dc.SetBrush(wxBrush(wxColour(60, 60, 66)));
        const auto triangle = [&](wxPoint a, wxPoint b, wxPoint c) {
            const wxPoint points[] = {a, b, c};
            dc.DrawPolygon(3, points);
        };
        switch (glyph) {
        case Glyph::Right:
            // Points lie in the 16 by 16 square of kArrowSize with y running down: here the base
            // is at x = 4 and the tip at (12, 8), so it points right.
            triangle({4, 2}, {12, 8}, {4, 14});
            break;
        case Glyph::Left:
            triangle({12, 2}, {4, 8}, {12, 14});
            break;
        case Glyph::DoubleLeft:
            triangle({8, 2}, {1, 8}, {8, 14});
            triangle({15, 2}, {8, 8}, {15, 14});
            break;
        case Glyph::Up:
            triangle({2, 12}, {8, 4}, {14, 12});
            break;
        case Glyph::Down:
            triangle({2, 4}, {8, 12}, {14, 4});
            break;
        }
    }
    wxImage image = bitmap.ConvertToImage();
    // Every pure white pixel becomes transparent. That is why the ground is cleared to white, and
    // why a glyph must not be drawn in white.
    image.SetMaskColour(255, 255, 255);
    return wxBitmap(image);
}

void Fill(wxListBox& list, const std::vector<App::CustomTabItem>& items)
{
    // Items are appended in the model's order to an unsorted list, so a list box index is also an
    // index into items.
    list.Clear();
    for (const App::CustomTabItem& item : items)
        list.Append(App::ToWxString(item.caption));
}

} // namespace

CustomTabDlg::CustomTabDlg(wxWindow* parent)
    : App::SkinDialog(parent, kTemplateId, App::ToWxString(App::LoadLocalizedCaption(kTitleText)),
                      wxDefaultSize),
      m_model(App::ActionStore::Instance().GetCommandIds(),
              RibbonBarCreator::Instance().GetCustomTabCommandIds())
{
    SetId(kTemplateId);
    m_available = new wxListBox(this, kAvailableId, wxDefaultPosition, kListSize, 0, nullptr, wxLB_EXTENDED);
    m_tab = new wxListBox(this, kTabId, wxDefaultPosition, kListSize, 0, nullptr, wxLB_SINGLE);
    Fill(*m_available, m_model.GetAvailable());

    // The positions here become the indices of m_buttons: 0 add, 1 remove, 2 remove all, 3 up, 4
    // down. The bindings below and ShowTab rely on them, so a change of order must be made in all
    // three places.
    const std::pair<int, Glyph> buttons[] = {{kAddId, Glyph::Right},
                                             {kRemoveId, Glyph::Left},
                                             {kRemoveAllId, Glyph::DoubleLeft},
                                             {kUpId, Glyph::Up},
                                             {kDownId, Glyph::Down}};
    auto* middle = new wxBoxSizer(wxVERTICAL);
    middle->AddStretchSpacer();
    for (int i = 0; i < 5; ++i) {
        m_buttons[i] = new wxBitmapButton(this, buttons[i].first, DrawGlyph(buttons[i].second),
                                          wxDefaultPosition, wxSize(kButtonSize, kButtonSize));
        middle->Add(m_buttons[i], 0, wxALL, kGap / 2);
    }
    middle->AddStretchSpacer();

    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    lists->Add(m_available, 1, wxEXPAND);
    lists->Add(middle, 0, wxEXPAND | wxLEFT | wxRIGHT, kGap);
    lists->Add(m_tab, 1, wxEXPAND);

    auto* ok = new wxButton(this, wxID_OK, App::ToWxString(App::LoadLocalizedString(kOkText)));
    auto* cancel = new wxButton(this, wxID_CANCEL, App::ToWxString(App::LoadLocalizedString(kCancelText)));
    ok->SetDefault();
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->AddStretchSpacer();
    bottom->Add(ok, 0, wxRIGHT, kGap);
    bottom->Add(cancel);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(lists, 1, wxEXPAND | wxALL, 2 * kGap);
    top->Add(bottom, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2 * kGap);
    SetSizerAndFit(top);

    // Add is bound on its own because it needs the selection of the left list; the other four
    // edits take no arguments and share one handler.
    m_buttons[0]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
    const std::pair<int, void (App::CustomTabModel::*)()> edits[] = {{1, &App::CustomTabModel::Remove},
                                                                     {2, &App::CustomTabModel::RemoveAll},
                                                                     {3, &App::CustomTabModel::MoveUp},
                                                                     {4, &App::CustomTabModel::MoveDown}};
    for (const auto& [index, edit] : edits) {
        // The member pointer is copied into the handler, since the table it comes from is gone
        // when the constructor returns.
        m_buttons[index]->Bind(wxEVT_BUTTON, [this, edit = edit](wxCommandEvent&) {
            (m_model.*edit)();
            ShowTab();
        });
    }
    // Tells the model which row was clicked, so that the edit buttons act on the row the user sees
    // selected.
    m_tab->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { m_model.SelectTab(m_tab->GetSelection()); });
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });

    ShowTab();
    UpdateFonts();
    CentreOnParent();
}

void CustomTabDlg::ShowTab()
{
    // Refilling clears the selection, so it is set again from the model, which may have moved it
    // along with a command. Setting it from code sends no list event and so does not call
    // SelectTab again.
    Fill(*m_tab, m_model.GetTab());
    if (m_model.GetTabSelection() != App::CustomTabModel::kNoSelection)
        m_tab->SetSelection(m_model.GetTabSelection());
    m_buttons[1]->Enable(m_model.CanRemove());
    m_buttons[2]->Enable(m_model.CanRemove());
    m_buttons[3]->Enable(m_model.CanMove());
    m_buttons[4]->Enable(m_model.CanMove());
}

void CustomTabDlg::OnAdd()
{
    // The left list allows several rows to be selected, and all of them are added in one step.
    // With none selected the model gets an empty list. Only the right list is refilled afterwards,
    // so added commands stay in the left one.
    wxArrayInt selections;
    m_available->GetSelections(selections);
    std::vector<int32_t> indices(selections.begin(), selections.end());
    m_model.Add(indices);
    ShowTab();
}

// Commit is given the function that rebuilds the ribbon group from the command ids. The dialog
// ends with OK whatever comes of it.
void CustomTabDlg::OnOk()
{
    // A failed write is not told: the tab is rebuilt all the same.
    m_model.Commit(
        [](std::span<const uint32_t> ids) { RibbonBarCreator::Instance().FillCustomGroup(ids); });
    EndModal(wxID_OK);
}

} // namespace Zelk::Gui
