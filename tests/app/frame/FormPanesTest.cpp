// The form panes on the main frame, driven as a person would on a virtual screen: the properties
// pane waits as a tab on the strip at the right edge, slides out on a click with its view attached
// once, slides back when the page is clicked, and the caption's pin docks it for good and back;
// a language switch re-titles both panes, closed ones too.
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include "app/panes/AutoHideStrip.h"
#include "app/panes/FormPaneViews.h"
#include "app/panes/TreeView.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"
#include "tests/app/frame/FrameTestSupport.h"

#include <wx/aui/dockart.h>

using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

constexpr uint32_t kProperties = PanesManager::kFormPropertiesPane;

wxPoint TabCentre(PanesManager& panes, uint32_t id)
{
    AutoHideStrip& strip = *panes.GetStrip();
    const wxRect tab = strip.GetTabRect(id);
    return strip.ClientToScreen(tab.GetPosition() + wxPoint(tab.width / 2, tab.height / 2));
}

// The pin of the pane's caption, as the manager hands its click on.
void PressPin(uint32_t id)
{
    wxAuiManager& manager = Frame().GetAuiManager();
    wxAuiManagerEvent pin(wxEVT_AUI_PANE_BUTTON);
    pin.SetManager(&manager);
    pin.SetPane(&manager.GetPane(Frame().GetFormPanes().GetPaneWindow(id)));
    pin.SetButton(wxAUI_BUTTON_PIN);
    manager.ProcessEvent(pin);
    Pump(std::chrono::milliseconds(60));
}

class FormPanes : public FrameTest
{
protected:
    void TearDown() override
    {
        // Back to the state the frame starts in.
        PanesManager& panes = Frame().GetFormPanes();
        panes.ShowPane(PanesManager::kFormHierarchyPane, false);
        panes.ShowFormPropertiesPane(true);
        FrameTest::TearDown();
    }
};

} // namespace

TEST_F(FormPanes, ATabClickSlidesThePaneOutAPageClickBackAndThePinDocksIt)
{
    MainFrameWindow& frame = Frame();
    PanesManager& panes = frame.GetFormPanes();
    wxAuiManager& manager = frame.GetAuiManager();
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    frame.Raise();
    Pump(std::chrono::milliseconds(100));
    const bool attachedBefore = panes.IsAttached(kProperties);
    const int attachesBefore = panes.GetAttachCount();

    ClickAt(TabCentre(panes, kProperties));
    ASSERT_TRUE(PumpUntil([&] { return manager.GetPane("pane6600").IsShown(); }, std::chrono::seconds(5)));
    EXPECT_EQ(panes.GetState(kProperties), PanesManager::PaneState::SlidOut);
    EXPECT_TRUE(panes.IsAttached(kProperties));
    EXPECT_EQ(panes.GetAttachCount(), attachesBefore + (attachedBefore ? 0 : 1));
    EXPECT_TRUE(panes.GetPropertiesView()->IsShownOnScreen());
    // Beside the strip: right of the page view, left of the tab.
    wxWindow* pane = panes.GetPaneWindow(kProperties);
    DocumentView& view = *document->GetFirstDocumentView();
    EXPECT_GE(pane->GetScreenRect().GetLeft(), view.GetScreenRect().GetRight());
    EXPECT_LE(pane->GetScreenRect().GetRight(), panes.GetStrip()->GetScreenRect().GetLeft());
    // The notification for a pane that has its view changes nothing and answers 1.
    EXPECT_EQ(panes.OnPaneNotify(PanesManager::kPaneNeedsWindow, kProperties), 1);
    EXPECT_EQ(panes.OnPaneNotify(2, kProperties), 0);
    EXPECT_EQ(panes.GetAttachCount(), attachesBefore + (attachedBefore ? 0 : 1));

    // A click inside the pane keeps it out; a click on the page sends it back to its tab.
    ClickAt(pane->GetScreenRect().GetPosition() + wxPoint(40, 40));
    EXPECT_EQ(panes.GetState(kProperties), PanesManager::PaneState::SlidOut);
    ClickAt(view.GetScreenRect().GetPosition() + wxPoint(view.GetSize().x / 2, view.GetSize().y / 2));
    ASSERT_TRUE(PumpUntil([&] { return !manager.GetPane("pane6600").IsShown(); }, std::chrono::seconds(5)));
    EXPECT_EQ(panes.GetState(kProperties), PanesManager::PaneState::AutoHidden);
    EXPECT_EQ(panes.GetStrip()->GetTabs().size(), 1u);

    // Out again, then pinned: docked for good, the tab and the strip gone; a page click leaves it.
    ClickAt(TabCentre(panes, kProperties));
    ASSERT_EQ(panes.GetState(kProperties), PanesManager::PaneState::SlidOut);
    PressPin(kProperties);
    EXPECT_EQ(panes.GetState(kProperties), PanesManager::PaneState::Docked);
    EXPECT_TRUE(panes.GetStrip()->GetTabs().empty());
    EXPECT_FALSE(manager.GetPane(panes.GetStrip()).IsShown());
    EXPECT_FALSE(manager.GetPane("pane6600").IsFloating());
    ClickAt(view.GetScreenRect().GetPosition() + wxPoint(view.GetSize().x / 2, view.GetSize().y / 2));
    EXPECT_TRUE(manager.GetPane("pane6600").IsShown());
    // The pin of a docked pane sends it back to the strip.
    PressPin(kProperties);
    EXPECT_EQ(panes.GetState(kProperties), PanesManager::PaneState::AutoHidden);
    EXPECT_FALSE(manager.GetPane("pane6600").IsShown());
    EXPECT_TRUE(manager.GetPane(panes.GetStrip()).IsShown());
    // Each showing after the first attached nothing.
    EXPECT_EQ(panes.GetAttachCount(), attachesBefore + (attachedBefore ? 0 : 1));
}

