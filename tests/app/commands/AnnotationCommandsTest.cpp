// The comment, link, stamp and tool commands against fakes of the frame, the view, its pencil and
// its annotation managers: the interaction modes behaving as one set of radio buttons, hiding the
// comments, the colour and width of the pencil and of a selected annotation, the gate's refusals,
// the attachments pane, and retaining a selection as a header on a real document with a
// header/footer block.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/commands/AnnotationCommands.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/text/TextBlockVector.h"
#include "tests/engine/editing/headers/HeaderBlockFixture.h"
#include "tests/support/commands/CommandsOnActiveView.h"

using namespace Zelk::App;

namespace {

// These numbers must agree with the registrations in the command table, because the tests look the
// commands up by id; a wrong number would quietly test another class.
constexpr uint32_t kHand = 2306;
constexpr uint32_t kCopyMode = 2307;
constexpr uint32_t kSnapshot = 2411;
constexpr uint32_t kSticker = 2300;
constexpr uint32_t kStickerPopup = 2582;
constexpr uint32_t kStickerDelete = 2583;
constexpr uint32_t kHighlight = 2336;
constexpr uint32_t kHighlightGrid = 2338;
constexpr uint32_t kHighlightPopup = 2424;
constexpr uint32_t kHighlightDelete = 2425;
constexpr uint32_t kLink = 2378;
constexpr uint32_t kLinkEdit = 2379;
constexpr uint32_t kLinkFromGraphic = 2414;
constexpr uint32_t kLinkFromText = 2415;
constexpr uint32_t kLinkFromMultiSelection = 2579;
constexpr uint32_t kLinkDelete = 2549;
constexpr uint32_t kStamp = 2417;
constexpr uint32_t kStampPopup = 2550;
constexpr uint32_t kStampDelete = 2551;
constexpr uint32_t kWidth = 2419;
constexpr uint32_t kColour = 2421;
constexpr uint32_t kColourGrid = 2423;
constexpr uint32_t kHideComments = 2577;
constexpr uint32_t kAttachments = 2400;
constexpr uint32_t kRetainAsHeader = 2574;
constexpr uint32_t kClip = 2572;
constexpr uint32_t kCrop = 2586;

// The commands that show an interaction mode as checked.
const std::vector<uint32_t> kModeCommands{kHand,  kCopyMode, kSnapshot, kSticker, kHighlight, kLink,
                                          kStamp, 2560,      2561,      2562,     2563,       2564,
                                          2565,   2566,      kClip,     kCrop};

// Drives the commands through the store, view, host, document and prompt inherited from
// CommandsOnActiveView. A test pokes the view's fields, refreshes, executes, and then reads the
// call logs and the commands' flags.
class AnnotationCommandsTest : public ::testing::Test, public ZelkTest::CommandsOnActiveView
{
protected:
    // Returns the checked ids in the order of kModeCommands, so a test can compare the whole list
    // and catch a second button left checked. An id without an action is skipped before Command()
    // is used on it; 2565, for one, is not among the registrations that CommandTableTest.cpp
    // lists.
    std::vector<uint32_t> CheckedModeCommands()
    {
        std::vector<uint32_t> checked;
        for (uint32_t id : kModeCommands)
            if (store.Get(id) && Command(id).IsChecked())
                checked.push_back(id);
        return checked;
    }
    // Empties the call logs but leaves the state of the view and document alone. It belongs
    // between the setup and the step under test, or calls made by a refresh would turn up in the
    // expected list. The prompt keeps its own list, prompt.shown, which is not cleared here.
    void ClearCalls()
    {
        view.calls.clear();
        view.pencil.calls.clear();
        view.annotations.calls.clear();
        host.frame.calls.clear();
        host.frame.panes.calls.clear();
        document.calls.clear();
    }
};

} // namespace

