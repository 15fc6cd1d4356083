// The bound window controls without a window: a spy window stands in for the GUI's and spy
// commands (or the real zoom command on a fake view) record what the controls execute. Gestures,
// keys, the slider's zoom mapping, the menu button's picture and the status bar's pane widths.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/controls/ActionButtons.h"
#include "app/commands/core/controls/CommandBar.h"
#include "app/commands/core/controls/StatusBarPanes.h"
#include "app/commands/core/controls/WindowControls.h"
#include "app/shell/core/texts/Languages.h"
#include "tests/app/commands/SpyAction.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk::App;
using ZelkTest::SwappedCommands;

namespace {

constexpr uint32_t kZoom = 2573;

// A window that keeps what its control shows.
struct SpyWindow : ControlWindow
{
    void EnableWindow(bool enable) override { enabled = enable; }
    void Repaint(bool) override { ++repaints; }
    std::u16string GetText() const override { return text; }
    void SetText(const std::u16string& value) override { text = value; }
    void SetImage(uint32_t id) override { image = id; }
    int32_t GetSliderPosition() const override { return position; }
    // As the trackbar does, within its range.
    void SetSliderPosition(int32_t value) override
    {
        position = std::clamp(value, XTActionZoomSlider::kMinimum, XTActionZoomSlider::kMaximum);
    }
    void FitPaneToText(const std::u16string& value) override { fitted.push_back(value); }

    bool enabled = true;
    int repaints = 0;
    std::u16string text;
    uint32_t image = 0;
    int32_t position = 100;
    std::vector<std::u16string> fitted;
};

// A command that keeps the parameters of its executions.
class ValueSpy : public Action
{
public:
    void Execute(const ActionParams& params) override
    {
        if (HoldsValue<float>(params))
            zooms.push_back(ParamsAs<float>(params).value);
        ++executions;
    }
    std::vector<float> zooms;
    int executions = 0;
};

// The spy under the zoom command's id while the test runs.
class ZoomSpy
{
public:
    ZoomSpy() : m_entry(ActionStore::Instance().GetOrCreateEntry(kZoom, kZoom)), m_saved(m_entry.action)
    {
        spy->Enable();
        m_entry.action = spy;
    }
    ~ZoomSpy() { m_entry.action = m_saved; }

    std::shared_ptr<ValueSpy> spy = std::make_shared<ValueSpy>();

private:
    ActionEntry& m_entry;
    std::shared_ptr<Action> m_saved;
};

struct ChoosingTracker : PopupTracker
{
    std::optional<size_t> Track(CommandBar&, int32_t x, int32_t y) override
    {
        point = {x, y};
        return choice;
    }
    void CloseAll() override {}

    std::optional<size_t> choice;
    std::pair<int32_t, int32_t> point{-1, -1};
};

} // namespace

TEST(ZoomSlider, MapsPositionsAndZoomsBothWays)
{
    ZoomSpy zoom;
    XTActionZoomSlider slider(kZoom);
    SpyWindow window;
    slider.SetWindow(&window);

    const struct
    {
        int32_t position;
        float zoom;
    } executed[] = {{100, 100.0f}, {101, 115.151515f}, {1, 1.0f}, {199, 1600.0f}, {50, 50.0f}};
    for (const auto& c : executed) {
        SCOPED_TRACE(c.position);
        window.position = c.position;
        slider.Execute();
        ASSERT_FALSE(zoom.spy->zooms.empty());
        EXPECT_NEAR(zoom.spy->zooms.back(), c.zoom, c.zoom * 1e-6f);
    }

    const struct
    {
        float zoom;
        int32_t position;
    } updated[] = {{400.0f, 120}, {99.9f, 99}, {1600.0f, 199}, {100.0f, 100}, {0.5f, 1}, {1e30f, 199}};
    for (const auto& c : updated) {
        SCOPED_TRACE(c.zoom);
        slider.Update(Params<float>(c.zoom));
        EXPECT_EQ(window.position, c.position);
    }
    // Other values leave the slider where it is.
    slider.Update(Params<int>(5));
    slider.Update(TextParams(u"5"));
    EXPECT_EQ(window.position, 199);
}