TEST_F(FormPanes, TabsFollowTheOrderOfHidingAndTheCloseButtonRemovesOne)
{
    PanesManager& panes = Frame().GetFormPanes();
    panes.AutoHide(PanesManager::kFormHierarchyPane);
    std::vector<uint32_t> ids;
    for (const auto& tab : panes.GetStrip()->GetTabs())
        ids.push_back(tab.id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{kProperties, PanesManager::kFormHierarchyPane}));
    // The hierarchy's tab lies below the properties' one.
    EXPECT_GT(panes.GetStrip()->GetTabRect(PanesManager::kFormHierarchyPane).y,
              panes.GetStrip()->GetTabRect(kProperties).GetBottom());

    wxAuiManager& manager = Frame().GetAuiManager();
    panes.SlideOut(PanesManager::kFormHierarchyPane);
    // The hierarchy shows a tree without rows.
    auto* tree = dynamic_cast<TreeView*>(panes.GetHierarchyView()->GetContent());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetId(), FormHierarchyPaneView::kTreeId);
    EXPECT_EQ(tree->GetCore().GetController(), nullptr);
    EXPECT_EQ(tree->GetCore().GetVisibleCount(), 0);
    wxAuiManagerEvent close(wxEVT_AUI_PANE_CLOSE);
    close.SetManager(&manager);
    close.SetPane(&manager.GetPane(panes.GetPaneWindow(PanesManager::kFormHierarchyPane)));
    manager.ProcessEvent(close);
    Pump(std::chrono::milliseconds(60));
    EXPECT_EQ(panes.GetState(PanesManager::kFormHierarchyPane), PanesManager::PaneState::Closed);
    ASSERT_EQ(panes.GetStrip()->GetTabs().size(), 1u);
    EXPECT_EQ(panes.GetStrip()->GetTabs()[0].id, kProperties);
}

TEST_F(FormPanes, ALanguageSwitchRetitlesBothPanesAndTheirTexts)
{
    PanesManager& panes = Frame().GetFormPanes();
    wxAuiManager& manager = Frame().GetAuiManager();
    const int updates = panes.GetPropertiesView()->GetTextUpdateCount();
    Zelk::App::SetLanguage(5);
    const wxString properties = Zelk::App::ToWxString(Zelk::App::LoadLocalizedString(6600));
    const wxString hierarchy = Zelk::App::ToWxString(Zelk::App::LoadLocalizedString(6601));
    Zelk::App::SetLanguage(0);
    Zelk::App::SetLanguage(5);
    EXPECT_NE(properties, "Form Properties");
    EXPECT_EQ(manager.GetPane("pane6600").caption, properties);
    // Closed, yet re-titled.
    EXPECT_FALSE(manager.GetPane("pane6601").IsShown());
    EXPECT_EQ(manager.GetPane("pane6601").caption, hierarchy);
    EXPECT_EQ(panes.GetStrip()->GetTabs().at(0).caption, properties);
    EXPECT_GT(panes.GetPropertiesView()->GetTextUpdateCount(), updates);
    EXPECT_EQ(manager.GetArtProvider()->GetFont(wxAUI_DOCKART_CAPTION_FONT).GetWeight(), wxFONTWEIGHT_BOLD);
    Zelk::App::SetLanguage(0);
    EXPECT_EQ(manager.GetPane("pane6601").caption, "Form Hierarchy");
}
