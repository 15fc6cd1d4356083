/*
 * Builds the status bar and keeps its fields, child windows, texts and fonts in step with the pane
 * list in StatusBarPanes. Create makes one window per interactive pane and ends in RefreshTexts,
 * which sets the fonts, measures the label and goes through OnFrameSize into LayoutPanes.
 * LayoutPanes copies the pane widths into the native fields, moves the windows over them and
 * publishes the result. A pane's position in the list is also its field index, so the list must
 * keep its length and order once the bar exists. m_bar doubles as the sign that Create has run.
 */
#include "app/commands/bars/StatusBarCreator.h"

#include <wx/fontutil.h>
#include <wx/settings.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "app/commands/bars/ActionWindows.h"
#include "app/commands/bars/CommandImages.h"
#include "app/commands/bars/PopupBars.h"
#include "app/commands/core/controls/ActionButtons.h"
#include "app/commands/core/controls/CommandBar.h"
#include "app/commands/core/controls/WindowControls.h"
#include "app/shell/core/UiReadyFile.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kFindCommand = 1917;
constexpr uint32_t kGoToPageCommand = 2314;
constexpr uint32_t kZoomCommand = 2573;
constexpr int kBackgroundSize = 16;
// The find label's pane holds its text and the bar's text margins.
constexpr int kLabelMargin = 8;
// Where the system gives no frame border height (GTK), the usual one.
constexpr int kDefaultFrameBorder = 4;
// The menu lists the values in this order, and each number serves as both the entry's value and
// its caption.
constexpr int kZoomValues[] = {1600, 800, 400, 200, 150, 100, 50, 25, 10, 5, 2, 1};

// The frame's border height as the system gives it.
int FrameBorder(const wxWindow* window)
{
    // GetMetric gives -1 for a metric the platform lacks, so the test covers that as well as 0: -1
    // becomes 4, while 8 stays 8.
    const int border = wxSystemSettings::GetMetric(wxSYS_FRAMESIZE_Y, window);
    return border > 0 ? border : kDefaultFrameBorder;
}

} // namespace

// Naming only this style replaces the default set, so the bar has no size grip and shows no
// automatic tips for shortened texts.
StatusBar::StatusBar(wxFrame& frame) : wxStatusBar(&frame, wxID_ANY, wxFULL_REPAINT_ON_RESIZE)
{
    SetFieldsCount(static_cast<int>(m_panes.GetPanes().size()));
    SetMinHeight(kMinimumHeight);
    Bind(wxEVT_SIZE, &StatusBar::OnSize, this);
    Bind(wxEVT_MOTION, &StatusBar::OnMotion, this);
    // Only the first paint publishes from here. The flag is set before the call is queued, so
    // further paints add no second one, and CallAfter lets the drawing finish first.
    Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        event.Skip();
        if (m_painted)
            return;
        m_painted = true;
        CallAfter([this] { PublishPanes(); });
    });
}

void StatusBar::SetPaneWindow(uint32_t id, wxWindow* window)
{
    // An id that the pane list lacks is ignored, so every key in m_windows has a field. A second
    // window for the same pane replaces the pointer but does not destroy the first window.
    if (m_panes.IndexOf(id))
        m_windows[id] = window;
}

wxWindow* StatusBar::GetPaneWindow(uint32_t id) const
{
    const auto found = m_windows.find(id);
    return found == m_windows.end() ? nullptr : found->second;
}

std::optional<wxRect> StatusBar::GetPaneRect(uint32_t id) const
{
    const std::optional<size_t> index = m_panes.IndexOf(id);
    wxRect rect;
    if (!index || !GetFieldRect(static_cast<int>(*index), rect))
        return std::nullopt;
    return rect;
}

std::optional<uint32_t> StatusBar::PaneAt(wxPoint point) const
{
    for (const App::StatusBarPane& pane : m_panes.GetPanes()) {
        const std::optional<wxRect> rect = GetPaneRect(pane.id);
        // Contains takes in the left and top edges but not the far ones: a field at x 10 with
        // width 20 covers 10 to 29.
        if (rect && rect->Contains(point))
            return pane.id;
    }
    return std::nullopt;
}

