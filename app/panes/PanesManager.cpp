/*
 * Keeps two docking panes in step with a wxAUI manager: a pane is closed, docked, auto-hidden as a
 * tab on a strip, or slid out from that strip. SetState records a new state, keeps the tab order
 * and fills the pane on its first showing; Apply then carries the states over to AUI, the strip
 * and the ready file. Strip tabs, the pin and close buttons, and clicks outside a slid-out pane
 * feed into these two steps. Create has to run first, because Find returns nothing before it.
 * Event handlers queue the layout work on the frame instead of doing it inside the toolkit's
 * processing.
 */
#include "app/panes/PanesManager.h"

#include <wx/aui/dockart.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <algorithm>
#include <sstream>

#include "app/panes/AutoHideStrip.h"
#include "app/panes/FormPaneViews.h"
#include "app/panes/PanesReadyFile.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"
#include "app/shell/images/SmartBitmap.h"

namespace Zelk::Gui {

namespace {

constexpr uint16_t kPaneIcons = 6602;
// AUI lays out higher layers farther from the centre, so the strip (3) stays at the frame's edge
// and the panes (2) open on its inner side.
constexpr int kPaneLayer = 2;
constexpr int kStripLayer = 3;
const char* const kStripName = "autohide";

wxString Caption(uint32_t id)
{
    return App::ToWxString(App::LoadLocalizedString(id));
}

wxString PaneName(uint32_t id)
{
    return wxString::Format("pane%u", id);
}

wxFont BoldUiFont()
{
    return wxFont(wxNORMAL_FONT->GetPointSize(), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD,
                  false, App::ToWxString(App::GetUIFontName()));
}

// Writes one line as kind, id, x, y, width, height: a tab 7 at (10, 20) sized 24 by 90 gives
// "hidetab 7 10 20 24 90".
void AppendRect(std::ostringstream& lines, const char* kind, uint32_t id, const wxRect& rect)
{
    lines << kind << ' ' << id << ' ' << rect.x << ' ' << rect.y << ' ' << rect.width << ' ' << rect.height
          << '\n';
}

} // namespace

// Watches the frame's clicks and focus changes while a pane is slid out: one outside the pane
// (and outside the strip) sends it back. Windows of other top-level windows (a dialog opened
// from the pane) are not the frame's and change nothing.
class PanesManager::SlideBackFilter final : public wxEventFilter
{
public:
    explicit SlideBackFilter(PanesManager& owner) : m_owner(owner) {}

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type != wxEVT_LEFT_DOWN && type != wxEVT_RIGHT_DOWN && type != wxEVT_MIDDLE_DOWN &&
            type != wxEVT_SET_FOCUS)
            return Event_Skip;
        auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        if (!window)
            return Event_Skip;

        if (type == wxEVT_SET_FOCUS) {
            // The frame's own surface (captions, sashes) takes the focus on a click: the click
            // itself tells where it was.
            if (window != &m_owner.m_frame)
                m_owner.OnOutsideEvent(window, nullptr);
        } else {
            // The point is in the clicked window's own coordinates, so IsInsideSlidOut uses it
            // only when that window is the frame.
            const wxPoint point = static_cast<wxMouseEvent&>(event).GetPosition();
            m_owner.OnOutsideEvent(window, &point);
        }
        // Event_Skip on every path lets the event continue to its normal handlers; the filter only
        // observes.
        return Event_Skip;
    }

private:
    PanesManager& m_owner;
};

PanesManager::PanesManager(wxAuiManager& manager, wxWindow& frame) : m_manager(manager), m_frame(frame) {}

PanesManager::~PanesManager()
{
    // The toolkit's filter list holds a plain pointer, so the filter has to leave it before
    // m_filter is destroyed.
    if (m_filter)
        wxEvtHandler::RemoveFilter(m_filter.get());
    // The source registered in Create captures this, so it must not outlive the manager.
    if (m_created)
        SetPanesReadySource(nullptr);
}

