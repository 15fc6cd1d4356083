// The ribbon's font controls and the document window in the program's own process, driven by real
// pointer and key events: a click into bold 18-point text shows "18" in the size box with Bold
// checked; a size typed into the box with nothing selected restyles nothing and is the size of
// the text typed into a block a double click then starts, as the saved file shows when read back.
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/commands/bars/RibbonBarCreator.h"
#include "app/commands/bars/RibbonWindow.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/editing/caret/Caret.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/app/frame/ScreenCompare.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/view/StyledTextPage.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kHomeTab = 2203;
constexpr uint32_t kSizeBox = 2332;
constexpr uint32_t kBold = 2339;

class FontStyleWindow : public FrameTest
{
};

// The screen point of a point of the view's first page.
wxPoint OnScreen(Gui::DocumentView& view, const Point& point)
{
    const Gui::ClientPoint client = view.GetCore().PagePointToClientByIndex(0, point);
    return view.ClientToScreen(wxPoint(client.x, client.y));
}

std::string SizeShown(Gui::RibbonWindow& ribbon)
{
    const App::BarControl* box = ribbon.FindShownControl(kSizeBox);
    return box ? CUString(box->GetText()).ToUtf8() : std::string("(no size box)");
}

} // namespace

TEST_F(FontStyleWindow, TheSizeBoxFollowsTheCaretAndNewTextTakesTheSizeTypedThere)
{
    ScratchFolder folder("font-style-window");
    Gui::PDFDocument* document = OpenFile(StyledTextPage(folder / "styled.pdf"));
    ASSERT_NE(document, nullptr);
    Gui::DocumentView* view = document->GetFirstDocumentView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitPainted(*view));
    Gui::RibbonWindow& ribbon = *Gui::RibbonBarCreator::Instance().GetRibbonWindow();
    ASSERT_TRUE(ribbon.SelectTab(kHomeTab));
    Pump(std::chrono::milliseconds(100));

    // A click into "Bold": the caret there, 18 in the size box and Bold checked.
    wxUIActionSimulator simulator;
    simulator.MouseMove(OnScreen(*view, {35, 305}));
    Pump(std::chrono::milliseconds(50));
    simulator.MouseClick();
    EXPECT_TRUE(PumpUntil([&] { return SizeShown(ribbon) == "18"; }, std::chrono::seconds(5)))
        << SizeShown(ribbon);
    ASSERT_TRUE(view->GetTextCaret()->IsPlaced());
    const App::BarControl* bold = ribbon.FindShownControl(kBold);
    ASSERT_NE(bold, nullptr);
    EXPECT_TRUE(bold->IsChecked());
    const wxRect shown = ribbon.GetScreenRect();
    TakeScreenshot(folder / "ribbon-at-bold-text.png",
                   wxRect(shown.x, shown.y, shown.width, shown.height + 120));

    // 24 typed into the size box, which takes it when the focus leaves it (nothing is selected,
    // so nothing is restyled); a double click on empty page space then starts a block, and the
    // keys typed there are 24-point text.
    wxRect boxRect;
    for (const auto& [id, rect] : ribbon.GetControlRects())
        if (id == static_cast<int32_t>(kSizeBox))
            boxRect = rect;
    ASSERT_FALSE(boxRect.IsEmpty());
    simulator.MouseMove(wxPoint(boxRect.x + 10, boxRect.y + boxRect.height / 2));
    Pump(std::chrono::milliseconds(50));
    simulator.MouseDblClick();
    Pump(std::chrono::milliseconds(100));
    simulator.Char('a', wxMOD_CONTROL);
    simulator.Text("24");
    Pump(std::chrono::milliseconds(100));
    simulator.MouseMove(OnScreen(*view, {200, 150}));
    Pump(std::chrono::milliseconds(50));
    simulator.MouseDblClick();
    ASSERT_TRUE(PumpUntil([&] { return document->IsModified() && view->GetTextCaret()->IsPlaced(); }));
    simulator.Text("Zelkword");
    Zelk::PageList& pages = document->GetEngineDocument()->GetPageList();
    EXPECT_TRUE(
        PumpUntil([&] { return !FindOnPage(pages, 0, u"Zelkword").IsAtEnd(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(PumpUntil([&] { return SizeShown(ribbon) == "24"; }, std::chrono::seconds(5)))
        << SizeShown(ribbon);
    const fs::path saved = folder / "typed.pdf";
    ASSERT_EQ(document->GetEngineDocument()->Save(CUString::FromUtf8(saved.string()), DocumentInfoDefaults{}),
              Document::kSaved);
    TextAttributes typed;
    ASSERT_TRUE(StyleOfWord(saved, u"Zelkword", typed));
    EXPECT_FLOAT_EQ(typed.size, 24.0f);
    ASSERT_TRUE(StyleOfWord(saved, u"Bold words", typed));
    EXPECT_FLOAT_EQ(typed.size, 18.0f);
    document->Modify(false);
}
