/*
 * Builds the command bars of a frame, either as a ribbon or as two classic toolbars, and adds them
 * to its AUI manager as panes. Both ways first go through TakeFrame, which drops what was held for
 * an earlier frame, makes a new command-bar manager and publishes it with the colour chooser. The
 * frame's destroy event leads back to ForgetFrame, which clears those published pointers and the
 * creator's own. A language change reaches the ribbon through the singleton: first the font, then
 * the texts.
 */
#include "app/commands/bars/RibbonBarCreator.h"

#include <wx/aui/framemanager.h>

#include <cstdint>
#include <string>

#include "app/commands/bars/CommandToolBar.h"
#include "app/commands/core/controls/ActionButtons.h"
#include "app/commands/core/controls/ActionFields.h"
#include "app/commands/core/ribbon/RibbonTexts.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

namespace {

constexpr int kToolbarIconSize = 32;
// Room for "(1 of 4)" in the longer words of the translations, "(12 von 345)" among them.
constexpr int kPageFieldWidth = 100;
constexpr int kFindFieldWidth = 150;

// One entry of a classic toolbar: a command button, or the field of a command taking text.
struct ToolbarEntry
{
    // The members are filled by position in the toolbar lists, so their order matters: {2316,
    // true} is a button that begins a group, and {2314, false, true, true, kPageFieldWidth} a
    // centred field that does not.
    uint32_t commandId;
    bool beginGroup = false;
    bool field = false;
    bool centred = false;
    int width = 0;
};

// Makes the controls in the order of the entries and hands the bar to the caller. The bar is given
// a pointer to the manager, so it must not be used after the manager is gone.
std::unique_ptr<App::CommandBar> MakeBar(App::CommandBars& commandBars, const std::u16string& title,
                                         const std::vector<ToolbarEntry>& entries)
{
    auto bar = std::make_unique<App::CommandBar>(&commandBars, title);
    bar->SetIconSize(kToolbarIconSize);
    bar->SetContextMenu(false);
    for (const ToolbarEntry& entry : entries) {
        App::BarControl* control = nullptr;
        if (entry.field) {
            auto& field = bar->AddNew<App::XTPActionEdit>(entry.commandId);
            field.SetCentred(entry.centred);
            control = &field;
        } else {
            control = &bar->AddNew<App::XTPActionButton>(entry.commandId);
        }
        control->SetId(static_cast<int32_t>(entry.commandId));
        // The command id serves as the icon id as well, so a button's picture is found by its
        // command.
        control->SetIconId(entry.commandId);
        control->SetBeginGroup(entry.beginGroup);
        control->SetWidth(entry.width);
    }
    return bar;
}

} // namespace

RibbonBarCreator::RibbonBarCreator()
{
    // The handler captures nothing and finds the creator through Instance when it runs.
    App::RegisterLanguageChangeHandler([] { OnRibbonLanguageChanged(); });
}

RibbonBarCreator::~RibbonBarCreator()
{
    ForgetFrame();
}

// Can be called repeatedly and with no frame taken: the destructor, the destroy event and each
// TakeFrame all end up here. It deletes no window, since those belong to the frame.
void RibbonBarCreator::ForgetFrame()
{
    // The published pointer is cleared only if it is still this creator's, so a manager set by
    // someone else stays.
    if (App::GetFrameCommandBars() == m_commandBars.get())
        App::SetFrameCommandBars(nullptr);
    App::SetColorChooser(nullptr);
    // The ribbon's window keeps its model and goes with its frame.
    m_ribbonWindow = nullptr;
    // The layout refers to the ribbon and the ribbon to the command bars, so the layout goes first
    // and the manager last. The reset at the end gives up the creator's share; a ribbon window
    // still alive keeps its own.
    m_layout.reset();
    m_ribbon = nullptr;
    m_frame = nullptr;
    m_viewBar = nullptr;
    m_toolsBar = nullptr;
    m_commandBars.reset();
}

void RibbonBarCreator::TakeFrame(wxFrame& frame)
{
    ForgetFrame();
    m_frame = &frame;
    m_commandBars = std::make_shared<App::CommandBars>();
    m_commandBars->SetTracker(&m_tracker);
    App::SetFrameCommandBars(m_commandBars.get());
    App::SetColorChooser(&m_chooser);
    // The bars go with the frame; what refers to them goes first.
    frame.Bind(wxEVT_DESTROY, [this, &frame](wxWindowDestroyEvent& event) {
        event.Skip();
        // Destroy events of child windows travel up to the frame as well, hence the test of the
        // event's object. The second test ignores a frame that has since been replaced by another.
        if (event.GetEventObject() == &frame && m_frame == &frame)
            ForgetFrame();
    });
}