void StatusBar::LayoutPanes()
{
    // Setting sizes below can raise events that lead back here. Such a nested call is dropped, not
    // queued.
    if (m_laying)
        return;
    m_laying = true;
    const std::vector<App::StatusBarPane>& panes = m_panes.GetPanes();
    std::vector<int> widths;
    std::vector<int> styles;
    for (const App::StatusBarPane& pane : panes) {
        // wxWidgets reads a negative width as a share of the spare room, so -1 makes the pane
        // stretch and the clamp keeps a fixed pane fixed: a width of -3 becomes 0, not a triple
        // share.
        widths.push_back(pane.stretch ? -1 : std::max(0, pane.width));
        styles.push_back(pane.stretch ? wxSB_FLAT : wxSB_NORMAL);
    }
    // The widths must be set before the windows are placed, because GetPaneRect reads the fields
    // as they stand.
    SetStatusWidths(static_cast<int>(widths.size()), widths.data());
    SetStatusStyles(static_cast<int>(styles.size()), styles.data());
    for (size_t index = 0; index < panes.size(); ++index) {
        const wxString text = App::ToWxString(panes[index].text);
        if (GetStatusText(static_cast<int>(index)) != text)
            SetStatusText(text, static_cast<int>(index));
    }
    for (const auto& [id, window] : m_windows) {
        // Inflate adds its amount on both sides, hence the halving below: a pane of 30 with a
        // field of 26 grows by 2 left and right. An odd difference leaves the button one pixel
        // narrower than the pane.
        std::optional<wxRect> rect = GetPaneRect(id);
        if (!rect)
            continue;
        // A button takes its pane's whole width, its picture being as wide as the pane.
        if (dynamic_cast<ActionButtonWindow*>(window))
            rect->Inflate(std::max(0, (m_panes.GetWidth(id) - rect->width) / 2), 0);
        // The clamp matters because SetSize takes -1 as "default size" and not as an empty one.
        window->SetSize(rect->x, rect->y, std::max(0, rect->width), std::max(0, rect->height));
    }
    m_laying = false;
    PublishPanes();
}

void StatusBar::PublishPanes() const
{
    // Screen places are known once the bar has been drawn.
    if (!m_painted || !IsShownOnScreen())
        return;
    std::ostringstream lines;
    for (const App::StatusBarPane& pane : m_panes.GetPanes()) {
        const std::optional<wxRect> rect = GetPaneRect(pane.id);
        // A pane squeezed to nothing gets no line, so the section can hold fewer lines than there
        // are panes.
        if (!rect || rect->width <= 0 || rect->height <= 0)
            continue;
        // This is the field's own rectangle, not the widened one that LayoutPanes gives a button.
        const wxPoint origin = ClientToScreen(rect->GetPosition());
        // The order is id, screen x, screen y, width, height, as in "pane 5 100 700 40 20".
        lines << "pane " << pane.id << " " << origin.x << " " << origin.y << " " << rect->width << " "
              << rect->height;
        // The page field's line ends with what the field reads.
        if (const auto* field = dynamic_cast<const wxTextCtrl*>(GetPaneWindow(pane.id));
            field && pane.id == App::kPageEditPane)
            lines << " " << field->GetValue().utf8_string();
        lines << "\n";
    }
    App::PublishUiReadySection(App::UiReadySection::Panes, lines.str());
}

void StatusBar::OnSize(wxSizeEvent& event)
{
    event.Skip();
    LayoutPanes();
}

void StatusBar::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    // The panes without a window of their own show their tooltip through the bar.
    std::u16string tooltip;
    // Reading the index without a test is sound here, since PaneAt returns only ids taken from the
    // same list.
    if (const std::optional<uint32_t> id = PaneAt(event.GetPosition()))
        tooltip = m_panes.GetPanes()[*m_panes.IndexOf(*id)].tooltip;
    // An empty text also covers the gaps between panes, where the last pane's tooltip must go. The
    // comparison avoids setting the same tooltip again on every mouse move.
    if (tooltip.empty())
        UnsetToolTip();
    else if (GetToolTipText() != App::ToWxString(tooltip))
        SetToolTip(App::ToWxString(tooltip));
}

StatusBarCreator::StatusBarCreator() = default;

// The bar's window stays with the frame, which destroys it with its other children.
StatusBarCreator::~StatusBarCreator()
{
    // These are plain pointers to entries handed over to the menus, so they are dropped before the
    // menus are.
    m_viewEntries.clear();
    // Members are destroyed after this body, so the command bars and the tracker still exist while
    // the controls go.
    m_controls.clear();
}

