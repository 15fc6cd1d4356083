// The actions that record an edit made through the caret: the caret's state and marks framed
// around it, a run's font, colour and size, and a trailing space's formatting, each done and
// undone over the runs of a real document.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/colour/Color.h"
#include "engine/content/text/Phrase.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/CaretActions.h"
#include "engine/editing/caret/ChangeFontAction.h"
#include "engine/editing/caret/ChangeSpaceAction.h"
#include "engine/editing/text/TextBlock.h"
#include "engine/editing/text/Word.h"
#include "engine/editing/undo/MultipleAction.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/objects/geometry/Matrix.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/editing/caret/CaretFixtures.h"
#include "tests/support/MutoolTrace.h"
#include "tests/support/RunProcess.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Each test gets its own document, written with Courier text and opened anew, and a caret that is
// not attached to the pages until Select or SetPageList is called. Positions are written Ix(page,
// ..., word, part, symbol): the fourth number picks the word, and the fifth is 0 for its letters
// and 1 for its trailing space.
class CaretActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failure here is fatal, so a test body never runs with list still null.
        ASSERT_TRUE(document.Open(CourierPdf(folder.Path() / "actions.pdf", kCaretPages)));
        list = &document.GetPageList();
    }

    // Needs list, so it can be used only after SetUp.
    TextIterator At(const TextIndices& indices) const { return TextIterator(*list, indices); }
    // The caret placed on one position with the selection running to the other.
    void Select(const TextIndices& anchor, const TextIndices& to)
    {
        caret.SetPageList(list);
        // Ends a selection that may still be running, so that the move to the anchor starts afresh
        // instead of stretching the old one. Only the second move, made while selecting, leaves
        // the anchor behind.
        caret.EndSelecting();
        caret.MoveTo(At(anchor));
        caret.BeginSelecting();
        caret.MoveTo(At(to));
        caret.EndSelecting();
    }
    bool AnyMarked() const
    {
        // Reads the mark on every symbol of the document rather than the caret's state, so a mark
        // left behind on another page is found too.
        for (const TextIterator& at : AllPositions(*list))
            if (at.GetSymbol().IsSelected())
                return true;
        return false;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // caret goes before the document it was given, and the document before the folder that holds
    // its file.
    ScratchFolder folder{"caret-actions"};
    CountingDocument document;
    PageList* list = nullptr;
    CCaret caret{&document};
};

TEST_F(CaretActionsTest, SelectionActionsMarkByTheirFlagAndPointAtTheCaret)
{
    // "two" selected, the caret on its trailing space: x 62 to 68 on the baseline 700.
    const TextIndices anchor = Ix(0, 0, 0, 1, 0, 0);
    const TextIndices trailing = Ix(0, 0, 0, 1, 1, 0);
    // The expected y is taken from the symbol's own box, since only the horizontal extent is known
    // from the layout.
    const Rectangle box = At(trailing).GetSymbol().GetRect();
    for (bool mark : {false, true}) {
        SCOPED_TRACE(mark ? "marking" : "unmarking");
        Select(anchor, trailing);
        // Starts from the opposite state, so that Do has something to change: the marking action
        // begins with an unmarked selection, the unmarking one with a marked one.
        caret.MarkSelection(!mark);
        CaretSelectionAction action(mark, caret);
        EXPECT_EQ(action.forward, mark);
        // Making the action reads no place from the caret. Until Do or Undo runs, its location is
        // page -1 without a point.
        EXPECT_EQ(action.GetLocationAfterRedo().page, -1);
        EXPECT_FALSE(action.GetLocationAfterRedo().HasPoint());

        action.Do(&document);
        EXPECT_EQ(AnyMarked(), mark);
        if (mark) {
            EXPECT_TRUE(MarksMatchSelection(caret, *list));
        }
        for (const ActionLocation& location :
             {action.GetLocationAfterUndo(), action.GetLocationAfterRedo()}) {
            EXPECT_EQ(location.page, 0);
            // The middle of the trailing space, (62 + 68) / 2.
            EXPECT_FLOAT_EQ(location.point.x, 65.0f);
            EXPECT_FLOAT_EQ(location.point.y, (box.y1 + box.y2) / 2.0f);
        }
        // The flag says what Do does, and Undo does the reverse: for the unmarking action it puts
        // the marks back.
        action.Undo(&document);
        EXPECT_EQ(AnyMarked(), !mark);
        caret.MarkSelection(false);
    }
}