// Puts the view in a starting mode by hand, runs one command, and compares both the resulting mode
// and the full set of checked mode commands.
TEST_F(AnnotationCommandsTest, EnteringAToolChecksItAndUnchecksEveryOther)
{
    struct Case
    {
        const char* name;
        // The mode is set directly rather than reached through a command, so a row does not depend
        // on the row before it.
        int32_t from;
        uint32_t selection; // the transformer kind, editable
        bool textSelected;
        uint32_t command;
        int32_t mode;
        // The complete list, not a minimum. It is empty for kModeSelect because none of
        // kModeCommands, the hand included, shows as checked in that mode.
        std::vector<uint32_t> checked;
    };
    // Link, stamp, snapshot, clip and crop are toggles: running them in their own mode goes back
    // to kModeSelect. The sticky note is not, and stays in kModeStickyNote. Highlight enters its
    // mode when no text is selected, but with selected text it does its work at once and the view
    // stays in kModeSelect.
    const Case cases[] = {
        {"link on", kModeSelect, kNoTransformer, false, kLink, kModeLink, {kLink}},
        {"link off", kModeLink, kNoTransformer, false, kLink, kModeSelect, {}},
        {"stamp on", kModeSelect, kNoTransformer, false, kStamp, kModeStamp, {kStamp}},
        {"stamp off", kModeStamp, kNoTransformer, false, kStamp, kModeSelect, {}},
        {"sticky note on", kModeSelect, kNoTransformer, false, kSticker, kModeStickyNote, {kSticker}},
        {"sticky note stays", kModeStickyNote, kNoTransformer, false, kSticker, kModeStickyNote, {kSticker}},
        {"sticky note after highlight",
         kModeHighlight,
         kNoTransformer,
         false,
         kSticker,
         kModeStickyNote,
         {kSticker}},
        {"highlight without text",
         kModeSelect,
         kNoTransformer,
         false,
         kHighlight,
         kModeHighlight,
         {kHighlight}},
        {"highlight after stamp",
         kModeStamp,
         kNoTransformer,
         false,
         kHighlight,
         kModeHighlight,
         {kHighlight}},
        {"highlight over selected text", kModeSelect, kNoTransformer, true, kHighlight, kModeSelect, {}},
        {"snapshot on", kModeSelect, kNoTransformer, false, kSnapshot, kModeSnapshot, {kSnapshot}},
        {"snapshot off", kModeSnapshot, kNoTransformer, false, kSnapshot, kModeSelect, {}},
        {"link after snapshot", kModeSnapshot, kNoTransformer, false, kLink, kModeLink, {kLink}},
        {"clip on", kModeSelect, kGraphicObjectsTransformer, false, kClip, kModeClipping, {kClip}},
        {"clip off", kModeClipping, kGraphicObjectsTransformer, false, kClip, kModeSelect, {}},
        {"crop on", kModeSelect, kGraphicObjectsTransformer, false, kCrop, kModeCropping, {kCrop}},
        {"crop off", kModeCropping, kCropTransformer, false, kCrop, kModeSelect, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.mode = c.from;
        view.transformerType = c.selection;
        // Any selection in the table counts as editable, which clip and crop are given here; the
        // non-editable case is tested separately for crop.
        view.transformerEditable = c.selection != kNoTransformer;
        view.textSelection = c.textSelected;
        // The fields above were changed without telling the commands, so their flags still
        // describe the previous row until this refresh. The assertion below would otherwise test
        // stale state.
        store.RefreshAll();
        ASSERT_TRUE(Command(c.command).IsEnabled());
        ClearCalls();
        Command(c.command).Execute(DefaultParams());
        EXPECT_EQ(view.mode, c.mode);
        // No refresh stands between Execute() and this check, so the command itself must have
        // brought the flags of the other mode buttons up to date.
        EXPECT_EQ(CheckedModeCommands(), c.checked);
    }

    // Highlight over selected text marks it at once, in the colour the grid sent.
    view.mode = kModeSelect;
    view.textSelection = true;
    ClearCalls();
    // The fake logs the colour in decimal: 0x00FFFF is 65535. The expected order matters too,
    // since the colour has to be set before the selection is marked with it.
    Execute(kHighlightGrid, Params<unsigned long>(0x00FFFFul));
    EXPECT_EQ(view.calls, (std::vector<std::string>{"SetHighlightColor(65535)", "HighlightSelection"}));
    EXPECT_EQ(view.pencil.calls, std::vector<std::string>{"Clear"});
    // The marking was a single act and no mode was entered, so the button must not remain pressed.
    EXPECT_FALSE(Command(kHighlightGrid).IsChecked());
    // Without colour parameters the colour is left alone.
    ClearCalls();
    Execute(kHighlight);
    EXPECT_EQ(view.calls, std::vector<std::string>{"HighlightSelection"});

    // Clipping shows the ribbon's Edit tab.
    view.mode = kModeSelect;
    view.transformerType = kGraphicObjectsTransformer;
    ClearCalls();
    Execute(kClip);
    EXPECT_EQ(host.frame.calls, std::vector<std::string>{"SelectRibbonTab(2)"});
}

// Crop takes two presses: the first swaps the object's transformer for the crop transformer, the
// second ends the crop and gives the object its transformer back.
TEST_F(AnnotationCommandsTest, CropRecordsAChangedFrameOnlyAndSelectsTheObjectAgain)
{
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "frame moved" : "frame unchanged");
        view.mode = kModeSelect;
        view.transformerType = kGraphicObjectsTransformer;
        view.transformerEditable = true;
        ClearCalls();
        Execute(kCrop);
        // Modes are logged as numbers: 19 is kModeCropping and 0, further down, is kModeSelect.
        // The mode is switched before the crop begins.
        EXPECT_EQ(view.calls, (std::vector<std::string>{"SetMode(19)", "BeginCrop"}));
        EXPECT_EQ(view.transformerType, kCropTransformer);
        // Set between the two presses, this plays the user moving the frame or leaving it where it
        // was. The second press decides from it whether there is anything to record.
        view.cropFrameChanged = changed;
        ClearCalls();
        Execute(kCrop);
        // The sequence for an unchanged frame. With a changed one CommitCrop goes in front, giving
        // CommitCrop, EndCrop, SetMode(0), Update: the new frame is recorded while the crop is
        // still open.
        std::vector<std::string> expected{"EndCrop", "SetMode(0)", "Update"};
        if (changed)
            expected.insert(expected.begin(), "CommitCrop");
        EXPECT_EQ(view.calls, expected);
        EXPECT_EQ(view.transformerType, kGraphicObjectsTransformer);
    }

    // A selection that is not editable only switches the mode; nothing selected: crop is off.
    view.mode = kModeSelect;
    view.transformerEditable = false;
    ClearCalls();
    // The flag is set by hand instead of by a refresh, so that what is tested is Execute() itself
    // meeting a selection it cannot edit. It enters the mode but does not call BeginCrop.
    Command(kCrop).Enable();
    Command(kCrop).Execute(DefaultParams());
    EXPECT_EQ(view.calls, std::vector<std::string>{"SetMode(19)"});
    view.transformerType = kNoTransformer;
    store.Refresh(kCrop);
    EXPECT_FALSE(Command(kCrop).IsEnabled());

    // A document that did not load is not cropped.
    view.mode = kModeSelect;
    view.transformerType = kGraphicObjectsTransformer;
    view.transformerEditable = true;
    document.loaded = false;
    ClearCalls();
    // Even the mode switch is absent from the log, unlike the non-editable selection above, which
    // still got SetMode(19).
    Execute(kCrop);
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(AnnotationCommandsTest, HidingCommentsDropsASelectedAnnotationAndTurnsTheToolsOff)
{
    // Tools that create annotations or fields, the width and colour commands, and four commands
    // that act on an existing annotation: two popups, a delete and the link editor.
    const std::vector<uint32_t> tools{kSticker,     kHighlight, kLink,          kStamp,      2560,
                                      2561,         2562,       2563,           2564,        2566,
                                      kWidth,       kColour,    2422,           kColourGrid, kStickerPopup,
                                      kStampDelete, kLinkEdit,  kHighlightPopup};
    // Starting in stamp mode with a stamp selected gives the command both things to undo: the mode
    // and the selection.
    view.mode = kModeStamp;
    view.transformerType = kStampTransformer;
    store.RefreshAll();
    for (uint32_t id : tools)
        EXPECT_TRUE(Command(id).IsEnabled()) << id;

    ClearCalls();
    Execute(kHideComments);
    // The hidden flag is set first, then the mode and the selection are dropped, and the redraw
    // comes last, so it already finds the new state.
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"SetCommentsHidden(true)", "SetMode(0)", "DeleteTransformer",
                                        "InvalidateAnnotations(false)", "Update", "Invalidate"}));
    EXPECT_EQ(host.frame.panes.calls, std::vector<std::string>{"ShowSelectedWidget(false)"});
    EXPECT_TRUE(Command(kHideComments).IsChecked());
    // Checked before RefreshAll(), so these must have been turned off through the hide command's
    // own child list. The four commands on existing annotations are not in that list, which is why
    // they are tested only after the full refresh below.
    for (uint32_t id : {kSticker, kHighlight, kLink, kStamp, 2560u, 2561u, 2562u, 2563u, 2564u, 2566u, kWidth,
                        kColour, 2422u, kColourGrid})
        EXPECT_FALSE(Command(id).IsEnabled()) << id << " through the hide command's refresh";
    store.RefreshAll();
    for (uint32_t id : tools)
        EXPECT_FALSE(Command(id).IsEnabled()) << id;

    // Again: the comments come back, nothing else is touched, and the tools are live again.
    ClearCalls();
    Execute(kHideComments);
    // SetMode and DeleteTransformer are missing on purpose: showing the comments again has no mode
    // to leave and no selection to drop.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"SetCommentsHidden(false)",
                                                    "InvalidateAnnotations(false)", "Update", "Invalidate"}));
    EXPECT_TRUE(host.frame.panes.calls.empty());
    EXPECT_FALSE(Command(kHideComments).IsChecked());
    store.RefreshAll();
    for (uint32_t id : tools)
        EXPECT_TRUE(Command(id).IsEnabled()) << id;

    // A selected image is no annotation: it stays selected.
    view.transformerType = kGraphicObjectsTransformer;
    ClearCalls();
    // The third press hides the comments again, this time with an image selected, so the selection
    // is judged by its kind and not merely by being there.
    Execute(kHideComments);
    EXPECT_FALSE(view.Called("DeleteTransformer"));
    EXPECT_EQ(view.transformerType, kGraphicObjectsTransformer);
}