void PanesManager::Create(App::MainFrame&)
{
    if (m_created)
        return;
    m_manager.SetFlags(m_manager.GetFlags() | wxAUI_MGR_TRANSPARENT_HINT | wxAUI_MGR_HINT_FADE |
                       wxAUI_MGR_LIVE_RESIZE);
    // The icons: image 1 for the properties, image 0 for the hierarchy.
    App::SmartBitmap strip(kPaneIcons, "PNG");
    wxBitmap icons;
    // Two 16 by 16 images side by side need at least 32 by 16 pixels. With a missing or smaller
    // strip the icons stay unset and the panes are added without one.
    if (auto image = strip.GetImage(); image && image->GetWidth() >= 32 && image->GetHeight() >= 16)
        icons = wxBitmap(*image);
    for (Pane& pane : m_panes) {
        if (icons.IsOk())
            pane.icon = icons.GetSubBitmap(wxRect(pane.id == kFormPropertiesPane ? 16 : 0, 0, 16, 16));
        // AUI manages this holder, not the view. The holder stays empty until OnPaneNotify moves
        // the view into it.
        pane.holder = new wxPanel(&m_frame, wxID_ANY);
        pane.holder->SetSizer(new wxBoxSizer(wxVERTICAL));
        wxAuiPaneInfo info;
        info.Name(PaneName(pane.id))
            .Caption(Caption(pane.id))
            .Right()
            .Layer(kPaneLayer)
            .BestSize(200, 120)
            .CloseButton(true)
            .PinButton(true)
            .Hide();
        if (pane.icon.IsOk())
            info.Icon(pane.icon);
        m_manager.AddPane(pane.holder, info);
    }
    // The views are matched to the panes by index, so entry 0 of m_panes has to be the properties
    // pane and entry 1 the hierarchy pane. Both start as hidden children of the frame.
    m_propertiesView = new FormPropertiesPaneView();
    m_propertiesView->Create(&m_frame);
    m_panes[0].view = m_propertiesView;
    m_hierarchyView = new FormHierarchyPaneView();
    m_hierarchyView->Create(&m_frame);
    m_panes[1].view = m_hierarchyView;

    m_strip = new AutoHideStrip(&m_frame, [this](uint32_t id) { SlideOut(id); });
    const int width = m_frame.FromDIP(AutoHideStrip::kWidth);
    m_manager.AddPane(m_strip, wxAuiPaneInfo()
                                   .Name(kStripName)
                                   .Right()
                                   .Layer(kStripLayer)
                                   .CaptionVisible(false)
                                   .PaneBorder(false)
                                   .Floatable(false)
                                   .Movable(false)
                                   .Resizable(false)
                                   .MinSize(width, -1)
                                   .BestSize(width, -1)
                                   .Hide());
    // On the manager: its own handlers (the pin floats a pane) come after the bound ones.
    m_manager.Bind(wxEVT_AUI_PANE_BUTTON, &PanesManager::OnPaneButton, this);
    m_manager.Bind(wxEVT_AUI_PANE_CLOSE, &PanesManager::OnPaneClose, this);
    m_filter = std::make_unique<SlideBackFilter>(*this);
    wxEvtHandler::AddFilter(m_filter.get());
    m_created = true;
    SetPanesReadySource([this] { return DescribeForReadyFile(); });
    if (IsPanesReadyFileWanted()) {
        // Moving a sash or floating a pane does not pass through Apply, so the idle handler also
        // publishes the section when the ready file is wanted.
        m_frame.Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
            event.Skip();
            if (m_frame.IsShownOnScreen())
                PublishPanesReadySection();
        });
    }
    // Pane 6601 is made at the right edge and closed; 6600 waits for ShowFormPropertiesPane.
    m_manager.Update();
}

PanesManager::Pane* PanesManager::Find(uint32_t id)
{
    // as_const picks the const overload; without it this function would call itself forever.
    return const_cast<Pane*>(std::as_const(*this).Find(id));
}

