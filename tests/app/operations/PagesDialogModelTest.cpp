// The page dialogs' choices without their windows: which pages each one hands back, where
// inserted and moved pages go, the warnings that keep a dialog open, and the image resolution
// dialog's numbers. Sources of the insert dialog are real files.
#include "app/operations/core/PagesDialogModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/operations/core/DocumentCore.h"
#include "engine/document/document/Zelk_Document.h"
#include "tests/app/operations/NumberedPdf.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::App;
using namespace ZelkTest;

namespace {

using Ranges = std::vector<PageRange>;

OkAnswer Warning(int32_t text, int32_t caption)
{
    return OkAnswer::Warn(text, caption);
}

} // namespace

TEST(PagesDialogModel, DeleteRefusesEveryPageAndBadRanges)
{
    struct Case
    {
        int32_t pages;
        PageChoice choice;
        const char16_t* text;
        OkAnswer answer;
        // Page ranges count from 0 with both ends included, while typed text counts from 1, so 2-3
        // becomes {1, 2}.
        Ranges ranges; // after Finish, when the dialog closed
    };
    const OkAnswer all = Warning(kCannotDeleteAllPagesText, kDeleteCaptionText);
    const OkAnswer invalid = Warning(kInvalidPageRangeText, kDeleteCaptionText);
    // Ranges are put in order and merged before the check for all pages, so 3-1 and 1-2,2-3 both
    // cover three pages and are refused. A start of 0 is taken as page 1, but a page past the end
    // makes the text invalid. With a choice other than Range the text is ignored, as the row with
    // Last and 1-2 shows.
    const Case cases[] = {
        {1, PageChoice::Current, u"", all, {}},
        {1, PageChoice::First, u"", all, {}},
        {1, PageChoice::Last, u"", all, {}},
        {1, PageChoice::Range, u"1", all, {}},
        {1, PageChoice::Range, u"2", invalid, {}},
        {3, PageChoice::Range, u"1-2,2-3", all, {}},
        {3, PageChoice::Range, u"2-3", OkAnswer::Close(), {{1, 2}}},
        {3, PageChoice::Range, u"3-1", all, {}},
        {3, PageChoice::Range, u"0-2", OkAnswer::Close(), {{0, 1}}},
        {3, PageChoice::Range, u"4", invalid, {}},
        {3, PageChoice::Range, u"", invalid, {}},
        {3, PageChoice::Range, u"1,,3", invalid, {}},
        {3, PageChoice::Range, u"1--3", invalid, {}},
        {3, PageChoice::Last, u"1-2", OkAnswer::Close(), {{2, 2}}},
        {3, PageChoice::Current, u"", OkAnswer::Close(), {{1, 1}}},
    };
    for (const Case& c : cases) {
        // Copying each char16_t into a char is enough for the trace, because the texts are plain
        // ASCII.
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) + " of " +
                     std::to_string(c.pages));
        DeletePagesModel model(c.pages, 2);
        model.SetChoice(c.choice);
        model.SetRangeText(c.text, c.pages);
        EXPECT_EQ(model.Ok(), c.answer);
        // Finish belongs after an OK that closes; the rows with a warning stop before it.
        if (c.answer.Closes()) {
            EXPECT_TRUE(model.Finish());
            EXPECT_EQ(model.GetPageRanges(), c.ranges);
        }
    }

    DeletePagesModel empty(3, 1);
    empty.SetChoice(PageChoice::Range);
    EXPECT_FALSE(empty.Finish()) << "an empty list turns OK into a cancel";
}

TEST(PagesDialogModel, CountsAndLastPageFollowTheMergedList)
{
    DeletePagesModel model(10, 1);
    // From 0 the parts are {6, 6}, {1, 3} and {2, 4}. The last two overlap and merge to {1, 4},
    // which gives 5 pages, where adding up the parts would give 7.
    model.SetRangeText(u"7,2-4,3-5", 10);
    EXPECT_EQ(model.GetPageRanges(), (Ranges{{1, 4}, {6, 6}}));
    EXPECT_EQ(model.CountSelectedPages(), 5);
    EXPECT_EQ(model.LastSelectedPage(), 6);
    model.SetRangeText(u"", 10);
    // An empty list also answers 0, the same as a list ending at the first page, so 0 alone
    // doesn't tell that something is selected.
    EXPECT_EQ(model.LastSelectedPage(), 0);
    EXPECT_TRUE(model.IsRangeTextWellFormed());
}

