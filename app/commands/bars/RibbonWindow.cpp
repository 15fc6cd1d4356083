#include "app/commands/bars/RibbonWindow.h"

#include <wx/aui/auibar.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/fontutil.h>
#include <wx/menu.h>
#include <wx/ribbon/art.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <algorithm>
#include <filesystem>

#include "app/commands/bars/CommandImages.h"
#include "app/commands/bars/FieldWindows.h"
#include "app/commands/bars/LineWidthCombo.h"
#include "app/commands/bars/PopupBars.h"
#include "app/commands/core/controls/ActionFields.h"
#include "app/commands/core/controls/ActionPopups.h"
#include "app/commands/core/ribbon/RibbonContextMenu.h"
#include "app/commands/core/ribbon/RibbonLayout.h"
#include "app/shell/core/StartPhase.h"
#include "app/shell/core/UiReadyFile.h"
#include "app/shell/core/texts/Languages.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

constexpr int kFirstButtonId = 10000;
constexpr int kFirstQuickTool = 20000;
constexpr int kCustomizeTool = 29603;
constexpr int kFirstMenuEntry = 1;
constexpr int kFirstRecentEntry = 1000;
constexpr int kExitEntry = 999;
constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
constexpr int kDefaultEditWidth = 100;
constexpr int kDefaultComboWidth = 150;
constexpr int kSystemMenuIcon = 32;
// The space between the tab row's ends and what sits there.
constexpr int kTabRowMargin = 4;
// The room a panel's caption needs beside its text.
constexpr int kPanelLabelMargin = 12;

wxString ToWx(const std::u16string& text)
{
    return wxString::FromUTF8(CUString(text).ToUtf8());
}

// A caption as the ribbon draws it: mnemonic marks dropped ("&&" is one ampersand).
wxString Label(const std::u16string& caption)
{
    std::u16string shown;
    for (size_t index = 0; index < caption.size(); ++index) {
        if (caption[index] == u'&') {
            if (index + 1 < caption.size() && caption[index + 1] == u'&')
                shown.push_back(u'&'), ++index;
            continue;
        }
        shown.push_back(caption[index]);
    }
    return ToWx(shown);
}

// The tooltip, then the description when it says more; paragraphs of the texts part with carriage
// returns.
wxString TipOf(const App::BarControl& control)
{
    std::u16string description = control.GetDescription();
    for (char16_t& unit : description) {
        if (unit == u'\r')
            unit = u'\n';
    }
    std::u16string tip = control.GetTooltip().empty() ? control.GetCaption() : control.GetTooltip();
    std::erase(tip, u'&');
    if (!description.empty() && description != tip)
        tip += (tip.empty() ? u"" : u"\n") + description;
    return ToWx(tip);
}

uint32_t IconOf(const App::BarControl& control)
{
    return control.GetIconId() != 0 ? control.GetIconId() : static_cast<uint32_t>(control.GetId());
}

bool IsField(const App::BarControl& control)
{
    return control.GetKind() == App::ControlKind::Edit || control.GetKind() == App::ControlKind::Combo;
}

bool HoldsGallery(const App::CommandBar& bar)
{
    for (size_t index = 0; index < bar.GetCount(); ++index) {
        if (bar.GetAt(index).GetKind() == App::ControlKind::Gallery)
            return true;
    }
    return false;
}

bool HoldsColourGrid(const App::CommandBar& bar)
{
    for (size_t index = 0; index < bar.GetCount(); ++index) {
        if (dynamic_cast<const App::XTPActionColorSelector*>(&bar.GetAt(index)))
            return true;
    }
    return false;
}

// The window and its children handle no event: a field whose control is gone stays on the screen
// until its page is built again, and its own handlers hold that control.
void Mute(wxWindow& window)
{
    window.SetEvtHandlerEnabled(false);
    for (wxWindow* child : window.GetChildren())
        Mute(*child);
}

// The ribbon's parts answer the theme's colours and font from their bar's one answer.
wxVisualAttributes RibbonAttributesOf(const wxWindow& part)
{
    for (const wxWindow* window = part.GetParent(); window; window = window->GetParent()) {
        if (const auto* bar = dynamic_cast<const PDFRibbonBar*>(window))
            return bar->GetDefaultAttributes();
    }
    return wxRibbonControl::GetClassDefaultAttributes();
}

template <class Part> class RibbonPart final : public Part
{
public:
    using Part::Part;
    wxVisualAttributes GetDefaultAttributes() const override { return RibbonAttributesOf(*this); }
};