const PanesManager::Pane* PanesManager::Find(uint32_t id) const
{
    // Before Create the panes have no windows, so every lookup fails here: GetState then answers
    // Closed and the show and hide calls do nothing.
    if (!m_created)
        return nullptr;
    for (const Pane& pane : m_panes) {
        if (pane.id == id)
            return &pane;
    }
    return nullptr;
}

PanesManager::PaneState PanesManager::GetState(uint32_t id) const
{
    const Pane* pane = Find(id);
    return pane ? pane->state : PaneState::Closed;
}

bool PanesManager::IsAttached(uint32_t id) const
{
    const Pane* pane = Find(id);
    return pane && pane->attached;
}

wxWindow* PanesManager::GetPaneWindow(uint32_t id) const
{
    const Pane* pane = Find(id);
    return pane ? pane->holder : nullptr;
}

GUIWidgetAnnotation* PanesManager::GetSelectedWidget() const
{
    return m_propertiesView ? m_propertiesView->GetWidget() : nullptr;
}

Zelk::AcroForm* PanesManager::GetHierarchyForm() const
{
    return m_hierarchyView ? m_hierarchyView->GetForm() : nullptr;
}

// Moves a pane's view into its holder the first time the pane is shown; the attached flag makes
// later calls do nothing. Returns 0 for a code it does not handle and 1 otherwise, even when there
// was nothing to attach.
int PanesManager::OnPaneNotify(int code, uint32_t id)
{
    if (code != kPaneNeedsWindow)
        return 0;
    Pane* pane = Find(id);
    if (!pane || pane->attached || !pane->view)
        return 1;
    pane->attached = true;
    ++m_attachCount;
    pane->view->Reparent(pane->holder);
    pane->holder->GetSizer()->Add(pane->view, 1, wxEXPAND);
    pane->view->Show();
    pane->holder->Layout();
    return 1;
}

// Records the state without touching the layout, so a caller follows it with Apply. A slid-out
// pane keeps its tab, while docking or closing removes it. A pane hidden again is appended last:
// with tabs A and B, docking A leaves B, and auto-hiding A then gives B, A.
void PanesManager::SetState(Pane& pane, PaneState state)
{
    const bool tabbed = state == PaneState::AutoHidden || state == PaneState::SlidOut;
    auto tab = std::find(m_tabOrder.begin(), m_tabOrder.end(), pane.id);
    if (tabbed && tab == m_tabOrder.end())
        m_tabOrder.push_back(pane.id);
    else if (!tabbed && tab != m_tabOrder.end())
        m_tabOrder.erase(tab);
    pane.state = state;
    if (state == PaneState::SlidOut || state == PaneState::Docked)
        OnPaneNotify(kPaneNeedsWindow, pane.id);
}

// Brings AUI and the strip in line with the recorded states. Nothing moves until the manager's
// Update near the end, so the changes appear as one layout.
void PanesManager::Apply()
{
    std::vector<AutoHideStrip::Tab> tabs;
    for (uint32_t id : m_tabOrder) {
        // The ids in m_tabOrder come only from entries of m_panes, so this lookup finds its pane.
        const Pane* pane = Find(id);
        tabs.push_back({id, Caption(id), pane->icon});
    }
    for (Pane& pane : m_panes) {
        wxAuiPaneInfo& info = m_manager.GetPane(pane.holder);
        // AUI shows slid-out and docked panes alike; they differ only in the kept tab and in how
        // they react to outside clicks.
        const bool shown = pane.state == PaneState::SlidOut || pane.state == PaneState::Docked;
        info.Show(shown);
        // Only a docked pane is put back at the right edge, so one the user floated stays where it
        // is.
        if (shown && info.IsDocked()) {
            // Beside the strip, outside the frame's own bars.
            info.Right().Layer(kPaneLayer);
        }
    }
    m_manager.GetPane(m_strip).Show(!tabs.empty());
    m_strip->SetTabs(std::move(tabs));
    m_manager.Update();
    if (m_frame.IsShownOnScreen())
        PublishPanesReadySection();
}

