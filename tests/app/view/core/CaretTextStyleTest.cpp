// The ribbon's font commands and the text of a real laid-out page: the caret placed or dragged by
// the pointer shows the style of its text in the face, size, colour and bold commands (only while
// the program has its main window); a Ctrl+click multiple selection shows what its text blocks
// share; and a new text block takes the style the commands hold, as the saved file shows when it
// is read back and as pdffonts lists it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/commands/FontStyleSync.h"
#include "app/commands/core/commands/TextCommands.h"
#include "app/shell/core/FontsManager.h"
#include "app/view/core/DoubleClick.h"
#include "app/view/core/KeyboardInput.h"
#include "app/view/core/MultiSelectionTransformer.h"
#include "tests/app/commands/FontFixtures.h"
#include "tests/app/commands/SpyControl.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/app/view/core/InputHost.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/commands/FakeServices.h"
#include "tests/support/view/StyledTextPage.h"
#include "tests/support/view/ViewPointerHost.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;
using K = PointerEventKind;

namespace {

// The program's font commands over the fixture catalogue, with the main window's frame and an
// active view; what the face, size and colour commands show their controls goes to the journal.
struct FontCommands
{
    FontCommands() : catalogue(DejaVuFixtureFonts())
    {
        App::SetFontCatalogue(&catalogue);
        // The registry is the process's: bold and italic start unchecked, as in a new program.
        Command(2339).SetChecked(false);
        Command(2340).SetChecked(false);
        for (const uint32_t id : {2331u, 2332u, 2333u, 2339u, 2340u})
            Command(id).Refresh(App::DefaultParams());
        spies = std::make_unique<CommandSpies>(App::ActionStore::Instance(), journal,
                                               std::vector<uint32_t>{2331, 2332, 2333});
    }
    ~FontCommands() { App::SetFontCatalogue(nullptr); }

    static App::Action& Command(uint32_t id) { return *App::ActionStore::Instance().Get(id); }
    // The last value the command showed, "(none)" when it showed none since the journal was cleared.
    std::string Shown(uint32_t id) const
    {
        const std::string prefix = std::to_string(id) + ":Update ";
        for (auto entry = journal.rbegin(); entry != journal.rend(); ++entry)
            if (entry->rfind(prefix, 0) == 0)
                return entry->substr(prefix.size());
        return "(none)";
    }

    App::FontsManager catalogue;
    FakeActiveView active;
    Journal journal;
    std::unique_ptr<CommandSpies> spies;
};

struct StyledView
{
    explicit StyledView(const ScratchFolder& folder)
        : edited(StyledTextPage(folder / "styled.pdf")),
          host(edited.app, edited.document, edited.editing->GetCaret(), {500, 500})
    {
    }
    ClientPoint At(float x, float y) const { return host.At(0, {x, y}); }
    void Click(ClientPoint point, bool ctrl = false)
    {
        host.Send(K::LeftPress, point, ctrl);
        host.Send(K::LeftRelease, point, ctrl);
    }

    EditedDocument edited;
    ViewPointerHost host;
};

} // namespace