TEST_F(CaretActionsTest, SelectionActionsKeepTheirLastPlaceWhileTheCaretIsNotPlaced)
{
    CaretSelectionAction action(true, caret);
    action.Do(&document); // detached
    EXPECT_EQ(action.GetLocationAfterRedo().page, -1);
    EXPECT_FALSE(action.GetLocationAfterRedo().HasPoint());
    // Being attached is not enough: at the end position there is no symbol to point at, so the
    // location remains page -1.
    caret.SetPageList(list); // attached, at the end position
    action.Undo(&document);
    EXPECT_EQ(action.GetLocationAfterUndo().page, -1);
    EXPECT_FALSE(AnyMarked());

    Select(Ix(2, 1, 0, 0, 0, 0), Ix(2, 1, 0, 0, 0, 2)); // "si" of "six"
    action.Do(&document);
    // Kept as a copy, because the same action runs again below and its location is to be compared
    // with this one.
    const ActionLocation placed = action.GetLocationAfterRedo();
    EXPECT_EQ(placed.page, 2);
    EXPECT_FLOAT_EQ(placed.point.x, 35.0f); // the middle of "x", 32 to 38
    // With the caret detached the next Undo has no position to read, so the action must go on
    // reporting the place it found during Do.
    caret.Reset();
    action.Undo(&document);
    EXPECT_EQ(action.GetLocationAfterUndo().page, placed.page);
    EXPECT_EQ(action.GetLocationAfterUndo().point, placed.point);
    EXPECT_FALSE(AnyMarked());
}

TEST_F(CaretActionsTest, PositionAndResetActionsRestoreStatesDetachedOnesToo)
{
    // From the second letter of "one" to the third letter of "three", so that anchor and caret
    // differ and both have to be restored.
    Select(Ix(0, 0, 0, 0, 0, 1), Ix(0, 0, 0, 2, 0, 2));
    const CaretState placed = caret.GetState();
    // A default state is what a caret has while it is not attached, as the check after Do shows.
    const CaretState detached{};
    // This action only exchanges caret states. It carries no page, so a frame has to get its
    // location from the selection actions around it.
    CaretPositionAction position(caret, placed, detached);
    EXPECT_TRUE(position.forward);
    EXPECT_EQ(position.pageIndex, -1);
    position.Do(&document);
    EXPECT_EQ(caret.GetState(), detached);
    EXPECT_FALSE(caret.IsAttached());
    position.Undo(&document);
    EXPECT_EQ(caret.GetState(), placed);
    EXPECT_EQ(position.GetLocationAfterUndo().page, -1);
    EXPECT_TRUE(MarksMatchSelection(caret, *list)); // the marks were never touched

    ResetCaretAction reset(caret);
    EXPECT_FALSE(reset.forward);
    EXPECT_EQ(reset.pageIndex, -1);
    reset.Do(&document);
    EXPECT_FALSE(caret.IsAttached());
    EXPECT_FALSE(AnyMarked());
    // A new selection on another page gives Undo something to clear. The action stores no earlier
    // state: Do and Undo both reset the caret.
    Select(Ix(2, 0, 0, 0, 0, 0), Ix(2, 0, 0, 1, 0, 1));
    reset.Undo(&document);
    EXPECT_FALSE(caret.IsAttached());
    EXPECT_FALSE(AnyMarked());
}

