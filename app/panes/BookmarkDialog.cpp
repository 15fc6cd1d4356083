/*
 * Ties the bookmark tree and the properties window to the bookmark manager of the bound view.
 * SetView finds the manager, registers this panel as its pane and makes it the tree's controller.
 * From then on the manager reaches the panel through the BookmarkPane overrides, for menus, the
 * properties window and selection changes. Edits in the properties window go straight to the
 * manager, for the node last bound with BindItem.
 */
#include "app/panes/BookmarkDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "app/commands/core/controls/ActionMenus.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"
#include "app/view/DocumentView.h"
#include "engine/document/navigation/PDFOutlineHierarchy.h"

namespace Zelk::Gui {

namespace {

wxString UIText(uint32_t id)
{
    return App::ToWxString(App::LoadLocalizedString(id));
}

constexpr uint32_t kSelectedText = 0xFF15428B;

} // namespace

// ---- The properties window.

BookmarkProperties::BookmarkProperties(wxWindow* parent)
    : App::SkinDialog(parent, kTemplateId, wxString(), wxSize(236, 102),
                      wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    m_styleLabel = new wxStaticText(this, 4607, wxString());
    // The styles are the same words in every language.
    const wxString styles[] = {"Plain", "Bold", "Italic", "Bold & Italic"};
    m_style = new wxChoice(this, kStyleList, wxDefaultPosition, wxDefaultSize, 4, styles);
    m_colourLabel = new wxStaticText(this, 4610, wxString());
    m_colour = new wxColourPickerCtrl(this, kColourButton, *wxBLACK);
    m_close = new wxButton(this, wxID_OK, wxString());

    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->AddGrowableCol(1);
    grid->Add(m_styleLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_style, 1, wxEXPAND);
    grid->Add(m_colourLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_colour, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 8);
    sizer->Add(m_close, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(sizer);

    m_style->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        const int item = m_style->GetSelection();
        // The list index is read as two bits, bold in bit 0 and italic in bit 1: item 2 is italic
        // alone, item 3 is both. The order of the styles array must keep to this.
        if (m_manager && m_node && item >= 0 && item <= 3)
            m_manager->SetStyle(m_node, (item & 1) != 0, (item & 2) != 0);
    });
    m_colour->Bind(wxEVT_COLOURPICKER_CHANGED, [this](wxColourPickerEvent& event) {
        const wxColour colour = event.GetColour();
        if (m_manager && m_node)
            m_manager->SetColour(m_node, 0xFF000000u | (uint32_t(colour.Red()) << 16) |
                                             (uint32_t(colour.Green()) << 8) | colour.Blue());
    });
    m_close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
    // Closing only hides the window, because the pane keeps its pointer and shows the same window
    // again.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
    SetTexts();
    m_style->Disable();
}

void BookmarkProperties::SetTexts()
{
    SetTitle(UIText(4606));
    m_styleLabel->SetLabel(UIText(4607));
    m_colourLabel->SetLabel(UIText(4610));
    m_close->SetLabel(UIText(246));
    UpdateFonts();
    Layout();
}

void BookmarkProperties::BindItem(BookmarkManager* manager, PDFOutlineNode* node)
{
    // Both pointers are borrowed. While either is null, the change handlers do nothing.
    m_manager = manager;
    m_node = node;
}

void BookmarkProperties::EnableEditing(bool enable)
{
    m_style->Enable(enable);
    m_colour->Enable(enable);
}

void BookmarkProperties::ShowStyle(bool bold, bool italic)
{
    // The inverse of the choice handler's bits. Setting the selection from code sends no choice
    // event, so showing a style does not write it back to the manager.
    m_style->SetSelection((italic ? 2 : 0) + (bold ? 1 : 0));
}