// The control lives on the heap, so the returned reference stays valid while the vector grows. The
// windows are built on that reference, which is why controls are never taken out one by one.
template <class Control, class... Arguments> Control& StatusBarCreator::AddControl(Arguments&&... arguments)
{
    auto control = std::make_unique<Control>(std::forward<Arguments>(arguments)...);
    Control& added = *control;
    m_controls.push_back(std::move(control));
    return added;
}

void StatusBarCreator::AddButton(uint32_t paneId, uint32_t commandId, App::ActionControl* delegate)
{
    auto& button = AddControl<App::XTActionButton>(commandId, delegate);
    // The window gets the bar as its parent and wxWidgets destroys it with the bar, so nothing
    // here deletes it.
    m_bar->SetPaneWindow(paneId, new ActionButtonWindow(m_bar, button, m_background, commandId));
}

void StatusBarCreator::AddViewMenu(uint32_t paneId, uint32_t commandId,
                                   std::initializer_list<uint32_t> entries)
{
    auto& menu = AddControl<App::XTActionMenuButton>(commandId, m_commandBars.get(), commandId);
    for (const uint32_t id : entries) {
        auto entry = std::make_unique<App::XTPActionButton>(id);
        // RefreshTexts reads this id back to find the entry's caption; no caption is set here.
        entry->SetId(static_cast<int32_t>(id));
        entry->SetIconId(id);
        // Ownership of the entry moves to the menu, and only an entry it returns is remembered for
        // later captions.
        if (App::BarControl* added = menu.AddControl(std::move(entry)))
            m_viewEntries.push_back(added);
    }
    m_bar->SetPaneWindow(paneId, new ActionButtonWindow(m_bar, menu, m_background, commandId));
}

void StatusBarCreator::AddZoomMenu()
{
    // The zoom menu shows the zoom as its text, over no picture.
    auto& menu = AddControl<App::XTActionMenuButton>(kZoomCommand, m_commandBars.get(), 0);
    for (const int value : kZoomValues) {
        // All entries carry the same command and differ only in their value.
        auto entry = std::make_unique<App::XTPActionValueButton<int>>(kZoomCommand);
        entry->SetValue(value);
        const std::string caption = std::to_string(value);
        // Digits are plain ASCII, so widening them one by one is exact. They need no translation,
        // so these entries stay out of m_viewEntries.
        entry->SetCaption(std::u16string(caption.begin(), caption.end()));
        menu.AddControl(std::move(entry));
    }
    m_bar->SetPaneWindow(App::kZoomMenuPane, new ActionButtonWindow(m_bar, menu, m_background, 0));
}

void StatusBarCreator::Create(wxFrame& frame, bool visible)
{
    if (m_bar)
        return;
    m_frame = &frame;
    m_tracker = std::make_unique<WxPopupTracker>();
    m_commandBars = std::make_unique<App::CommandBars>();
    // The tracker and the background must be in place before the helpers below run, as these hand
    // the command bars and the bitmap on to what they build.
    m_commandBars->SetTracker(m_tracker.get());
    m_background = GetCommandImage(kStatusBarBackgroundImage, kBackgroundSize);
    m_bar = new StatusBar(frame);
    m_bar->Show(visible);

    // The field comes before its button because the button is given a pointer to it.
    auto& find = AddControl<App::XTActionEdit>(kFindCommand);
    m_bar->SetPaneWindow(App::kFindEditPane, new ActionEditWindow(m_bar, find, wxTE_LEFT));
    AddButton(App::kFindButtonPane, kFindCommand, &find);

    AddButton(App::kFirstPagePane, 1920);
    AddButton(App::kPreviousPagePane, 2313);
    auto& page = AddControl<App::StatusBarPageEdit>(kGoToPageCommand);
    // When the field reports a new width, the pane takes it and the bar is laid out again.
    // m_laying ends the round if that layout makes the field report once more.
    m_bar->SetPaneWindow(App::kPageEditPane,
                         new ActionEditWindow(m_bar, page, wxTE_CENTRE, [this](int width) {
                             m_bar->GetPanes().SetWidth(App::kPageEditPane, width);
                             m_bar->LayoutPanes();
                         }));
    AddButton(App::kNextPagePane, 2312);
    AddButton(App::kLastPagePane, 1921);

    // GetViewEntries keeps this order: the three entries here, then the four of the layout menu.
    AddViewMenu(App::kPageViewPane, 1923, {2326, 2327, 2328});
    AddViewMenu(App::kPageLayoutPane, 1924, {2316, 2317, 2318, 2319});
    AddZoomMenu();
    AddButton(App::kZoomOutPane, 2325);
    auto& slider = AddControl<App::XTActionZoomSlider>(kZoomCommand);
    m_bar->SetPaneWindow(App::kZoomSliderPane, new ZoomSliderWindow(m_bar, slider));
    AddButton(App::kZoomInPane, 2324);

    // The bar is at least as tall as its tallest field needs.
    int height = StatusBar::kMinimumHeight;
    // The three windows were set above, so the lookups find them. A best height of 24 with a
    // border of 2 needs 24 + 4 + 2 = 30, which beats the minimum of 24.
    for (const uint32_t id : {App::kFindEditPane, App::kPageEditPane, App::kZoomSliderPane})
        height = std::max(height, m_bar->GetPaneWindow(id)->GetBestSize().y + 2 * m_bar->GetBorderY() + 2);
    // The height is settled before the frame takes the bar and makes room for it.
    m_bar->SetMinHeight(height);
    frame.SetStatusBar(m_bar);
    RefreshTexts();
}

