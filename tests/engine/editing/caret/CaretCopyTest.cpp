// The caret's two copies of selected text over the caret fixture: the flowing copy's line breaks
// and ranges, the laid-out copy's columns, lines and groups, and the RTF of both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/editing/caret/Caret.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/editing/caret/CaretFixtures.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

class CaretCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(document.Open(CourierPdf(folder.Path() / "copy.pdf", kCaretPages)));
        list = &document.GetPageList();
    }
    TextIterator At(const TextIndices& indices) const { return TextIterator(*list, indices); }
    TextIterator End() const { return TextIterator(*list, TextIterator::Where::End); }

    ScratchFolder folder{"caret-copy"};
    CountingDocument document;
    PageList* list = nullptr;
    CCaret caret{&document};
};

TEST_F(CaretCopyTest, FlowingCopyBreaksAtParagraphEndsAndBetweenRanges)
{
    struct Case
    {
        const char* name;
        std::vector<CCaret::TextRange> ranges;
        std::u16string text;
    };
    const TextIterator first = At(Ix(0, 0, 0, 0, 0, 0));
    const std::vector<Case> cases{
        // Inside one word: "ne" of "one".
        {"part of a word", {{At(Ix(0, 0, 0, 0, 0, 1)), At(Ix(0, 0, 0, 0, 1, 0))}}, u"ne"},
        // Ending on the last word's trailing space: no line break.
        {"to a paragraph's end", {{first, At(Ix(0, 0, 0, 2, 1, 0))}}, u"one two three"},
        {"into the next paragraph", {{first, At(Ix(2, 0, 0, 0, 1, 0))}}, u"one two three\r\nfour"},
        // Ranges given end first are ordered.
        {"two ranges",
         {{At(Ix(0, 0, 0, 0, 1, 0)), first}, {At(Ix(2, 1, 0, 0, 0, 0)), At(Ix(2, 1, 0, 0, 1, 0))}},
         u"one\r\nsix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUString text;
        CUString rtf;
        caret.CopyTextFlowing(text, rtf, c.ranges);
        EXPECT_EQ(text.View(), c.text);
        // The RTF holds the same words, in order, each a run group or a paragraph break.
        std::u16string words;
        const std::u16string_view all = rtf.View();
        for (size_t at = all.find(u"\\cf"); at != std::u16string_view::npos; at = all.find(u"\\cf", at + 1)) {
            const size_t space = all.find(u' ', at);
            const size_t close = all.find(u'}', space);
            words += all.substr(space + 1, close - space - 1);
        }
        std::u16string expected = c.text;
        std::erase(expected, u'\r');
        std::erase(expected, u'\n');
        EXPECT_EQ(words, expected) << rtf.ToUtf8();
        EXPECT_EQ(rtf.View().substr(0, 15), u"{\\rtf{\\fonttbl{");
        EXPECT_EQ(rtf.View().back(), u'}');
    }
}

TEST_F(CaretCopyTest, LaidOutCopyGroupsPagesAndBreaksLines)
{
    CUString text;
    CUString rtf;
    caret.CopyTextLaidOut(text, rtf, {{At(Ix(0, 0, 0, 0, 0, 1)), End()}});
    // Page 1 from "ne" on: two lines; page 3 a group of its own, "six" far below.
    EXPECT_EQ(text.View(), u"ne two \t\nthree \tfour five \t\nsix \t");
    const std::string written = rtf.ToUtf8();
    EXPECT_EQ(written.rfind("{\\rtf1\\par\\intbl{\\fonttbl{\\f0 Courier;}}{\\colortbl;\\red0\\green0\\blue0;}"
                            "\\trowd\\trautofit1\\cellx",
                            0),
              0u)
        << written;
    // A row per line; a group's last row has no row definition after it.
    EXPECT_NE(written.find("{\\f0\\fs20\\cf1 ne}"), std::string::npos) << written;
    EXPECT_NE(written.find("\\cell\\row}{{\\f0\\fs20\\cf1 four}"), std::string::npos) << written;
    EXPECT_EQ(written.substr(written.size() - 11), "\\cell\\row}}");
}

} // namespace