std::string RectLine(const char* kind, int32_t id, const wxRect& rect)
{
    return std::string(kind) + " " + std::to_string(id) + " " + std::to_string(rect.x) + " " +
           std::to_string(rect.y) + " " + std::to_string(rect.width) + " " + std::to_string(rect.height) +
           "\n";
}

} // namespace

wxString RecentFileEntryLabel(size_t index, const std::string& utf8Path)
{
    wxString name = wxString::FromUTF8(std::filesystem::path(utf8Path).filename().string());
    name.Replace("&", "&&");
    return wxString::Format("&%zu %s", index + 1, name);
}

PDFRibbonBar::PDFRibbonBar(wxWindow* parent, long style)
    : wxRibbonBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style)
{
}

wxRect PDFRibbonBar::GetTabRect(size_t index) const
{
    if (index >= m_pages.GetCount())
        return {};
    return m_pages.Item(index).rect;
}

void PDFRibbonBar::RealizePage(wxRibbonPage& page)
{
    RepositionPage(&page);
    page.Realize();
    RecalculateMinSize();
    InvalidateBestSize();
}

wxVisualAttributes PDFRibbonBar::GetDefaultAttributes() const
{
    if (!m_attributes)
        m_attributes = wxRibbonBar::GetDefaultAttributes();
    return *m_attributes;
}

// Hears one of the model's bars (a group's controls, the quick access bar) for the window. The
// bar may go before the listener (a group taken off its tab): the window takes the listeners off
// the bars that are still there (ForgetBars) before it lets them go.
class RibbonWindow::BarListener final : public App::CommandBarView
{
public:
    BarListener(RibbonWindow& window, App::CommandBar& bar) : m_window(window) { bar.SetView(this); }
    void OnControlChanged(App::BarControl& control) override { m_window.OnControlChanged(control); }
    void OnBarRedraw() override { m_window.OnBarRedraw(); }
    void OnBarLayout() override { m_window.OnBarLayout(); }

private:
    RibbonWindow& m_window;
};

RibbonWindow::RibbonWindow(wxWindow* parent, std::shared_ptr<App::CommandBars> commandBars,
                           std::unique_ptr<App::RibbonBar> ribbon, Hooks hooks)
    : wxPanel(parent, wxID_ANY), m_commandBars(std::move(commandBars)), m_ownedRibbon(std::move(ribbon)),
      m_ribbon(*m_ownedRibbon), m_hooks(std::move(hooks))
{
    m_sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(m_sizer);
    m_appButton = new wxBitmapButton(this, wxID_ANY, GetCommandImage(App::kSystemButtonIcon, kLargeIcon),
                                     wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    m_appButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowSystemMenu(); });
    m_appButton->Bind(wxEVT_RIGHT_UP,
                      [this](wxMouseEvent&) { ShowContextMenu(nullptr, wxGetMousePosition()); });
    m_quickAccess = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORIZONTAL);
    m_quickAccess->SetToolBitmapSize(wxSize(kSmallIcon, kSmallIcon));
    m_quickAccess->Bind(wxEVT_TOOL, [this](wxCommandEvent& event) {
        if (event.GetId() == kCustomizeTool) {
            App::BarControl customize(App::ControlKind::Button);
            customize.SetId(App::kQuickAccessCustomizeButton);
            ShowContextMenu(&customize, wxGetMousePosition());
            return;
        }
        for (const auto& [toolId, control] : m_quickTools) {
            if (toolId == event.GetId()) {
                control->ExecuteHook();
                return;
            }
        }
    });
    m_quickAccess->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& event) {
        wxAuiToolBarItem* item = m_quickAccess->FindToolByPosition(event.GetX(), event.GetY());
        const App::BarControl* selected = nullptr;
        for (const auto& [toolId, control] : m_quickTools) {
            if (item && item->GetId() == toolId)
                selected = control;
        }
        ShowContextMenu(selected, wxGetMousePosition());
    });
    m_bar = new PDFRibbonBar(this, wxRIBBON_BAR_FLOW_HORIZONTAL | wxRIBBON_BAR_SHOW_PAGE_LABELS |
                                       wxRIBBON_BAR_ALWAYS_SHOW_TABS | wxRIBBON_BAR_SHOW_TOGGLE_BUTTON);
    // A tab clicked for the first time gets its panels before it shows.
    m_bar->Bind(wxEVT_RIBBONBAR_PAGE_CHANGING, [this](wxRibbonBarEvent& event) {
        event.Skip();
        if (const int index = m_bar->GetPageNumber(event.GetPage()); index >= 0)
            EnsurePage(static_cast<size_t>(index));
    });
    m_bar->Bind(wxEVT_RIBBONBAR_PAGE_CHANGED, [this](wxRibbonBarEvent& event) {
        event.Skip();
        PublishGeometry();
    });
    // What the ready file lists follows what is drawn: the toolkit lays tabs and buttons out late.
    m_bar->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        event.Skip();
        PublishGeometry();
    });
    m_bar->Bind(wxEVT_RIBBONBAR_TAB_RIGHT_UP,
                [this](wxRibbonBarEvent&) { ShowContextMenu(nullptr, wxGetMousePosition()); });
    m_bar->Bind(wxEVT_RIBBONBAR_TOGGLED, [this](wxRibbonBarEvent&) {
        m_minimized = !m_bar->ArePanelsShown();
        m_ribbon.SetMinimized(m_minimized);
        CallAfter([this] {
            if (m_hooks.heightChanged)
                m_hooks.heightChanged();
        });
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        PublishGeometry();
    });
    Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
        event.Skip();
        PublishGeometry();
    });
    // Screen positions change with the frame's, which its children do not hear of.
    if (wxWindow* top = wxGetTopLevelParent(this)) {
        m_topLevel = top;
        m_topLevel->Bind(wxEVT_MOVE, &RibbonWindow::OnTopLevelMove, this);
    }
    m_ribbon.SetView(this);
    m_listeners.push_back(std::make_unique<BarListener>(*this, m_ribbon.GetQuickAccess()));
    // The pages are built once the frame has set the ribbon's font and texts (BuildNow), or from
    // the event loop.
    ScheduleBuild();
}