// Showing through this call gives the pane a tab on the strip, whereas ShowPane docks it.
void PanesManager::ShowFormPropertiesPane(bool show)
{
    Pane* pane = Find(kFormPropertiesPane);
    if (!pane)
        return;
    SetState(*pane, show ? PaneState::AutoHidden : PaneState::Closed);
    Apply();
}

void PanesManager::ShowPane(uint32_t id, bool show)
{
    Pane* pane = Find(id);
    if (!pane)
        return;
    SetState(*pane, show ? PaneState::Docked : PaneState::Closed);
    Apply();
}

void PanesManager::AutoHide(uint32_t id)
{
    Pane* pane = Find(id);
    if (!pane)
        return;
    SetState(*pane, PaneState::AutoHidden);
    Apply();
}

void PanesManager::SlideOut(uint32_t id)
{
    Pane* pane = Find(id);
    if (!pane || (pane->state != PaneState::AutoHidden && pane->state != PaneState::SlidOut))
        return;
    // One pane out at a time, as the tabs of one strip.
    for (Pane& other : m_panes) {
        // The state is set directly because slid-out and auto-hidden panes both have a tab, so the
        // tab order does not change.
        if (other.state == PaneState::SlidOut && &other != pane)
            other.state = PaneState::AutoHidden;
    }
    SetState(*pane, PaneState::SlidOut);
    Apply();
}

// Several queued calls may arrive for one click. The first changes the states, and the later ones
// find no slid-out pane and skip the layout.
void PanesManager::SlideBack()
{

    bool changed = false;
    for (Pane& pane : m_panes) {
        if (pane.state != PaneState::SlidOut)
            continue;
        // A pane the user floated off is no longer the strip's.
        SetState(pane,
                 m_manager.GetPane(pane.holder).IsFloating() ? PaneState::Docked : PaneState::AutoHidden);
        changed = true;
    }
    if (changed)
        Apply();
}

// Swaps between docked and auto-hidden, with a slid-out pane becoming docked. Closed and
// auto-hidden panes are left alone.
void PanesManager::TogglePin(uint32_t id)
{
    Pane* pane = Find(id);
    if (!pane)
        return;
    if (pane->state == PaneState::SlidOut)
        SetState(*pane, PaneState::Docked);
    else if (pane->state == PaneState::Docked)
        SetState(*pane, PaneState::AutoHidden);
    else
        return;
    Apply();
}

bool PanesManager::IsInsideSlidOut(wxWindow* window, const wxPoint* framePoint) const
{
    if (window == m_strip || (m_strip && m_strip->IsDescendant(window)))
        return true;
    for (const Pane& pane : m_panes) {
        if (pane.state != PaneState::SlidOut)
            continue;
        if (window == pane.holder || pane.holder->IsDescendant(window))
            return true;
        // The caption, its buttons and the border are drawn on the frame itself, around the
        // rectangle AUI gives the pane's window.
        if (window == &m_frame && framePoint) {
            wxRect around = m_manager.GetPane(pane.holder).rect;
            const int border = m_manager.GetArtProvider()->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE);
            const int caption = m_manager.GetArtProvider()->GetMetric(wxAUI_DOCKART_CAPTION_SIZE);
            // For a window at y 100 and 300 high, with a border of 1 and a caption of 20,
            // inflating gives y 99 and height 302, and the caption then gives y 79 and height 322.
            // Clicks from y 79 to 400 count as inside.
            around.Inflate(border);
            around.y -= caption;
            around.height += caption;
            if (around.Contains(*framePoint))
                return true;
        }
    }
    return false;
}

