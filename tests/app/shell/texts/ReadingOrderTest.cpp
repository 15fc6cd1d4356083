#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "app/shell/core/texts/ReadingOrder.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/text/TextBlock.h"
#include "engine/editing/text/TextBlockVector.h"
#include "tests/support/Corpus.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::App;

namespace {

ReadingOrderPlace Text(float left, float top, float height)
{
    return {left, top, height};
}

ReadingOrderPlace Image(float left, float top)
{
    return {left, top, std::nullopt};
}

} // namespace

TEST(ReadingOrder, HigherFirstThenLeftAmongLevelItems)
{
    const struct
    {
        const char* name;
        ReadingOrderPlace a;
        ReadingOrderPlace b;
        bool aBeforeB;
        bool bBeforeA;
    } cases[] = {
        // Two texts of height 10 are level within 1 point: left to right.
        {"texts level within the tolerance", Text(50, 100, 10), Text(10, 99.2f, 10), false, true},
        {"texts level at exactly the tolerance", Text(50, 100, 10), Text(10, 99, 10), false, true},
        {"texts beyond the tolerance", Text(50, 100, 10), Text(10, 98.9f, 10), true, false},
        {"the tolerance grows with both heights", Text(50, 100, 30), Text(10, 98.5f, 10), false, true},
        // Images, and an image beside a text, compare their tops exactly.
        {"images a hair apart", Image(50, 100), Image(10, 99.99f), true, false},
        {"an image beside a text", Text(50, 100, 40), Image(10, 99.5f), true, false},
        {"images level", Image(50, 100), Image(10, 100), false, true},
        {"equal places, texts", Text(10, 100, 10), Text(10, 100, 10), false, false},
        {"equal places, images", Image(10, 100), Image(10, 100), false, false},
        {"a text without height", Text(50, 100, 0), Text(10, 99.99f, 0), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsBeforeInReadingOrder(c.a, c.b), c.aBeforeB);
        EXPECT_EQ(IsBeforeInReadingOrder(c.b, c.a), c.bBeforeA);
    }
}

// A page whose content draws its texts out of order (the bottom note first, the radio buttons at
// the top last), sorted as the export to Word sorts it: a stable list sort.
TEST(ReadingOrder, SortsTheTextBlocksOfARealPageTopDown)
{
    Zelk::Document document;
    ASSERT_TRUE(document.Load(ZelkTest::WidePath(std::filesystem::path(ZelkTest::CorpusFolder()) /
                                                 "qpdf_qpdf" / "default-da-q.pdf"),
                              Zelk::DocumentInfoDefaults{}));
    Zelk::Page* page = document.GetPage(0);
    ASSERT_NE(page, nullptr);
    Zelk::TextBlockVector& blocks = Zelk::GetTextBlocks(*page);
    std::list<ExportItem> items;
    for (const Zelk::TextBlock& block : blocks)
        items.push_back({&block, nullptr});
    items.sort([](const ExportItem& a, const ExportItem& b) { return IsBeforeInReadingOrder(a, b); });

    std::vector<std::string> starts;
    for (const ExportItem& item : items)
        starts.push_back(item.textBlock->GetText().ToUtf8().substr(0, 12));
    // The address stands a short line under the green border's note: a paragraph of its block.
    EXPECT_EQ(starts, (std::vector<std::string>{"radio button", "Thick green ", "<- Formy fie",
                                                "<- Rot-ccw f", "Arrow to the", "<- Drawn rec"}));
    for (auto previous = items.begin(), next = std::next(previous); next != items.end(); ++previous, ++next) {
        EXPECT_FALSE(IsBeforeInReadingOrder(*next, *previous));
        EXPECT_GE(ReadingOrderPlaceOf(*previous).top, ReadingOrderPlaceOf(*next).top);
        EXPECT_GT(*ReadingOrderPlaceOf(*next).textHeight, 5.0f);
    }
}