RibbonWindow::~RibbonWindow()
{
    if (m_topLevel)
        m_topLevel->Unbind(wxEVT_MOVE, &RibbonWindow::OnTopLevelMove, this);
    if (m_ribbon.GetView() == this)
        m_ribbon.SetView(nullptr);
    ForgetBars(true);
    m_listeners.clear();
    // The model's controls go while the windows that show them are still whole, and deaf: a field
    // that loses the focus as it goes reaches no control.
    LetGoOfControls();
    m_ownedRibbon.reset();
}

int RibbonWindow::GetNeededHeight()
{
    // Measured from the parts: the window's own best size stays what it was once laid out.
    m_bar->InvalidateBestSize();
    const int row = std::max(m_appButton->GetBestSize().y + 4, m_bar->GetBestSize().y);
    // Above the ribbon the quick access bar sits in the tab row; below it takes a row of its own.
    return row + (m_quickAccessBelow ? m_quickAccess->GetBestSize().y : 0);
}

int32_t RibbonWindow::GetCurrentTabId() const
{
    const int active = m_bar->GetActivePage();
    if (active < 0 || static_cast<size_t>(active) >= m_ribbon.GetTabCount())
        return -1;
    return m_ribbon.GetTab(static_cast<size_t>(active)).GetId();
}

bool RibbonWindow::SelectTab(int32_t tabId)
{
    for (size_t index = 0; index < m_ribbon.GetTabCount(); ++index) {
        if (m_ribbon.GetTab(index).GetId() == tabId)
            return SelectTabAt(index);
    }
    return false;
}

bool RibbonWindow::SelectTabAt(size_t index)
{
    if (index >= m_ribbon.GetTabCount() || index >= m_bar->GetPageCount())
        return false;
    EnsurePage(index);
    const bool selected = m_bar->SetActivePage(index);
    PublishGeometry();
    return selected;
}

void RibbonWindow::SetFontFace(const wxString& face)
{
    m_fontFace = face;
    ApplyFont();
    ScheduleBuild();
}

void RibbonWindow::ApplyFont()
{
    if (m_fontFace.empty())
        return;
    wxRibbonArtProvider* art = m_bar->GetArtProvider();
    if (!art)
        return;
    for (const int setting :
         {wxRIBBON_ART_TAB_LABEL_FONT, wxRIBBON_ART_BUTTON_BAR_LABEL_FONT, wxRIBBON_ART_PANEL_LABEL_FONT}) {
        const wxFont current = art->GetFont(setting).IsOk() ? art->GetFont(setting) : GetFont();
        // Through the native description, so that a face the system lacks stays the face asked
        // for and the font system substitutes an installed one when it draws.
        wxNativeFontInfo description;
        if (current.GetNativeFontInfo())
            description = *current.GetNativeFontInfo();
        description.SetFaceName(m_fontFace);
        const wxFont font(description);
        art->SetFont(setting, font.IsOk() ? font : current);
    }
    m_quickAccess->SetFont(art->GetFont(wxRIBBON_ART_BUTTON_BAR_LABEL_FONT));
}

