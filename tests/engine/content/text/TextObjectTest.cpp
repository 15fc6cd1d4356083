/*
 * Builds pages from short content strings and checks the text objects that come out of them, both
 * by asking the objects directly and by reading what they write or draw. A content string fixes
 * where its runs lie and which state they carry, so the expected positions follow from its
 * numbers. The writing tests go through WrittenText, and the highlight test reads pixels back from
 * an image.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/images/Image.h"
#include "tests/engine/content/canvas/FakeDevice.h"
#include "tests/engine/content/elements/ElementsTestSupport.h"
#include "tests/engine/content/operators/OperatorTestSupport.h"
#include "tests/engine/content/text/TextFixtures.h"

// Text objects: their list operations, hit tests, writing between BT and ET, the selection
// highlight and their bounds.

using namespace Zelk;
using namespace ZelkTest;

namespace {

using ListError = ZelkList<std::unique_ptr<CPhrase>>::ZelkListException;

// The graphics state stack is new on each call, so the text holds the state changes from the
// defaults, and one call's state does not shorten the output of the next.
std::string WrittenText(TextPage& page, PageElement& element)
{
    OperatorList written;
    GraphicsStateStack stack;
    element.WriteContent(written, *page.resources, stack, page.open->file);
    return Written(written);
}

TEST(TextObject, ListOperationsKeepOwnershipAndOrder)
{
    TextPage page("BT /F2 10 Tf (A) Tj (B) Tj (C) Tj ET");
    TextObject& text = page.Text();
    // The list owns its runs through unique pointers, so these raw pointers serve to identify the
    // runs while they move about in it.
    CPhrase* a = text.At(0);
    CPhrase* b = text.At(1);
    CPhrase* c = text.At(2);
    EXPECT_EQ(a->GetTextObject(), &text);
    EXPECT_EQ(text.IndexOfPhrase(c), 2);

    // Ownership passes to the caller, so b stays valid after it has left the list. Looking up an
    // absent run gives -1, but removing one throws.
    std::unique_ptr<CPhrase> removed = text.RemovePhrase(b);
    EXPECT_EQ(removed.get(), b);
    EXPECT_EQ(text.IndexOfPhrase(b), -1);
    EXPECT_THROW(text.RemovePhrase(b), ListError);

    // After an anchor that is there, and first when the anchor is not.
    text.InsertAfter(a, std::move(removed));
    EXPECT_EQ(text.IndexOfPhrase(b), 1);
    // The stray run is never put in the list, so as an anchor it is not found and the new run goes
    // to index 0, giving first, A, B, C.
    std::unique_ptr<CPhrase> stray = a->CloneEmpty();
    std::unique_ptr<CPhrase> fresh = a->CloneEmpty();
    CPhrase* first = fresh.get();
    text.InsertAfter(stray.get(), std::move(fresh));
    EXPECT_EQ(text.IndexOfPhrase(first), 0);
    std::unique_ptr<CPhrase> last = a->CloneEmpty();
    CPhrase* appended = last.get();
    // Count() is 4 here, and an index equal to the count appends. Index 9 below lies past the end
    // of the five runs and throws.
    text.InsertAt(std::move(last), text.Count());
    EXPECT_EQ(text.IndexOfPhrase(appended), 4);
    EXPECT_THROW(text.InsertAt(a->CloneEmpty(), 9), ListError);

    // This destroys the run that first points to, so that pointer must not be used from here on.
    text.DeletePhraseAt(0);
    EXPECT_EQ(text.IndexOfPhrase(a), 0);
    EXPECT_THROW(text.DeletePhraseAt(text.Count()), ListError);
}

TEST(TextObject, DropClipsTakesTheClipsOffTheRunsAndTheObject)
{
    TextPage page("q 0 0 50 50 re W n BT /F2 10 Tf (A) Tj (B) Tj ET Q");
    TextObject& text = page.Text();
    ASSERT_TRUE(text.GetClipList());
    ASSERT_TRUE(text.At(1)->GetState().clipList);
    // Looking for a capital W finds the clip operator alone, since word spacing is written with a
    // small w, as Tw.
    EXPECT_NE(WrittenText(page, text).find("W"), std::string::npos);
    text.DropClips();
    EXPECT_FALSE(text.GetClipList());
    EXPECT_FALSE(text.At(0)->GetState().clipList);
    EXPECT_EQ(WrittenText(page, text).find("W"), std::string::npos);
}

TEST(TextObject, TheEarlierOfTwoOverlappingRunsIsHit)
{
    // Both baselines are at y 20, with the runs starting at x 20 and 22. The point (24, 22) is
    // therefore 4 and 2 units into them and 2 above the baseline.
    TextPage page("BT /F2 10 Tf 20 20 Td (AAA) Tj 1 0 0 1 22 20 Tm (BBB) Tj ET");
    TextObject& text = page.Text();
    PageElement* hit = nullptr;
    int32_t stamp = 0;
    const int32_t before = PageElementHitCounter::Current();
    EXPECT_TRUE(text.HitTest({24.0f, 22.0f}, hit, stamp));
    EXPECT_EQ(hit, text.At(0));
    EXPECT_EQ(stamp, before + 2); // the object counts once, the run once
    hit = nullptr;
    EXPECT_FALSE(text.HitTest({5.0f, 5.0f}, hit, stamp));
    EXPECT_EQ(hit, nullptr);
}

TEST(TextObject, WritesTheFirstRunsStateBeforeBTAndNothingWithoutRuns)
{
    TextPage page("1 0 0 rg BT /F2 10 Tf 2 Tc 10 20 Td (A) Tj 0 0 1 rg (B) Tj ET");
    const std::string text = WrittenText(page, page.Text());
    // With a start position of 0, rfind can match only at the very beginning, so this demands that
    // the red fill comes first.
    EXPECT_EQ(text.rfind("1 0 0 rg", 0), 0u) << text;
    const size_t bt = text.find("BT");
    ASSERT_NE(bt, std::string::npos);
    EXPECT_LT(text.find("1 0 0 rg"), bt);
    EXPECT_GT(text.find("0 0 1 rg"), bt);
    EXPECT_NE(text.find("/F2 10 Tf"), std::string::npos) << text;
    EXPECT_NE(text.find("2 Tc"), std::string::npos) << text;
    EXPECT_NE(text.find("1 0 0 1 10 20 Tm"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 3), "ET\n") << text;

    // Made by hand because the loader drops a text object without runs at ET. Not even an empty BT
    // and ET pair may be written for it.
    TextObject empty(nullptr);
    EXPECT_EQ(WrittenText(page, empty), "");
    const Rectangle none = empty.GetBoundingRect();
    EXPECT_TRUE(none.IsEmpty());
}

TEST(TextObject, BoundsUniteTheRuns)
{
    // The second Td counts from the start of the line, so B begins at (10 + 50, 20 + 30) = (60,
    // 50). It lies above and to the right of A, which gives the union its lower left corner from A
    // and its upper right one from B.
    TextPage page("BT /F2 10 Tf 10 20 Td (A) Tj 50 30 Td (B) Tj ET");
    const Rectangle bounds = page.Text().GetBoundingRect();
    const Rectangle a = page.Text().At(0)->GetBoundingRect();
    const Rectangle b = page.Text().At(1)->GetBoundingRect();
    EXPECT_FLOAT_EQ(bounds.x1, a.x1);
    EXPECT_FLOAT_EQ(bounds.y1, a.y1);
    EXPECT_FLOAT_EQ(bounds.x2, b.x2);
    EXPECT_FLOAT_EQ(bounds.y2, b.y2);
}

TEST(TextObject, TheHighlightInvertsTheBoxesOfTheSelectedSymbols)
{
    TextPage page("BT /F2 20 Tf 10 10 Td (AB) Tj ET");
    TextObject& text = page.Text();
    std::shared_ptr<Image> image = Image::Create(100, 50, PixelFormat::Argb32);
    CairoCanvas canvas(image);
    canvas.Clear(0xFFFFFFFFu);
    // Flips the y axis, y' = 50 - y, so pixel row 35 is at y 15, 5 units above the baseline at 10.
    canvas.MatrixRef().SetValues(1, 0, 0, -1, 0, 50);
    DrawContext context{&canvas};
    CairoSurface surface = image->GetSurface();
    text.DrawHighlight(context);
    EXPECT_EQ(Zelk::Test::PixelAt(surface.get(), 12, 35), 0xFFFFFFFFu); // nothing selected

    CPhrase& run = *text.At(0);
    run.GetSymbol(1).selected = true;
    text.DrawHighlight(context);
    // B starts where A's advance ends, and the samples are taken 3 pixels into B and 3 pixels past
    // it. Inverting turns white to black and leaves the alpha at FF.
    const float start = 10 + run.GetSymbol(0).advance;
    EXPECT_EQ(Zelk::Test::PixelAt(surface.get(), 12, 35), 0xFFFFFFFFu);                          // A
    EXPECT_EQ(Zelk::Test::PixelAt(surface.get(), static_cast<int>(start) + 3, 35), 0xFF000000u); // B
    EXPECT_EQ(Zelk::Test::PixelAt(surface.get(), static_cast<int>(start + run.GetSymbol(1).advance) + 3, 35),
              0xFFFFFFFFu);
}

} // namespace
