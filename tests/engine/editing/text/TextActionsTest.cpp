// The undoable actions on a page's text structure: inserting and removing paragraphs, words, parts
// and symbols, moving them, scaling, and the block actions (insert, lay out, move, turn, widen,
// scale, remove with the runs, merge). Each edit is undone and done again through the history
// over a page of two blocks, comparing the blocks' text, line starts and runs each time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/text/TextAttributeActions.h"
#include "engine/editing/text/TextBlockActions.h"
#include "engine/editing/text/TextBlockRemovalActions.h"
#include "engine/editing/text/TextMoveActions.h"
#include "engine/editing/text/TextStructureActions.h"
#include "engine/editing/undo/MultipleAction.h"
#include "tests/engine/document/document/GateManager.h"
#include "tests/engine/editing/text/TextDump.h"
#include "tests/engine/editing/text/TextModelFixtures.h"
#include "tests/support/RunProcess.h"
#include "tests/support/UndoRoundTrip.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Page 1: block 0, one paragraph of two lines, "abcde fgh ij" and "klm no"; block 1, "pq rst".
// Page 2: three blocks of one line each.
const std::vector<std::vector<CourierLine>> kPages{
    {{20.0f, 700.0f, "abcde fgh ij"}, {20.0f, 688.0f, "klm no"}, {20.0f, 400.0f, "pq rst"}},
    {{20.0f, 700.0f, "one two"}, {20.0f, 500.0f, "three"}, {20.0f, 300.0f, "four five six"}},
};

// A document of the two pages above, its first page's blocks laid out once (so that the layouts the
// edits make give the same places again).
struct TextPages
{
    // With a header/footer manager, which draws last on every page.
    explicit TextPages(std::unique_ptr<ColontitleHooks> manager = nullptr)
    {
        if (manager)
            document.SetColontitleManager(std::move(manager));
        EXPECT_TRUE(document.Open(CourierPdf(folder.Path() / "text.pdf", kPages)));
        pages = &document.GetPageList();
        for (TextBlock& block : GetTextBlocks(PageAt(0)))
            block.Layout();
    }

    Page& PageAt(int32_t index) { return *pages->GetPage(index); }
    TextIterator Pos(int32_t block, int32_t paragraph = 0, int32_t word = 0, int32_t part = 0,
                     int32_t symbol = 0, int32_t page = 0) const
    {
        return TextIterator(*pages, TextIndices{page, block, paragraph, word, part, symbol});
    }
    // The blocks' words, paragraphs apart by "/" and blocks by "|".
    std::string Text(int32_t page = 0) { return BlocksText(PageAt(page)); }

    ScratchFolder folder{"text-actions"};
    CountingDocument document;
    PageList* pages = nullptr;
};

// The texts of the runs of the run's text object, in order.
std::string RunTexts(const CPhrase& anyRun)
{
    std::string out;
    for (const auto& run : anyRun.GetTextObject()->GetPhrases())
        out += "'" + run->GetText().ToUtf8() + "'";
    return out;
}

// Builds a composite as a recorder does: each action performed as it is added, and the blocks laid
// out after the changes in both directions (a forward update first, which acts last on undo, and
// an inverse one last, which acts last on redo).
class Recorder
{
public:
    Recorder(Document& document, const std::vector<TextIterator>& blocks)
        : m_document(document), m_blocks(blocks)
    {
        for (const TextIterator& block : m_blocks)
            Add(std::make_unique<UpdateTextBlockAction>(true, block));
    }
    void Add(std::unique_ptr<RollableAction> action)
    {
        action->Do(&m_document);
        m_composite->Add(std::move(action));
    }
    std::unique_ptr<RollableAction> Finish()
    {
        for (const TextIterator& block : m_blocks)
            Add(std::make_unique<UpdateTextBlockActionInv>(block));
        return std::move(m_composite);
    }

private:
    Document& m_document;
    std::vector<TextIterator> m_blocks;
    std::unique_ptr<MultipleAction> m_composite = std::make_unique<MultipleAction>();
};