void RibbonWindow::BuildNow()
{
    if (m_buildPending)
        Build();
}

void RibbonWindow::ScheduleBuild()
{
    // The change may come from inside a handler of a window the build destroys.
    if (m_buildPending)
        return;
    m_buildPending = true;
    CallAfter([this] {
        if (m_buildPending)
            Build();
    });
}

void RibbonWindow::OnTopLevelMove(wxMoveEvent& event)
{
    event.Skip();
    PublishGeometry();
}

void RibbonWindow::ForgetBars(bool quickAccessToo)
{
    const auto forget = [this](App::CommandBar& bar) {
        for (const std::unique_ptr<BarListener>& listener : m_listeners) {
            if (bar.GetView() == listener.get())
                bar.SetView(nullptr);
        }
    };
    for (size_t tab = 0; tab < m_ribbon.GetTabCount(); ++tab) {
        for (size_t group = 0; group < m_ribbon.GetTab(tab).GetGroupCount(); ++group)
            forget(m_ribbon.GetTab(tab).GetGroup(group).GetControls());
    }
    if (quickAccessToo)
        forget(m_ribbon.GetQuickAccess());
}

void RibbonWindow::LetGoOfControls()
{
    for (const Placed& placed : m_placed) {
        if (placed.window)
            Mute(*placed.window);
    }
    m_placed.clear();
    m_quickTools.clear();
}

void RibbonWindow::OnBarLayout()
{
    // Controls may have gone: until the pages are built again nothing reaches the old ones.
    LetGoOfControls();
    ScheduleBuild();
}

void RibbonWindow::OnBarRedraw()
{
    // A colour button redraws its bar when its command reports a new colour.
    for (const Placed& placed : m_placed)
        if (placed.buttons && dynamic_cast<const App::ColorPopupButton*>(placed.control))
            ShowState(placed);
    m_bar->Refresh(false);
}

void RibbonWindow::OnControlChanged(App::BarControl& control)
{
    if (const Placed* placed = FindPlaced(control)) {
        ShowState(*placed);
        return;
    }
    for (const auto& [toolId, quick] : m_quickTools) {
        if (quick == &control) {
            m_quickAccess->EnableTool(toolId, control.IsEnabled());
            m_quickAccess->SetToolShortHelp(toolId, TipOf(control));
            m_quickAccess->Refresh(false);
        }
    }
}

void RibbonWindow::Build()
{
    m_buildPending = false;
    const int32_t current = GetCurrentTabId();
    // The listeners of the groups go with their pages; the quick access bar's stays.
    ForgetBars(false);
    m_listeners.resize(1);
    LetGoOfControls();
    m_bar->ClearPages();
    // The theme may have changed since the last build.
    m_bar->ForgetAttributes();
    m_filled.assign(m_ribbon.GetTabCount(), false);
    size_t shown = 0;
    for (size_t index = 0; index < m_ribbon.GetTabCount(); ++index) {
        MakePage(m_ribbon.GetTab(index));
        if (m_ribbon.GetTab(index).GetId() == current)
            shown = index;
    }
    // While the program starts only the tab that shows has its panels; the others follow once the
    // first page is on the screen (FillPagesLater). Later builds make them all at once.
    for (size_t index = 0; index < m_filled.size(); ++index) {
        if (index == shown || App::IsStartPhaseOver())
            FillPage(index);
    }
    ApplyFont();
    m_bar->Realize();
    if (!SelectTab(current) && m_bar->GetPageCount() > 0)
        m_bar->SetActivePage(static_cast<size_t>(0));
    m_minimized = m_ribbon.IsMinimized();
    m_bar->ShowPanels(!m_minimized);
    // Folded or not, the bar's height is asked anew.
    m_bar->InvalidateBestSize();
    InvalidateBestSize();
    BuildQuickAccess();

    m_quickAccessBelow = m_ribbon.GetQuickAccessBelow();
    m_sizer->Clear(false);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_appButton, 0, wxALIGN_TOP | wxALL, 2);
    row->Add(m_bar, 1, wxEXPAND);
    m_sizer->Add(row, 0, wxEXPAND);
    const wxSize quick = m_quickAccess->GetBestSize();
    if (m_quickAccessBelow) {
        if (m_quickAccess->GetParent() != this)
            m_quickAccess->Reparent(this);
        m_sizer->Add(m_quickAccess, 0, wxEXPAND);
        m_bar->SetTabCtrlMargins(kTabRowMargin, kTabRowMargin);
    } else {
        // Above the ribbon the quick access bar sits at the start of the tab row, before the tabs.
        m_bar->SetTabCtrlMargins(quick.x + 2 * kTabRowMargin, kTabRowMargin);
    }
    Layout();
    if (!m_quickAccessBelow) {
        // A child of the ribbon bar, so that it is drawn over the bar's tab row.
        if (m_quickAccess->GetParent() != m_bar)
            m_quickAccess->Reparent(m_bar);
        m_quickAccess->SetSize(kTabRowMargin, 0, quick.x, quick.y);
    }
    // The toolkit measures its tabs when it is sized: new labels need a size event of their own.
    m_bar->SendSizeEvent();
    if (m_hooks.heightChanged)
        m_hooks.heightChanged();
    PublishGeometry();
    FillPagesLater();
}