void RibbonBarCreator::CreateRibbon(wxFrame& frame, RibbonWindow::Hooks hooks)
{
    // Looked up before TakeFrame, so that a frame without a manager leaves the bars built earlier
    // as they are.
    wxAuiManager* manager = wxAuiManager::GetManager(&frame);
    if (!manager)
        return;
    TakeFrame(frame);
    auto ribbon = std::make_unique<App::RibbonBar>(m_commandBars.get());
    // Kept as a plain pointer because ownership moves into the ribbon window below; it is valid as
    // long as that window lives.
    m_ribbon = ribbon.get();
    m_layout = std::make_unique<App::RibbonLayout>(*m_ribbon);
    m_layout->CreateSystemMenu();
    m_layout->CreateTabs();
    // Recorded after the menu and the tabs are made, so the state to return to is the one the
    // layout has left.
    m_ribbon->RecordQuickAccessResetState();
    m_ribbon->SetAllowQuickAccessCustomization(true);

    // The pane keeps the window's height: the ribbon's own, with or without its panels.
    auto heightChanged = std::move(hooks.heightChanged);
    // Wraps the caller's hook: the pane is resized first, so the caller is told when the new
    // height is already in place. It is told even if the height turned out the same.
    hooks.heightChanged = [this, manager, heightChanged] {
        // Null until the constructor below has returned, and again after ForgetFrame.
        if (!m_ribbonWindow)
            return;
        const wxSize best(-1, m_ribbonWindow->GetNeededHeight());
        wxAuiPaneInfo& pane = manager->GetPane(m_ribbonWindow);
        // An unknown window yields a pane that is not ok. Comparing the height avoids a new layout
        // of the frame when nothing changed; when it did, the row alternates, from 0 to 1 and at
        // the next change back to 0.
        if (pane.IsOk() && pane.min_size.y != best.y) {
            // The manager keeps a dock's size once it has one: a dock of its own (the other row)
            // is measured anew.
            pane.MinSize(wxSize(-1, best.y)).BestSize(wxSize(-1, best.y)).Row(pane.dock_row == 0 ? 1 : 0);
            manager->Update();
        }
        if (heightChanged)
            heightChanged();
    };
    m_ribbonWindow = new RibbonWindow(&frame, m_commandBars, std::move(ribbon), std::move(hooks));
    // A first value only: the window builds its pages later and then reports its height through
    // the hook.
    const int height = m_ribbonWindow->GetNeededHeight();
    manager->AddPane(m_ribbonWindow, wxAuiPaneInfo()
                                         .Name("ribbon")
                                         .Top()
                                         .Layer(10)
                                         .CaptionVisible(false)
                                         .PaneBorder(false)
                                         .Floatable(false)
                                         .Movable(false)
                                         .Gripper(false)
                                         .CloseButton(false)
                                         .DockFixed()
                                         .MinSize(wxSize(-1, height))
                                         .BestSize(wxSize(-1, height)));
}

void RibbonBarCreator::ResetQuickAccessControls()
{
    if (m_layout)
        m_layout->ResetQuickAccessControls();
}

void RibbonBarCreator::UpdateRibbonFont()
{
    if (!m_ribbon)
        return;
    const std::u16string face(App::GetUIFontName());
    m_ribbon->SetFontFace(face);
    // The window schedules a rebuild of its pages for the new face, so the change shows once the
    // event loop runs.
    if (m_ribbonWindow)
        m_ribbonWindow->SetFontFace(App::ToWxString(face));
}

void RibbonBarCreator::CreateToolbars(wxFrame& frame)
{
    wxAuiManager* manager = wxAuiManager::GetManager(&frame);
    if (!manager)
        return;
    TakeFrame(frame);

    // The order here is the order on the screen. Entries that name no width keep 0.
    std::unique_ptr<App::CommandBar> view = MakeBar(*m_commandBars, u"View",
                                                    {{2306},
                                                     {2307},
                                                     {2313},
                                                     {2314, false, true, true, kPageFieldWidth},
                                                     {2312},
                                                     {2324},
                                                     {2325},
                                                     {2326},
                                                     {2327},
                                                     {2316, true},
                                                     {2317},
                                                     {2318},
                                                     {2319},
                                                     {2359, true},
                                                     {2360},
                                                     {1917, true, true, false, kFindFieldWidth}});
    // Open heads the Tools bar: hide mode has no application menu to offer it.
    std::unique_ptr<App::CommandBar> tools =
        MakeBar(*m_commandBars, u"Tools", {{57601}, {57604}, {57607}, {2407}, {2400}, {57612}});

    // Each toolbar window takes over its bar, while the frame, as parent, owns the window; the
    // creator keeps plain pointers that ForgetFrame clears.
    m_viewBar = new CommandToolBar(&frame, std::move(view), wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORIZONTAL);
    m_toolsBar = new CommandToolBar(&frame, std::move(tools), wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_VERTICAL);
    manager->AddPane(m_viewBar,
                     wxAuiPaneInfo().Name("View").Caption("View").ToolbarPane().Top().Row(0).Gripper(false));
    manager->AddPane(
        m_toolsBar,
        wxAuiPaneInfo().Name("Tools").Caption("Tools").ToolbarPane().Left().Row(0).Gripper(false));
}

std::vector<uint32_t> RibbonBarCreator::GetCustomTabCommandIds() const
{
    return m_layout ? m_layout->GetCustomTabCommandIds() : std::vector<uint32_t>{};
}

void RibbonBarCreator::FillCustomGroup(std::span<const uint32_t> ids)
{
    if (m_layout)
        m_layout->FillCustomGroup(ids);
}

// With the classic toolbars there is no ribbon, and both steps do nothing.
void OnRibbonLanguageChanged()
{
    RibbonBarCreator& creator = RibbonBarCreator::Instance();
    creator.UpdateRibbonFont();
    if (App::RibbonBar* ribbon = creator.GetRibbon())
        App::ApplyRibbonTexts(*ribbon);
}

} // namespace Zelk::Gui