TEST(TextActions, EveryEditUndoesAndRedoesToTheSameBlocksAndRuns)
{
    using Steps = std::function<void(TextPages&, Recorder&)>;
    using Single = std::function<std::unique_ptr<RollableAction>(TextPages&)>;
    struct Case
    {
        const char* name;
        std::vector<int32_t> blocks; // laid out around the steps
        Steps steps;                 // or, without blocks, one action made and performed
        Single single;
        const char* text;     // the blocks' words after the edit
        bool nowhere = false; // its locations are page −1
        bool content = true;  // it changes what the page draws
    };
    const std::vector<Case> cases{
        {"a paragraph split off: a new paragraph, two words moved into it",
         {0},
         [](TextPages& t, Recorder& r) {
             r.Add(std::make_unique<ParagraphAction>(t.Pos(0).GetParagraph(), t.Pos(0, 1)));
             r.Add(std::make_unique<MoveWordAction>(t.Pos(0, 0, 3), t.Pos(0, 1, 0), 2));
         },
         nullptr,
         "abcde fgh ij /klm no |pq rst "},
        {"a word deleted: its symbols, its part, then the word and its space run",
         {0},
         [](TextPages& t, Recorder& r) {
             for (int k = 0; k < 3; ++k)
                 r.Add(std::make_unique<SymbolAction>(t.Pos(0, 0, 1, 0, 0)));
             r.Add(std::make_unique<WordPartAction>(t.Pos(0, 0, 1, 0)));
             r.Add(std::make_unique<WordAction>(t.Pos(0, 0, 1)));
         },
         nullptr,
         "abcde ij klm no |pq rst "},
        {"a word typed: a space like the next word's, an empty part like its part, two symbols",
         {1},
         [](TextPages& t, Recorder& r) {
             r.Add(std::make_unique<WordAction>(t.Pos(1, 0, 0), t.Pos(1, 0, 0).GetWord().GetTrailer()));
             r.Add(std::make_unique<WordPartAction>(t.Pos(1, 0, 0, 0), t.Pos(1, 0, 1, 0).GetPart()));
             r.Add(std::make_unique<SymbolAction>(t.Pos(1, 0, 0, 0, 0), u'x'));
             r.Add(std::make_unique<SymbolAction>(t.Pos(1, 0, 0, 0, 1), u'y'));
         },
         nullptr,
         "abcde fgh ij klm no |xy pq rst "},
        {"a part split: a new part after it takes its last two symbols",
         {0},
         [](TextPages& t, Recorder& r) {
             r.Add(std::make_unique<WordPartAction>(t.Pos(0, 0, 0, 1), t.Pos(0, 0, 0, 0).GetPart()));
             r.Add(std::make_unique<MoveSymbolsAction>(t.Pos(0, 0, 0, 0), t.Pos(0, 0, 0, 1), 3));
         },
         nullptr,
         "abcde fgh ij klm no |pq rst "},
        {"indents",
         {0},
         [](TextPages& t, Recorder& r) {
             r.Add(std::make_unique<ParagraphIndentsAction>(t.Pos(0), 4, 10, 2, 6));
         },
         nullptr,
         "abcde fgh ij klm no |pq rst "},
        {"a block scaled as the view scales it",
         {0},
         [](TextPages& t, Recorder& r) {
             r.Add(std::make_unique<MoveTextBlockAction>(*t.pages, 0, 0, t.Pos(0).GetBlock().GetOrigin()));
             r.Add(std::make_unique<TextBlockScaleAction>(t.Pos(0), 1.5f));
             r.Add(std::make_unique<ParagraphScaleAction>(t.Pos(0), 1.5f));
             for (int32_t w = 0; w < 5; ++w)
                 for (int32_t part = 0; part <= t.Pos(0, 0, w).GetWord().GetPartCount(); ++part)
                     r.Add(std::make_unique<WordPartScaleAction>(t.Pos(0, 0, w, part), 1.5f));
         },
         nullptr,
         "abcde fgh ij klm no |pq rst "},
        {"a block moved",
         {1},
         [](TextPages& t, Recorder& r) {
             r.Add(std::make_unique<MoveTextBlockAction>(*t.pages, 0, 1, Point{60.0f, 300.0f}));
         },
         nullptr,
         "abcde fgh ij klm no |pq rst "},
        {"a block narrowed so that its lines break anew",
         {0},
         [](TextPages& t, Recorder& r) {
             const Point origin = t.Pos(0).GetBlock().GetOrigin();
             r.Add(std::make_unique<ChangeTextBlockWidth>(*t.pages, 0, 0, 40.0f));
             r.Add(std::make_unique<MoveTextBlockAction>(*t.pages, 0, 0, origin));
         },
         nullptr,
         "abcde fgh ij klm no |pq rst "},
        {"a block turned",
         {1},
         [](TextPages& t, Recorder& r) {
             r.Add(std::make_unique<ChangeTextBlockRotate>(*t.pages, 1, 30.0f, 0));
         },
         nullptr,
         "abcde fgh ij klm no |pq rst "},
        {"a paragraph moved into the other block",
         {0, 1},
         [](TextPages& t, Recorder& r) {
             r.Add(std::make_unique<MoveParagraphAction>(t.Pos(1), t.Pos(0, 1), 1));
         },
         nullptr,
         "abcde fgh ij klm no /pq rst |"},
        {"an empty block inserted",
         {},
         nullptr,
         [](TextPages& t) -> std::unique_ptr<RollableAction> {
             return std::make_unique<TextBlockAction>(t.Pos(2), Point{10.0f, 100.0f}, 50.0f, 0.0f, false);
         },
         "abcde fgh ij klm no |pq rst |",
         false,
         false},
        {"a block removed with its runs",
         {},
         nullptr,
         [](TextPages& t) -> std::unique_ptr<RollableAction> {
             return std::make_unique<RemoveTextBlocksAction>(t.Pos(0));
         },
         "pq rst ",
         true},
        {"both blocks merged",
         {},
         nullptr,
         [](TextPages& t) -> std::unique_ptr<RollableAction> {
             return std::make_unique<MergeTextBlocksAction>(t.Pos(0), 2);
         },
         "abcde fgh ij klm no pq rst ",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextPages t;
        ASSERT_EQ(t.Text(), "abcde fgh ij klm no |pq rst ");
        Page& page = t.PageAt(0);
        const auto edit = [&]() -> std::unique_ptr<RollableAction> {
            if (c.single) {
                std::unique_ptr<RollableAction> action = c.single(t);
                action->Do(&t.document);
                EXPECT_EQ(t.Text(), c.text);
                return action;
            }
            std::vector<TextIterator> blocks;
            for (const int32_t block : c.blocks)
                blocks.push_back(t.Pos(block));
            Recorder recorder(t.document, blocks);
            c.steps(t, recorder);
            EXPECT_EQ(t.Text(), c.text);
            return recorder.Finish();
        };
        const UndoRoundTripLocations locations =
            ExpectUndoRoundTrips(&t.document, edit, {{"blocks and runs", [&] { return Dump(page); }}});
        EXPECT_EQ(page.IsModified(), c.content);
        EXPECT_EQ(locations.afterUndo.page, c.nowhere ? -1 : 0);
        EXPECT_EQ(locations.afterRedo.page, c.nowhere ? -1 : 0);
    }
}

TEST(TextActions, AWordInsertedAndUndoneLeavesTheTextObjectAsItWas)
{
    TextPages t;
    // "pq" is a part run; its text object holds the page's runs of the block.
    const WordPart& model = t.Pos(1, 0, 0, 0).GetPart();
    CPhrase& modelRun = *model.GetPhrase();
    const int32_t modelIndex = model.GetPhraseIndex();
    const std::string before = RunTexts(modelRun);
    const int32_t count = modelRun.GetTextObject()->Count();

    WordAction insert(t.Pos(1, 0, 0), model);
    EXPECT_TRUE(insert.forward);
    EXPECT_EQ(insert.GetSaved().runIndex, modelIndex);
    insert.Do(&t.document);
    // A word without parts whose space is a new run at the model's index; the saved state cleared.
    EXPECT_EQ(t.Text(), "abcde fgh ij klm no | pq rst ");
    const Word& word = t.Pos(1, 0, 0).GetWord();
    EXPECT_EQ(word.GetPartCount(), 0);
    EXPECT_FALSE(word.GetTrailer().HasOwner());
    EXPECT_EQ(modelRun.GetTextObject()->At(modelIndex), word.GetTrailer().GetPhrase());
    EXPECT_EQ(word.GetTrailer().GetPhrase()->GetText().ToUtf8(), " ");
    EXPECT_EQ(modelRun.GetTextObject()->Count(), count + 1);
    EXPECT_EQ(insert.GetSaved().runIndex, -1);
    EXPECT_EQ(insert.GetSaved().textObject, nullptr);
    EXPECT_EQ(insert.GetSaved().offset, -1000.0f);
    EXPECT_EQ(insert.GetSaved().gapAfter, -1000.0f);

    insert.Undo(&t.document);
    EXPECT_EQ(RunTexts(modelRun), before);
    EXPECT_EQ(t.Text(), "abcde fgh ij klm no |pq rst ");
    // The removal saved the run for the next insertion.
    EXPECT_EQ(insert.GetSaved().runIndex, modelIndex);
}

TEST(TextActions, AWordWithItsOwnSpaceKeepsItAcrossRemovalAndReinsertion)
{
    TextPages t;
    // "ij" ends the first line: its space is the block's own, in no run list.
    const WordTrailer& trailer = t.Pos(0, 0, 2).GetWord().GetTrailer();
    ASSERT_TRUE(trailer.HasOwner());
    const std::shared_ptr<CPhrase> owner = trailer.GetOwner();
    CPhrase* host = trailer.GetHost();
    const size_t runs = RunsOf(t.PageAt(0)).size();

    WordAction remove(t.Pos(0, 0, 2));
    remove.Do(&t.document);
    EXPECT_EQ(t.Text(), "abcde fgh klm no |pq rst ");
    EXPECT_EQ(RunsOf(t.PageAt(0)).size(), runs);
    EXPECT_EQ(remove.GetTrailingOwner(), owner);
    EXPECT_EQ(remove.GetTrailingHost(), host);
    EXPECT_GE(owner.use_count(), 2);

    remove.Undo(&t.document);
    const WordTrailer& back = t.Pos(0, 0, 2).GetWord().GetTrailer();
    EXPECT_EQ(back.GetOwner(), owner);
    EXPECT_EQ(back.GetHost(), host);
    EXPECT_EQ(back.GetPhrase(), owner.get());
    EXPECT_EQ(remove.GetTrailingOwner(), nullptr);
    EXPECT_EQ(RunsOf(t.PageAt(0)).size(), runs);
}

TEST(TextActions, ANewPartGoesRightAfterItsModelsRun)
{
    TextPages t;
    const WordPart& model = t.Pos(0, 0, 0, 0).GetPart();
    TextObject& text = *model.GetPhrase()->GetTextObject();
    const int32_t modelIndex = model.GetPhraseIndex();
    WordPartAction insert(t.Pos(0, 0, 0, 1), model);
    EXPECT_EQ(insert.GetSaved().runIndex, modelIndex + 1);
    insert.Do(&t.document);
    const WordPart& part = t.Pos(0, 0, 0, 1).GetPart();
    EXPECT_EQ(text.At(modelIndex + 1), part.GetPhrase());
    EXPECT_EQ(part.GetPhrase()->GetSymbolCount(), 0);
    EXPECT_EQ(part.Size(), 0);
    EXPECT_EQ(insert.GetSaved().runIndex, -1);
    EXPECT_EQ(insert.GetSaved().offset, -1000.0f);
    insert.Undo(&t.document);
    EXPECT_EQ(t.Pos(0, 0, 0).GetWord().GetPartCount(), 1);
    EXPECT_EQ(text.At(modelIndex + 1)->GetText().ToUtf8(), " ");
}

TEST(TextActions, MovesGoThereAndBackAgain)
{
    TextPages t;
    ParagraphAction paragraph(t.Pos(0).GetParagraph(), t.Pos(0, 1));
    paragraph.Do(&t.document);
    // Words 2, 3, 4 of paragraph 0 to the front of paragraph 1, and back on the next call.
    MoveWordAction words(t.Pos(0, 0, 2), t.Pos(0, 1, 0), 3);
    words.Do(&t.document);
    EXPECT_EQ(t.Text(), "abcde fgh /ij klm no |pq rst ");
    EXPECT_EQ(words.GetSource().GetParagraphIndex(), 1);
    words.Undo(&t.document);
    EXPECT_EQ(t.Text(), "abcde fgh ij klm no /|pq rst ");
    words.Do(&t.document);
    EXPECT_EQ(t.Text(), "abcde fgh /ij klm no |pq rst ");

    // Three of the five symbols of "abcde" stay; the last two go, in order, to a new part.
    WordPartAction part(t.Pos(0, 0, 0, 1), t.Pos(0, 0, 0, 0).GetPart());
    part.Do(&t.document);
    MoveSymbolsAction symbols(t.Pos(0, 0, 0, 0), t.Pos(0, 0, 0, 1), 3);
    symbols.Do(&t.document);
    const Word& word = t.Pos(0, 0, 0).GetWord();
    EXPECT_EQ(word.GetPart(0).GetPhrase()->GetText().ToUtf8(), "abc");
    EXPECT_EQ(word.GetPart(1).GetPhrase()->GetText().ToUtf8(), "de");
    EXPECT_EQ(word.GetPart(0).Size(), 3);
    ASSERT_EQ(word.GetPart(1).Size(), 2);
    EXPECT_EQ(word.GetPart(1).GetSymbolRef(1).GetIndex(), 1);
    EXPECT_EQ(word.GetText().ToUtf8(), "abcde ");
    symbols.Undo(&t.document);
    EXPECT_EQ(word.GetPart(0).GetPhrase()->GetText().ToUtf8(), "abcde");
    EXPECT_EQ(word.GetPart(1).Size(), 0);
    EXPECT_EQ(word.GetPart(1).GetPhrase()->GetSymbolCount(), 0);

    // A symbol removed and put back at the same place: the same character, the references in step.
    SymbolAction symbol(t.Pos(0, 0, 0, 0, 2));
    symbol.Do(&t.document);
    EXPECT_EQ(symbol.GetCharacter(), u'c');
    EXPECT_EQ(word.GetPart(0).GetPhrase()->GetText().ToUtf8(), "abde");
    symbol.Undo(&t.document);
    EXPECT_EQ(word.GetPart(0).GetPhrase()->GetText().ToUtf8(), "abcde");
    for (int32_t k = 0; k < 5; ++k)
        EXPECT_EQ(word.GetPart(0).GetSymbolRef(k).GetIndex(), k);
}

TEST(TextActions, ParagraphScalingScalesTheSpacingOnlyWhenItIsADistance)
{
    struct Case
    {
        uint32_t rule;
        float spacing;
        float scaled;
    };
    for (const Case& c : {Case{0, 1.2f, 1.2f}, Case{1, 14.0f, 28.0f}}) {
        SCOPED_TRACE(c.rule);
        TextPages t;
        ParagraphAttributes& a = t.Pos(0).GetParagraph().GetAttributes();
        a.lineSpacingRule = c.rule;
        a.lineSpacing = c.spacing;
        a.spaceBefore = 3.0f;
        a.leftIndent = 4.0f;
        a.rightIndent = 5.0f;
        a.firstLineIndent = -6.0f;
        const ParagraphAttributes before = a;
        ParagraphScaleAction scale(t.Pos(0), 2.0f);
        scale.Do(&t.document);
        EXPECT_EQ(a.lineSpacing, c.scaled);
        EXPECT_EQ(a.spaceBefore, 6.0f);
        EXPECT_EQ(a.leftIndent, 8.0f);
        EXPECT_EQ(a.rightIndent, 10.0f);
        EXPECT_EQ(a.firstLineIndent, -12.0f);
        scale.Undo(&t.document);
        EXPECT_EQ(a.lineSpacing, before.lineSpacing);
        EXPECT_EQ(a.spaceBefore, before.spaceBefore);
        EXPECT_EQ(a.leftIndent, before.leftIndent);
        EXPECT_EQ(a.rightIndent, before.rightIndent);
        EXPECT_EQ(a.firstLineIndent, before.firstLineIndent);

        // Indents exchanged, and exchanged back.
        ParagraphIndentsAction indents(t.Pos(0), 1.0f, 2.0f, 3.0f, 4.0f);
        indents.Do(&t.document);
        EXPECT_EQ(a.spaceBefore, 1.0f);
        EXPECT_EQ(a.firstLineIndent, 4.0f);
        indents.Undo(&t.document);
        EXPECT_EQ(a.spaceBefore, before.spaceBefore);
        EXPECT_EQ(a.firstLineIndent, before.firstLineIndent);
    }
}

TEST(TextActions, APartOrATrailingSpaceScalesAboutItsRunsOrigin)
{
    // "abcde" has one part; part index 1 names its trailing space (a page run).
    for (const int32_t part : {0, 1}) {
        SCOPED_TRACE(part);
        TextPages t;
        Word& word = t.Pos(0, 0, 0).GetWord();
        CPhrase& run = part == 0 ? *word.GetPart(0).GetPhrase() : *word.GetTrailer().GetPhrase();
        auto measures = [&]() -> std::pair<float, float> {
            if (part == 0)
                return {word.GetPart(0).GetOffset(), word.GetPart(0).GetGapAfter()};
            return {word.GetTrailer().GetOffset(), word.GetTrailer().GetGapAfter()};
        };
        if (part == 0) {
            word.GetPart(0).SetOffset(1.0f);
            word.GetPart(0).SetGapAfter(2.0f);
        } else {
            word.GetTrailer().SetOffset(1.0f);
            word.GetTrailer().SetGapAfter(2.0f);
        }
        const Matrix before = run.GetState().ctm;
        const Point origin = run.GetOrigin();
        const float width = run.GetSize().width;
        WordPartScaleAction scale(t.Pos(0, 0, 0, part), 2.0f);
        scale.Do(&t.document);
        EXPECT_NEAR(run.GetOrigin().x, origin.x, 1e-4);
        EXPECT_NEAR(run.GetOrigin().y, origin.y, 1e-4);
        EXPECT_NEAR(run.GetSize().width, 2.0f * width, 1e-3);
        EXPECT_EQ(measures(), std::make_pair(2.0f, 4.0f));
        scale.Undo(&t.document);
        EXPECT_TRUE(run.GetState().ctm == before);
        EXPECT_NEAR(run.GetSize().width, width, 1e-4);
        EXPECT_EQ(measures(), std::make_pair(1.0f, 2.0f));
    }
}

TEST(TextActions, UpdatesLayOutInTheirDirectionsAndReportTheBlocksCentre)
{
    struct Case
    {
        const char* name;
        bool inverse;
        bool forward;
        bool onDo;
        bool onUndo;
    };
    const Case cases[] = {
        {"forward", false, true, false, true},
        {"backward", false, false, true, true},
        {"inverse", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextPages t;
        TextBlock& block = t.Pos(1).GetBlock();
        CPhrase& first = *block.GetParagraph(0).GetWord(0).GetPart(0).GetPhrase();
        std::unique_ptr<UpdateTextBlockAction> update =
            c.inverse ? std::make_unique<UpdateTextBlockActionInv>(t.Pos(1))
                      : std::make_unique<UpdateTextBlockAction>(c.forward, t.Pos(1));
        EXPECT_EQ(update->forward, c.forward);
        // Whether a step lays out: the block's origin is shifted by 5 first; the runs follow only a
        // layout, which also marks the page and stores the centre of the block's rectangle.
        Point centre{0.0f, 0.0f};
        const float fromLeft = first.GetOrigin().x - block.GetOrigin().x;
        auto laysOut = [&](bool undo) {
            block.SetOrigin({block.GetOrigin().x + 5.0f, block.GetOrigin().y});
            undo ? update->Undo(&t.document) : update->Do(&t.document);
            const bool moved = std::fabs(first.GetOrigin().x - block.GetOrigin().x - fromLeft) < 1e-3;
            if (moved) {
                const Rectangle rect = block.GetRect();
                centre = {(rect.x1 + rect.x2) / 2.0f, (rect.y1 + rect.y2) / 2.0f};
                EXPECT_TRUE(t.PageAt(0).IsModified());
            }
            return moved;
        };
        EXPECT_EQ(update->GetCentre(), Point(0.0f, 0.0f));
        EXPECT_EQ(laysOut(false), c.onDo);
        EXPECT_EQ(laysOut(true), c.onUndo);
        EXPECT_NEAR(update->GetCentre().x, centre.x, 1e-3);
        EXPECT_NEAR(update->GetCentre().y, centre.y, 1e-3);
        EXPECT_EQ(update->GetLocationAfterUndo().page, 0);
        EXPECT_EQ(update->GetLocationAfterRedo().point, update->GetCentre());
    }
}

TEST(TextActions, RemovingABlockPutsEveryRunBackAtItsIndex)
{
    TextPages t;
    Page& page = t.PageAt(0);
    const std::vector<CPhrase*> before = RunsOf(page);
    const std::vector<CPhrase*> blockRuns = t.Pos(1).GetBlock().GetRuns();
    RemoveTextBlocksAction remove(t.Pos(1));
    EXPECT_EQ(remove.pageIndex, -1);
    remove.Do(&t.document);
    EXPECT_EQ(t.Text(), "abcde fgh ij klm no ");
    EXPECT_EQ(remove.Count(), static_cast<int32_t>(blockRuns.size()));
    ASSERT_NE(remove.GetSavedBlock(), nullptr);
    EXPECT_EQ(RunsOf(page).size(), before.size() - blockRuns.size());
    remove.Undo(&t.document);
    // The same runs, not copies, at their places; the children gone.
    EXPECT_EQ(RunsOf(page), before);
    EXPECT_EQ(remove.Count(), 0);
    EXPECT_EQ(remove.GetSavedBlock(), nullptr);
    EXPECT_EQ(remove.GetLocationAfterUndo().page, -1);
    remove.Do(&t.document);
    EXPECT_EQ(t.Text(), "abcde fgh ij klm no ");
}

TEST(TextActions, MergingThreeBlocksAndUndoingBringsBackTheSourceRuns)
{
    TextPages t;
    Page& page = t.PageAt(1);
    ASSERT_EQ(t.Text(1), "one two |three |four five six ");
    const std::vector<CPhrase*> before = RunsOf(page);
    MergeTextBlocksAction merge(t.Pos(0, 0, 0, 0, 0, 1), 3);
    EXPECT_EQ(merge.pageIndex, -1);
    EXPECT_FALSE(merge.forward);
    for (int round = 0; round < 2; ++round) {
        merge.Do(&t.document);
        // One block of one paragraph; the words kept apart where the lines ended.
        ASSERT_EQ(GetTextBlocks(page).Count(), 1);
        EXPECT_EQ(GetTextBlocks(page).At(0).GetParagraphCount(), 1);
        EXPECT_EQ(t.Text(1), "one two three four five six ");
        // Its runs are new: none of the sources is left on the page.
        for (CPhrase* run : RunsOf(page))
            EXPECT_EQ(std::find(before.begin(), before.end(), run), before.end()) << run->GetText().ToUtf8();
        for (CPhrase* run : GetTextBlocks(page).At(0).GetRuns())
            EXPECT_EQ(run->GetTextState().GetCharacterSpacing(), 0.0f);
        merge.Undo(&t.document);
        EXPECT_EQ(t.Text(1), "one two |three |four five six ");
        EXPECT_EQ(RunsOf(page), before);
    }
    EXPECT_EQ(merge.GetLocationAfterRedo().page, -1);

    // A count past the page's blocks changes nothing.
    MergeTextBlocksAction tooMany(t.Pos(1, 0, 0, 0, 0, 1), 3);
    EXPECT_THROW(tooMany.Do(&t.document), TextBlockVector::ZelkListException);
    EXPECT_EQ(RunsOf(page), before);
    EXPECT_EQ(t.Text(1), "one two |three |four five six ");
}

TEST(TextActions, RemovingAnEmptyBlockKeepsItsPlaceButNotItsParagraphs)
{
    TextPages t;
    TextBlock& block = t.Pos(1).GetBlock();
    const Point origin = block.GetOrigin();
    const float width = block.GetSize().width;
    TextBlockAction remove(t.Pos(1));
    EXPECT_FALSE(remove.forward);
    remove.Do(&t.document);
    EXPECT_EQ(t.Text(), "abcde fgh ij klm no ");
    remove.Undo(&t.document);
    const TextBlock& back = t.Pos(1).GetBlock();
    EXPECT_EQ(back.GetOrigin(), origin);
    EXPECT_EQ(back.GetSize().width, width);
    EXPECT_EQ(back.GetSize().height, 0.0f);
    EXPECT_EQ(back.GetParagraphCount(), 0);
}

// Undo and redo may change a page the view does not show: every step that changes runs or blocks
// stops a drawing of its page first and lets none start until it is done.
TEST(TextActions, EveryStepHoldsTheRenderingOffItsPage)
{
    auto manager = std::make_unique<GateManager>();
    GateManager* gate = manager.get();
    TextPages t(std::move(manager));
    CountingTarget target;
    const WindowRect visible{0, 0, 300, 800};
    std::vector<std::unique_ptr<RollableAction>> actions;
    auto keep = [&](std::unique_ptr<RollableAction> action) -> RollableAction& {
        actions.push_back(std::move(action));
        return *actions.back();
    };
    struct Case
    {
        const char* name;
        std::function<void()> step;
    };
    Document* document = &t.document;
    const std::vector<Case> cases{
        {"a symbol inserted",
         [&] { keep(std::make_unique<SymbolAction>(t.Pos(0, 0, 0, 0, 1), u'x')).Do(document); }},
        {"a word removed", [&] { keep(std::make_unique<WordAction>(t.Pos(0, 0, 2))).Do(document); }},
        {"the word put back", [&] { actions.back()->Undo(document); }},
        {"a part scaled",
         [&] { keep(std::make_unique<WordPartScaleAction>(t.Pos(0, 0, 0, 0), 2.0f)).Do(document); }},
        {"a block laid out",
         [&] { keep(std::make_unique<UpdateTextBlockAction>(false, t.Pos(0))).Do(document); }},
        {"a block turned",
         [&] { keep(std::make_unique<ChangeTextBlockRotate>(*t.pages, 0, 10.0f, 0)).Do(document); }},
        {"a block removed", [&] { keep(std::make_unique<RemoveTextBlocksAction>(t.Pos(1))).Do(document); }},
        {"the block put back", [&] { actions.back()->Undo(document); }},
        {"blocks merged", [&] { keep(std::make_unique<MergeTextBlocksAction>(t.Pos(0), 2)).Do(document); }},
        {"the merge undone", [&] { actions.back()->Undo(document); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.PageAt(0).Invalidate();
        int32_t index = 0;
        float zoom = 100.0f, rotation = 0.0f;
        EXPECT_FALSE(t.document.DrawOnScreen(index, &target, zoom, rotation, visible));
        ASSERT_TRUE(gate->WaitHeld()); // the render thread is drawing the page now
        c.step();
        EXPECT_TRUE(t.document.IsRenderThreadIdle());
        EXPECT_EQ(t.document.GetRenderThread().GetExitCode(), RenderThread::kAbandoned);
    }
    gate->Release(true);
    // The word came back without its parts, as a recorder that had not emptied it first gets it.
    EXPECT_EQ(t.Text(), "axbcde fgh  klm no |pq rst ");
}

// A word typed, a word deleted and a part split through the actions, saved: pdftotext reads the
// page's new text, each word where the layout put it.
TEST(TextActions, EditedTextSavesAsPeersReadIt)
{
    TextPages t;
    Recorder recorder(t.document, {t.Pos(0), t.Pos(1)});
    recorder.Add(std::make_unique<WordAction>(t.Pos(1, 0, 0), t.Pos(1, 0, 0).GetWord().GetTrailer()));
    recorder.Add(std::make_unique<WordPartAction>(t.Pos(1, 0, 0, 0), t.Pos(1, 0, 1, 0).GetPart()));
    recorder.Add(std::make_unique<SymbolAction>(t.Pos(1, 0, 0, 0, 0), u'x'));
    recorder.Add(std::make_unique<SymbolAction>(t.Pos(1, 0, 0, 0, 1), u'y'));
    for (int k = 0; k < 3; ++k)
        recorder.Add(std::make_unique<SymbolAction>(t.Pos(0, 0, 1, 0, 0)));
    recorder.Add(std::make_unique<WordPartAction>(t.Pos(0, 0, 1, 0)));
    recorder.Add(std::make_unique<WordAction>(t.Pos(0, 0, 1)));
    recorder.Add(std::make_unique<WordPartAction>(t.Pos(0, 0, 0, 1), t.Pos(0, 0, 0, 0).GetPart()));
    recorder.Add(std::make_unique<MoveSymbolsAction>(t.Pos(0, 0, 0, 0), t.Pos(0, 0, 0, 1), 3));
    const std::unique_ptr<RollableAction> edit = recorder.Finish();
    ASSERT_EQ(t.Text(), "abcde ij klm no |xy pq rst ");

    const std::filesystem::path saved = t.folder / "saved.pdf";
    ASSERT_EQ(t.document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
    const ProcessResult text = RunProcess({"pdftotext", "-f", "1", "-l", "1", saved.string(), "-"}, 60);
    ASSERT_EQ(text.exitCode, 0) << text.errorOutput;
    EXPECT_NE(text.output.find("abcde ij"), std::string::npos) << text.output;
    // The block keeps its width: "rst" goes to a second line.
    EXPECT_NE(text.output.find("xy pq\nrst"), std::string::npos) << text.output;
    EXPECT_EQ(text.output.find("fgh"), std::string::npos) << text.output;
}

} // namespace
