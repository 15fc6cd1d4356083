// The view's editing operations over a recording window: the edit commands' enable states by
// mode, clipboard and selection; undo and redo through a real record and the modified flag they
// leave; where a step's location is shown; the object order in a header/footer block; where a
// pasted picture goes and how large it is; the resolution presets; and selected text of a real
// page copied as a table, its rich form read back by unrtf.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/commands/core/services/DocumentView.h"
#include "app/view/core/AnnotationTransformer.h"
#include "app/view/core/GUIAnnotation.h"
#include "app/view/core/MultiSelectionTransformer.h"
#include "app/view/core/ViewEditing.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/InkAnnotation.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/engine/editing/headers/HeaderBlockFixture.h"
#include "tests/engine/editing/headers/HeaderFixtures.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/view/FakeWrapperHost.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

// Answers from its fields and writes what it is asked to do into a log, one word each.
class RecordingHost final : public EditingHost
{
public:
    bool IsDocumentLoaded() const override { return loaded; }
    Document* GetEngineDocument() const override { return document; }
    int32_t GetMode() const override { return mode; }
    int32_t GetClipboardKind() const override { return clipboard; }
    bool IsCaretPlaced() const override { return caretPlaced; }
    bool HasCaretSelection() const override { return caretSelection; }
    bool FieldHasSelection() const override { return fieldSelection; }
    uint32_t GetTransformerType() const override { return transformer; }
    bool IsTransformerEditable() const override { return editable; }
    // The direction is ignored: the answer comes from the field whether the object is to go to the
    // front or to the back.
    bool SelectedObjectMayMove(bool) const override { return mayMove; }
    // The return value says whether a form field consumed the step. Only a consumed step is
    // logged, so an empty log after a failed undo or redo means that nothing at all was asked of
    // the window.
    bool FieldUndo(bool redo) override
    {
        if (fieldTakesUndo)
            Log(redo ? "field-redo" : "field-undo");
        return fieldTakesUndo;
    }
    void InvalidateAnnotations(bool drop) override { Log(drop ? "drop-annotations" : "annotations"); }
    void OnRecordStepped() override { Log("stepped"); }
    // Kept out of the log on purpose of the comparisons: the flag is read from the field, and the
    // expected logs below contain no word for it.
    void SetModified(bool value) override { modified = value; }
    void RefreshCommand(uint32_t id) override { Log("refresh " + std::to_string(id)); }
    void RefreshGroup(uint32_t group) override { Log("group " + std::to_string(group)); }
    void EndCropAndClipping() override { Log("end-crop"); }
    void DeleteTransformer() override
    {
        // Logged before the selection is destroyed, so the log shows where in the sequence the
        // drop was asked for, even when there was no selection to drop.
        Log("drop-transformer");
        selection.reset();
    }
    int32_t GetPageCount() const override { return pageCount; }
    std::vector<PagePlacement> GetPlacements() const override { return placements; }
    // No scaling and no flip: a point is added to the corner of its page. On a page whose corner
    // is (10, 420), the point (100, 350) becomes (110, 770); fractions are cut off.
    std::optional<ClientPoint> PagePointToClient(int32_t pageIndex, const Point& point) const override
    {
        // Page space is client space shifted to the placement's corner, y down.
        for (const PagePlacement& placement : placements)
            if (placement.pageIndex == pageIndex)
                return ClientPoint{placement.pageRect.left + static_cast<int32_t>(point.x),
                                   placement.pageRect.top + static_cast<int32_t>(point.y)};
        // A page without a placement has no client position, which is how the tests stand for a
        // page that is not laid out.
        return std::nullopt;
    }
    void InvalidatePage(int32_t pageIndex) override { Log("invalidate " + std::to_string(pageIndex)); }
    void GoToPage(int32_t pageNumber) override { Log("go " + std::to_string(pageNumber)); }
    // The point is logged in whole numbers, cut off and not rounded, in the form "scroll 1
    // 100,350".
    void ScrollToPagePoint(int32_t pageIndex, const Point& point) override
    {
        Log("scroll " + std::to_string(pageIndex) + " " + std::to_string(static_cast<int>(point.x)) + "," +
            std::to_string(static_cast<int>(point.y)));
    }
    void AfterLocationShown() override { Log("shown"); }

    // Words are joined by "; " with none at the front, so a whole sequence of calls, order
    // included, is checked by comparing one string.
    void Log(const std::string& word) { log += (log.empty() ? "" : "; ") + word; }

    // The defaults describe a loaded document in select mode with an empty clipboard and nothing
    // selected; a test sets just the fields its case is about.
    bool loaded = true;
    Document* document = nullptr;
    int32_t mode = App::kModeSelect;
    int32_t clipboard = App::kClipboardEmpty;
    bool caretPlaced = false;
    bool caretSelection = false;
    bool fieldSelection = false;
    uint32_t transformer = App::kNoTransformer;
    bool editable = false;
    bool mayMove = true;
    bool fieldTakesUndo = false;
    bool modified = false;
    int32_t pageCount = 4;
    std::vector<PagePlacement> placements;
    std::string log;
    // The view's current selection, dropped with the transformer.
    std::unique_ptr<Transformer> selection;
};