TEST(ZoomSlider, ExecutesOnDragReleaseKeysAndWheel)
{
    ZoomSpy zoom;
    XTActionZoomSlider slider(kZoom);
    SpyWindow window;
    slider.SetWindow(&window);

    // A move without a press, and a release without one, execute nothing.
    slider.OnMouseMove();
    slider.OnLeftUp();
    EXPECT_EQ(zoom.spy->executions, 0);
    // Dragging executes at each move and at the release, then stops.
    slider.OnLeftDown();
    window.position = 90;
    slider.OnMouseMove();
    window.position = 80;
    slider.OnLeftUp();
    slider.OnMouseMove();
    EXPECT_EQ(zoom.spy->zooms, (std::vector<float>{90.0f, 80.0f}));

    zoom.spy->zooms.clear();
    for (ControlKey key : {ControlKey::PageUp, ControlKey::Home, ControlKey::Down, ControlKey::Enter,
                           ControlKey::Escape, ControlKey::Other})
        slider.OnKey(key);
    EXPECT_EQ(zoom.spy->zooms.size(), 3u) << "paging, end and arrow keys only";

    // Each wheel notch moves 7 positions, within the range, before the zoom executes.
    zoom.spy->zooms.clear();
    window.position = 195;
    slider.OnWheel(120);
    EXPECT_EQ(window.position, 199);
    slider.OnWheel(-120);
    EXPECT_EQ(window.position, 192);
    ASSERT_EQ(zoom.spy->zooms.size(), 2u);
    EXPECT_FLOAT_EQ(zoom.spy->zooms[0], 1600.0f);
    EXPECT_NEAR(zoom.spy->zooms[1], 100.0f + 92 * 15.151515f, 1e-3f);
}

TEST(WindowControls, AttachOnlyWithAWindowAndLeaveWhenItGoes)
{
    ZoomSpy zoom;
    XTActionZoomSlider slider(kZoom);
    EXPECT_TRUE(zoom.spy->GetObservers().empty());
    slider.Execute();
    slider.OnWheel(1);
    EXPECT_EQ(zoom.spy->executions, 0) << "no window, nothing to read";
    {
        SpyWindow window;
        slider.SetWindow(&window);
        EXPECT_EQ(zoom.spy->GetObservers().size(), 1u);
        zoom.spy->Disable();
        EXPECT_FALSE(window.enabled);
    }
    EXPECT_TRUE(zoom.spy->GetObservers().empty());
    EXPECT_EQ(slider.GetWindow(), nullptr);
    // A control that goes first leaves its window unlinked.
    auto second = std::make_unique<XTActionZoomSlider>(kZoom);
    SpyWindow window;
    second->SetWindow(&window);
    second.reset();
    EXPECT_TRUE(zoom.spy->GetObservers().empty());
}

