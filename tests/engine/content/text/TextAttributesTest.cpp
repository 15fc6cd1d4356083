/*
 * Checks how the attributes of several text runs fold into one set that keeps what they share. The
 * first test merges pairs built by hand and compares each result as one string; the second reads
 * two runs from a loaded page and merges them in turn. Where the two sides disagree, a field falls
 * back to an empty name, style 0, size -1 or colour 0. An empty set takes the other side whole
 * instead.
 */
#include "engine/content/text/TextAttributes.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/document/pages/Page.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"

using namespace Zelk;

namespace {

std::string Describe(const TextAttributes& a)
{
    // The first name is wrapped in std::string because two char pointers cannot be added. The
    // black of times12, 0xFF000000, prints in decimal as 4278190080.
    return std::string(a.fontName.GetData()) + "|" + a.secondName.GetData() + "|" + std::to_string(a.style) +
           "|" + ZelkTest::ShortNumber(a.size) + "|" + std::to_string(a.color);
}

} // namespace

TEST(TextAttributes, MergeFoldsFieldByField)
{
    const TextAttributes empty;
    const TextAttributes times12 = TextAttributes::FromFont(CAString("Times"), 5, 12.0f, 0xFF000000u);
    TextAttributes onlySize;
    onlySize.size = 12.0f;
    onlySize.color = 0xFF00FF00u;
    TextAttributes named;
    // With just the name set, Merge compares instead of copying: the shared Times survives, but
    // style 5, size 12 and the black do not carry over.
    named.fontName = CAString("Times");
    TextAttributes second = times12;
    second.secondName = CAString("Alt");
    const struct
    {
        const char* name;
        TextAttributes into;
        TextAttributes other;
        const char* merged;
    } cases[] = {
        {"empty takes the other", empty, times12, "Times||5|12|4278190080"},
        {"12.000 and 12.005 agree", times12,
         TextAttributes::FromFont(CAString("Times"), 5, 12.005f, 0xFF000000u), "Times||5|12|4278190080"},
        {"12.0 and 12.02 differ", times12,
         TextAttributes::FromFont(CAString("Times"), 5, 12.02f, 0xFF000000u), "Times||5|-1|4278190080"},
        {"a set name is not empty: size stays mixed", named, times12, "Times||0|-1|0"},
        {"same font, other colour", times12,
         TextAttributes::FromFont(CAString("Times"), 5, 12.0f, 0xFFFF0000u), "Times||5|12|0"},
        {"size and colour only compare field by field", onlySize, times12, "||0|12|0"},
        {"names compare exactly", times12, TextAttributes::FromFont(CAString("times"), 5, 12.0f, 0xFF000000u),
         "||5|12|4278190080"},
        {"styles differ", times12, TextAttributes::FromFont(CAString("Times"), 6, 12.0f, 0xFF000000u),
         "Times||0|12|4278190080"},
        {"second names differ", second, times12, "Times||5|12|4278190080"},
        {"second names agree", second, second, "Times|Alt|5|12|4278190080"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const and Merge changes the set it is called on, so it works on a copy.
        TextAttributes into = c.into;
        EXPECT_EQ(Describe(into.Merge(c.other)), c.merged);
    }
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(onlySize.IsEmpty());
    EXPECT_FALSE(named.IsEmpty());
}

// The runs of a page whose content says font, size and colour: FromRun reads them as the page
// shows them, and merging the runs keeps what they share.
TEST(TextAttributes, FromRunAndMergeRunReadTheRunsOfAPage)
{
    // Both runs reach size 20, by different ways: 10 from Tf doubled by the Tm scale of 2, and 20
    // from Tf with only a Td shift, since the second BT starts again from the identity matrix.
    ZelkTest::AnnotatedFile file(
        {{20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
         {21, "<< /Length 83 >>\nstream\nBT /F1 10 Tf 2 0 0 2 10 10 Tm 1 0 0 rg (A) Tj "
              "ET BT /F1 20 Tf 0 0 1 rg 10 50 Td (B) Tj ET\nendstream"}},
        "[]", "[0 0 200 200]", "/Contents 21 0 R");
    ASSERT_TRUE(file.opened);
    // The fixture's page names no font resources: the runs show in the default font, the same
    // for both.
    Page* page = file.document.GetPage(0);
    ASSERT_NE(page, nullptr);
    page->Load(file.document.GetAcroForm());
    std::vector<const CPhrase*> runs;
    page->GetElements().ForEachLeaf([&](PageElement& element) {
        // The kind is tested first because static_cast checks nothing at run time.
        if (element.GetKind() == kElementTextObject)
            for (const auto& run : static_cast<TextObject&>(element).GetPhrases())
                runs.push_back(run.get());
    });
    ASSERT_EQ(runs.size(), 2u);
    const TextAttributes first = TextAttributes::FromRun(*runs[0]);
    EXPECT_EQ(first.size, 20.0f);
    EXPECT_EQ(first.color, 0xFFFF0000u);
    EXPECT_TRUE(first.secondName.IsEmpty());
    const TextAttributes second = TextAttributes::FromRun(*runs[1]);
    EXPECT_EQ(second.size, 20.0f);
    EXPECT_EQ(second.color, 0xFF0000FFu);
    EXPECT_EQ(second.fontName, first.fontName);

    TextAttributes merged;
    // A set second name makes the target non-empty, so even the first run is folded field by
    // field: it has no second name, which clears this one, while the size of 20 agrees and stays.
    merged.secondName = CAString("kept until a run comes");
    merged.size = 20.0f;
    merged.MergeRun(*runs[0]).MergeRun(*runs[1]);
    EXPECT_TRUE(merged.secondName.IsEmpty());
    EXPECT_EQ(merged.size, 20.0f);
    EXPECT_EQ(merged.color, 0u);
}