// An edit of page 0 that counts how often it is done.
class CountedEdit final : public RollableAction
{
public:
    // Counts itself as done at construction, because an edit has already been made when it is
    // pushed and Push does not call Do. One pushed edit therefore gives a count of 1.
    explicit CountedEdit(int& done) : RollableAction(true, 0), m_done(done) { ++m_done; }
    void Do(Document*) override { ++m_done; }
    void Undo(Document*) override { --m_done; }

private:
    // A reference to the test's own counter, since the record owns the edit after the push and the
    // test can no longer ask it.
    int& m_done;
};

// An edit that added the page's last text block: undone, the block goes again.
class LastBlockAdded final : public RollableAction
{
public:
    // Adds nothing itself: the page must already hold the block that this edit claims to have
    // added. Do stays empty because the test using it undoes and never redoes.
    explicit LastBlockAdded(Page& page) : RollableAction(true, 0), m_page(page) {}
    void Do(Document*) override {}
    void Undo(Document*) override
    {
        TextBlockVector& blocks = GetTextBlocks(m_page);
        // Takes the block by position, not by identity, so the page needs at least one block and
        // the wanted one has to be last at the time of the undo.
        blocks.EraseAt(blocks.Count() - 1);
    }

private:
    Page& m_page;
};

// Sets the page index and both rectangles and leaves the rest of the placement at its defaults.
// The visible rectangle is the part of the page inside the window, in the same client coordinates
// as the page rectangle.
PagePlacement Placed(int32_t page, WindowRect pageRect, WindowRect visible)
{
    PagePlacement placement;
    placement.pageIndex = page;
    placement.pageRect = pageRect;
    placement.visibleRect = visible;
    return placement;
}

} // namespace