void StatusBarCreator::RefreshTexts()
{
    if (!m_bar)
        return;
    App::StatusBarPanes& panes = m_bar->GetPanes();
    panes.RefreshTexts();
    for (App::BarControl* entry : m_viewEntries)
        entry->SetCaption(App::LoadLocalizedCaption(static_cast<uint32_t>(entry->GetId())));
    // The fonts come before the measuring below, since GetTextExtent uses the bar's current font.
    ApplyFonts();
    // The label's pane fits its text in the new face.
    const std::u16string& label = panes.GetPanes()[*panes.IndexOf(App::kFindLabelPane)].text;
    // A text 50 pixels wide gives a pane of 58.
    panes.SetWidth(App::kFindLabelPane, m_bar->GetTextExtent(App::ToWxString(label)).x + kLabelMargin);
    for (const App::StatusBarPane& pane : panes.GetPanes()) {
        wxWindow* window = m_bar->GetPaneWindow(pane.id);
        if (!window)
            continue;
        if (pane.tooltip.empty())
            window->UnsetToolTip();
        else
            window->SetToolTip(App::ToWxString(pane.tooltip));
    }
    // A new label width shifts the panes after it, so the centring is worked out again; this call
    // also does the layout that puts the new texts and widths on screen.
    OnFrameSize(m_frame->GetClientSize().x);
}

void StatusBarCreator::ApplyFonts()
{
    const wxString face = App::ToWxString(App::GetUIFontName());
    // Through the native description, so that a face the system lacks stays the face asked for.
    wxNativeFontInfo description;
    // Starting from the bar's own font keeps its size and weight and changes only the face.
    // Without a usable font the default description serves.
    const wxFont own = m_bar->GetFont();
    if (own.IsOk() && own.GetNativeFontInfo())
        description = *own.GetNativeFontInfo();
    description.SetFaceName(face);
    m_font = wxFont(description);
    m_bar->SetFont(m_font);
    for (const App::StatusBarPane& pane : m_bar->GetPanes().GetPanes()) {
        if (wxWindow* window = m_bar->GetPaneWindow(pane.id)) {
            window->SetFont(m_font);
            window->Refresh();
        }
    }
    m_bar->SetTooltipFaceName(face);
}

void StatusBarCreator::OnFrameSize(int width)
{
    if (!m_bar)
        return;
    App::StatusBarPanes& panes = m_bar->GetPanes();
    // This only stores the width in the pane list; the field changes when LayoutPanes runs.
    panes.SetWidth(App::kCentringPane, panes.CentringWidth(width, FrameBorder(m_frame)));
    m_bar->LayoutPanes();
}

void StatusBarCreator::OnFrameMove()
{
    // A move leaves the client rectangles as they are and changes only the screen positions, so
    // publishing is enough.
    if (m_bar)
        m_bar->PublishPanes();
}

} // namespace Zelk::Gui
