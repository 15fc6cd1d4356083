// What a file can make the loader and the drawing keep is bounded: q nested past the budget of
// saved states is counted, not saved; a clip added to a list continues it (a chain of links, not a
// copy per clip, taken apart without recursion); and clips shared by many elements, or more than
// cairo keeps as shapes, still clip as mutool clips.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/canvas/DrawingBudgets.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/ContentLoadContext.h"
#include "engine/content/elements/GraphicsObject.h"
#include "tests/engine/content/elements/ElementsTestSupport.h"
#include "tests/engine/content/operators/OperatorTestSupport.h"
#include "tests/support/ContentPictures.h"
#include "tests/support/FileChecks.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

float LineWidthOf(const PageElement* element)
{
    return static_cast<const GraphicsObject*>(element)->GetState().lineWidth;
}

TEST(DrawingBounds, QPastTheSavedStatesBudgetIsCountedAndItsQRestoresNothing)
{
    ScratchFolder folder("bounds-nesting");
    ContentPageLayout layout;
    WriteFile(folder / "page.pdf", ContentPagePdf(layout));
    LoadedContentPage page(folder / "page.pdf");
    // Level i sets the line width i; q number i saves the width i - 1.
    const int budget = static_cast<int>(kBudgetSavedStates);
    const int extra = 50;
    std::string content = "0.5 w ";
    for (int i = 1; i <= budget + extra; ++i)
        content += "q " + std::to_string(i) + " w ";
    content += "0 0 1 1 re S ";
    for (int i = 0; i < extra; ++i)
        content += "Q ";
    content += "0 0 1 1 re S Q 0 0 1 1 re S ";
    for (int i = 1; i < budget; ++i)
        content += "Q ";
    content += "0 0 1 1 re S Q Q 0 0 1 1 re S";
    int32_t index = 0;
    // The content loads to its end and is then reported as not whole.
    EXPECT_THROW(page.root.LoadContent(Parse(content), *page.resources, page.open->file, index),
                 CContent_Stream_Exception);
    ASSERT_EQ(page.root.Count(), 5);
    // The deepest level; the Q of the counted levels restore nothing; the Q of the last saved
    // level restores what it saved; all saved levels closed; Q past the bottom change nothing.
    EXPECT_EQ(LineWidthOf(page.root.At(0)), static_cast<float>(budget + extra));
    EXPECT_EQ(LineWidthOf(page.root.At(1)), static_cast<float>(budget + extra));
    EXPECT_EQ(LineWidthOf(page.root.At(2)), static_cast<float>(budget - 1));
    EXPECT_EQ(LineWidthOf(page.root.At(3)), 0.5f);
    EXPECT_EQ(LineWidthOf(page.root.At(4)), 0.5f);
}

TEST(DrawingBounds, AClipListContinuesTheListItCopiesAndALongChainGoesWithoutRecursion)
{
    const int count = 300000;
    std::shared_ptr<ClipList> first = MarkerList(0);
    std::shared_ptr<ClipList> list = first;
    for (int i = 1; i < count; ++i) {
        std::shared_ptr<ClipList> next = ClipList::Copy(list.get());
        next->Add(std::make_shared<MarkerClip>(i));
        list = std::move(next);
    }
    EXPECT_EQ(list->Count(), count);
    EXPECT_EQ(list->At(0), first->At(0));
    // Each clip is held by its own link only.
    EXPECT_EQ(list->At(0)->GetUseCount(), 1);
    EXPECT_EQ(list->At(count - 1)->GetUseCount(), 1);
    EXPECT_THROW(list->At(count), ZelkList<std::shared_ptr<CClip_Object>>::ZelkListException);
    EXPECT_THROW(list->At(-1), ZelkList<std::shared_ptr<CClip_Object>>::ZelkListException);
    // The lists before a clip was added keep what they had.
    EXPECT_EQ(first->Count(), 1);

    // Written in order, as a copied list would be.
    StateDocument document;
    std::unique_ptr<CText_Params> textState;
    std::shared_ptr<ClipList> two = ClipList::Copy(MarkerList(7).get());
    two->Add(std::make_shared<MarkerClip>(8));
    OperatorList operators;
    two->WriteContent(operators, document.resources, document.document.file, textState);
    EXPECT_EQ(Written(operators), Marker(7) + Marker(8));
    EXPECT_TRUE(ClipList::IsEqual(two.get(), ClipList::Copy(two.get()).get()));

    // A list not held by a shared pointer is copied.
    ClipList plain;
    plain.Add(std::make_shared<MarkerClip>(3));
    const std::shared_ptr<ClipList> copied = ClipList::Copy(&plain);
    EXPECT_EQ(copied->Count(), 1);
    EXPECT_EQ(plain.At(0)->GetUseCount(), 2);

    // Three hundred thousand links released at once, each by the one after it.
    first.reset();
    list.reset();
}

