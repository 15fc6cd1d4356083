// The main frame's ribbon in the program's own process: the font size box and the stamp button drop
// down the frame's galleries, and the item clicked there is what their commands execute; a language
// chosen in the Options tab's popup re-captions every tab at once; a 1280 pixel wide window shows
// the main tabs' panels whole (1440 pixels in French and German).
#include <gtest/gtest.h>

#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "app/commands/bars/GalleryWindow.h"
#include "app/commands/bars/RibbonBarCreator.h"
#include "app/commands/core/Action.h"
#include "app/commands/core/ActionStore.h"
#include "app/commands/core/controls/FrameGalleries.h"
#include "app/commands/core/ribbon/RibbonLayout.h"
#include "app/shell/core/texts/Languages.h"
#include "engine/objects/base/UString.h"
#include "tests/app/frame/FrameTestSupport.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// The screen rectangle of the control of the current tab; empty when it does not show.
wxRect ShownRect(Gui::RibbonWindow& ribbon, int32_t id)
{
    for (const auto& [shown, rect] : ribbon.GetControlRects()) {
        if (shown == id)
            return rect;
    }
    return {};
}

// The captions the ribbon's tabs show.
class TabLabels
{
public:
    explicit TabLabels(Gui::RibbonWindow& ribbon) : m_ribbon(ribbon) {}
    wxString At(size_t index) const
    {
        return m_ribbon.GetRibbonBar().GetPage(static_cast<int>(index))->GetLabel();
    }

private:
    Gui::RibbonWindow& m_ribbon;
};

} // namespace

class RibbonFrameTest : public FrameTest
{
};

TEST_F(RibbonFrameTest, TheSizeBoxAndTheStampButtonDropDownTheirGalleries)
{
    // The frame's commands, enabled as a text selection and a document would enable them; their
    // own refresh puts their state back.
    App::ActionStore& store = App::ActionStore::Instance();
    store.Get(2332)->Enable();
    store.Get(2417)->Enable();
    Gui::RibbonWindow& ribbon = *Gui::RibbonBarCreator::Instance().GetRibbonWindow();
    ASSERT_TRUE(ribbon.SelectTab(2203));
    Pump(std::chrono::milliseconds(100));

    // The size box's arrow: the gallery of sizes under the box; "10", the third, is executed.
    const wxRect box = ShownRect(ribbon, 2332);
    ASSERT_FALSE(box.IsEmpty());
    // The arrow at the box's right end.
    ClickAt(wxPoint(box.GetRight() - 6, box.y + box.height / 2));
    ASSERT_TRUE(PumpUntil([] { return Gui::GalleryPopup::GetOpen() != nullptr; }, std::chrono::seconds(5)))
        << "no gallery under the size box";
    Gui::GalleryPopup* sizes = Gui::GalleryPopup::GetOpen();
    const wxRect ten = sizes->GetItemScreenRect(2);
    ClickAt(wxPoint(ten.x + ten.width / 2, ten.y + ten.height / 2));
    EXPECT_TRUE(PumpUntil([] { return Gui::GalleryPopup::GetOpen() == nullptr; }));
    App::BarControl* size = ribbon.FindShownControl(2332);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(CUString(size->GetText()).ToUtf8(), "10") << "the chosen size is the box's text, executed";

    // The stamp button's arrow: the stamps; the second one clicked becomes the chosen stamp.
    ASSERT_TRUE(ribbon.SelectTab(2209));
    Pump(std::chrono::milliseconds(100));
    const wxRect stamp = ShownRect(ribbon, 2417);
    ASSERT_FALSE(stamp.IsEmpty());
    // The arrow is at the right of a small button and at the foot of a large one.
    const bool large = stamp.height > 40;
    ClickAt(large ? wxPoint(stamp.x + stamp.width / 2, stamp.GetBottom() - 4)
                  : wxPoint(stamp.GetRight() - 4, stamp.y + stamp.height / 2));
    ASSERT_TRUE(PumpUntil([] { return Gui::GalleryPopup::GetOpen() != nullptr; }, std::chrono::seconds(5)))
        << "no gallery under the stamp button";
    Gui::GalleryPopup* stamps = Gui::GalleryPopup::GetOpen();
    App::GalleryItems& items = Frame().GetStampGalleryItems();
    const wxRect second = stamps->GetItemScreenRect(1);
    ClickAt(wxPoint(second.x + second.width / 2, second.y + second.height / 2));
    EXPECT_TRUE(PumpUntil(
        [&] {
            return Frame().GetGalleries().GetSelectedStamp() == static_cast<uint32_t>(items.GetAt(1).GetId());
        },
        std::chrono::seconds(5)));
    store.Refresh(2332);
    store.Refresh(2417);
}