TEST(ActionButton, ExecutesOnlyAReleaseOfAPressWhileHot)
{
    std::vector<std::string> journal;
    SwappedCommands commands(journal, {2312, 1917});
    enum Gesture
    {
        Enter,
        Leave,
        Down,
        Up
    };
    const struct
    {
        const char* name;
        std::vector<Gesture> gestures;
        size_t executions;
    } cases[] = {
        {"click while hot", {Enter, Down, Up}, 1},
        {"press before hot", {Down, Enter, Up}, 0},
        {"press, leave, release", {Enter, Down, Leave, Up}, 0},
        {"release alone", {Enter, Up}, 0},
        {"two clicks", {Enter, Down, Up, Down, Up}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        XTActionButton button(2312);
        SpyWindow window;
        button.SetWindow(&window);
        for (Gesture gesture : c.gestures) {
            switch (gesture) {
            case Enter:
                button.OnMouseEnter();
                break;
            case Leave:
                button.OnMouseLeave();
                break;
            case Down:
                button.OnLeftDown();
                break;
            case Up:
                button.OnLeftUp();
                break;
            }
        }
        EXPECT_EQ(journal.size(), c.executions);
        EXPECT_FALSE(button.IsPressed());
    }

    // The four looks, and the checked state is kept but not drawn.
    XTActionButton button(2312);
    SpyWindow window;
    button.SetWindow(&window);
    EXPECT_EQ(button.GetLook(true), XTActionButton::Look::Normal);
    button.OnMouseEnter();
    EXPECT_EQ(button.GetLook(true), XTActionButton::Look::Hot);
    button.OnLeftDown();
    EXPECT_EQ(button.GetLook(true), XTActionButton::Look::Pressed);
    EXPECT_EQ(button.GetLook(false), XTActionButton::Look::Disabled);
    commands[2312].Check();
    EXPECT_TRUE(button.IsChecked());
    EXPECT_EQ(button.GetLook(true), XTActionButton::Look::Pressed);

    // A delegate executes in the button's place: the find button executes the find field's text.
    journal.clear();
    XTActionEdit field(1917);
    SpyWindow fieldWindow;
    field.SetWindow(&fieldWindow);
    fieldWindow.text = u"needle";
    XTActionButton find(1917, &field);
    SpyWindow findWindow;
    find.SetWindow(&findWindow);
    find.OnMouseEnter();
    find.OnLeftDown();
    find.OnLeftUp();
    EXPECT_EQ(journal, (std::vector<std::string>{"1917:Execute text 'needle'"}));
}

TEST(ActionEdit, EnterExecutesTheTextAndEscapeNothing)
{
    std::vector<std::string> journal;
    SwappedCommands commands(journal, {1917, 2314});
    XTActionEdit field(1917);
    SpyWindow window;
    field.SetWindow(&window);
    EXPECT_TRUE(field.OnKey(ControlKey::Enter));
    EXPECT_FALSE(field.OnKey(ControlKey::Escape)) << "Escape is swallowed";
    EXPECT_TRUE(field.OnKey(ControlKey::Other));
    EXPECT_EQ(journal, (std::vector<std::string>{"1917:Execute text ''"}));
    commands[1917].Refresh(TextParams(u"shown"));
    commands[1917].Refresh(Params<int>(3));
    EXPECT_EQ(window.text, u"shown");

    // The page field: the focus empties it, leaving puts the command's text back, and each text
    // fits its pane before it shows.
    StatusBarPageEdit page(2314);
    SpyWindow pageWindow;
    page.SetWindow(&pageWindow);
    commands[2314].Refresh(TextParams(u" (1 of 4)"));
    EXPECT_EQ(pageWindow.fitted, (std::vector<std::u16string>{u" (1 of 4)"}));
    page.OnFocus();
    EXPECT_EQ(pageWindow.text, u"");
    pageWindow.text = u"3";
    journal.clear();
    page.OnKey(ControlKey::Enter);
    EXPECT_EQ(journal, (std::vector<std::string>{"2314:Execute text '3'"}));
}

TEST(ActionMenuButton, ShowsThePictureOfTheCheckedEntryWithAnId)
{
    std::vector<std::string> journal;
    SwappedCommands commands(journal, {1924, 2316, 2317, 2318, 2319, kZoom});
    CommandBars commandBars;
    ChoosingTracker tracker;
    commandBars.SetTracker(&tracker);

    XTActionMenuButton layout(1924, &commandBars, 1924);
    SpyWindow window;
    layout.SetWindow(&window);
    for (uint32_t id : {2316u, 2317u, 2318u, 2319u}) {
        BarControl* entry = layout.AddControl(std::make_unique<XTPActionButton>(id));
        ASSERT_NE(entry, nullptr);
        entry->SetId(static_cast<int32_t>(id));
    }
    commands[1924].Refresh(DefaultParams());
    EXPECT_EQ(window.image, 1924u) << "none checked: the default picture";
    commands[2317].Check();
    commands[1924].Refresh(DefaultParams());
    EXPECT_EQ(window.image, 2317u);

    // Choosing an entry executes it; the popup opens at the button's corner.
    tracker.choice = 2;
    layout.Execute();
    EXPECT_EQ(journal, (std::vector<std::string>{"2318:Execute"}));

    // Zoom entries carry no toolkit id: a checked one leaves the default picture.
    XTActionMenuButton zoom(kZoom, &commandBars, 1923);
    SpyWindow zoomWindow;
    zoom.SetWindow(&zoomWindow);
    auto entry = std::make_unique<XTPActionValueButton<int>>(kZoom);
    entry->SetValue(150);
    zoom.AddControl(std::move(entry));
    commands[kZoom].Refresh(Params<int>(150));
    commands[kZoom].Refresh(TextParams(u"150%"));
    EXPECT_TRUE(zoom.GetPopupBar()->GetAt(0).IsChecked());
    EXPECT_EQ(zoomWindow.image, 1923u);
    EXPECT_EQ(zoomWindow.text, u"150%");

    // Without command bars there is no popup: the button executes its command.
    journal.clear();
    XTActionMenuButton plain(1924, nullptr, 0);
    EXPECT_EQ(plain.AddControl(std::make_unique<XTPActionButton>(2316)), nullptr);
    plain.Execute();
    EXPECT_EQ(journal, (std::vector<std::string>{"1924:Execute"}));
}

// The zoom menu and the slider on the real zoom command of a fake view.
TEST(ActionMenuButton, TheZoomMenuChecksTheChosenValueOnly)
{
    ZelkTest::FakeCommandHost host;
    ZelkTest::FakeDocumentView view;
    ZelkTest::FakePDFDocument document;
    view.document = &document;
    view.pageCount = 4;
    document.firstView = &view;
    host.Activate(&view);

    CommandBars commandBars;
    ChoosingTracker tracker;
    commandBars.SetTracker(&tracker);
    XTActionMenuButton menu(kZoom, &commandBars, 0);
    SpyWindow menuWindow;
    menu.SetWindow(&menuWindow);
    const int values[] = {1600, 800, 400, 200, 150, 100, 50, 25, 10, 5, 2, 1};
    for (int value : values) {
        auto entry = std::make_unique<XTPActionValueButton<int>>(kZoom);
        entry->SetValue(value);
        menu.AddControl(std::move(entry));
    }
    XTActionZoomSlider slider(kZoom);
    SpyWindow sliderWindow;
    slider.SetWindow(&sliderWindow);
    ActionStore::Instance().RefreshAll();

    const auto checked = [&] {
        std::vector<int> found;
        for (size_t index = 0; index < menu.GetPopupBar()->GetCount(); ++index) {
            if (menu.GetPopupBar()->GetAt(index).IsChecked())
                found.push_back(values[index]);
        }
        return found;
    };
    tracker.choice = 4;
    menu.Execute();
    EXPECT_EQ(view.zoom, 150.0f);
    EXPECT_EQ(checked(), std::vector<int>{150});
    EXPECT_EQ(menuWindow.text, u"150%");
    EXPECT_EQ(sliderWindow.position, 103);

    // The slider at 102 zooms to 130.3 %: no entry holds that value.
    sliderWindow.position = 102;
    slider.OnKey(ControlKey::Right);
    EXPECT_NEAR(view.zoom, 130.30303f, 1e-3f);
    EXPECT_TRUE(checked().empty());
    EXPECT_EQ(menuWindow.text, u"130%");
}

TEST(StatusBarPanes, TheCentringPaneNeverGoesBelowZero)
{
    StatusBarPanes panes;
    panes.SetWidth(kFindLabelPane, 30);
    panes.SetWidth(kPageEditPane, 60);
    // f = 4: N = 18 * 4 + 60 + 8 = 140, F = 30 + 84 + 18 + 8 = 140; width = (w - 8) / 2 - 70 - 140 - 40.
    const struct
    {
        int32_t frameWidth;
        int32_t expected;
    } cases[] = {{1600, 546}, {1024, 258}, {508, 0}, {510, 1}, {506, 0}, {300, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameWidth);
        EXPECT_EQ(panes.CentringWidth(c.frameWidth, 4), c.expected);
    }
    // The page field's width is the text's, so the centre moves with it.
    panes.SetWidth(kPageEditPane, 0);
    EXPECT_EQ(panes.CentringWidth(1024, 4), 288);
    EXPECT_EQ(panes.CentringWidth(1024, 0), 304);
}

TEST(StatusBarPanes, TooltipsFollowTheLanguage)
{
    // The switch stores the language in a settings folder of the test's own.
    ZelkTest::ShellFolders folders;
    struct LanguageScope
    {
        ~LanguageScope() { SetLanguage(0); }
    } restore;
    StatusBarPanes panes;
    for (int language : {0, 5}) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        panes.RefreshTexts();
        const auto tooltip = [&](uint32_t id) { return panes.GetPanes()[*panes.IndexOf(id)].tooltip; };
        EXPECT_EQ(tooltip(kPreviousPagePane), LoadLocalizedCaption(2313));
        EXPECT_EQ(tooltip(kFindEditPane), LoadLocalizedDescription(2310));
        EXPECT_EQ(tooltip(kPageEditPane), LoadLocalizedDescription(2315));
        EXPECT_EQ(tooltip(kFindButtonPane), LoadLocalizedCaption(57636));
        EXPECT_EQ(tooltip(kZoomMenuPane), LoadLocalizedString(1911));
        EXPECT_TRUE(tooltip(kCentringPane).empty());
        EXPECT_TRUE(tooltip(kStretchPane).empty());
        EXPECT_TRUE(tooltip(kFindLabelPane).empty());
        EXPECT_EQ(panes.GetPanes()[0].text, LoadLocalizedCaption(1905));
    }
    // English texts as the table gives them.
    SetLanguage(0);
    panes.RefreshTexts();
    EXPECT_EQ(panes.GetPanes()[*panes.IndexOf(kNextPagePane)].tooltip, u"Next");
    EXPECT_EQ(panes.GetPanes()[*panes.IndexOf(kFirstPagePane)].tooltip, u"Go to first page");
    EXPECT_EQ(panes.GetPanes()[0].text, u"Find:");
}
