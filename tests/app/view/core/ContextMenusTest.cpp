// The right press of the document view over a real laid-out page of two pictures and text: what
// it selects first and the items of the menu it shows, in order with their separators, per mode,
// place and state; the captions from the UI texts, and the chosen item's command run by id.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/view/core/ContextMenus.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "app/view/core/MultiSelectionTransformer.h"
#include "app/view/core/TextBlockTransformer.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/editing/text/TextBlockVector.h"
#include "tests/app/commands/SpyAction.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/app/view/core/InputHost.h"
#include "tests/engine/editing/headers/HeaderFixtures.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

// Two pictures at the bottom, two lines of text above them, empty space on the right.
const char* const kPage = "q 30 0 0 30 20 20 cm /Im1 Do Q q 30 0 0 30 60 20 cm /Im2 Do Q\n"
                          "BT /F1 10 Tf 1 0 0 1 20 170 Tm (Alpha) Tj ET\n"
                          "BT /F1 10 Tf 1 0 0 1 20 140 Tm (Beta) Tj ET\n";

// The items by control id, "|" before an item that begins a group.
std::string Items(const ContextMenu& menu)
{
    // The separator stands before the item that opens a group, and the blank is left out before
    // the first item. Two items of which the second begins a group give "2584 | 2415".
    std::string text;
    for (const MenuItem& item : menu.items)
        text += std::string(text.empty() ? "" : " ") + (item.beginsGroup ? "| " : "") +
                std::to_string(item.controlId);
    return text;
}

const std::string kTextMenu = "57635 57634 2412 57637 | 2584 2585 | 2415 | 2574";
const std::string kTextMenuNoComments = "57635 57634 2412 57637 | 2584 2585 | 2574";
const std::string kImageMenu = "57635 57634 2402 57637 | 2570 | 2404 | 2405 2406 | 2414 | 2548 | 2574";
const std::string kMultiMenu = "57635 57634 2412 57637 | 2579 | 2574";
// Begins with a blank and a separator so that it can be appended to the expected text of any menu
// that already has items.
const std::string kHighlightItems = " | 2424 2425";

// The menus work on the host and the host on the edited document, so the members are declared in
// that order and destroyed in reverse.
struct MenuPage
{
    explicit MenuPage(const ScratchFolder& folder)
        : edited(HeaderPagesPdf(folder / "menus.pdf", {kPage})), host(edited, {400, 600}), menus(host)
    {
        pictures = ElementsOf<RasterImage>(edited.GetPage(), kElementRasterImage);
        GetTextBlocks(edited.GetPage());
    }
    // Goes through the view's own conversion, so the tests name page points and do not depend on
    // where the view lays the page out in its client area.
    ClientPoint At(float x, float y) const { return host.view->PagePointToClientByIndex(0, {x, y}); }
    // A right press at the page point; the menu shown, "none" when none was.
    std::string Press(float x, float y)
    {
        // Menus and log are emptied before the press, so what a test reads afterwards comes from
        // this press and not from its own preparation.
        host.menus.clear();
        host.log.clear();
        menus.OnRightPress(At(x, y));
        return host.menus.empty() ? "none" : Items(host.menus.back());
    }

    // The caret's selection over the page's first word, marked as a drag leaves it.
    void SelectFirstWord()
    {
        // The order matters: the caret needs the page list and a position before selecting begins,
        // because that position is the fixed end of the selection. Moving one word right then
        // stretches it over "Alpha", the word under kOnAlpha.
        CCaret& caret = host.Caret();
        caret.SetPageList(&edited.document.GetPageList());
        caret.MoveTo(TextIterator::AtPageStart(edited.document.GetPageList(), 0));
        caret.BeginSelecting();
        caret.MoveWordRight();
        caret.EndSelecting();
        caret.MarkSelection(true);
    }

    EditedDocument edited;
    InputHost host;
    ContextMenus menus;
    std::vector<RasterImage*> pictures;
};

// Page points of the fixture.
constexpr Point kOnAlpha{25, 173};
// The centre of the first picture, which covers 20 to 50 both ways.
constexpr Point kOnPicture{35, 35};
// Right of the second picture, whose edge is at x = 90, above both pictures, which end at y = 50,
// and below the line at 140.
constexpr Point kEmpty{150, 100};

} // namespace