TEST(CaretTextStyle, TheFontCommandsShowTheStyleOfTheTextAtTheCaret)
{
    ScratchFolder folder;
    FontCommands commands;
    StyledView page(folder);
    ASSERT_TRUE(page.edited.opened);

    struct Case
    {
        const char* what;
        Point from, to;     // page points of the press and the release
        const char* face;   // as the face box shows it
        const char* size;   // as the size box shows it
        const char* colour; // the controls' order: red in the low byte
        bool bold;
    };
    // Points well inside the words: a press on a selected block's frame would drag the block.
    const Case cases[] = {
        {"a click in the bold red run", {45, 305}, {45, 305}, "Deja Vu Serif", "18", "0xff", true},
        {"a click in the plain black run", {38, 354}, {38, 354}, "Deja Vu Serif", "12", "0xff000000", false},
        {"a drag from the plain run into the bold one", {38, 354}, {45, 305}, "", "", "0x0", false},
        {"a drag over blue and red bold", {45, 255}, {45, 305}, "Deja Vu Serif", "18", "0x0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page.Click(page.At(300, 100)); // beside the text: nothing selected
        commands.journal.clear();
        page.host.Drag(page.At(c.from.x, c.from.y), page.At(c.to.x, c.to.y));
        ASSERT_TRUE(page.host.Caret().IsPlaced());
        EXPECT_EQ(commands.Shown(2331), std::string("text ") + c.face);
        EXPECT_EQ(commands.Shown(2332), std::string("text ") + c.size);
        EXPECT_EQ(commands.Shown(2333), std::string("colour ") + c.colour);
        EXPECT_EQ(FontCommands::Command(2339).IsChecked(), c.bold);
        EXPECT_FALSE(FontCommands::Command(2340).IsChecked());
    }

    // The size shown is the size new text takes.
    page.Click(page.At(300, 100));
    page.Click(page.At(45, 305));
    EXPECT_FLOAT_EQ(App::GetStyleFromFontActions().size, 18.0f);

    // Scrolling and zooming put the caret line back over the same text: the commands are left
    // alone (refreshing them rebuilds the ribbon's fonts gallery at every relayout).
    commands.journal.clear();
    page.host.view->ScrollVertical(ScrollRequest::LineDown);
    page.host.view->ZoomIn();
    page.host.UpdateCaret();
    EXPECT_TRUE(commands.journal.empty()) << commands.journal.front();
    // Placed again, even where it was, the caret shows its style again.
    page.Click(page.At(300, 100));
    page.Click(page.At(45, 305));
    EXPECT_EQ(commands.Shown(2332), "text 18");

    // Without the main window the view belongs to no ribbon: the commands are left alone.
    commands.active.host.mainFrameShown = false;
    commands.journal.clear();
    page.Click(page.At(300, 100));
    page.Click(page.At(38, 354));
    ASSERT_TRUE(page.host.Caret().IsPlaced());
    EXPECT_TRUE(commands.journal.empty()) << commands.journal.front();
}

TEST(CaretTextStyle, ACtrlClickedMultipleSelectionShowsWhatItsTextBlocksShare)
{
    ScratchFolder folder;
    FontCommands commands;
    StyledView page(folder);
    ASSERT_TRUE(page.edited.opened);
    const auto multi = [&page] {
        return dynamic_cast<MultiSelectionTransformer*>(page.host.view->GetTransformer());
    };

    // "Bold" selected, then the blue line Ctrl+clicked: both bold 18-point blocks, red and blue.
    page.host.Drag(page.At(24, 305), page.At(60, 305));
    ASSERT_TRUE(page.host.Caret().HasSelection());
    commands.journal.clear();
    page.Click(page.At(45, 255), true);
    ASSERT_NE(multi(), nullptr);
    EXPECT_EQ(multi()->GetBlocks().size(), 2u);
    EXPECT_EQ(commands.Shown(2331), "text Deja Vu Serif");
    EXPECT_EQ(commands.Shown(2332), "text 18");
    EXPECT_EQ(commands.Shown(2333), "colour 0x0") << "red and blue mixed";
    EXPECT_TRUE(FontCommands::Command(2339).IsChecked());

    // The plain line joins: the sizes and faces differ; it leaves again: bold 18 points once more.
    page.Click(page.At(38, 354), true);
    ASSERT_NE(multi(), nullptr);
    EXPECT_EQ(multi()->GetBlocks().size(), 3u);
    EXPECT_EQ(commands.Shown(2332), "text ");
    EXPECT_EQ(commands.Shown(2331), "text ");
    EXPECT_FALSE(FontCommands::Command(2339).IsChecked());
    page.Click(page.At(38, 354), true);
    ASSERT_NE(multi(), nullptr);
    EXPECT_EQ(commands.Shown(2332), "text 18");
    EXPECT_TRUE(FontCommands::Command(2339).IsChecked());

    // Dragging the selection somewhere else shows its style again when the drag ends.
    const Rectangle bounds = multi()->GetBounds();
    const Point grip{bounds.x1 - MultiSelectionTransformer::kBand / 2, (bounds.y1 + bounds.y2) / 2};
    commands.journal.clear();
    page.host.Drag(page.At(grip.x, grip.y), page.At(grip.x + 20, grip.y - 20));
    ASSERT_NE(multi(), nullptr);
    EXPECT_EQ(commands.Shown(2332), "text 18");
}

TEST(CaretTextStyle, ANewTextBlockIsWrittenInTheStyleTheFontCommandsHold)
{
    if (RunProcess({"sh", "-c", "command -v pdffonts"}).exitCode != 0)
        GTEST_SKIP() << "pdffonts not installed";
    ScratchFolder folder;
    FontCommands commands;
    // Chosen on the ribbon with nothing selected: the face, bold and 24 points.
    FontCommands::Command(2331).Execute(App::TextParams(u"Deja Vu Serif"));
    FontCommands::Command(2339).Refresh(App::DefaultParams());
    FontCommands::Command(2339).Execute(App::DefaultParams());
    ASSERT_TRUE(FontCommands::Command(2339).IsChecked());
    FontCommands::Command(2332).Execute(App::TextParams(u"24"));

    EditedDocument edited(StyledTextPage(folder / "styled.pdf"));
    ASSERT_TRUE(edited.opened);
    InputHost host(edited, {500, 500});
    host.newText = App::GetStyleFromFontActions();
    DoubleClickInput clicks(host);
    ASSERT_EQ(clicks.OnDoubleClick(host.PagePointToClient(0, {200, 150})),
              DoubleClickInput::Result::TextBlockCreated);
    KeyboardInput keys(host);
    for (const char16_t c : std::u16string(u"Zelkword"))
        ASSERT_TRUE(keys.OnChar({c, false, false}));
    const fs::path out = folder / "typed.pdf";
    ASSERT_EQ(edited.document.Save(CUString::FromUtf8(out.string()), DocumentInfoDefaults{}),
              Document::kSaved);

    const std::string fonts = RunProcess({"pdffonts", out.string()}).output;
    EXPECT_NE(fonts.find("DejaVuSerif,Bold"), std::string::npos) << fonts;
    // Read back: the typed word's run is bold DejaVu Serif at 24 points.
    TextAttributes typed;
    ASSERT_TRUE(StyleOfWord(out, u"Zelkword", typed));
    EXPECT_FLOAT_EQ(typed.size, 24.0f);
    EXPECT_NE(typed.fontName.Str().find("Deja Vu Serif"), std::string::npos) << typed.fontName.Str();
    EXPECT_NE(typed.fontName.Str().find("Bold"), std::string::npos) << typed.fontName.Str();
}