// An edit framed as the caret frames it: undo and redo bring back anchor, caret and marks.
TEST_F(CaretActionsTest, AFramedEditRestoresTheCaretBothWays)
{
    Select(Ix(0, 0, 0, 0, 0, 0), Ix(0, 0, 0, 0, 1, 0)); // "one"
    const CaretState before = caret.GetState();
    CaretState after = before;
    // Anchor and caret on the same symbol make an empty selection, which is why no marks are
    // expected once the edit is done.
    after.anchor = after.caret = Ix(0, 0, 0, 2, 0, 1);
    // The order is what makes the frame work in both directions. A selection action marks or
    // unmarks what the caret selects at that moment, so the old selection is unmarked before the
    // move and the new one marked after it. Undo runs the three backwards: unmark the new, move
    // back, mark the old.
    auto frame = std::make_unique<MultipleAction>();
    frame->Add(std::make_unique<CaretSelectionAction>(false, caret));
    frame->Add(std::make_unique<CaretPositionAction>(caret, before, after));
    frame->Add(std::make_unique<CaretSelectionAction>(true, caret));
    // Carried out here and then pushed: the history takes over an edit that is already done.
    frame->Do(&document);
    EXPECT_EQ(caret.GetState(), after);
    EXPECT_FALSE(AnyMarked());
    UndoHistory history;
    history.Push(std::move(frame));

    const ActionLocation undone = history.Undo(&document);
    EXPECT_EQ(caret.GetState(), before);
    EXPECT_TRUE(MarksMatchSelection(caret, *list));
    EXPECT_TRUE(AnyMarked());
    // The page comes from the selection actions, as the position action has none to offer.
    EXPECT_EQ(undone.page, 0);
    history.Redo(&document);
    EXPECT_EQ(caret.GetState(), after);
    EXPECT_FALSE(AnyMarked());
}

TEST_F(CaretActionsTest, FontActionColours)
{
    const TextIterator target = At(Ix(0, 0, 0, 0, 0, 1));
    CPhrase* run = target.GetPhrase();
    // Holding the pointer lets the test check that undo gives back the very same colour object and
    // not just an equal one.
    const std::shared_ptr<Color> original = run->GetState().fillColor;
    ASSERT_TRUE(original);
    // The kind of colour expected on the run: one gray component, three RGB components, or the
    // run's own colour left in place.
    enum class Kind
    {
        Gray,
        Rgb,
        Kept
    };
    struct Case
    {
        uint32_t argb;
        Kind kind;
        std::vector<float> components;
    };
    // Three equal channels become gray, so 0xFF808080 gives the single component 128 / 255, while
    // 0x102030 stays RGB as 16, 32 and 48 over 255. Only the value 0 as a whole means that no
    // colour was chosen, so black has to be passed with its alpha bits set.
    const std::vector<Case> cases{
        {0xFF808080u, Kind::Gray, {128.0f / 255.0f}},
        {0xFF102030u, Kind::Rgb, {16.0f / 255.0f, 32.0f / 255.0f, 48.0f / 255.0f}},
        {0x00102030u, Kind::Rgb, {16.0f / 255.0f, 32.0f / 255.0f, 48.0f / 255.0f}}, // alpha unused
        {0xFF000000u, Kind::Gray, {0.0f}},                                          // opaque black
        {0u, Kind::Kept, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argb);
        TextAttributes attributes;
        attributes.color = c.argb;
        ChangeFontAction action(target, attributes);
        EXPECT_EQ(action.pageIndex, 0);
        // Before Do the action holds the colour it will give; for the value 0 it holds none and
        // will leave the run's colour alone.
        EXPECT_EQ(action.GetColor().has_value(), c.kind != Kind::Kept);
        action.Do(&document);
        const std::shared_ptr<Color> color = run->GetState().fillColor;
        if (c.kind == Kind::Kept) {
            EXPECT_EQ(color, original);
        } else {
            ASSERT_TRUE(color);
            EXPECT_EQ(dynamic_cast<ColorDeviceGray*>(color.get()) != nullptr, c.kind == Kind::Gray);
            EXPECT_EQ(dynamic_cast<ColorDeviceRGB*>(color.get()) != nullptr, c.kind == Kind::Rgb);
            EXPECT_EQ(color->GetComponents(), c.components);
            // The colour space is stored beside the colour, so both must change together, here and
            // again on undo.
            EXPECT_EQ(run->GetState().fillColorSpace, color->GetColorSpace());
            // Do exchanges the two colours: the run now has the new one and the action keeps the
            // old one for Undo.
            EXPECT_EQ(action.GetColor(), original);
        }
        action.Undo(&document);
        EXPECT_EQ(run->GetState().fillColor, original);
        EXPECT_EQ(run->GetState().fillColorSpace, original->GetColorSpace());
    }
}