// All cases run on one page. Each sets up a selection, makes the right press and then checks the
// menu together with the selection left behind, since the menu's commands act on that selection.
TEST(ContextMenus, TheSelectModesMenuFollowsWhatLiesUnderThePointer)
{
    ScratchFolder folder("menus-page");
    MenuPage m(folder);
    ASSERT_TRUE(m.edited.opened);
    ASSERT_EQ(m.pictures.size(), 2u);

    // What is selected before the press, which decides whether the press keeps it or replaces it.
    enum class State
    {
        Nothing,
        TextSelected,
        MultiSelection,
        PictureFramed,
    };
    struct Case
    {
        const char* name;
        int32_t mode;
        Point at;
        State state;
        bool commentsHidden;
        bool highlight;
        std::string items;
        // True when the press falls on what is already selected, so the same transformer must
        // survive it.
        bool selectionKept;
        uint32_t selected; // the kind of the selection afterwards, 0 for none
    };
    // The first case frames a picture and then presses on empty space, so it also shows that a
    // press elsewhere drops the old selection. The cases with hidden comments also hide the
    // highlight items, although a highlight is hit.
    const Case cases[] = {
        {"empty space", 0, kEmpty, State::PictureFramed, false, false, "57637", false, 0},
        {"text", 0, kOnAlpha, State::Nothing, false, false, kTextMenu, false, App::kTextBlockTransformer},
        {"text, highlight mode", 4, kOnAlpha, State::Nothing, false, false, kTextMenu, false,
         App::kTextBlockTransformer},
        {"text under a highlight", 0, kOnAlpha, State::Nothing, false, true, kTextMenu + kHighlightItems,
         false, App::kTextBlockTransformer},
        {"text, comments hidden", 0, kOnAlpha, State::Nothing, true, true, kTextMenuNoComments, false,
         App::kTextBlockTransformer},
        {"picture", 0, kOnPicture, State::Nothing, false, false, kImageMenu, false,
         App::kGraphicObjectsTransformer},
        {"inside selected text", 0, kOnAlpha, State::TextSelected, false, false, kTextMenu, true,
         App::kTextBlockTransformer},
        {"a member of a multi-selection", 0, kOnPicture, State::MultiSelection, false, false, kMultiMenu,
         true, App::kMultiSelectionTransformer},
        {"empty space under a highlight", 0, kEmpty, State::Nothing, false, true, "57637" + kHighlightItems,
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The selection left by the previous case would otherwise change what this press finds.
        m.host.ClearSelection();
        m.host.mode = c.mode;
        m.host.commentsHidden = c.commentsHidden;
        m.host.highlightHit = c.highlight;
        switch (c.state) {
        case State::Nothing:
            break;
        case State::TextSelected:
            m.SelectFirstWord();
            m.host.CreateTextBlockTransformer(0, true);
            break;
        case State::MultiSelection: {
            auto multi = std::make_unique<MultiSelectionTransformer>(&m.edited.app,
                                                                     m.edited.document.GetPageList(), 0);
            // The first picture is the one under kOnPicture, so the press lands on a member of the
            // selection. One member is enough for the multi-selection menu.
            multi->ToggleObject(*m.pictures[0]);
            m.host.view->SetTransformer(std::move(multi));
            break;
        }
        case State::PictureFramed:
            // The second picture is framed, away from the point pressed in the case that uses this
            // state.
            m.host.SelectImage(0, *m.pictures[1]);
            break;
        }
        const Transformer* before = m.host.GetTransformer();
        EXPECT_EQ(m.Press(c.at.x, c.at.y), c.items);
        // The log was emptied inside Press, so the clearing at the top of the loop does not count
        // here.
        EXPECT_EQ(m.host.Logged("clear selection"), !c.selectionKept);
        if (c.selectionKept) {
            // Compares addresses: a new transformer of the same kind over the same text would not
            // pass.
            EXPECT_EQ(m.host.GetTransformer(), before);
        }
        // What the press selected stays for the commands of the menu.
        const Transformer* after = m.host.GetTransformer();
        // With no transformer the kind reads as 0, the table's value for nothing selected.
        EXPECT_EQ(after ? after->GetKind() : 0u, c.selected);
        if (c.selected == App::kGraphicObjectsTransformer) {
            // A picture framed by the press must be ready for use at once: editable, with its
            // command group shown and the pointer captured.
            EXPECT_TRUE(after->IsEditable());
            EXPECT_TRUE(m.host.Logged("group 2239"));
            EXPECT_TRUE(m.host.Logged("capture"));
        }
        if (c.selected == App::kTextBlockTransformer) {
            EXPECT_TRUE(m.host.Caret().IsPlaced());
        }
        // The point is kept in client pixels for every case, whatever menu came up, together with
        // page 0 as the place to paste.
        EXPECT_EQ(m.host.contextPoint.x, m.At(c.at.x, c.at.y).x);
        EXPECT_EQ(m.host.pastePage, 0);
        EXPECT_TRUE(m.host.Logged("group 2234"));
    }
}

// The table pairs a mode with the annotations reported under the pointer. The menu follows from
// both: a link gives its items in mode 5 but is passed over in mode 0, where the empty page
// answers with Paste alone.
TEST(ContextMenus, AnnotationMenusComeFirstAndEachModeHasItsOwn)
{
    ScratchFolder folder("menus-modes");
    MenuPage m(folder);
    ASSERT_TRUE(m.edited.opened);
    struct Case
    {
        int32_t mode;
        std::vector<AnnotationMenuKind> hits;
        bool commentsHidden;
        bool signature;
        Point at;
        std::string items;
    };
    // In the first two rows the note is listed first, yet the stamp's and the ink's items win, so
    // the mode's own order decides and not the order of the hits. In mode 1 the signature's menu
    // needs both a signature under the pointer and visible comments.
    const Case cases[] = {
        // The select mode tries ink, stamp and note, in that order, while comments are shown.
        {0, {AnnotationMenuKind::Note, AnnotationMenuKind::Stamp}, false, false, kOnAlpha, "2550 2551"},
        {0, {AnnotationMenuKind::Note, AnnotationMenuKind::Ink}, false, false, kOnAlpha, "2580 2581"},
        {0, {AnnotationMenuKind::Note}, false, false, kOnAlpha, "2582 2583"},
        {0, {AnnotationMenuKind::Link}, false, false, kEmpty, "57637"},
        // Hidden comments: the page under the note answers.
        {0, {AnnotationMenuKind::Note}, true, false, kOnAlpha, kTextMenuNoComments},
        {3, {AnnotationMenuKind::Note}, false, false, kOnAlpha, "2582 2583"},
        {5, {AnnotationMenuKind::Link}, false, false, kOnAlpha, "2379 2549"},
        {6, {AnnotationMenuKind::Stamp}, false, false, kOnAlpha, "2550 2551"},
        {8, {AnnotationMenuKind::Ink}, false, false, kOnAlpha, "2580 2581"},
        {3, {}, false, false, kOnAlpha, "none"},
        {1, {}, false, true, kOnAlpha, "2552 2553 2554 2557 | 2555"},
        {1, {}, true, true, kOnAlpha, "none"},
        {1, {}, false, false, kOnAlpha, "none"},
        // The text-copy mode offers Copy only over selected text.
        {18, {}, false, false, kOnAlpha, "none"},
    };
    for (const Case& c : cases) {
        // The rows have no names, so the mode and the expected items identify a failing one.
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.items);
        m.host.ClearSelection();
        m.host.mode = c.mode;
        m.host.annotationsHit = {c.hits.begin(), c.hits.end()};
        m.host.commentsHidden = c.commentsHidden;
        m.host.signatureHit = c.signature;
        EXPECT_EQ(m.Press(c.at.x, c.at.y), c.items);
    }
    m.host.annotationsHit.clear();
    m.host.signatureHit = false;

    // Copy over text selected in the text-copy mode.
    m.host.mode = App::kModeTextCopy;
    m.SelectFirstWord();
    // Pressed inside the selected word, the menu has the Copy item alone; the press beside the
    // text gives no menu.
    EXPECT_EQ(m.Press(kOnAlpha.x, kOnAlpha.y), "57634");
    EXPECT_EQ(m.Press(kEmpty.x, kEmpty.y), "none");

    // The modes without a menu show nothing, yet keep the point of the press.
    for (const int32_t mode : {2, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19}) {
        SCOPED_TRACE(mode);
        m.host.mode = mode;
        // Set to a value the press cannot produce, so a point left by the previous mode does not
        // pass for a new one.
        m.host.contextPoint = {-1, -1};
        EXPECT_EQ(m.Press(kOnAlpha.x, kOnAlpha.y), "none");
        EXPECT_EQ(m.host.contextPoint.y, m.At(kOnAlpha.x, kOnAlpha.y).y);
    }
    // Input off: not even the point is kept.
    m.host.mode = 0;
    m.host.contextPoint = {-1, -1};
    // Mode 0 would show a menu at this point, so "none" and the untouched -1 are due to the
    // disabled input alone.
    m.host.view->SetInputEnabled(false);
    EXPECT_EQ(m.Press(kOnAlpha.x, kOnAlpha.y), "none");
    EXPECT_EQ(m.host.contextPoint.x, -1);
}