// The pencil takes a new width or colour whatever is selected. The selected object is changed as
// well, but only if it is an annotation.
TEST_F(AnnotationCommandsTest, WidthAndColourGoToThePencilAndToASelectedAnnotation)
{
    struct Case
    {
        const char* name;
        uint32_t selection;
        // True for the ink and link transformers. An image is selected too, yet is left alone like
        // an empty selection.
        bool annotationChanged;
    };
    const Case cases[] = {
        {"an ink annotation", kInkTransformer, true},
        {"a link", kLinkTransformer, true},
        {"nothing", kNoTransformer, false},
        {"an image", kGraphicObjectsTransformer, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.transformerType = c.selection;
        ClearCalls();
        Execute(kWidth, Params<float>(0.5f));
        // The top byte is there to show who receives it. The pencil gets the low 24 bits, 0x123456
        // or 1193046, while the annotation and the frame get the whole value, 0xAA123456 or
        // 2853319766.
        Execute(kColourGrid, Params<unsigned long>(0xAA123456ul));
        EXPECT_EQ(view.pencil.calls,
                  (std::vector<std::string>{"Clear", "SetWidth(0.5)", "Clear", "SetColor(1193046)"}));
        // Neither redraw nor refresh calls of the view are expected beside these two; the
        // comparison is for the exact list.
        const std::vector<std::string> changed{"SetAnnotationWidth(0.5)", "SetAnnotationColor(2853319766)"};
        EXPECT_EQ(view.calls, c.annotationChanged ? changed : std::vector<std::string>());
        // The frame is told the colour in all four cases, even with nothing selected. It hears
        // nothing of the width.
        EXPECT_EQ(host.frame.calls, std::vector<std::string>{"SetAnnotationColor(2853319766)"});
    }
    // Other parameters only end the stroke.
    ClearCalls();
    // An int is not the float that the width command reads, and the colour command gets no colour
    // at all. Both still clear the pencil, but neither sets anything.
    Execute(kWidth, Params<int>(3));
    Execute(kColour);
    EXPECT_EQ(view.pencil.calls, (std::vector<std::string>{"Clear", "Clear"}));
    EXPECT_TRUE(view.calls.empty());
}

// A forbidden command stays enabled at first so that the user can be told why it is refused. Once
// the user has switched that message off there is nothing left to tell, and the next refresh
// disables the command.
TEST_F(AnnotationCommandsTest, ARefusedOperationIsToldOnceAndItsCommandsTurnOff)
{
    // The answer given to each prompt: do not show this message again. It makes the second half of
    // each round, the disabled command, reachable after one refusal.
    prompt.showAgain = false;
    struct Case
    {
        uint32_t command;
        // The number the gate is asked about, which the prompt records. It is also what the
        // message is switched off by, so commands with the same number share one message.
        int32_t operation;
        uint32_t selection;
    };
    // Selections are given where the command needs them: an image for kLinkFromGraphic, a
    // multi-selection for kRetainAsHeader, and an ink annotation for kWidth, which without one
    // would have nothing to be refused. Note that kHighlight asks for 11, while its popup and
    // delete commands ask for 16 like the sticky note.
    const Case cases[] = {
        {kSticker, 16, kNoTransformer},         {kStickerPopup, 16, kNoTransformer},
        {kStickerDelete, 16, kNoTransformer},   {kHighlightPopup, 16, kNoTransformer},
        {kHighlightDelete, 16, kNoTransformer}, {kLink, 19, kNoTransformer},
        {kLinkEdit, 19, kNoTransformer},        {kLinkFromGraphic, 19, kGraphicObjectsTransformer},
        {kLinkDelete, 19, kNoTransformer},      {kStamp, 20, kNoTransformer},
        {kStampPopup, 20, kNoTransformer},      {kStampDelete, 20, kNoTransformer},
        {kWidth, 22, kInkTransformer},          {kSnapshot, 21, kNoTransformer},
        {kHighlight, 11, kNoTransformer},       {kRetainAsHeader, 8, kMultiSelectionTransformer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Printing only: neither annotations nor modifying nor copying; every message offered.
        view.gate.Init(0x4, false);
        view.mode = kModeSelect;
        view.transformerType = c.selection;
        prompt.shown.clear();
        ClearCalls();
        // Refreshed after the gate is set up anew, so the command's flag reflects this row and not
        // the message switched off in the row before.
        store.Refresh(c.command);
        ASSERT_TRUE(Command(c.command).IsEnabled());
        // The cast gives both arms of the conditional the type ActionParams, as the two argument
        // kinds differ. The temporary lives to the end of the full expression, so the reference is
        // good throughout Execute().
        Command(c.command).Execute(c.command == kWidth ? static_cast<const ActionParams&>(Params<float>(2.0f))
                                                       : DefaultParams());
        // Exactly one entry: the refusal is neither repeated nor reported under another number.
        EXPECT_EQ(prompt.shown, std::vector<int32_t>{c.operation});
        EXPECT_EQ(view.mode, kModeSelect);
        EXPECT_TRUE(view.annotations.calls.empty());
        // The view may have been called for harmless things, so the log is searched for the calls
        // that would carry out a refused operation instead of being required to be empty.
        for (const std::string& call : view.calls)
            EXPECT_TRUE(call.starts_with("SetAnnotation") == false && call != "ToggleNotePopup" &&
                        call != "ToggleHighlightPopup" && call != "ToggleStampPopup" &&
                        call != "SetTool(true,5)")
                << call;
        EXPECT_FALSE(document.Called("RetainAsHeader(-1,0,0)"));
        store.Refresh(c.command);
        EXPECT_FALSE(Command(c.command).IsEnabled()) << "its message is switched off";
        if (c.command == kWidth) {
            // The pencil is the user's own and still changes.
            EXPECT_TRUE(view.pencil.Called("SetWidth(2)"));
            EXPECT_FALSE(view.Called("SetAnnotationWidth(2)"));
        }
    }
    // The texts of the refusals.
    EXPECT_EQ(RefusalOf(16).textId, 3568u);
    EXPECT_EQ(RefusalOf(19).textId, 3560u);
}

// Each command is run once, and the logs of the view and of the annotation manager are compared
// separately, which shows who does the work and who asks for the redraw.
TEST_F(AnnotationCommandsTest, PopupDeleteAndLinkEntriesActOnTheirManagersContextAnnotation)
{
    struct Case
    {
        uint32_t command;
        std::vector<std::string> view;
        std::vector<std::string> manager;
    };
    const std::vector<std::string> redraw{"InvalidateAnnotations(false)", "Update"};
    // Puts one call in front of the redraw pair; with("ToggleNotePopup") gives ToggleNotePopup,
    // InvalidateAnnotations(false), Update.
    const auto with = [&](std::string first) {
        std::vector<std::string> calls{std::move(first)};
        calls.insert(calls.end(), redraw.begin(), redraw.end());
        return calls;
    };
    // Popups are toggled by the view and then redrawn. Deleting a highlight, note or stamp goes to
    // the manager, and the view redraws. Editing or deleting a link also goes to the manager, but
    // no call on the view is expected.
    const Case cases[] = {
        {kHighlightPopup, with("ToggleHighlightPopup"), {}},
        {kHighlightDelete, redraw, {"DeleteContextAnnotation"}},
        {kStickerPopup, with("ToggleNotePopup"), {}},
        {kStickerDelete, redraw, {"DeleteContextAnnotation"}},
        {kStampPopup, with("ToggleStampPopup"), {}},
        {kStampDelete, redraw, {"DeleteContextAnnotation"}},
        {kLinkEdit, {}, {"EditContextLink"}},
        {kLinkDelete, {}, {"DeleteContextAnnotation"}},
        {kLinkFromGraphic, with("LinkFromGraphic"), {}},
        {kLinkFromMultiSelection, with("LinkFromMultiSelection"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ClearCalls();
        Execute(c.command);
        EXPECT_EQ(view.calls, c.view);
        EXPECT_EQ(view.annotations.calls, c.manager);
        EXPECT_TRUE(Command(c.command).IsVisible());
    }
    // Link from text needs selected text of a loaded document's caret.
    store.Refresh(kLinkFromText);
    EXPECT_FALSE(Command(kLinkFromText).IsEnabled()) << "no caret";
}

// The command can be lost in two ways, tested in turn: its message was switched off under a
// restricted gate, or no view is active.
TEST_F(AnnotationCommandsTest, AttachmentsTogglesThePaneWhileAttachmentsMayChange)
{
    Execute(kAttachments);
    EXPECT_EQ(host.frame.calls, std::vector<std::string>{"TogglePane(60407)"});
    view.gate.Init(0x4, false);
    view.gate.Prompt(12);
    prompt.showAgain = false;
    // Operation 12 is prompted a second time with showAgain now false, which switches its message
    // off. The refresh then has to disable the command.
    view.gate.Prompt(12);
    store.Refresh(kAttachments);
    EXPECT_FALSE(Command(kAttachments).IsEnabled());
    host.Activate(nullptr);
    // All permission bits are set, so the gate cannot be the reason for the disabled command; the
    // missing view is.
    view.gate.Init(-1, true);
    store.Refresh(kAttachments);
    EXPECT_FALSE(Command(kAttachments).IsEnabled());
}

// A six-page document with a header/footer manager: its first page's picture and text runs, and
// a block holding a copy of the picture and the page's heading.
class RetainAsHeaderTest : public AnnotationCommandsTest
{
protected:
    // Both members exist by the time this body runs, so their addresses can be handed to the
    // fakes.
    RetainAsHeaderTest()
    {
        document.engineDocument = &pages.document;
        document.colontitles = pages.manager;
        view.textCaret = &caret;
        caret.SetPageList(&pages.document.GetPageList());
    }

    ZelkTest::HeaderBlockFixture pages;
    // Must stay declared after pages: it is constructed from pages.document, and members are
    // destroyed in reverse order, so the caret goes before the document it points to.
    Zelk::CCaret caret{&pages.document};
};

TEST_F(RetainAsHeaderTest, IsOfferedForSelectionsOutsideHeaderBlocksAndRetainsWhatIsSelected)
{
    ASSERT_TRUE(pages.opened);
    Zelk::Colontitle& block = pages.AddBlock(Zelk::Colontitle::kAllPages);
    block.InsertImage(pages.Picture(Zelk::Matrix(40, 0, 0, 30, 100, 20)), -1);
    // The picture is fetched back from the block, so the test holds the object the block really
    // contains.
    Zelk::GraphicsObject* inBlock = dynamic_cast<Zelk::GraphicsObject*>(block.GetImage(0));
    ASSERT_NE(inBlock, nullptr);
    // This one lies on the page itself and in no block, which is the difference between the two
    // picture rows below.
    Zelk::GraphicsObject* onPage =
        ZelkTest::ElementsOf<Zelk::RasterImage>(pages.PageAt(0), Zelk::kElementRasterImage).at(0);

    struct Case
    {
        const char* name;
        uint32_t kind;
        Zelk::GraphicsObject* object;
        bool enabled;
    };
    // The kind of selection alone does not decide. A picture is refused if a block already holds
    // it, and a text block is refused while the caret has no selection in it.
    const Case cases[] = {
        {"nothing selected", kNoTransformer, nullptr, false},
        {"a picture of the page", kGraphicObjectsTransformer, onPage, true},
        {"a picture already in a block", kGraphicObjectsTransformer, inBlock, false},
        {"text without a selection", kTextBlockTransformer, nullptr, false},
        {"a multi-selection", kMultiSelectionTransformer, nullptr, true},
        {"a stamp", kStampTransformer, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.transformerType = c.kind;
        view.selectedGraphicObject = c.object;
        store.Refresh(kRetainAsHeader);
        EXPECT_EQ(Command(kRetainAsHeader).IsEnabled(), c.enabled);
    }

    // A document that did not load offers nothing.
    view.transformerType = kMultiSelectionTransformer;
    // The multi-selection was accepted in the table just above, so the load state is the one thing
    // that can turn the command off here.
    document.loaded = false;
    store.Refresh(kRetainAsHeader);
    EXPECT_FALSE(Command(kRetainAsHeader).IsEnabled());
    document.loaded = true;

    // The multi-selection is ended and what it held is retained from the transformer's page.
    view.transformerPage = 3;
    view.multiSelection.elements = {onPage};
    store.Refresh(kRetainAsHeader);
    ClearCalls();
    Command(kRetainAsHeader).Execute(DefaultParams());
    // The elements are taken out before the selection is cleared. The closing Update is expected
    // because the document accepted them.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"TakeMultiSelection", "ClearSelection", "Update"}));
    // The logged numbers are the page, the count of graphics objects and the count of text runs:
    // page 3, one picture, no text.
    EXPECT_EQ(document.calls, std::vector<std::string>{"RetainAsHeader(3,1,0)"});
    EXPECT_EQ(view.transformerType, kNoTransformer);

    // A picture; the document finds no header for it: nothing is laid out again.
    view.transformerType = kGraphicObjectsTransformer;
    view.selectedGraphicObject = onPage;
    view.transformerPage = 0;
    // The fake document now answers that it retained nothing. The selection is cleared all the
    // same, but Update is missing from the log.
    document.retains = false;
    store.Refresh(kRetainAsHeader);
    ClearCalls();
    Command(kRetainAsHeader).Execute(DefaultParams());
    EXPECT_EQ(view.calls, std::vector<std::string>{"ClearSelection"});
    EXPECT_EQ(document.calls, std::vector<std::string>{"RetainAsHeader(0,1,0)"});
}

// Text is judged through the caret: a selection within one page is offered, one that crosses pages
// or starts in a run held by a block is not.
TEST_F(RetainAsHeaderTest, SelectedTextIsOfferedOnOnePageOutsideABlock)
{
    ASSERT_TRUE(pages.opened);
    // The selections below run over the first two pages, so the text of both is laid out before
    // the caret is placed in it.
    for (int32_t page = 0; page < 2; ++page)
        for (Zelk::TextBlock& textBlock : Zelk::GetTextBlocks(*pages.document.GetPageList().GetPage(page)))
            textBlock.Layout();
    view.transformerType = kTextBlockTransformer;
    // The first EndSelecting() closes any selection still being made, so that moving to the anchor
    // does not extend it. The selection then spans from the anchor to the second position and
    // outlives the last EndSelecting().
    const auto select = [&](Zelk::TextIndices anchor, Zelk::TextIndices to) {
        caret.EndSelecting();
        caret.MoveTo(Zelk::TextIterator(pages.document.GetPageList(), anchor));
        caret.BeginSelecting();
        caret.MoveTo(Zelk::TextIterator(pages.document.GetPageList(), to));
        caret.EndSelecting();
    };
    // The page number "1" of the first page, then from it into the second page.
    select({0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 1});
    ASSERT_TRUE(caret.HasSelection());
    store.Refresh(kRetainAsHeader);
    EXPECT_TRUE(Command(kRetainAsHeader).IsEnabled());
    ClearCalls();
    Command(kRetainAsHeader).Execute(DefaultParams());
    // One text run and no picture. The logged page is -1, unlike the page numbers passed for
    // objects.
    EXPECT_EQ(document.calls, std::vector<std::string>{"RetainAsHeader(-1,0,1)"});

    // The first index is the page, so this selection starts on page 0 and ends one character into
    // page 1.
    select({0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 1});
    store.Refresh(kRetainAsHeader);
    EXPECT_FALSE(Command(kRetainAsHeader).IsEnabled()) << "a selection over two pages";

    // Once the run under the anchor is in a block, the text is not offered again.
    select({0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 1});
    Zelk::CPhrase* anchor = caret.GetAnchorElement();
    ASSERT_NE(anchor, nullptr);
    Zelk::Colontitle& block = pages.AddBlock(Zelk::Colontitle::kAllPages);
    std::vector<std::unique_ptr<Zelk::CPhrase>> runs;
    // Moves the run itself, not a copy: its owner changes from the page's text object to the
    // vector and then to the block. The raw pointer anchor therefore still names the same run,
    // which the lookup below relies on.
    runs.push_back(anchor->GetTextObject()->RemovePhrase(anchor));
    block.AddRuns(std::move(runs));
    ASSERT_EQ(pages.manager->FindByElement(anchor), &block);
    store.Refresh(kRetainAsHeader);
    EXPECT_FALSE(Command(kRetainAsHeader).IsEnabled());
}