TEST_F(CaretActionsTest, FontActionSizesAndFonts)
{
    const TextIterator target = At(Ix(0, 0, 0, 1, 0, 0)); // "two", 10 points
    CPhrase* run = target.GetPhrase();
    ASSERT_FLOAT_EQ(run->GetScaledFontSize(), 10.0f);
    const Point origin = run->GetOrigin();
    const std::shared_ptr<FontResource> courier = run->GetTextState().GetFont().GetFont();
    // Measured in Courier, to compare with the width in the new font and to check that undo
    // measures the run back to it.
    const float width = run->GetWidth();
    struct Case
    {
        const char* name;
        const char* font;
        float size;
        float sizeAfter;
        bool fontChanges;
    };
    // An empty name leaves the font alone, and a size that is not above 0 leaves the size alone.
    // The cases run one after another on the same run, so each undo must restore it fully or the
    // next case starts from the wrong size.
    const std::vector<Case> cases{
        {"12 points", "", 12.0f, 12.0f, false},
        {"mixed sizes leave it", "", -1.0f, 10.0f, false},
        {"no size at all leaves it", "", -5.0f, 10.0f, false},
        // A size of 0 would leave a flat matrix that no later size could scale back.
        {"0 leaves it", "", 0.0f, 10.0f, false},
        {"another font", "Helvetica", -1.0f, 10.0f, true},
        {"another font and size", "Helvetica", 20.0f, 20.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextAttributes attributes;
        attributes.fontName = c.font;
        attributes.size = c.size;
        ChangeFontAction action(target, attributes);
        EXPECT_EQ(action.GetFont().has_value(), c.fontChanges);
        action.Do(&document);
        // The size is reached by scaling the run's matrix, from 10 to 12 by a factor of 1.2 for
        // instance, so the result is compared with a tolerance.
        EXPECT_NEAR(run->GetScaledFontSize(), c.sizeAfter, 1e-4);
        // Scaled about its origin: the run stays where it starts.
        EXPECT_NEAR(run->GetOrigin().x, origin.x, 1e-3);
        EXPECT_NEAR(run->GetOrigin().y, origin.y, 1e-3);
        const FontResource* font = run->GetTextState().GetFont().GetFont().get();
        // Compares the font objects themselves: with no font chosen, the run must keep the same
        // resource.
        EXPECT_EQ(font != courier.get(), c.fontChanges);
        if (c.fontChanges) {
            EXPECT_EQ(font->GetDisplayName(), CAString("Helvetica"));
            // Measured again in the new font: "two" is narrower in Helvetica.
            EXPECT_LT(run->GetWidth(), width);
        }
        action.Undo(&document);
        EXPECT_NEAR(run->GetScaledFontSize(), 10.0f, 1e-4);
        EXPECT_NEAR(run->GetOrigin().x, origin.x, 1e-3);
        // The same font object is back, not another one loaded under the same name.
        EXPECT_EQ(run->GetTextState().GetFont().GetFont(), courier);
        EXPECT_FLOAT_EQ(run->GetWidth(), width);
        EXPECT_EQ(run->GetText(), CUString(u"two"));
    }
}

// How a run looks: its text state and user space, its fill colour and its matrix.
std::string Appearance(const CPhrase& run)
{
    const CText_Params& text = run.GetTextState();
    // The address of the font resource is part of the text, so two resources with the same name
    // count as different. Such a text can be compared only within one run of the program.
    std::string out = run.GetText().ToUtf8() + " " + text.GetFont().GetName().Str() + "@" +
                      std::to_string(reinterpret_cast<std::uintptr_t>(text.GetFont().GetFont().get()));
    // Numbers are written with six decimals, so smaller differences do not show in a comparison.
    const auto add = [&](float value) { out += " " + std::to_string(value); };
    for (const float value : {text.GetFont().GetSize(), text.GetCharacterSpacing(), text.GetWordSpacing(),
                              text.GetHorizontalScaling(), text.GetLeading(), text.GetRise()})
        add(value);
    out += " mode " + std::to_string(text.GetRenderingMode());
    // The user matrix and the CTM, six values each. Scaling a run to a new size appears here,
    // since the size is changed through the matrix.
    for (const Matrix& matrix : {run.GetUserMatrix(), run.GetState().ctm}) {
        float a, b, c, d, e, f;
        matrix.GetValues(a, b, c, d, e, f);
        for (const float value : {a, b, c, d, e, f})
            add(value);
    }
    out += " fill";
    if (const std::shared_ptr<Color>& fill = run.GetState().fillColor)
        for (const float component : fill->GetComponents())
            add(component);
    return out;
}

// The runs a page shows in one text state under one CTM share them: a font, size and colour
// given to one run are that run's alone, the others untouched, and undone the run is as it was.
TEST_F(CaretActionsTest, FontActionOnARunLeavesTheRunsSharingItsTextStateAlone)
{
    const TextIterator target = At(Ix(0, 0, 0, 1, 0, 0)); // "two"
    CPhrase* run = target.GetPhrase();
    // Taken once and kept: the positions in this list tie each run to its text in before.
    const std::vector<CPhrase*> runs = RunsOf(*list->GetPage(0));
    std::vector<std::string> before;
    int32_t sharing = 0;
    for (const CPhrase* other : runs) {
        before.push_back(Appearance(*other));
        // Adds 1 for each other run that has the same setting as the target. Without at least two
        // of them the test would prove nothing about sharing.
        sharing += other != run && other->GetSetting() == run->GetSetting();
    }
    // "one", "two" and "three" were shown in the same text state.
    ASSERT_GE(sharing, 2);

    // Changes font, size and colour together, so a leak of any one of them into a neighbouring run
    // shows up in its text.
    ChangeFontAction action(target, TextAttributes::FromFont(CAString("Helvetica"), 0, 20.0f, 0xFF102030u));
    action.Do(&document);
    // The action must change the run in place. If it replaced or reordered runs, index i would no
    // longer match before[i], so the test stops here.
    ASSERT_EQ(RunsOf(*list->GetPage(0)), runs);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(before[i]);
        if (runs[i] == run) {
            EXPECT_NE(Appearance(*run), before[i]);
            EXPECT_EQ(run->GetTextState().GetFont().GetFont()->GetDisplayName(), CAString("Helvetica"));
        } else {
            EXPECT_EQ(Appearance(*runs[i]), before[i]);
            // The target has been given a setting of its own, so a later change to it cannot reach
            // the others either.
            EXPECT_NE(runs[i]->GetSetting(), run->GetSetting());
        }
    }

    action.Undo(&document);
    for (size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(Appearance(*runs[i]), before[i]);
}

// A flat run has no size to scale from: the action leaves its matrix alone, never dividing by 0.
TEST_F(CaretActionsTest, FontActionLeavesTheSizeOfAFlatRun)
{
    const TextIterator target = At(Ix(0, 0, 0, 1, 0, 0));
    CPhrase* run = target.GetPhrase();
    Matrix& matrix = run->GetState().ctm;
    // Keeps the width at 100 percent and takes the height to 0, which gives the run a scaled size
    // of 0. Reaching 12 points would need the factor 12 / 0.
    matrix.ScalePercentXY(100.0f, 0.0f, true);
    // A copy, since matrix refers to the run's live value and would follow any change made by the
    // action.
    const Matrix flat = matrix;
    ASSERT_EQ(run->GetScaledFontSize(), 0.0f);
    TextAttributes attributes;
    attributes.size = 12.0f;
    ChangeFontAction action(target, attributes);
    action.Do(&document);
    EXPECT_EQ(run->GetState().ctm, flat);
    action.Undo(&document);
    EXPECT_EQ(run->GetState().ctm, flat);
    // The size was never exchanged, so the action still holds the 12 it was made with and not the
    // run's 0.
    EXPECT_EQ(action.GetSize(), 12.0f);
}

// What the action did is what peers read from the saved file: the run in Helvetica at 20 points
// in the RGB colour, where it stood; undone, the file is as it was.
TEST_F(CaretActionsTest, FontActionAsPeersSeeTheSavedPage)
{
    const TextIterator target = At(Ix(0, 0, 0, 1, 0, 0)); // "two" at x 44
    TextAttributes attributes = TextAttributes::FromFont(CAString("Helvetica"), 0, 20.0f, 0xFF102030u);
    ChangeFontAction action(target, attributes);
    const auto save = [&](const char* name) {
        // The page is marked modified by the test itself before each save, so that the save takes
        // in its changed runs.
        document.GetPage(0)->SetModified(true);
        const std::string path = (folder.Path() / name).string();
        EXPECT_EQ(document.Save(WidePath(path), DocumentInfoDefaults{}), Document::kSaved);
        return path;
    };
    // The glyphs of "one two three" as mutool draws them, and whether any text fills in RGB.
    const auto glyphs = [](const std::string& path) {
        std::vector<TracedGlyph> glyphs = TraceGlyphs(path, 1);
        // Three letters of "one", the space after it, three of "two" and five of "three" make 12.
        // The space at the end of the line of "two" is not among them.
        EXPECT_EQ(glyphs.size(), 12u); // the space between "one" and "two" too
        return glyphs;
    };
    const auto filledInRgb = [](const std::string& path) {
        const ProcessResult trace = RunProcess({"mutool", "draw", "-F", "trace", "-o", "-", path, "1"});
        // The components of 0x102030 as mutool prints them: 16 / 255 is .0627451, 32 / 255 is
        // .1254902 and 48 / 255 is .1882353. The whole trace is attached to the result, so a
        // failed check shows what was drawn.
        return ::testing::AssertionResult(
                   trace.output.find("colorspace=\"DeviceRGB\" color=\".0627451 .1254902 .1882353") !=
                   std::string::npos)
               << trace.output;
    };

    action.Do(&document);
    const std::string styled = save("styled.pdf");
    std::vector<TracedGlyph> drawn = glyphs(styled);
    // The loop below and the look at drawn[4] count on all 12 glyphs, so another number ends the
    // test.
    ASSERT_EQ(drawn.size(), 12u);
    for (size_t g = 0; g < drawn.size(); ++g) {
        // Glyphs 0 to 2 are "one", 3 is the space and 4 to 6 are "two"; "three" follows from 7 on.
        // Only the middle group may have changed.
        const bool inTwo = g >= 4 && g < 7;
        SCOPED_TRACE(g);
        EXPECT_EQ(drawn[g].font.find("Helvetica") != std::string::npos, inTwo) << drawn[g].font;
        EXPECT_NEAR(drawn[g].size, inTwo ? 20.0 : 10.0, 1e-3);
    }
    // The first letter of "two" is still at x 44: the doubled size grows away from the run's
    // start.
    EXPECT_NEAR(drawn[4].x, 44.0, 1e-3);
    EXPECT_TRUE(filledInRgb(styled));

    action.Undo(&document);
    const std::string undone = save("undone.pdf");
    drawn = glyphs(undone);
    ASSERT_EQ(drawn.size(), 12u);
    for (const TracedGlyph& glyph : drawn) {
        // The name has to begin with Courier, for every glyph and not only those of "two".
        EXPECT_EQ(glyph.font.find("Courier"), 0u) << glyph.font;
        EXPECT_NEAR(glyph.size, 10.0, 1e-3);
    }
    EXPECT_FALSE(filledInRgb(undone));
}

TEST_F(CaretActionsTest, SpaceActionGivesTheTrailingSpaceItsModelsFormattingAndBack)
{
    // The model: a copy of "three"'s run with character spacing 2 and a thick line.
    const TextIterator three = At(Ix(0, 0, 0, 2, 0, 0));
    // A copy, so the spacing and line width set on it do not touch the page's "three". It must
    // live as long as part, which is made from a plain pointer to it.
    std::unique_ptr<CPhrase> modelRun = three.GetPhrase()->CopyConstruct();
    modelRun->TextStateRef().SetCharacterSpacing(2.0f);
    modelRun->GetState().lineWidth = 3.0f;
    const WordPart part(1.5f, modelRun.get());
    // The same model in its other form, a trailing space made from the run. Its offset of 2.5
    // differs from the part's 1.5, so the test can tell which source an action used.
    const WordTrailer trailer = WordTrailer::SyntheticSpace(*modelRun, 2.5f);

    struct Case
    {
        const char* name;
        // Makes the action for one target; the two versions differ only in the constructor they
        // call, from a part or from a trailer.
        std::function<std::unique_ptr<ChangeSpaceAction>(const TextIterator&)> make;
        float offset;
    };
    const std::vector<Case> cases{
        {"from a part", [&](const TextIterator& at) { return std::make_unique<ChangeSpaceAction>(at, part); },
         1.5f},
        {"from a trailer",
         [&](const TextIterator& at) { return std::make_unique<ChangeSpaceAction>(at, trailer); }, 2.5f},
    };
    // "one" ends in a space of the page, "two" (at its line's end) in a space of its own.
    for (const TextIndices& word : {Ix(0, 0, 0, 0, 0, 0), Ix(0, 0, 0, 1, 0, 0)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on " + ::testing::PrintToString(word));
            const TextIterator target = At(word);
            // A reference to the page's own trailer, so the checks below see what the action does
            // to it. The old offset and advance are copied out before the action runs.
            WordTrailer& trailing = target.GetWord().GetTrailer();
            CPhrase& space = *trailing.GetPhrase();
            const float offset = trailing.GetOffset();
            const float advance = space.GetSymbol(0).advance;
            std::unique_ptr<ChangeSpaceAction> action = c.make(target);
            EXPECT_TRUE(action->forward);
            EXPECT_EQ(action->pageIndex, 0);

            action->Do(&document);
            EXPECT_FLOAT_EQ(space.GetTextState().GetCharacterSpacing(), 2.0f);
            EXPECT_FLOAT_EQ(space.GetState().lineWidth, 3.0f);
            // The offset comes from the model too, 1.5 or 2.5, and not only the run's formatting.
            EXPECT_FLOAT_EQ(trailing.GetOffset(), c.offset);
            // The space keeps its one symbol, character 32: the action changes how it is formatted
            // and never what it says.
            ASSERT_EQ(space.GetSymbolCount(), 1);
            EXPECT_EQ(space.GetSymbol(0).unicode, 32u);
            // The model's character spacing of 2 is added to the advance, so a space 6 wide
            // becomes 8.
            EXPECT_FLOAT_EQ(space.GetSymbol(0).advance, advance + 2.0f); // measured anew

            action->Undo(&document);
            // The values the page's text had before, no extra spacing and a line width of 1, come
            // back from the action and not from the model.
            EXPECT_FLOAT_EQ(space.GetTextState().GetCharacterSpacing(), 0.0f);
            EXPECT_FLOAT_EQ(space.GetState().lineWidth, 1.0f);
            EXPECT_FLOAT_EQ(trailing.GetOffset(), offset);
            ASSERT_EQ(space.GetSymbolCount(), 1);
            EXPECT_EQ(space.GetSymbol(0).unicode, 32u);
            EXPECT_FLOAT_EQ(space.GetSymbol(0).advance, advance);
        }
    }

    // A trailing run without its symbol: the states are given, then the list refuses.
    const TextIterator six = At(Ix(2, 1, 0, 0, 0, 0));
    CPhrase& empty = *six.GetWord().GetTrailer().GetPhrase();
    // Removes the only symbol, so the run exists but index 0 does not. The space is not put back,
    // so anything added after this would find it empty.
    empty.DeleteSymbolAt(0);
    ChangeSpaceAction action(six, part);
    EXPECT_THROW(action.Do(&document), ChangeSpaceAction::ZelkListException);
    // Shows the order inside Do: the formatting is handed over first, and the symbol is asked for
    // only after that.
    EXPECT_FLOAT_EQ(empty.GetTextState().GetCharacterSpacing(), 2.0f);
}

} // namespace
