// The editor's records that point into text runs (a symbol, the symbols of a run inside a word,
// a run placed in a line), over runs loaded from real content, and the run edits made through a
// word part.
#include <gtest/gtest.h>

#include <memory>

#include "engine/content/elements/ClipList.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/editing/text/SymbolRef.h"
#include "engine/editing/text/WordPart.h"
#include "engine/editing/text/WordTrailer.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "tests/engine/content/text/TextFixtures.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

using ListError = ZelkList<SymbolRef>::ZelkListException;
using SymbolListError = CPhrase::Symbols::ZelkListException;

// Whether the part holds one reference per symbol of its run, entry k to symbol k.
void ExpectInStep(const WordPart& part)
{
    ASSERT_EQ(part.Size(), part.GetPhrase()->GetSymbolCount());
    for (int32_t k = 0; k < part.Size(); ++k) {
        EXPECT_EQ(part.GetSymbolRef(k).GetPhrase(), part.GetPhrase()) << k;
        EXPECT_EQ(part.GetSymbolRef(k).GetIndex(), k) << k;
    }
}

float WidthOf(const CPhrase& run, char16_t c)
{
    return run.GetTextState().GetFont().GetFont()->GetCharWidth(c) * run.GetTextState().GetFont().GetSize();
}

} // namespace

TEST(SymbolRef, ReadsAndMarksItsSymbol)
{
    TextPage page("BT /F2 10 Tf (Ab) Tj ET");
    CPhrase& run = *page.Text().At(0);
    SymbolRef ref(&run, 0);
    EXPECT_EQ(ref.GetChar(), u'A');
    EXPECT_TRUE(ref.EqualsChar(u'A'));
    EXPECT_FALSE(ref.EqualsChar(u'a'));
    EXPECT_TRUE(ref.EqualsIgnoringCase(u'a'));
    EXPECT_TRUE(ref.EqualsIgnoringCase(u'A'));
    EXPECT_FALSE(ref.EqualsIgnoringCase(u'b'));

    ref.SetSelected(true);
    EXPECT_TRUE(run.GetSymbol(0).selected);
    EXPECT_TRUE(ref.IsSelected());
    EXPECT_FALSE(run.GetSymbol(1).selected);

    ref.Next();
    EXPECT_EQ(ref.GetChar(), u'b');
    EXPECT_EQ(ref.GetRect(), run.GetSymbolRect(1));
    ref.Next();
    EXPECT_THROW(ref.GetChar(), SymbolListError); // past the run
    ref.Previous();
    ref.Previous();
    EXPECT_EQ(ref, SymbolRef(&run, 0));
}

TEST(SymbolRef, CaseFoldingIsTheSameUnderEveryLocale)
{
    TextPage page("BT /F2 10 Tf (\\311) Tj ET"); // É
    SymbolRef ref(page.Text().At(0), 0);
    ASSERT_EQ(ref.GetChar(), u'\u00C9');
    const std::locale before = std::locale::global(std::locale("C.UTF-8"));
    EXPECT_TRUE(ref.EqualsIgnoringCase(u'\u00E9'));
    std::locale::global(std::locale::classic());
    // The C locale's facet lowers ASCII only; the search must not depend on it.
    EXPECT_TRUE(ref.EqualsIgnoringCase(u'\u00E9'));
    EXPECT_FALSE(ref.EqualsIgnoringCase(u'e'));
    std::locale::global(before);
    EXPECT_EQ(LowerCaseUnit(u'\u0130'), u'i');      // dotted capital I: one unit either way
    EXPECT_EQ(LowerCaseUnit(u'\xD835'), u'\xD835'); // a surrogate half stays itself
}

TEST(WordPart, EditsKeepTheReferencesInStepWithTheRun)
{
    TextPage page("BT /F2 10 Tf (AC) Tj ET");
    CPhrase& run = *page.Text().At(0);
    WordPart part(2.0f, &run);
    ExpectInStep(part);

    part.InsertCharAt(u'B', 1);
    EXPECT_EQ(run.GetText().ToUtf8(), "ABC");
    ExpectInStep(part);
    EXPECT_FLOAT_EQ(run.GetWidth(), WidthOf(run, 'A') + WidthOf(run, 'B') + WidthOf(run, 'C'));

    const CSymbol taken = part.RemoveSymbol(0);
    EXPECT_EQ(taken.unicode, u'A');
    EXPECT_EQ(run.GetText().ToUtf8(), "BC");
    ExpectInStep(part);

    part.AppendSymbol(taken);
    EXPECT_EQ(run.GetText().ToUtf8(), "BCA");
    ExpectInStep(part);

    part.DeleteSymbol(1);
    EXPECT_EQ(run.GetText().ToUtf8(), "BA");
    ExpectInStep(part);
    EXPECT_FLOAT_EQ(run.GetWidth(), WidthOf(run, 'B') + WidthOf(run, 'A'));

    // Bad positions change neither list.
    EXPECT_THROW(part.RemoveSymbol(2), ListError);
    EXPECT_THROW(part.DeleteSymbol(-1), ListError);
    EXPECT_THROW(part.InsertCharAt(u'X', 3), ListError);
    EXPECT_EQ(run.GetText().ToUtf8(), "BA");
    ExpectInStep(part);
}