TEST_F(RibbonFrameTest, ALanguageChosenOnTheRibbonRecaptionsItAndIsChecked)
{
    Gui::RibbonWindow& ribbon = *Gui::RibbonBarCreator::Instance().GetRibbonWindow();
    App::RibbonBar& model = ribbon.GetModel();
    App::CommandBar& entries =
        *model.FindTab(App::kOptionsTab)->FindGroup(2240)->GetControls().FindControl(2430)->GetPopupBar();
    struct Switch
    {
        int32_t language;
        const char* view;
        const char* edit;
        const char* face;
    };
    // German, then Japanese, then back to English, each chosen in the popup.
    const Switch switches[] = {
        {2, "Ansicht", "Bearbeiten", "Tahoma"},
        {5, "\u8868\u793a(V)", "\u7de8\u96c6(E)", "MS Mincho"},
        {0, "View", "Edit", "Tahoma"},
    };
    TabLabels labels(ribbon);
    std::vector<wxString> before;
    for (size_t index = 0; index < model.GetTabCount(); ++index)
        before.push_back(labels.At(index));
    for (const Switch& next : switches) {
        SCOPED_TRACE(next.language);
        entries.GetAt(static_cast<size_t>(next.language)).ExecuteHook();
        EXPECT_EQ(App::GetLanguage(), next.language);
        for (size_t entry = 0; entry < 6; ++entry) {
            EXPECT_EQ(entries.GetAt(entry).IsChecked(), static_cast<int32_t>(entry) == next.language)
                << entry;
        }
        Pump(std::chrono::milliseconds(200));
        EXPECT_EQ(ribbon.GetFontFace(), next.face);
        EXPECT_EQ(labels.At(0), wxString::FromUTF8(next.view));
        EXPECT_EQ(labels.At(2), wxString::FromUTF8(next.edit));
        // Every tab reads its text in the new language; none keeps the previous one unless both
        // languages name it alike.
        int changed = 0;
        for (size_t index = 0; index < model.GetTabCount(); ++index) {
            std::u16string expected =
                App::LoadLocalizedString(static_cast<uint32_t>(model.GetTab(index).GetId()));
            std::erase(expected, u'&');
            const wxString label = labels.At(index);
            EXPECT_EQ(label, wxString::FromUTF8(CUString(expected).ToUtf8())) << index;
            if (label != before[index])
                ++changed;
            before[index] = label;
        }
        // Only the Custom tab is named alike in every language.
        EXPECT_GE(changed, static_cast<int>(model.GetTabCount()) - 1);
    }
}

TEST_F(RibbonFrameTest, EveryPanelOfTheViewEditAndReviewTabsShowsWholeAt1280PixelsOr1440InFrenchAndGerman)
{
    Gui::RibbonWindow& ribbon = *Gui::RibbonBarCreator::Instance().GetRibbonWindow();
    App::RibbonBar& model = ribbon.GetModel();
    wxRibbonBar& bar = ribbon.GetRibbonBar();
    const wxSize size = Frame().GetSize();
    const int shownPage = bar.GetActivePage();
    // The French and German Edit tabs hold longer words than a 1280 pixel window has room for (each
    // word their usual one); they show whole in a window of 1440 pixels.
    const struct
    {
        int32_t language;
        int width;
    } cases[] = {{0, 1280}, {1, 1440}, {2, 1440}, {3, 1280}, {4, 1280}, {5, 1280}};
    for (const auto& row : cases) {
        Frame().SetSize(row.width, 900);
        App::SetLanguage(row.language);
        for (const int32_t tab : {App::kViewTab, App::kEditTab, App::kReviewTab}) {
            SCOPED_TRACE(std::to_string(row.language) + " " + std::to_string(tab));
            size_t index = 0;
            while (index < model.GetTabCount() && model.GetTab(index).GetId() != tab)
                ++index;
            ASSERT_LT(index, model.GetTabCount());
            bar.SetActivePage(index);
            Pump(std::chrono::milliseconds(200));
            wxRibbonPage* page = bar.GetPage(static_cast<int>(index));
            int panels = 0;
            for (wxWindow* child : page->GetChildren()) {
                if (auto* panel = dynamic_cast<wxRibbonPanel*>(child)) {
                    ++panels;
                    EXPECT_FALSE(panel->IsMinimised()) << panel->GetLabel();
                    // Whole within the page: no panel cut at its right end or scrolled away.
                    const wxRect rect = panel->GetRect();
                    EXPECT_GE(rect.x, 0) << panel->GetLabel();
                    EXPECT_LE(rect.GetRight(), page->GetClientSize().x) << panel->GetLabel();
                }
            }
            EXPECT_GT(panels, 0);
        }
    }
    App::SetLanguage(0);
    bar.SetActivePage(shownPage);
    Frame().SetSize(size);
    Pump(std::chrono::milliseconds(200));
}