void RibbonWindow::FillPagesLater()
{
    // Not before the first page of the document is on the screen; a window gone meanwhile is
    // left alone.
    App::AfterFirstPaint([self = wxWeakRef<RibbonWindow>(this)] {
        if (!self || self->m_fillPending)
            return;
        self->m_fillPending = true;
        self->CallAfter([self] {
            if (!self)
                return;
            self->m_fillPending = false;
            const auto next = std::find(self->m_filled.begin(), self->m_filled.end(), false);
            if (next == self->m_filled.end())
                return;
            self->EnsurePage(static_cast<size_t>(next - self->m_filled.begin()));
            self->FillPagesLater();
        });
    });
}

void RibbonWindow::EnsurePage(size_t index)
{
    if (m_buildPending || index >= m_filled.size() || m_filled[index] || index >= m_bar->GetPageCount())
        return;
    const int before = GetNeededHeight();
    FillPage(index);
    m_bar->RealizePage(*m_bar->GetPage(static_cast<int>(index)));
    // A page taller than the others makes the whole ribbon taller.
    if (GetNeededHeight() != before) {
        InvalidateBestSize();
        Layout();
        if (m_hooks.heightChanged)
            m_hooks.heightChanged();
    }
}

void RibbonWindow::BuildQuickAccess()
{
    m_quickAccess->ClearTools();
    m_quickTools.clear();
    App::CommandBar& bar = m_ribbon.GetQuickAccess();
    for (size_t index = 0; index < bar.GetCount(); ++index) {
        App::BarControl& control = bar.GetAt(index);
        if (!control.IsVisible())
            continue;
        const int toolId = kFirstQuickTool + static_cast<int>(index);
        m_quickAccess->AddTool(toolId, wxEmptyString, GetCommandImage(IconOf(control), kSmallIcon),
                               TipOf(control));
        m_quickAccess->EnableTool(toolId, control.IsEnabled());
        m_quickTools.emplace_back(toolId, &control);
    }
    m_quickAccess->AddTool(kCustomizeTool, wxEmptyString, MakeDropArrow(kSmallIcon),
                           Label(App::LoadLocalizedString(9619)));
    m_quickAccess->Realize();
    // The bar's width follows its tools, which the user may take off or put back; the toolkit
    // draws the new tools only when told, when the bar keeps its size.
    m_quickAccess->InvalidateBestSize();
    m_quickAccess->Refresh();
}

void RibbonWindow::MakePage(App::RibbonTab& tab)
{
    auto* page = new RibbonPart<wxRibbonPage>(m_bar, wxID_ANY, Label(tab.GetCaption()));
    page->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent&) { ShowContextMenu(nullptr, wxGetMousePosition()); });
    // Every group is heard from now on, its panel built or not.
    for (size_t index = 0; index < tab.GetGroupCount(); ++index)
        m_listeners.push_back(std::make_unique<BarListener>(*this, tab.GetGroup(index).GetControls()));
}

void RibbonWindow::FillPage(size_t tabIndex)
{
    m_filled[tabIndex] = true;
    App::RibbonTab& tab = m_ribbon.GetTab(tabIndex);
    wxRibbonPage* page = m_bar->GetPage(static_cast<int>(tabIndex));
    for (size_t index = 0; index < tab.GetGroupCount(); ++index) {
        App::RibbonGroup& group = tab.GetGroup(index);
        if (!group.IsVisible())
            continue;
        auto* panel =
            new RibbonPart<wxRibbonPanel>(page, wxID_ANY, Label(group.GetCaption()), wxNullBitmap,
                                          wxDefaultPosition, wxDefaultSize, wxRIBBON_PANEL_NO_AUTO_MINIMISE);
        panel->Bind(wxEVT_RIGHT_UP,
                    [this](wxMouseEvent&) { ShowContextMenu(nullptr, wxGetMousePosition()); });
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        AddControls(panel, *sizer, group, tab.GetId());
        // A panel is at least as wide as its caption, so that the caption is not cut: a spacer of
        // the caption's width under the controls.
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(sizer, 1, wxEXPAND);
        if (wxRibbonArtProvider* art = m_bar->GetArtProvider()) {
            wxClientDC dc(panel);
            dc.SetFont(art->GetFont(wxRIBBON_ART_PANEL_LABEL_FONT));
            column->Add(dc.GetTextExtent(panel->GetLabel()).x + kPanelLabelMargin, 0);
        }
        panel->SetSizer(column);
    }
    App::NoteUiReadyStart("tab " + std::to_string(tab.GetId()));
}

