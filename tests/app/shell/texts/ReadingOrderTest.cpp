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
    return {left, top, height, std::nullopt, std::nullopt};
}

ReadingOrderPlace Image(float left, float top)
{
    return {left, top, std::nullopt, std::nullopt, std::nullopt};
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

// Items as rectangles (left, top, right, bottom; y grows upwards) in reading order.
TEST(ReadingOrder, ColumnsReadOneAfterTheOther)
{
    const auto box = [](float left, float top, float right, float bottom) {
        return ReadingOrderPlace{left, top, 10.0f, right, bottom};
    };
    // A two-column page: a title over both columns, three paragraphs in each column whose tops
    // line up across the gutter, a figure over both columns below them, two more paragraphs in
    // each column and a centred page number; items given in the page's content order, which mixes
    // them.
    const std::vector<ReadingOrderPlace> twoColumns{
        box(300, 500, 550, 420), // 0: right column, second band
        box(50, 780, 550, 740),  // 1: title
        box(50, 720, 290, 640),  // 2: left column
        box(300, 720, 550, 640), // 3
        box(50, 620, 290, 520),  // 4
        box(300, 620, 550, 520), // 5
        box(50, 500, 290, 420),  // 6
        box(80, 400, 520, 300),  // 7: figure
        box(50, 280, 290, 180),  // 8
        box(300, 280, 550, 180), // 9
        box(50, 160, 290, 80),   // 10
        box(300, 160, 550, 80),  // 11
        box(280, 50, 320, 40),   // 12: page number
    };
    EXPECT_EQ(ReadingOrderOf(twoColumns), (std::vector<size_t>{1, 2, 4, 6, 3, 5, 0, 7, 8, 10, 9, 11, 12}));

    // One column: top down, whatever the widths.
    const std::vector<ReadingOrderPlace> oneColumn{box(50, 500, 550, 400), box(50, 700, 300, 600),
                                                   box(50, 300, 550, 200)};
    EXPECT_EQ(ReadingOrderOf(oneColumn), (std::vector<size_t>{1, 0, 2}));

    // A column of its own inside a column: the left column splits in two again.
    const std::vector<ReadingOrderPlace> nested{box(50, 700, 140, 600), box(160, 700, 290, 600),
                                                box(50, 580, 140, 500), box(300, 700, 550, 500)};
    EXPECT_EQ(ReadingOrderOf(nested), (std::vector<size_t>{0, 2, 1, 3}));

    // A table of contents whose section numbers, titles and page numbers are items of their own:
    // the gap after the narrow column of numbers is no gutter, so each line reads across.
    std::vector<ReadingOrderPlace> contents;
    for (int line = 0; line < 6; ++line) {
        const float top = 700.0f - 14.0f * static_cast<float>(line);
        contents.push_back(box(50, top, 70, top - 10));
        contents.push_back(box(80, top, 200 + 15.0f * static_cast<float>(line), top - 10));
        contents.push_back(box(530, top, 550, top - 10));
    }
    std::vector<size_t> acrossEachLine(contents.size());
    for (size_t index = 0; index < acrossEachLine.size(); ++index)
        acrossEachLine[index] = index;
    EXPECT_EQ(ReadingOrderOf(contents), acrossEachLine);

    // Places without right and bottom edges are points: no columns, top down and left to right.
    EXPECT_EQ(ReadingOrderOf({Image(300, 700), Image(50, 700), Image(50, 500)}),
              (std::vector<size_t>{1, 0, 2}));
    EXPECT_TRUE(ReadingOrderOf({}).empty());
}