TEST(WordPart, PlaceAndMeasures)
{
    TextPage page("q 0 0 150 80 re W n BT /F2 10 Tf 30 40 Td (AB) Tj (C) Tj ET Q");
    TextObject& text = page.Text();
    CPhrase& run = *text.At(1);
    WordPart part(-3.0f, &run);
    part.SetGapAfter(7.0f);
    EXPECT_EQ(part.GetPhraseIndex(), 1);
    EXPECT_TRUE(part.HasPhrase(&run));
    EXPECT_FALSE(part.HasPhrase(text.At(0)));
    EXPECT_FLOAT_EQ(part.GetAscent(), run.GetAscent() - 3.0f);
    EXPECT_FLOAT_EQ(part.GetDescent(), run.GetDescent() - 3.0f);
    EXPECT_FLOAT_EQ(part.GetGapAfter(), 7.0f);
    EXPECT_EQ(part.GetSize().width, run.GetSize().width);

    // To where the run already stands (its origin less the offset): the clips stay.
    const Point origin = run.GetOrigin();
    ASSERT_NE(text.GetClipList(), nullptr);
    part.MoveTo({origin.x, origin.y + 3.0f});
    EXPECT_NE(text.GetClipList(), nullptr);
    EXPECT_NE(run.GetState().clipList, nullptr);
    // Anywhere else: moved by the offset, the clips kept (the page's clip still cuts the text).
    const auto clips = text.GetClipList();
    part.MoveTo({10.0f, 20.0f});
    EXPECT_NEAR(run.GetOrigin().x, 10.0f, 1e-4);
    EXPECT_NEAR(run.GetOrigin().y, 17.0f, 1e-4);
    EXPECT_EQ(text.GetClipList(), clips);
    EXPECT_NE(text.At(0)->GetState().clipList, nullptr);
    EXPECT_NE(run.GetState().clipList, nullptr);

    std::unique_ptr<CPhrase> loose = run.CopyConstruct();
    loose->SetTextObject(nullptr);
    EXPECT_EQ(WordPart(0.0f, loose.get()).GetPhraseIndex(), -1);
}

TEST(WordTrailer, IndexOfAPageSpaceAndOfAnOwnedOne)
{
    TextPage page("BT /F2 10 Tf (A) Tj (B) Tj (C) Tj ET");
    TextObject& text = page.Text();
    WordTrailer placed;
    placed.InitSimple(text.At(2), 1.5f);
    EXPECT_EQ(placed.GetPhraseIndex(), 2);
    EXPECT_FALSE(placed.HasOwner());
    EXPECT_EQ(placed.GetHost(), nullptr);
    EXPECT_EQ(placed.GetSymbol(), SymbolRef(text.At(2), 0));
    EXPECT_FLOAT_EQ(placed.GetAscent(), text.At(2)->GetAscent() + 1.5f);
    EXPECT_FLOAT_EQ(placed.GetDescent(), text.At(2)->GetDescent() + 1.5f);

    // A new run, not yet in the text object, kept alive by the record beside its anchor.
    std::shared_ptr<CPhrase> fresh(text.At(0)->CloneEmpty());
    {
        WordTrailer kept;
        kept.Init(text.At(1), 0.0f, fresh);
        EXPECT_EQ(fresh.use_count(), 2);
        EXPECT_TRUE(kept.HasOwner());
        EXPECT_EQ(kept.GetOwner(), fresh);
        EXPECT_EQ(kept.GetPhrase(), fresh.get());
        EXPECT_EQ(kept.GetHost(), text.At(1));
        EXPECT_EQ(kept.GetPhraseIndex(), 1);
        // An anchor that left the text object: the new run goes at the end.
        std::unique_ptr<CPhrase> anchor = text.RemovePhrase(text.At(1));
        EXPECT_EQ(kept.GetPhraseIndex(), 2);
        text.InsertAt(std::move(anchor), 1);
        // A copy of the trailer is one more holder.
        WordTrailer copy = kept;
        EXPECT_EQ(fresh.use_count(), 3);
    }
    EXPECT_EQ(fresh.use_count(), 1);

    // Placing a run in its line.
    WordTrailer line;
    line.InitSimple(text.At(0), -2.0f);
    line.MoveTo({50.0f, 60.0f});
    EXPECT_NEAR(text.At(0)->GetOrigin().x, 50.0f, 1e-4);
    EXPECT_NEAR(text.At(0)->GetOrigin().y, 58.0f, 1e-4);
    EXPECT_EQ(line.GetSize().height, text.At(0)->GetSize().height);
}