void RibbonWindow::AddControls(wxWindow* panel, wxSizer& sizer, App::RibbonGroup& group, int32_t tabId)
{
    App::CommandBar& controls = group.GetControls();
    wxRibbonButtonBar* buttons = nullptr;
    for (size_t index = 0; index < controls.GetCount(); ++index) {
        App::BarControl& control = controls.GetAt(index);
        if (!control.IsVisible())
            continue;
        if (IsField(control)) {
            buttons = nullptr;
            PlaceField(panel, sizer, control, tabId);
            continue;
        }
        if (!buttons || (control.GetBeginGroup() && buttons->GetButtonCount() > 0)) {
            buttons = new RibbonPart<wxRibbonButtonBar>(panel);
            buttons->Bind(wxEVT_RIBBONBUTTONBAR_CLICKED, &RibbonWindow::OnButton, this);
            buttons->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
                event.Skip();
                PublishGeometry();
            });
            buttons->Bind(wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED, &RibbonWindow::OnDropDown, this);
            buttons->Bind(wxEVT_RIGHT_UP, [this, buttons](wxMouseEvent&) {
                const App::BarControl* selected = nullptr;
                if (wxRibbonButtonBarButtonBase* hovered = buttons->GetHoveredItem()) {
                    if (const Placed* placed = FindPlaced(buttons, buttons->GetItemId(hovered)))
                        selected = placed->control;
                }
                ShowContextMenu(selected, wxGetMousePosition());
            });
            sizer.Add(buttons, 0, wxEXPAND);
        }
        wxRibbonButtonKind kind = wxRIBBON_BUTTON_TOGGLE;
        if (control.GetKind() == App::ControlKind::Popup)
            kind = wxRIBBON_BUTTON_DROPDOWN;
        else if (control.GetKind() == App::ControlKind::SplitPopup)
            kind = wxRIBBON_BUTTON_HYBRID;
        const int buttonId = kFirstButtonId + static_cast<int>(buttons->GetButtonCount());
        const wxString label =
            control.GetStyle() == App::kButtonStyleIcon ? wxString() : Label(control.GetCaption());
        const uint32_t icon = IconOf(control);
        buttons->AddButton(buttonId, label, GetCommandImage(icon, kLargeIcon),
                           GetCommandImage(icon, kSmallIcon), wxNullBitmap, wxNullBitmap, kind,
                           TipOf(control));
        Placed placed{&control, buttons, buttonId, nullptr, tabId};
        ShowState(placed);
        m_placed.push_back(placed);
    }
}