void PanesManager::OnOutsideEvent(wxWindow* window, const wxPoint* framePoint)
{
    // This runs for each watched click or focus change in the program, so it leaves early when no
    // pane is out.
    const bool anySlidOut = std::any_of(std::begin(m_panes), std::end(m_panes),
                                        [](const Pane& pane) { return pane.state == PaneState::SlidOut; });
    if (!anySlidOut || wxGetTopLevelParent(window) != &m_frame)
        return;
    if (IsInsideSlidOut(window, framePoint))
        return;

    // Not from inside the toolkit's handler of this event.
    m_frame.CallAfter([this] { SlideBack(); });
}

void PanesManager::OnPaneButton(wxAuiManagerEvent& event)
{
    Pane* pane = nullptr;
    for (Pane& candidate : m_panes) {
        if (event.GetPane() && event.GetPane()->window == candidate.holder)
            pane = &candidate;
    }
    if (!pane || event.GetButton() != wxAUI_BUTTON_PIN) {
        event.Skip();
        return;
    }
    // The pin docks or auto-hides instead of floating the pane.
    const uint32_t id = pane->id;
    // Leaving the event unskipped keeps AUI's own pin handler from running. The id is captured and
    // looked up again when the queued call runs.
    m_frame.CallAfter([this, id] { TogglePin(id); });
}

void PanesManager::OnPaneClose(wxAuiManagerEvent& event)
{
    // Skipping lets AUI carry on with its own closing. The state is recorded at once, but Apply
    // waits until AUI has finished with the pane.
    event.Skip();
    for (Pane& pane : m_panes) {
        if (event.GetPane() && event.GetPane()->window == pane.holder) {
            SetState(pane, PaneState::Closed);
            m_frame.CallAfter([this] { Apply(); });
        }
    }
}

void PanesManager::ShowSelectedWidget(GUIWidgetAnnotation* widget)
{
    if (m_propertiesView)
        m_propertiesView->ShowWidget(widget);
}

void PanesManager::UpdateHierarchyPane(Zelk::AcroForm* form)
{
    if (m_hierarchyView)
        m_hierarchyView->SetForm(form);
}

void PanesManager::UpdateCaptions()
{
    if (!m_created)
        return;
    for (Pane& pane : m_panes)
        m_manager.GetPane(pane.holder).Caption(Caption(pane.id));
    if (m_propertiesView)
        m_propertiesView->UpdateTexts();
    if (wxAuiDockArt* art = m_manager.GetArtProvider())
        art->SetFont(wxAUI_DOCKART_CAPTION_FONT, BoldUiFont());
    // Apply loads the tab captions again and updates the layout, so the strip and the pane
    // captions change language together.
    Apply();
}

std::string PanesManager::DescribeForReadyFile() const
{
    std::ostringstream lines;
    // GetPane is not a const method of wxAuiManager, though it is only used for reading here. An
    // unknown name yields an entry whose IsOk is false, so that id gets no line.
    auto& manager = const_cast<wxAuiManager&>(m_manager);
    for (uint32_t id : {4603u, 60407u, 60408u, kFormPropertiesPane, kFormHierarchyPane}) {
        const wxAuiPaneInfo& info = manager.GetPane(id == kFormPropertiesPane || id == kFormHierarchyPane
                                                        ? PaneName(id)
                                                        : wxString::Format("bar%u", id));
        if (info.IsOk() && info.IsShown() && info.window && info.window->IsShownOnScreen())
            AppendRect(lines, "bar", id, info.window->GetScreenRect());
    }
    if (m_strip && m_strip->IsShownOnScreen()) {
        for (const AutoHideStrip::Tab& tab : m_strip->GetTabs()) {
            wxRect rect = m_strip->GetTabRect(tab.id);
            // Tab rectangles are relative to the strip, while the lines carry screen pixels.
            rect.SetPosition(m_strip->ClientToScreen(rect.GetPosition()));
            AppendRect(lines, "hidetab", tab.id, rect);
        }
    }
    if (m_propertiesView)
        lines << m_propertiesView->DescribeForReadyFile();
    return lines.str();
}

} // namespace Zelk::Gui