TEST(PagesDialogModel, InsertionPlaceFollowsTheRules)
{
    struct Case
    {
        PositionChoice choice;
        bool before;
        int32_t typed;
        // The position is the number of pages in front of the gap: before page 3 is 2, after page
        // 3 is 3. A typed page outside the document moves to the nearest end and changes the side
        // too, so 0 becomes before page 1 and 9 becomes after page 5.
        InsertionPlace place;
    };
    // Five pages, the current one is 3.
    const Case cases[] = {
        {PositionChoice::Current, true, 1, {2, true, 1}}, {PositionChoice::Current, false, 1, {3, false, 1}},
        {PositionChoice::First, true, 1, {0, true, 1}},   {PositionChoice::Last, false, 1, {5, false, 1}},
        {PositionChoice::Typed, false, 0, {0, true, 1}},  {PositionChoice::Typed, true, 9, {5, false, 5}},
        {PositionChoice::Typed, true, 4, {3, true, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        InsertPagesModel model(5, 3);
        EXPECT_EQ(model.GetPlace().position, 2) << "before the current page at first";
        model.SetPosition(c.choice, c.before, c.typed);
        EXPECT_EQ(model.GetPlace().position, c.place.position);
        EXPECT_EQ(model.GetPlace().before, c.place.before);
        EXPECT_EQ(model.GetPlace().typedPage, c.place.typedPage);
    }
}

TEST(PagesDialogModel, InsertTakesBlankPagesOrARealFile)
{
    ScratchFolder folder("pages-dialog");
    InsertPagesModel blank(5, 3);
    // Clamping also stores the count. The last of these calls leaves 1000, and that is the number
    // of ranges expected after OK.
    EXPECT_EQ(blank.ClampBlankCount(u"5000"), u"1000");
    EXPECT_EQ(blank.ClampBlankCount(u"0"), u"1");
    EXPECT_EQ(blank.ClampBlankCount(u"-4"), u"1");
    EXPECT_EQ(blank.ClampBlankCount(u"5000"), u"1000");
    EXPECT_EQ(blank.Ok((folder.Path() / "missing.template").string()),
              Warning(kCannotOpenDocumentText, kInsertCaptionText))
        << "a template that does not load keeps the dialog open";
    const std::string emptyTemplate =
        std::string(ZELK_SOURCE_DIR) + "/app/resources/Templates/Empty.template";
    ASSERT_TRUE(blank.Ok(emptyTemplate).Closes());
    // A thousand entries of the same range: the template's first page is inserted once for each
    // blank page wanted.
    EXPECT_EQ(blank.GetPageRanges(), Ranges(1000, PageRange{0, 0}));
    ASSERT_TRUE(blank.GetSource());

    const std::filesystem::path three = folder.Path() / "three.pdf";
    WriteNumberedPdf(three, "S", 3);
    InsertPagesModel file(8, 1);
    file.SetBlankSource(false);
    // The returned text is the whole range of the new source, counted from 1.
    EXPECT_EQ(file.SetSourcePath(three.string()), u"1-3");
    EXPECT_EQ(file.GetSourcePageCount(), 3);
    file.SetChoice(PageChoice::Range);
    // The open end is filled from the count passed here, so 2- in a source of three pages means
    // 2-3, or {1, 2} from 0.
    file.SetRangeText(u"2-", file.GetSourcePageCount());
    EXPECT_TRUE(file.Ok("").Closes());
    EXPECT_EQ(file.GetPageRanges(), (Ranges{{1, 2}})) << "the source's page count ends an open range";
    file.SetRangeText(u"4", file.GetSourcePageCount());
    EXPECT_EQ(file.Ok(""), Warning(kInvalidPageRangeText, kInsertCaptionText));
    file.SetChoice(PageChoice::All);
    EXPECT_TRUE(file.Ok("").Closes());
    EXPECT_EQ(file.GetPageRanges(), (Ranges{{0, 2}}));

    const std::filesystem::path junk = folder.Path() / "junk.pdf";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // model opens the file.
    std::ofstream(junk) << "not a document";
    EXPECT_EQ(file.SetSourcePath(junk.string()), u"");
    EXPECT_TRUE(file.GetSource()) << "a file that does not load leaves the previous source";
    EXPECT_EQ(file.SetSourcePath((folder.Path() / "none.pdf").string()), u"");
    EXPECT_FALSE(file.GetSource()) << "a path without a file drops the source";
}

TEST(PagesDialogModel, MoveRefusesThePageItMovesAround)
{
    struct Case
    {
        PageChoice choice;
        const char16_t* text;
        bool before;
        int32_t typed;
        OkAnswer answer;
        int32_t position;
    };
    // A move is refused when the gap's position, read as a page index from 0, falls inside the
    // moved ranges. Pages 2-4 are {1, 3}: after page 1 is position 1 and before page 3 is position
    // 2, both refused, while after page 4 is position 4 and accepted. An invalid range is reported
    // ahead of this, as the row with 7 shows.
    const OkAnswer around = Warning(kMovedAroundOwnPageText, kMoveCaptionText);
    // Six pages, the current one is 2.
    const Case cases[] = {
        {PageChoice::Range, u"2-4", true, 3, around, 2},
        {PageChoice::Range, u"2-4", false, 4, OkAnswer::Close(), 4},
        {PageChoice::Range, u"2-4", true, 1, OkAnswer::Close(), 0},
        {PageChoice::Range, u"2-4", false, 1, around, 1},
        {PageChoice::Range, u"7", false, 1, Warning(kInvalidPageRangeText, kMoveCaptionText), 1},
        {PageChoice::Current, u"", false, 1, around, 1},
        {PageChoice::Current, u"", true, 1, OkAnswer::Close(), 0},
        {PageChoice::Last, u"", false, 9, OkAnswer::Close(), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        RelocatePagesModel model(6, 2);
        model.SetChoice(c.choice);
        model.SetRangeText(c.text, 6);
        model.SetTarget(c.before, c.typed);
        EXPECT_EQ(model.GetPlace().position, c.position);
        EXPECT_EQ(model.Ok(), c.answer);
    }
    RelocatePagesModel last(6, 2);
    last.SetChoice(PageChoice::Last);
    // Finish is what turns the choice into ranges, here without an OK before it.
    last.Finish();
    EXPECT_EQ(last.GetPageRanges(), (Ranges{{5, 5}}));
}

TEST(PagesDialogModel, RotatePresetAndChoices)
{
    // A preset other than 90, 180 or 270 falls back to 0, negative angles included. The first pair
    // names its type so that the bare braces after it can convert to it.
    for (const auto& [preset, rotation] : {std::pair{45, 0}, {90, 90}, {180, 180}, {270, 270}, {-90, 0}})
        EXPECT_EQ(RotatePagesModel(3, 1, preset).GetRotation(), rotation) << preset;
    RotatePagesModel model(3, 2, 0);
    model.SetChoice(PageChoice::Range);
    model.SetRangeText(u"4", 3);
    EXPECT_EQ(model.Ok(), Warning(kInvalidPageRangeText, kRotateCaptionText));
    // The bad text from above is still in the model but no longer matters once Range isn't chosen.
    model.SetChoice(PageChoice::Current);
    EXPECT_TRUE(model.Ok().Closes());
    model.Finish();
    EXPECT_EQ(model.GetPageRanges(), (Ranges{{1, 1}}));
}

TEST(PagesDialogModel, BackgroundAsksOnceBeforeReplacing)
{
    int asked = 0;
    bool replace = true;
    const auto confirm = [&] {
        ++asked;
        return replace;
    };
    // The page passed in counts from 0, so 2 is the last of the three pages.
    const auto lastHasOne = [](int32_t page) { return page == 2; };
    const auto none = [](int32_t) { return false; };

    PageBackgroundModel model(3, 1);
    EXPECT_EQ(model.GetChoice(), PageChoice::All);
    EXPECT_EQ(model.GetColor(), 0xFFFFFFu);
    EXPECT_TRUE(model.Ok(u"", lastHasOne, confirm).Closes());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(model.GetPageRanges(), (Ranges{{0, 2}}));

    // The lambda holds this variable by reference, so the next OK gets a no. That keeps the dialog
    // open without a warning, unlike a bad range.
    replace = false;
    EXPECT_EQ(model.Ok(
                  u"", [](int32_t) { return true; }, confirm),
              OkAnswer::StayOpen());
    EXPECT_EQ(asked, 2) << "asked once however many pages have one";

    model.SetChoice(PageChoice::Range);
    // No page has a background here, so the range alone decides; the reversed 2-1 is put in order
    // as {0, 1}.
    EXPECT_TRUE(model.Ok(u"2-1", none, confirm).Closes());
    EXPECT_EQ(model.GetPageRanges(), (Ranges{{0, 1}}));
    EXPECT_EQ(model.Ok(u"4", none, confirm), Warning(kInvalidPageRangeText, kBackgroundCaptionText));
    model.SetChoice(PageChoice::Last);
    EXPECT_TRUE(model.Ok(u"4", none, confirm).Closes());
    EXPECT_EQ(model.GetPageRanges(), (Ranges{{2, 2}}));
}

TEST(PagesDialogModel, ImageResolutionRoundsForShowAndTruncatesForTheCheck)
{
    struct Case
    {
        float dpiX;
        float dpiY;
        int32_t shown;
        int32_t value;
        bool accepted;
    };
    // The shown number is rounded, but a value is accepted when it is above 0 and below the
    // truncated resolution. 95.6 shows as 96 and truncates to 95, so 95 is refused and 94
    // accepted. With 72.5 by 10.0 the shown 73 comes from the horizontal value.
    const Case cases[] = {
        {300.0f, 299.6f, 300, 300, false}, {300.0f, 299.6f, 300, 299, true}, {95.6f, 95.6f, 96, 95, false},
        {95.6f, 95.6f, 96, 94, true},      {72.5f, 10.0f, 73, 0, false},     {72.5f, 10.0f, 73, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpiX) + " " + std::to_string(c.value));
        const ImageResolutionModel model(c.dpiX, c.dpiY);
        EXPECT_EQ(model.GetResolution(), c.shown);
        EXPECT_EQ(model.Accepts(c.value), c.accepted);
    }
    // The label uses the rounded numbers, so it agrees with GetResolution and not with the limit
    // that Accepts applies.
    EXPECT_EQ(ImageResolutionModel(95.6f, 95.6f).FormatLabel(u"Current image resolution is %dx%d dots."),
              u"Current image resolution is 96x96 dots.");
    EXPECT_FALSE(ImageResolutionModel().Accepts(10)) << "no decoded image: OK ends as a cancel";
}
