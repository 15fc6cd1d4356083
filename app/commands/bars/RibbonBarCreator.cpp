#include "app/commands/bars/RibbonBarCreator.h"

#include <wx/aui/framemanager.h>

#include <cstdint>
#include <string>

#include "app/commands/bars/CommandToolBar.h"
#include "app/commands/core/controls/ActionButtons.h"
#include "app/commands/core/controls/ActionFields.h"
#include "app/commands/core/services/CustomTabCommands.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

namespace {

constexpr int kToolbarIconSize = 32;
// Room for "(1 of 4)" in the longer words of the translations, "(12 von 345)" among them.
constexpr int kPageFieldWidth = 100;
constexpr int kFindFieldWidth = 150;
constexpr uint32_t kCustomTabText = 2590;

// One entry of a classic toolbar: a command button, or the field of a command taking text.
struct ToolbarEntry
{
    uint32_t commandId;
    bool beginGroup = false;
    bool field = false;
    bool centred = false;
    int width = 0;
};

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
        control->SetIconId(entry.commandId);
        control->SetBeginGroup(entry.beginGroup);
        control->SetWidth(entry.width);
    }
    return bar;
}

} // namespace

RibbonBarCreator::RibbonBarCreator() = default;

RibbonBarCreator::~RibbonBarCreator()
{
    ForgetFrame();
}

void RibbonBarCreator::ForgetFrame()
{
    if (App::GetFrameCommandBars() == m_commandBars.get())
        App::SetFrameCommandBars(nullptr);
    App::SetColorChooser(nullptr);
    m_frame = nullptr;
    m_viewBar = nullptr;
    m_toolsBar = nullptr;
    m_customBar = nullptr;
    m_commandBars.reset();
}

void RibbonBarCreator::CreateToolbars(wxFrame& frame)
{
    wxAuiManager* manager = wxAuiManager::GetManager(&frame);
    if (!manager)
        return;
    ForgetFrame();
    m_frame = &frame;
    m_commandBars = std::make_unique<App::CommandBars>();
    m_commandBars->SetTracker(&m_tracker);
    App::SetFrameCommandBars(m_commandBars.get());
    App::SetColorChooser(&m_chooser);
    // The toolbars go with the frame; what refers to them goes first.
    frame.Bind(wxEVT_DESTROY, [this, &frame](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() == &frame && m_frame == &frame)
            ForgetFrame();
    });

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
    // Open heads the Tools bar until the ribbon's application menu offers it.
    std::unique_ptr<App::CommandBar> tools =
        MakeBar(*m_commandBars, u"Tools", {{57601}, {57604}, {57607}, {2407}, {2400}, {57612}});

    m_viewBar = new CommandToolBar(&frame, std::move(view), wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORIZONTAL);
    m_toolsBar = new CommandToolBar(&frame, std::move(tools), wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_VERTICAL);
    manager->AddPane(m_viewBar,
                     wxAuiPaneInfo().Name("View").Caption("View").ToolbarPane().Top().Row(0).Gripper(false));
    manager->AddPane(
        m_toolsBar,
        wxAuiPaneInfo().Name("Tools").Caption("Tools").ToolbarPane().Left().Row(0).Gripper(false));
    BuildCustomBar(*manager);
}

void RibbonBarCreator::BuildCustomBar(wxAuiManager& manager)
{
    if (m_customBar) {
        manager.DetachPane(m_customBar);
        m_customBar->Destroy();
        m_customBar = nullptr;
    }
    const std::vector<uint32_t> ids = GetCustomTabCommands();
    if (ids.empty())
        return;
    std::vector<ToolbarEntry> entries;
    for (uint32_t id : ids)
        entries.push_back({id});
    const std::u16string title = App::LoadLocalizedCaption(kCustomTabText);
    m_customBar = new CommandToolBar(m_frame, MakeBar(*m_commandBars, title, entries),
                                     wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORIZONTAL);
    manager.AddPane(m_customBar, wxAuiPaneInfo()
                                     .Name("Custom")
                                     .Caption(App::ToWxString(title))
                                     .ToolbarPane()
                                     .Top()
                                     .Row(1)
                                     .Gripper(false));
}

std::vector<uint32_t> RibbonBarCreator::GetCustomTabCommands()
{
    if (!m_customTab)
        m_customTab = App::ReadCustomTabCommands();
    return *m_customTab;
}

void RibbonBarCreator::SetCustomTabCommands(std::span<const uint32_t> ids)
{
    m_customTab.emplace(ids.begin(), ids.end());
    wxAuiManager* manager = m_frame ? wxAuiManager::GetManager(m_frame) : nullptr;
    if (!manager || !m_commandBars)
        return;
    BuildCustomBar(*manager);
    manager->Update();
}

} // namespace Zelk::Gui