TEST(ContextMenus, AMultiSelectionInAHeaderOrFooterHasNoRetainItem)
{
    ContextMenu menu;
    // Same items as kMultiMenu except for the last, 2574, which is left out for a header or
    // footer.
    BuildMultiSelectionMenu(menu, true, true);
    EXPECT_EQ(Items(menu), "57635 57634 2412 57637 | 2579");
    // Emptied before each builder so that the text lists the items of that one call.
    menu = {};
    BuildMultiSelectionMenu(menu, false, false);
    EXPECT_EQ(Items(menu), "57635 57634 2412 57637 | 2574");
    menu = {};
    // Compared with kImageMenu, the false argument drops 2414 together with its separator; the
    // other groups stay as they are.
    BuildImageMenu(menu, false);
    EXPECT_EQ(Items(menu), "57635 57634 2402 57637 | 2570 | 2404 | 2405 2406 | 2548 | 2574");
    menu = {};
    AddHighlightItems(menu, false);
    EXPECT_TRUE(menu.IsEmpty());
    AddMenuItem(menu, 0);
    EXPECT_TRUE(menu.IsEmpty()) << "no item for id 0";
}

TEST(ContextMenus, ItemsAreCaptionedFromTheUiTextsAndRunTheirCommandById)
{
    ContextMenu menu;
    BuildTextMenu(menu, true);
    struct Caption
    {
        uint32_t controlId;
        const char16_t* caption;
    };
    // The eight ids are those of kTextMenu, so every item of the full text menu has its caption
    // checked.
    for (const Caption& c : {Caption{57635, u"Cut"}, Caption{57634, u"Copy"}, Caption{2412, u"Copy as table"},
                             Caption{57637, u"Paste"}, Caption{2584, u"Merge"}, Caption{2585, u"Split"},
                             Caption{2415, u"Create Link"}, Caption{2574, u"Retain as Header"}}) {
        const auto item = std::find_if(menu.items.begin(), menu.items.end(),
                                       [&](const MenuItem& i) { return i.controlId == c.controlId; });
        // Has to be fatal: the next line reads through the iterator, which must not be done at the
        // end of the list.
        ASSERT_NE(item, menu.items.end()) << c.controlId;
        EXPECT_EQ(item->caption, c.caption) << c.controlId;
    }
    // The paste item shows Paste and pastes at the pointer.
    EXPECT_EQ(menu.CommandOf(57637), 2450u);

    // Declared before the spies that write to it, so it is still there when they are destroyed.
    std::vector<std::string> journal;
    SwappedCommands spies(journal, {2450, 57635});
    // The lookup goes from control id to command: choosing 57637 runs command 2450, whereas 57635
    // runs the command of the same number.
    EXPECT_TRUE(ContextMenus::RunChosenItem(menu, 57637));
    EXPECT_TRUE(ContextMenus::RunChosenItem(menu, 57635));
    EXPECT_FALSE(ContextMenus::RunChosenItem(menu, 2450)) << "not an item's control id";
    EXPECT_FALSE(ContextMenus::RunChosenItem(menu, 0));
    // Two entries in the order of the choices: the rejected ids 2450 and 0 ran nothing, even
    // though a spy was in place for command 2450.
    EXPECT_EQ(journal, (std::vector<std::string>{"2450:Execute", "57635:Execute"}));
}