void BookmarkProperties::ShowColour(uint32_t argb)
{
    // The alpha byte is dropped: 0xFF15428B shows as red 0x15, green 0x42, blue 0x8B.
    m_colour->SetColour(wxColour((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
}

// ---- The pane.

BookmarkDialog::BookmarkDialog(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    m_tree = new TreeView(this, kTreeId, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN | wxTAB_TRAVERSAL);
    m_tree->SetSelectedTextColour(kSelectedText);
    m_tree->SetDragMode(2);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tree, 1, wxEXPAND);
    SetSizer(sizer);
    m_properties = new BookmarkProperties(this);
    // Return in the tree goes to the selected bookmark; the frame keeps its shortcuts, as the
    // key travels on to it when not taken here.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // This hook sees the key before the focused control does. While a title is being edited,
        // Return is left to the editor, and with a modifier it travels on as well.
        const int key = event.GetKeyCode();
        if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && event.GetModifiers() == wxMOD_NONE &&
            m_manager && !m_tree->GetCore().IsEditing() && !m_manager->IsEmpty()) {
            m_manager->GoToSelected();
            return;
        }
        event.Skip();
    });
}

BookmarkDialog::~BookmarkDialog()
{
    // The manager belongs to the view and can outlive this pane, so it must drop its pointer here.
    if (m_manager)
        m_manager->SetPane(nullptr);
}

void BookmarkDialog::SetView(App::DocumentView* view)
{
    BookmarkManager* manager = nullptr;
    // A null view, or one of another class, gives no manager, and the pane is then left unbound.
    if (auto* documentView = dynamic_cast<DocumentView*>(view))
        manager = &documentView->GetBookmarks();
    // The old manager lets go of the pane only when it is really replaced; binding the same view
    // again keeps the link.
    if (m_manager && m_manager != manager)
        m_manager->SetPane(nullptr);
    m_view = view;
    m_manager = manager;
    // A drag or title edit under way refers to rows of the old controller, so both end before
    // SetController replaces it.
    m_tree->GetCore().EndDrag();
    m_tree->GetCore().FinishEdit(false);
    if (manager)
        manager->SetPane(this);
    m_tree->SetController(manager);
    m_tree->Refresh();
    if (!manager) {
        m_properties->BindItem(nullptr, nullptr);
        m_properties->EnableEditing(false);
    } else {
        // Brings the properties window in line with whatever the tree has selected now, without
        // waiting for a selection change.
        OnBookmarkSelected(*manager, BookmarkManager::ToOutline(m_tree->GetSelected()));
    }
}

void BookmarkDialog::UpdateFonts()
{
    ApplyFonts(*this);
    m_tree->UpdateFont();
    m_properties->SetTexts();
    m_tree->Refresh();
}

std::vector<std::string> BookmarkDialog::GetTitles()
{
    std::vector<std::string> titles;
    if (!m_manager)
        return titles;
    for (App::TreeNode node = m_manager->GetFirst(); node; node = m_manager->GetNextVisible(node)) {
        titles.push_back(App::ToWxString(m_manager->GetText(node)).utf8_string());
    }
    return titles;
}

int BookmarkDialog::TrackMenu(const std::vector<int>& ids, App::TreePoint point)
{
    m_lastMenu = ids;
    App::XTPMenu menu;
    bool group = false;
    for (int id : ids) {
        // A 0 only marks that the next item begins a group, so repeated zeros make one separator
        // and a trailing one makes none: 5, 0, 0, 6 shows a single line above 6.
        if (id == 0) {
            group = true;
            continue;
        }
        if (App::BarControl* item = menu.AddItem(static_cast<uint32_t>(id)); item && group)
            item->SetBeginGroup(true);
        group = false;
    }
    // The point arrives in the tree's client coordinates, while the menu is tracked in screen
    // coordinates.
    const wxPoint screen = m_tree->ClientToScreen(wxPoint(point.x, point.y));
    return menu.Track(screen.x, screen.y);
}

void BookmarkDialog::ShowProperties()
{
    m_properties->Show();
    m_properties->Raise();
}

void BookmarkDialog::OnBookmarkSelected(BookmarkManager& manager, PDFOutlineNode* node)
{
    PDFOutlineHierarchy* outline = manager.GetOutline();
    if (!node || !outline) {
        m_properties->EnableEditing(false);
        return;
    }
    m_properties->BindItem(&manager, node);
    const int32_t flags = outline->GetFlags(node);
    // The outline's flags hold italic in bit 0 and bold in bit 1, the reverse of the style list's
    // index. Flags of 2 mean bold, which is item 1 in the list.
    m_properties->ShowStyle((flags & 2) != 0, (flags & 1) != 0);
    m_properties->ShowColour(outline->GetColor(node));
    m_properties->EnableEditing(true);
}

} // namespace Zelk::Gui