void RibbonWindow::PlaceField(wxWindow* panel, wxSizer& sizer, App::BarControl& control, int32_t tabId)
{
    const int defaultWidth =
        control.GetKind() == App::ControlKind::Edit ? kDefaultEditWidth : kDefaultComboWidth;
    // A combo whose drop-down is a gallery opens the gallery beside its own list.
    wxWindow* window =
        MakeFieldWindow(panel, control, defaultWidth, [this](App::XTPActionCombo& combo, wxWindow& box) {
            if (combo.GetPopupBar() && HoldsGallery(*combo.GetPopupBar()) && m_hooks.galleryDropDown)
                m_hooks.galleryDropDown(combo, box.GetScreenRect());
        });
    if (!window)
        return;
    sizer.Add(window, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    Placed placed{&control, nullptr, wxID_NONE, window, tabId};
    ShowState(placed);
    m_placed.push_back(placed);
}

void RibbonWindow::ShowState(const Placed& placed)
{
    const App::BarControl& control = *placed.control;
    if (placed.window) {
        ShowFieldState(*placed.window, control, TipOf(control));
        return;
    }
    // A colour button's bar shows the colour chosen last.
    if (const auto* colour = dynamic_cast<const App::ColorPopupButton*>(&control);
        colour && colour->HasColour() && placed.shownColour != colour->GetColour()) {
        placed.shownColour = colour->GetColour();
        const uint32_t icon = IconOf(control);
        placed.buttons->SetButtonIcon(placed.buttonId,
                                      GetColourCommandImage(icon, kLargeIcon, colour->GetColour()),
                                      GetColourCommandImage(icon, kSmallIcon, colour->GetColour()));
    }
    placed.buttons->EnableButton(placed.buttonId, control.IsEnabled());
    if (control.GetKind() != App::ControlKind::Popup && control.GetKind() != App::ControlKind::SplitPopup)
        placed.buttons->ToggleButton(placed.buttonId, control.IsChecked());
    placed.buttons->Refresh(false);
}

const RibbonWindow::Placed* RibbonWindow::FindPlaced(const App::BarControl& control) const
{
    for (const Placed& placed : m_placed) {
        if (placed.control == &control)
            return &placed;
    }
    return nullptr;
}

const RibbonWindow::Placed* RibbonWindow::FindPlaced(const wxRibbonButtonBar* buttons, int buttonId) const
{
    for (const Placed& placed : m_placed) {
        if (placed.buttons == buttons && placed.buttonId == buttonId)
            return &placed;
    }
    return nullptr;
}

void RibbonWindow::OnButton(wxRibbonButtonBarEvent& event)
{
    wxRibbonButtonBar* buttons = event.GetBar();
    const Placed* placed = FindPlaced(buttons, event.GetId());
    if (!placed)
        return;
    App::BarControl& control = *placed->control;
    const int buttonId = placed->buttonId;
    if (control.GetKind() == App::ControlKind::Popup) {
        wxRect rect = buttons->GetItemRect(buttonId);
        rect.SetPosition(buttons->ClientToScreen(rect.GetPosition()));
        OpenPopup(control, rect);
        return;
    }
    // A plain button (the Custom tab's "Modify Custom Tab") sends its id on to the frame.
    const int32_t id = control.GetId();
    if (control.ExecuteHook() && id > 0 && m_hooks.frameCommand)
        m_hooks.frameCommand(id);
    // The click toggled the button; the command decides whether it is pressed.
    if (const Placed* still = FindPlaced(buttons, buttonId))
        ShowState(*still);
}

void RibbonWindow::OnDropDown(wxRibbonButtonBarEvent& event)
{
    wxRibbonButtonBar* buttons = event.GetBar();
    const Placed* placed = FindPlaced(buttons, event.GetId());
    if (!placed)
        return;
    wxRect rect = buttons->GetItemRect(placed->buttonId);
    rect.SetPosition(buttons->ClientToScreen(rect.GetPosition()));
    OpenPopup(*placed->control, rect);
}

void RibbonWindow::OpenPopup(App::BarControl& control, const wxRect& screen)
{
    App::CommandBar* popup = control.GetPopupBar();
    if (!popup || popup->GetCount() == 0)
        return;
    if (HoldsGallery(*popup)) {
        if (m_hooks.galleryDropDown)
            m_hooks.galleryDropDown(control, screen);
        return;
    }
    if (HoldsColourGrid(*popup)) {
        auto* window = new PopupBarWindow(this, *popup);
        window->Position(screen.GetBottomLeft(), wxSize(0, 0));
        window->Popup();
        return;
    }
    // The entries of a choice (the languages) as a menu that shows which one is checked.
    if (App::CommandBars* bars = popup->GetCommandBars())
        bars->TrackPopup(*popup, screen.x, screen.GetBottom());
}

void RibbonWindow::ShowSystemMenu()
{
    App::BarControl* system = m_ribbon.GetSystemButton();
    App::CommandBar* entries = system ? system->GetPopupBar() : nullptr;
    if (!entries)
        return;
    wxMenu menu;
    std::vector<std::string> recent;
    bool first = true;
    for (size_t index = 0; index < entries->GetCount(); ++index) {
        App::BarControl& control = entries->GetAt(index);
        if (!control.IsVisible())
            continue;
        if (control.GetBeginGroup() && !first)
            menu.AppendSeparator();
        first = false;
        if (control.GetId() == App::kRecentFileList) {
            recent = m_hooks.recentFiles ? m_hooks.recentFiles() : std::vector<std::string>{};
            for (size_t file = 0; file < recent.size(); ++file)
                menu.Append(kFirstRecentEntry + static_cast<int>(file),
                            RecentFileEntryLabel(file, recent[file]));
            continue;
        }
        const int id =
            control.GetId() == App::kAppExitCommand ? kExitEntry : kFirstMenuEntry + static_cast<int>(index);
        auto* item = new wxMenuItem(&menu, id, ToWx(control.GetCaption()), TipOf(control));
        item->SetBitmap(GetCommandImage(IconOf(control), kSystemMenuIcon));
        menu.Append(item);
        item->Enable(control.IsEnabled());
    }
    const wxPoint below(0, m_appButton->GetSize().y);
    const int chosen = m_appButton->GetPopupMenuSelectionFromUser(menu, below);
    if (chosen == wxID_NONE)
        return;
    if (chosen == kExitEntry) {
        if (m_hooks.exit)
            m_hooks.exit();
    } else if (chosen >= kFirstRecentEntry) {
        const size_t file = static_cast<size_t>(chosen - kFirstRecentEntry);
        if (file < recent.size() && m_hooks.openRecent)
            m_hooks.openRecent(recent[file]);
    } else if (chosen >= kFirstMenuEntry &&
               static_cast<size_t>(chosen - kFirstMenuEntry) < entries->GetCount()) {
        entries->GetAt(static_cast<size_t>(chosen - kFirstMenuEntry)).ExecuteHook();
    }
}

void RibbonWindow::ShowContextMenu(const App::BarControl* selected, const wxPoint& screen)
{
    std::unique_ptr<App::CommandBar> menu = App::CreateContextMenu(m_ribbon, selected);
    App::CommandBars* bars = menu ? menu->GetCommandBars() : nullptr;
    if (!bars)
        return;
    RunContextEntry(bars->TrackPopup(*menu, screen.x, screen.y));
}

void RibbonWindow::RunContextEntry(int32_t id)
{
    switch (id) {
    case App::kCustomizeQuickAccess:
        if (m_hooks.frameCommand)
            m_hooks.frameCommand(id);
        break;
    case App::kQuickAccessBelow:
        m_ribbon.SetQuickAccessBelow(true);
        break;
    case App::kQuickAccessAbove:
        m_ribbon.SetQuickAccessBelow(false);
        break;
    case App::kMinimizeRibbon:
        m_ribbon.SetMinimized(!m_ribbon.IsMinimized());
        break;
    default:
        break;
    }
}

std::vector<std::pair<int32_t, wxRect>> RibbonWindow::GetTabRects() const
{
    std::vector<std::pair<int32_t, wxRect>> rects;
    for (size_t index = 0; index < m_ribbon.GetTabCount() && index < m_bar->GetPageCount(); ++index) {
        wxRect rect = m_bar->GetTabRect(index);
        if (rect.IsEmpty())
            continue;
        rect.SetPosition(m_bar->ClientToScreen(rect.GetPosition()));
        rects.emplace_back(m_ribbon.GetTab(index).GetId(), rect);
    }
    return rects;
}

std::vector<std::pair<int32_t, wxRect>> RibbonWindow::GetControlRects() const
{
    std::vector<std::pair<int32_t, wxRect>> rects;
    const int32_t current = GetCurrentTabId();
    for (const Placed& placed : m_placed) {
        if (placed.tabId != current)
            continue;
        if (placed.window) {
            if (placed.window->IsShownOnScreen())
                rects.emplace_back(placed.control->GetId(), placed.window->GetScreenRect());
            continue;
        }
        if (!placed.buttons->IsShownOnScreen())
            continue;
        wxRect rect = placed.buttons->GetItemRect(placed.buttonId);
        if (rect.IsEmpty())
            continue;
        rect.SetPosition(placed.buttons->ClientToScreen(rect.GetPosition()));
        rects.emplace_back(placed.control->GetId(), rect);
    }
    return rects;
}

App::BarControl* RibbonWindow::FindShownControl(int32_t id) const
{
    const int32_t current = GetCurrentTabId();
    for (const Placed& placed : m_placed) {
        if (placed.tabId == current && placed.control->GetId() == id)
            return placed.control;
    }
    return nullptr;
}

wxWindow* RibbonWindow::GetFieldWindow(const App::BarControl& control) const
{
    const Placed* placed = FindPlaced(control);
    return placed ? placed->window : nullptr;
}

void RibbonWindow::PublishGeometry()
{
    if (m_publishPending)
        return;
    m_publishPending = true;
    // After the toolkit has laid the page out.
    CallAfter([this] {
        m_publishPending = false;
        std::string lines;
        for (const auto& [id, rect] : GetTabRects())
            lines += RectLine("tab", id, rect);
        for (const auto& [id, rect] : GetControlRects())
            lines += RectLine("control", id, rect);
        if (!m_fontFace.empty())
            lines += "font " + m_fontFace.utf8_string() + "\n";
        App::PublishUiReadySection(App::UiReadySection::Ribbon, std::move(lines));
    });
}

} // namespace Zelk::Gui