TEST(DrawingBounds, SharedClipsAndClipsPastTheShapeBudgetClipAsMutoolDoes)
{
    ScratchFolder folder("bounds-clips");
    ContentPageLayout layout;
    layout.width = 120;
    layout.height = 90;
    // Elements sharing one triangle clip, each drawn with the clip remembered from the one
    // before; page-sized clips that change nothing; then triangles shrinking towards one corner,
    // more than the canvas keeps as shapes, with an element under each.
    std::string content = "q 10 10 m 60 10 l 35 60 l h W n 0 0 1 rg 0 0 120 90 re f 1 0 0 rg 0 0 40 90 re f ";
    for (int i = 0; i < 100; ++i)
        content += "0 0 120 90 re W n ";
    content += "0 1 0 rg 30 0 20 20 re f Q q ";
    const int triangles = static_cast<int>(kBudgetClipShapes) + 8;
    for (int i = 0; i < triangles; ++i) {
        const int reach = 110 - i;
        content += "60 5 m " + std::to_string(60 + reach / 2) + " 5 l 60 " + std::to_string(5 + reach / 2) +
                   " l h W n " + std::to_string(i % 2) + " 0.5 0.5 rg 60 0 60 90 re f ";
    }
    layout.content = content + "Q";
    const auto pdf = folder / "page.pdf";
    WriteFile(pdf, ContentPagePdf(layout));
    const Picture ours = ContentPicture(pdf, 120, 90, 144);
    std::string where;
    EXPECT_EQ(UnmatchedPixels(ours, MutoolPicture(pdf, 144), "bounds-clips", where), 0) << where;
}

} // namespace

namespace {

std::string Repeated(const std::string& text, size_t times)
{
    std::string all;
    all.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i)
        all += text;
    return all;
}

// A path within both budgets is kept; one subpath or one point past either is dropped whole (it
// paints nothing, and as a clip clips nothing), and the paths after it load as usual. The reader
// keeps no construction operator of a path already past a budget (the operator that passes it
// stays, so that the loader refuses the path) and says that the content is not whole, as the
// loader does once it has loaded the rest.
TEST(DrawingBounds, APathPastThePointOrSubpathBudgetIsDroppedWhole)
{
    ScratchFolder folder("bounds-paths");
    ContentPageLayout layout;
    WriteFile(folder / "page.pdf", ContentPagePdf(layout));
    LoadedContentPage page(folder / "page.pdf");
    const size_t subpaths = 100;
    // 1 + 3 x n points: the first n past the budget.
    const size_t curves = (1000 - 1) / 3 + 1;
    std::string content = Repeated("0 0 m ", subpaths) + "1 w f ";
    content += Repeated("0 0 m ", subpaths + 1) + "f 2 w 0 0 1 1 re f ";
    content += "0 0 m " + Repeated("0 0 1 1 v ", curves) + "f 3 w 0 0 1 1 re f ";
    content += Repeated("0 0 m ", subpaths + 1) + "W n 4 w 0 0 1 1 re f ";
    // Twice the point budget: the line to the thousandth point passes it, the thousand lines
    // after it are not kept.
    content += "0 0 m " + Repeated("1 1 l ", 2000) + "f 5 w 0 0 1 1 re f";
    const int32_t whole = Parse(content).Count();
    // Budgets lowered for the test, so that a content of a few thousand operators reaches them.
    struct Lowered
    {
        Lowered() { SetPathBudgets(1000, 100); }
        ~Lowered() { SetPathBudgets(0, 0); }
    } lowered;
    OperatorList operators;
    EXPECT_THROW(ParseInto(content, operators), CContent_Stream_Exception);
    EXPECT_EQ(operators.Count(), whole - 1000);
    int32_t index = 0;
    EXPECT_THROW(page.root.LoadContent(operators, *page.resources, page.open->file, index),
                 CContent_Stream_Exception);
    ASSERT_EQ(page.root.Count(), 5);
    EXPECT_EQ(LineWidthOf(page.root.At(0)), 1.0f);
    EXPECT_EQ(LineWidthOf(page.root.At(1)), 2.0f);
    EXPECT_EQ(LineWidthOf(page.root.At(2)), 3.0f);
    EXPECT_EQ(LineWidthOf(page.root.At(3)), 4.0f);
    EXPECT_EQ(LineWidthOf(page.root.At(4)), 5.0f);
    const std::shared_ptr<ClipList>& clips =
        static_cast<const GraphicsObject*>(page.root.At(3))->GetState().clipList;
    EXPECT_TRUE(!clips || clips->Count() == 0);
}

} // namespace