TEST(ViewEditing, EnableStatesFollowModeClipboardAndSelection)
{
    using namespace App;
    struct Case
    {
        const char* name;
        int32_t mode;
        int32_t clipboard;
        bool caretPlaced;
        bool caretSelection;
        uint32_t transformer;
        bool editable;
        bool loaded;
        bool paste;
        bool copy;
        bool cut;
    };
    // The last three values are the expected paste, copy and cut. The cases come in near pairs
    // that differ in one condition: a bitmap pastes in select mode but not in hand mode, text
    // pastes with a caret but not without one, and selected text in text-copy mode can be copied
    // but not cut. The multi-selection is marked editable and still offers neither copy nor cut.
    const Case cases[] = {
        {"bitmap in select mode", kModeSelect, kClipboardBitmap, false, false, kNoTransformer, false, true,
         true, false, false},
        {"bitmap in hand mode", kModeHand, kClipboardBitmap, false, false, kNoTransformer, false, true, false,
         false, false},
        {"text without a caret", kModeSelect, kClipboardUnicodeText, false, false, kNoTransformer, false,
         true, false, false, false},
        {"text at a caret", kModeSelect, kClipboardUnicodeText, true, false, kNoTransformer, false, true,
         true, false, false},
        {"text in text-copy mode", kModeTextCopy, kClipboardUnicodeText, true, true, kNoTransformer, false,
         true, false, true, false},
        {"selected text", kModeSelect, kClipboardEmpty, true, true, kNoTransformer, false, true, false, true,
         true},
        {"editable picture", kModeSelect, kClipboardEmpty, false, false, kGraphicObjectsTransformer, true,
         true, false, true, true},
        {"framed picture, not editable", kModeSelect, kClipboardEmpty, false, false,
         kGraphicObjectsTransformer, false, true, false, false, false},
        {"multi-selection", kModeSelect, kClipboardEmpty, false, false, kMultiSelectionTransformer, true,
         true, false, false, false},
        {"no document", kModeSelect, kClipboardEmpty, true, true, kGraphicObjectsTransformer, true, false,
         false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host and record per case, so no field set for one case carries over into the next.
        RecordingHost host;
        UndoHistory history;
        host.mode = c.mode;
        host.clipboard = c.clipboard;
        host.caretPlaced = c.caretPlaced;
        host.caretSelection = c.caretSelection;
        host.transformer = c.transformer;
        host.editable = c.editable;
        host.loaded = c.loaded;
        ViewEditing editing(host, history);
        EXPECT_EQ(editing.CanPaste(), c.paste);
        EXPECT_EQ(editing.CanCopy(), c.copy);
        EXPECT_EQ(editing.CanCut(), c.cut);
    }
    // A field's selected text is copied like the page's.
    RecordingHost host;
    UndoHistory history;
    // No caret is placed and no transformer is set here, so the field's selection alone has to
    // enable copying.
    host.fieldSelection = true;
    EXPECT_TRUE(ViewEditing(host, history).CanCopy());
}

TEST(ViewEditing, AnObjectOfABlockDoesNotPassTheBlocksEnds)
{
    HeaderBlockFixture fixture;
    ASSERT_TRUE(fixture.opened);
    Colontitle& block = fixture.AddBlock(Colontitle::kAllPages);
    // Three pictures of 10 by 10 at x = 20, 40 and 60 on the same height, giving the block a
    // first, a middle and a last object to ask about.
    for (int i = 0; i < 3; ++i)
        block.InsertImage(fixture.Picture(Matrix(10, 0, 0, 10, 20 + 20 * static_cast<float>(i), 170)), -1);
    // A picture found among the elements of page 0 itself, not through the block; its moves are
    // not limited by the block's order.
    PageElement* own = ElementsOf<RasterImage>(fixture.PageAt(0), kElementRasterImage).at(0);
    struct Case
    {
        const char* name;
        const PageElement* object;
        bool withManager;
        bool front;
        bool back;
    };
    // The first flag is the move to the front, the second to the back. Later objects lie further
    // to the front, so the last one cannot go forward and the first cannot go back. Without a
    // manager the object's block cannot be looked up, and even the block's last object may move
    // both ways.
    const Case cases[] = {
        {"a page's own object", own, true, true, true},
        {"a block's first object", block.GetImage(0), true, true, false},
        {"a block's middle object", block.GetImage(1), true, true, true},
        {"a block's last object", block.GetImage(2), true, false, true},
        {"no manager", block.GetImage(2), false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZelkColontitleMng* headers = c.withManager ? fixture.manager : nullptr;
        EXPECT_EQ(ViewEditing::ObjectMayMove(headers, c.object, true), c.front);
        EXPECT_EQ(ViewEditing::ObjectMayMove(headers, c.object, false), c.back);
    }

    // The view asks only for a loaded document.
    RecordingHost host;
    UndoHistory history;
    host.mayMove = false;
    EXPECT_FALSE(ViewEditing(host, history).CanChangeObjectOrder(true));
    host.mayMove = true;
    EXPECT_TRUE(ViewEditing(host, history).CanChangeObjectOrder(true));
    // mayMove is still true here, so the refusal comes from the missing document and not from the
    // object.
    host.loaded = false;
    EXPECT_FALSE(ViewEditing(host, history).CanChangeObjectOrder(true));
}

TEST(ViewEditing, TheModifiedFlagFollowsTheRecordsSavedMark)
{
    ScratchFolder folder("view-editing-undo");
    EditedDocument edited(BlankLetterPage(folder.Path()));
    ASSERT_TRUE(edited.opened);
    // Each step: 'e' records an edit, 'o' edits beside the record (an annotation's colour),
    // 's' saves (marks), 'u' undoes, 'r' redoes; the flag after each undo or redo.
    struct Case
    {
        const char* name;
        std::string steps;
        std::string flags;
    };
    // Trace of "eseuurr": one edit, saved at 1, a second edit; undo returns to 1, the saved state
    // (0); undo to 0 leaves it (1); redo to 1 reaches it again (0); redo to 2 leaves it (1). In
    // "eesuueu" the save is at 2, both edits are undone and a new one replaces them, so the saved
    // state can no longer be reached.
    const Case cases[] = {
        {"the only edit undone and redone", "eur", "01"},
        {"an undo after a save", "eesu", "1"},
        {"back to the save from either side", "eseuurr", "0101"},
        {"an edit over the undone saved state", "eesuueu", "111"},
        {"undone to the load", "eeuu", "10"},
        {"an edit beside the record stays to be saved", "eour", "11"},
        {"a save takes in the edit beside the record", "oesur", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        // The cases share one document because CountedEdit leaves it untouched; what a case
        // changes lives in its own host, record and counter.
        host.document = &edited.document;
        UndoHistory history;
        // The empty record is marked as saved, like a document just loaded. That is what lets
        // "eeuu" end with the flag cleared once both edits are undone.
        history.MarkSaved();
        ViewEditing editing(host, history);
        int done = 0;
        std::string flags;
        for (const char step : c.steps) {
            switch (step) {
            case 'e':
                history.Push(std::make_unique<CountedEdit>(done));
                break;
            case 'o':
                // Leaves no step in the record, so undoing cannot take it back. In "eour" the undo
                // returns the record to its saved mark, yet the flag stays 1 because of this edit.
                editing.NoteEditOutsideRecord();
                break;
            case 's':
                // A save has to do both: mark the record's position and forget the edits beside
                // it. Without the second call the redo in "oesur" would return to the saved mark
                // and still report 1 instead of 0.
                history.MarkSaved();
                editing.ForgetEditsOutsideRecord();
                break;
            default:
                // The flag is turned over first so that a step cannot pass by leaving the old
                // value alone. With "11" expected, the second step starts from 0 and has to set
                // the 1 itself.
                host.modified = !host.modified;
                // Every letter without a case of its own lands here, and whatever is not 'u'
                // counts as a redo. A step that fails ends the whole test, not just this case.
                ASSERT_TRUE(step == 'u' ? editing.Undo() : editing.Redo());
                flags += host.modified ? '1' : '0';
            }
        }
        EXPECT_EQ(flags, c.flags);
        // GetCurrent is the index of the last step done, so one more is the number of steps in
        // force. For "eesuueu" the count runs 1, 2, 1, 0, 1, 0, and both sides end at 0.
        EXPECT_EQ(done, static_cast<int>(history.GetCurrent() + 1)) << "the record's steps ran";
    }

    // A field that takes the step leaves the record alone; without a step left, nothing happens.
    RecordingHost host;
    host.document = &edited.document;
    UndoHistory history;
    int done = 0;
    history.Push(std::make_unique<CountedEdit>(done));
    ViewEditing editing(host, history);
    // The host is changed after the editing object was made; it is asked afresh at each undo, so
    // the new answer counts at once.
    host.fieldTakesUndo = true;
    EXPECT_TRUE(editing.Undo());
    EXPECT_EQ(host.log, "field-undo");
    // Still 1: the record's edit was not undone when the field took the step.
    EXPECT_EQ(done, 1);
    host.fieldTakesUndo = false;
    host.log.clear();
    // The field took the earlier undo, so the record has no undone step to redo. The call returns
    // false and the window hears nothing.
    EXPECT_FALSE(editing.Redo());
    EXPECT_EQ(host.log, "");
    EXPECT_TRUE(editing.Undo());
    // The transformer is dropped twice: once before the step, and once more as the step's location
    // is shown, from "end-crop" on. The edit names page 0 without a point, so that page is redrawn
    // and gone to by its number, 1.
    EXPECT_EQ(host.log,
              "annotations; drop-transformer; stepped; refresh 57603; end-crop; drop-transformer; group "
              "2239; invalidate 0; go 1; shown");
}

TEST(ViewEditing, TheSelectionGoesBeforeTheStepTakesOutWhatItHolds)
{
    ScratchFolder folder("view-editing-selection");
    // The baselines are 90 points apart, far enough for the two lines to become separate text
    // blocks; the check on the count below depends on that.
    EditedDocument edited(
        HeaderPagesPdf(folder.Path() / "two-lines.pdf", {"BT /F1 10 Tf 1 0 0 1 20 170 Tm (Alpha) Tj ET\n"
                                                         "BT /F1 10 Tf 1 0 0 1 20 80 Tm (Delta) Tj ET\n"}));
    ASSERT_TRUE(edited.opened);
    ASSERT_EQ(GetTextBlocks(edited.GetPage()).Count(), 2);
    // Both blocks selected together; the step undone takes the second block out again.
    RecordingHost host;
    host.document = &edited.document;
    auto both = std::make_unique<MultiSelectionTransformer>(&edited.app, edited.document.GetPageList(), 0);
    both->ToggleBlock(0);
    both->ToggleBlock(1);
    // The host takes ownership, so that its DeleteTransformer really destroys the selection. A
    // selection kept by the test would outlive the step and prove nothing.
    host.selection = std::move(both);
    UndoHistory history;
    // The page already has both blocks, so pushing this edit makes the record look as if Delta's
    // block had just been added.
    history.Push(std::make_unique<LastBlockAdded>(edited.GetPage()));
    ViewEditing editing(host, history);
    ASSERT_TRUE(editing.Undo());
    EXPECT_EQ(host.selection, nullptr);
    EXPECT_EQ(GetTextBlocks(edited.GetPage()).Count(), 1);
    // Only the start of the log is compared: rfind with position 0 finds the text at the very
    // beginning or not at all. The drop has to come before "stepped", since a selection kept
    // across the undo would still hold the block at index 1 after it was erased.
    EXPECT_EQ(host.log.rfind("annotations; drop-transformer; stepped", 0), 0u) << host.log;
}

TEST(ViewEditing, AStepsLocationIsShownAsItLies)
{
    // Pages 0 and 1 laid out; page 1 only partly in the window (its visible part ends at 700).
    const std::vector<PagePlacement> placements{Placed(0, {10, 10, 610, 410}, {10, 10, 610, 410}),
                                                Placed(1, {10, 420, 610, 820}, {10, 420, 610, 700})};
    // These three calls start every expected log, even when the location names no page.
    const std::string common = "end-crop; drop-transformer; group 2239";
    struct Case
    {
        const char* name;
        ActionLocation location;
        std::string log;
    };
    // On page 1 the point (100, 100) lies at client y 520, above the visible end at 700, so there
    // is no scrolling; (100, 350) lies at 770 and needs it. Odd and even go by the zero-based
    // index: odd pages with (100, 350) scroll page 1, while for even pages the same point is in
    // view on page 0, at y 360. Locations that name a group of pages invalidate no single page.
    const Case cases[] = {
        {"no location", {}, common + "; shown"},
        {"a page without a point", {2, ActionLocation::UnsetPoint}, common + "; invalidate 2; go 3; shown"},
        {"a point in the window", {1, {100, 100}}, common + "; invalidate 1; shown"},
        {"a point below the window", {1, {100, 350}}, common + "; invalidate 1; scroll 1 100,350; shown"},
        {"a page not laid out", {3, {50, 60}}, common + "; invalidate 3; scroll 3 50,60; shown"},
        {"odd pages, the point shown on page 1", {kOddHeaderFooterPages, {100, 100}}, common + "; shown"},
        {"odd pages, the point not shown",
         {kOddHeaderFooterPages, {100, 350}},
         common + "; scroll 1 100,350; shown"},
        {"all pages without a point",
         {kAllHeaderFooterPages, ActionLocation::UnsetPoint},
         common + "; shown"},
        {"even pages, shown on page 0", {kEvenHeaderFooterPages, {100, 350}}, common + "; shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        host.placements = placements;
        UndoHistory history;
        // Called directly with an empty record, so the log holds just the calls for the location
        // and none of those an undo makes first.
        ViewEditing(host, history).ShowLocation(c.location);
        EXPECT_EQ(host.log, c.log);
    }
}

TEST(ViewEditing, APictureGoesWhereItWasAskedAndCoversItsPixelsTimesTheZoom)
{
    // Scrolled down by 300: the page's top edge lies above the window, and its visible part starts
    // at client y 0. Offsets are measured from the page's corner, not from the visible part.
    const PagePlacement first = Placed(0, {20, -300, 620, 500}, {20, 0, 620, 500});
    const PagePlacement second = Placed(1, {20, 510, 620, 1310}, {20, 510, 620, 800});
    const std::vector<PagePlacement> placements{first, second};
    InsertionSources context;
    context.contextPlacement = second;
    // Relative to the corner of the page in contextPlacement: (40, 30) on the second page is the
    // client point (60, 540).
    context.contextOffset = {40, 30};
    context.useContextPoint = true;
    // The pointer moved on after the menu opened: the menu's point holds.
    context.cursor = ClientPoint{300, 100};
    struct Case
    {
        const char* name;
        InsertionSources sources;
        int32_t page;
        ClientPoint offset;
        bool block;
    };
    InsertionSources pointer;
    pointer.cursor = ClientPoint{300, 100};
    // Left of both pages, which start at x 20, so the pointer can give no point and the fallback
    // is used.
    InsertionSources offPages;
    offPages.cursor = ClientPoint{5, 5};
    InsertionSources block;
    block.cursor = ClientPoint{300, 100};
    block.blockRects = {{1, WindowRect{50, 520, 400, 560}}};
    InsertionSources blockOffScreen;
    // The block starts at y 900, but the second page is visible only down to 800, and no pointer
    // is set either.
    blockOffScreen.blockRects = {{1, WindowRect{50, 900, 400, 960}}};
    // Offsets are client points less the page's corner. The pointer (300, 100) on the page at (20,
    // -300) gives (280, 400). The block corner (50, 520) on the page at (20, 510) gives (30, 10).
    // The fallback is the top left of the first page's visible part: y 0 less -300 gives (0, 300).
    const Case cases[] = {
        {"the context menu's point", context, 1, {40, 30}, false},
        {"the pointer", pointer, 0, {280, 400}, false},
        {"the pointer off every page", offPages, 0, {0, 300}, false},
        // The pointer is on page 0, which the block does not cover: the block's corner.
        {"a block's corner", block, 1, {30, 10}, true},
        {"a block outside the window", blockOffScreen, 0, {0, 300}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<InsertionPoint> found = ViewEditing::FindInsertionPoint(placements, c.sources);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->placement.pageIndex, c.page);
        EXPECT_EQ(found->offset.x, c.offset.x);
        EXPECT_EQ(found->offset.y, c.offset.y);
        EXPECT_EQ(found->intoHeaderFooter, c.block);
    }
    EXPECT_FALSE(ViewEditing::FindInsertionPoint({}, pointer)) << "no page laid out";

    // 200 x 100 pixels at zoom 200 cover 400 x 200 screen pixels from the point.
    const std::optional<InsertionPoint> found = ViewEditing::FindInsertionPoint(placements, context);
    // The offset goes back to client space by adding the page's corner. The optional is read
    // without a check because the loop above has already required a point for these same sources.
    const ClientPoint corner{found->placement.pageRect.left + found->offset.x,
                             found->placement.pageRect.top + found->offset.y};
    const WindowRect rect = ViewEditing::PictureRect(corner, 200, 100, 200);
    EXPECT_EQ(rect.left, 60);
    EXPECT_EQ(rect.top, 540);
    EXPECT_EQ(rect.right - rect.left, 400);
    EXPECT_EQ(rect.bottom - rect.top, 200);
    // 3 pixels at zoom 50 are 1.5 and become 2; 5 pixels are 2.5 and become 3. Cutting off would
    // give 1 and 2, and rounding halves to even would give 2 for the second.
    const WindowRect half = ViewEditing::PictureRect({0, 0}, 3, 5, 50);
    EXPECT_EQ(half.right, 2) << "half pixels round away from zero";
    EXPECT_EQ(half.bottom, 3);
}

TEST(ViewEditing, APresetOnlyLowersAResolution)
{
    struct Case
    {
        double current;
        int32_t preset;
        bool applies;
    };
    // The resolution is compared as if rounded to whole dpi, and the preset applies only when it
    // is lower: 300.4 counts as 300 and is left alone, 300.5 counts as 301 and is lowered, 299.6
    // counts as 300 and is left alone. A picture of 72 dpi is never raised to 96.
    const Case cases[] = {
        {600, 300, true},    {600, 96, true},   {300, 300, false}, {300.4, 300, false}, {300.5, 300, true},
        {299.6, 300, false}, {150, 150, false}, {300, 150, true},  {96, 96, false},     {72, 96, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewEditing::ResolutionPresetApplies(c.current, c.preset), c.applies)
            << c.current << " dpi, preset " << c.preset;
}

TEST(ViewEditing, RunsFallIntoRowsByBaselineAndCellsByWideGaps)
{
    // Height 10: a space is 2.5 wide, cells part beyond a gap of 5.
    const std::vector<TableRun> runs{
        {u"Name ", 0, 10, 40, 700, 10}, {u"Price", 0, 100, 125, 700, 10}, {u"Big", 0, 10, 25, 685, 10},
        {u"lamp", 0, 28, 50, 684, 10},  {u"12", 0, 100, 110, 686, 10},    {u"{x}\u00e9", 0, 10, 30, 670, 10},
        {u"tail", 1, 10, 30, 700, 10},
    };
    const TextTable table = ViewEditing::BuildTextTable(runs);
    // "Big" ends at 25 and "lamp" starts at 28: the gap of 3 is wider than a space but not than 5,
    // so they share a cell with a space between them. Baselines 685, 684 and 686 fall into one
    // row. "tail" has the baseline of the first row but lies on the next page, so it gets its own
    // row. The space at the end of "Name " is trimmed.
    EXPECT_EQ(ViewEditing::TableAsText(table), u"Name\tPrice\nBig lamp\t12\n{x}\u00e9\ntail");
    // Right edges are measured from the leftmost run, at 10, and a column is as wide as its widest
    // cell: "lamp" ends at 50, giving 40, and "Price" ends at 125, giving 115.
    ASSERT_EQ(table.columnRights.size(), 2u);
    EXPECT_FLOAT_EQ(table.columnRights[0], 40);
    EXPECT_FLOAT_EQ(table.columnRights[1], 115);
    const std::string rtf = ViewEditing::TableAsRtf(table);
    // RTF counts in twentieths of a point, so the right edges 40 and 115 become 800 and 2300.
    EXPECT_NE(rtf.find("\\trowd\\trgaph108\\cellx800\\cellx2300\n\\pard\\intbl Name\\cell\n"),
              std::string::npos)
        << rtf;
    // Braces group text in RTF and have to be escaped to be shown. The accented letter is written
    // by its decimal code, 233, followed by "?" for readers that do not know the Unicode form.
    EXPECT_NE(rtf.find("\\intbl \\{x\\}\\u233?\\cell"), std::string::npos) << rtf;
    EXPECT_TRUE(ViewEditing::TableAsText(ViewEditing::BuildTextTable({})).empty());
}

TEST(ViewEditing, ASelectedGridOfAPageIsCopiedAsATable)
{
    ScratchFolder folder("view-editing-table");
    // Three rows of three columns, the columns 60 points apart; one cell of two words.
    std::string content;
    const char* cells[3][3] = {
        {"Fruit", "Colour", "Price"}, {"Apple", "Red", "1.20"}, {"Lime", "Light green", "0.80"}};
    // PDF's y axis points up, so rows go down from 170 to 150 and 130; the columns start at 10, 70
    // and 130. Each cell is a text object of its own, and the grid has to be found from positions
    // alone.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            content += "BT /F1 10 Tf 1 0 0 1 " + std::to_string(10 + 60 * column) + " " +
                       std::to_string(170 - 20 * row) + " Tm (" + cells[row][column] + ") Tj ET\n";
    EditedDocument edited(HeaderPagesPdf(folder / "grid.pdf", {content}));
    ASSERT_TRUE(edited.opened);
    GetTextBlocks(edited.GetPage());
    CCaret caret(&edited.document);
    PageList& list = edited.document.GetPageList();
    // The order matters: the caret needs the page list before it can be placed, and it has to
    // stand at the page's start when selecting begins, because the selection runs from there to
    // wherever the caret moves before EndSelecting.
    caret.SetPageList(&list);
    caret.MoveTo(TextIterator::AtPageStart(list, 0));
    caret.BeginSelecting();
    caret.MovePageTextEnd();
    caret.EndSelecting();
    ASSERT_TRUE(caret.HasSelection());

    const TextTable table = ViewEditing::BuildTextTable(ViewEditing::SelectedRuns({caret.GetSelection()}));
    EXPECT_EQ(ViewEditing::TableAsText(table),
              u"Fruit\tColour\tPrice\nApple\tRed\t1.20\nLime\tLight green\t0.80");

    // unrtf reads the rich form as the same grid.
    const auto rtfPath = folder / "grid.rtf";
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before unrtf opens it.
    std::ofstream(rtfPath) << ViewEditing::TableAsRtf(table);
    const ProcessResult read = RunProcess({"unrtf", "--html", rtfPath.string()}, 60);
    ASSERT_EQ(read.exitCode, 0) << read.errorOutput;
    size_t rows = 0;
    for (size_t at = read.output.find("<tr>"); at != std::string::npos; at = read.output.find("<tr>", at + 1))
        ++rows;
    EXPECT_EQ(rows, 3u) << read.output;
    // The words are looked for anywhere in the HTML, with no regard to their row or column; the
    // order of the cells is covered by the plain text comparison above.
    for (const auto& row : cells)
        for (const char* cell : row)
            EXPECT_NE(read.output.find(cell), std::string::npos) << cell << "\n" << read.output;
}

namespace {

// A note with an open popup, a link and an ink drawing on one page (objects 5, 7 and 8).
std::filesystem::path NoteLinkInkPage(const std::filesystem::path& folder)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3,
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> /Annots 4 0 R >>");
    // The annotations hang on the page through an array object of its own. The popup, object 6, is
    // in the array as well and is tied to the note in both directions, by Popup and Parent.
    pdf.SetObject(4, "[5 0 R 6 0 R 7 0 R 8 0 R]");
    pdf.SetObject(5,
                  "<< /Type /Annot /Subtype /Text /Rect [150 150 170 170] /Contents (note) /Popup 6 0 R >>");
    pdf.SetObject(6, "<< /Type /Annot /Subtype /Popup /Rect [100 60 190 140] /Open true /Parent 5 0 R >>");
    // The link's border is 1 wide and the ink's is 2, and their colours differ too, so a change
    // made to the wrong one of them can be told apart.
    pdf.SetObject(7, "<< /Type /Annot /Subtype /Link /Rect [20 20 60 40] /Border [0 0 1] /C [0 0 1] >>");
    pdf.SetObject(8, "<< /Type /Annot /Subtype /Ink /Rect [20 100 60 140] /InkList [[20 100 60 140]] "
                     "/BS << /W 2 >> /C [1 0 0] >>");
    const auto path = folder / "note-link-ink.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

// Adds to an opened document what the annotation tests need: annotations found by object number,
// their window wrappers, and their dictionaries as text for comparing before and after.
struct AnnotatedPage : EditedDocument
{
    explicit AnnotatedPage(const std::filesystem::path& path) : EditedDocument(path) {}

    // Searches the links first and then the markup annotations, passing over those without a
    // reference of their own. A number not found gives null, which Saved would dereference, so the
    // fixed numbers there have to exist in the page.
    std::shared_ptr<Annotation> Find(uint32_t number)
    {
        AnnotationsManager& store = GetPage().GetAnnotationsManager();
        // Copies the shared pointers, not the annotations, so both lists can be searched in one
        // loop and the result is still the page's own object.
        std::vector<std::shared_ptr<Annotation>> all(store.GetLinkAnnotations().begin(),
                                                     store.GetLinkAnnotations().end());
        all.insert(all.end(), store.GetMarkupAnnotations().begin(), store.GetMarkupAnnotations().end());
        for (const auto& annotation : all)
            if (annotation->GetReference() && annotation->GetReference()->GetObjectNumber() == number)
                return annotation;
        return nullptr;
    }
    // The wrapper is held by pointer, so the returned reference stays valid when the vector grows
    // with later calls. The width test relies on this: it wraps three annotations and uses them
    // side by side.
    GUIAnnotation& Wrap(uint32_t number)
    {
        wrappers.push_back(WrapAnnotation(Find(number), &GetPage(), &view));
        return *wrappers.back();
    }
    // Every annotation's dictionary as a save writes it.
    std::string Saved()
    {
        std::string all;
        // One line per annotation in the fixed order note, link, ink, which lets a test cut out a
        // line by searching for the line break. The number of the appearance stream is taken out,
        // "/AP<</N 12 0 R>>" becoming "/AP", so that an appearance under a new number does not
        // count as a change.
        for (uint32_t number : {5u, 7u, 8u})
            all +=
                std::regex_replace(Written(*Find(number)->Save()), std::regex("/AP<</N \\d+ 0 R>>"), "/AP") +
                "\n";
        return all;
    }

    // Declared before the wrappers, which are given its address: members are destroyed in reverse
    // order, so the wrappers go first.
    FakeWrapperHost view{app};
    std::vector<std::unique_ptr<GUIAnnotation>> wrappers;
};

} // namespace

TEST(ViewEditing, APopupToggledTwiceIsAsItWasAndThePageIsModified)
{
    ScratchFolder folder("view-editing-popup");
    AnnotatedPage page(NoteLinkInkPage(folder.Path()));
    ASSERT_TRUE(page.opened);
    GUIAnnotation& note = page.Wrap(5);
    auto* markup = dynamic_cast<MarkupAnnotation*>(note.GetAnnotation());
    ASSERT_NE(markup, nullptr);
    ASSERT_TRUE(markup->GetPopup());
    ASSERT_TRUE(markup->GetPopup()->IsOpen());
    // Cleared here so that the flag found after the toggle can only come from the toggle.
    page.GetPage().SetModified(false);

    note.TogglePopup();
    EXPECT_FALSE(markup->GetPopup()->IsOpen());
    EXPECT_TRUE(page.GetPage().IsModified());
    EXPECT_TRUE(page.GetPage().GetAnnotationsManager().IsModified());
    note.TogglePopup();
    EXPECT_TRUE(markup->GetPopup()->IsOpen());
    // Being open again does not take the flag back: a toggle counts as a change even when it
    // restores the earlier state.
    EXPECT_TRUE(page.GetPage().IsModified());

    // Closed once more, the saved file says so.
    note.TogglePopup();
    const auto saved = folder / "closed.pdf";
    ASSERT_EQ(page.document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
    const auto expanded = folder / "closed-qdf.pdf";
    // qpdf writes the file out uncompressed and without object streams, so the popup's dictionary
    // can be searched as plain text.
    ASSERT_EQ(
        RunProcess({"qpdf", "--qdf", "--object-streams=disable", saved.string(), expanded.string()}).exitCode,
        0);
    std::ifstream in(expanded, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("/Open false"), std::string::npos) << written;
    // The old value has to be gone as well, not merely joined by a second dictionary with the new
    // one.
    EXPECT_EQ(written.find("/Open true"), std::string::npos) << written;
}

TEST(ViewEditing, WidthAndColourChangeOnlyTheSelectedLinkOrInk)
{
    ScratchFolder folder("view-editing-width");
    AnnotatedPage page(NoteLinkInkPage(folder.Path()));
    ASSERT_TRUE(page.opened);
    // Three selections on page 0, each around one annotation. They exist side by side, but a call
    // changes only the one it is given.
    LinkAnnotationsTransformer link(0, page.Wrap(7));
    InkAnnotationsTransformer ink(0, page.Wrap(8));
    TextAnnotationTransformer note(0, page.Wrap(5));
    const std::string before = page.Saved();

    // Each line: the dictionaries of the note, the link and the ink drawing.
    ASSERT_TRUE(ViewEditing::SetAnnotationWidth(&link, 3));
    const std::string linkWide = page.Saved();
    EXPECT_FLOAT_EQ(page.Find(7)->GetBorderWidth(), 3);
    EXPECT_FLOAT_EQ(static_cast<InkAnnotation&>(*page.Find(8)).GetInkBorderWidth(), 2)
        << "the ink is left alone";
    // Cuts from the line break after the link's dictionary to the end, which leaves the ink's
    // line, and compares that with the same cut from before the change.
    EXPECT_EQ(linkWide.substr(linkWide.find('\n', linkWide.find("/Link"))),
              before.substr(before.find('\n', before.find("/Link"))))
        << before << linkWide;
    EXPECT_TRUE(page.GetPage().IsModified());

    // The other way round: the ink goes from 2 to 5 while the link keeps the 3 it was just given.
    ASSERT_TRUE(ViewEditing::SetAnnotationWidth(&ink, 5));
    EXPECT_FLOAT_EQ(static_cast<InkAnnotation&>(*page.Find(8)).GetInkBorderWidth(), 5);
    EXPECT_FLOAT_EQ(page.Find(7)->GetBorderWidth(), 3);

    // Colour 0x0000FF00: green, the link's C and nothing else.
    const std::string beforeColour = page.Saved();
    ASSERT_TRUE(ViewEditing::SetAnnotationColor(&link, 0x0000FF00u));
    const std::string green = page.Saved();
    // The middle byte, 0xFF, becomes the component 1 and the other two become 0. The old colour
    // was [0 0 1], so this text cannot come from the link as it was loaded.
    EXPECT_NE(green.find("/C[0 1 0]"), std::string::npos) << green;
    EXPECT_EQ(green.substr(green.find("/Ink")), beforeColour.substr(beforeColour.find("/Ink")));

    // A note's frame, or none: nothing changes.
    const std::string last = page.Saved();
    EXPECT_FALSE(ViewEditing::SetAnnotationWidth(&note, 9));
    // A null transformer stands for no selection and is refused with false.
    EXPECT_FALSE(ViewEditing::SetAnnotationColor(nullptr, 0xFF));
    EXPECT_EQ(page.Saved(), last);
}
