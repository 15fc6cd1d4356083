// Equality of page elements across pages: clip lists, text runs and their fonts, text objects in
// any run order, and image elements by kind, matrix, picture and clips; the same test on the
// running heads and pictures of real multi-page files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/editing/headers/ElementEquality.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/editing/headers/HeaderFixtures.h"
#include "tests/support/Corpus.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// A clip that is not a path clip; what it clips does not matter to the comparison.
class OtherClip final : public CClip_Object
{
public:
    // The kind handed to the base class marks this as something other than a path clip.
    OtherClip() : CClip_Object(kTextClip) {}
    void Apply(const DrawContext&) override {}
    void Highlight(const DrawContext&) override {}
    void WriteContent(OperatorList&, PageRepository&, CPDF_File&, std::unique_ptr<CText_Params>&) override {}
};

// The font is set once for all the runs, so they share one text object. The name has to be a font
// resource of the test file; "F1" and "F2" are the ones used here.
std::string Text(const std::string& runs, const std::string& font = "F1")
{
    return "BT /" + font + " 12 Tf " + runs + " ET";
}

// A run of the text at (x, y) in F1 at size 12.
std::string ShowAt(const std::string& text, const std::string& x, const std::string& y)
{
    // Tm sets the text matrix outright, so a run's place does not depend on the runs before it and
    // they can be shuffled. The trailing space lets runs be joined. Coordinates are strings so
    // that "20.02" reaches the file as written, and the text must not hold unescaped parentheses
    // or backslashes.
    return "1 0 0 1 " + x + " " + y + " Tm (" + text + ") Tj ";
}

// A document of the pages, opened.
struct Pages
{
    // Each string becomes the content stream of one page, in order, so an index into the vector is
    // also the page index.
    explicit Pages(const std::vector<std::string>& contents)
    {
        EXPECT_TRUE(document.Open(HeaderPagesPdf(folder / "pages.pdf", contents)));
    }
    Page& operator[](int32_t index)
    {
        Page* page = document.GetPage(index);
        EXPECT_NE(page, nullptr);
        return *page;
    }
    // The first element of the kind on the page.
    template <typename Element = PageElement> Element& First(int32_t index, int32_t kind)
    {
        std::vector<Element*> found = ElementsOf<Element>((*this)[index], kind);
        // A function returning a reference cannot use ASSERT. This names the page, and at(0) below
        // then throws on an empty vector, which ends the test.
        EXPECT_FALSE(found.empty()) << "page " << index;
        return *found.at(0);
    }

    // Declared before the document because the document's file is written into it. Members are
    // destroyed in reverse order, so the document goes before its folder.
    ScratchFolder folder{"element-equality"};
    CountingDocument document;
};

} // namespace

TEST(ElementEquality, ClipListsCompareAbsentAsEmptyAndOtherClipsAsEqual)
{
    // Page 0 and 1 clip to the same square, page 2 to a taller one; page 3 does not clip.
    const std::string text = Text(ShowAt("A", "20", "20"));
    Pages pages({"0 0 100 100 re W n " + text, "0 0 100 100 re W n " + text, "0 0 100 101 re W n " + text,
                 "0 0 100 100 re W n 0 0 50 50 re W n " + text});
    const ClipList* square = pages.First<TextObject>(0, kElementTextObject).GetClipList().get();
    const ClipList* sameSquare = pages.First<TextObject>(1, kElementTextObject).GetClipList().get();
    const ClipList* taller = pages.First<TextObject>(2, kElementTextObject).GetClipList().get();
    // Page 3 clips twice before its text, first to the same square as page 0. The two lists
    // therefore differ in length though they begin alike.
    const ClipList* twoSquares = pages.First<TextObject>(3, kElementTextObject).GetClipList().get();
    ASSERT_TRUE(square && sameSquare && taller && twoSquares);
    // One clip exactly, so the cases with the square compare a single path and not a longer list.
    ASSERT_EQ(square->Count(), 1);

    const ClipList empty;
    ClipList other;
    // The two lists hold separate clip objects, so their equality cannot come from sharing a
    // pointer.
    other.Add(std::make_shared<OtherClip>());
    ClipList anotherOther;
    anotherOther.Add(std::make_shared<OtherClip>());

    // Unlike pairs such as a path and another clip stand in both orders, because the answer must
    // not depend on which list comes first.
    const struct
    {
        const char* name;
        const ClipList* first;
        const ClipList* second;
        bool equal;
    } cases[] = {
        {"none and none", nullptr, nullptr, true},
        {"none and empty", nullptr, &empty, true},
        {"empty and none", &empty, nullptr, true},
        {"none and a clip", nullptr, square, false},
        {"a clip and none", square, nullptr, false},
        {"equal squares of two pages", square, sameSquare, true},
        {"another path", square, taller, false},
        {"other lengths", square, twoSquares, false},
        {"two clips that are no paths", &other, &anotherOther, true},
        {"a path and another clip", square, &other, false},
        {"another clip and a path", &other, square, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClipListsEqual(c.first, c.second), c.equal) << c.name;
}

TEST(ElementEquality, RunFontsCompareSizeNameAndColourButNotAlpha)
{
    // Text and place are the same on all four pages, which leaves colour on page 2 and font on
    // page 3 as the only differences from page 0.
    Pages pages({Text(ShowAt("Same", "20", "20")), Text(ShowAt("Same", "20", "20")),
                 "1 0 0 rg " + Text(ShowAt("Same", "20", "20")), Text(ShowAt("Same", "20", "20"), "F2")});
    const CPhrase& base = *RunsOf(pages[0]).at(0);
    const CPhrase& twin = *RunsOf(pages[1]).at(0);
    const CPhrase& red = *RunsOf(pages[2]).at(0);
    const CPhrase& times = *RunsOf(pages[3]).at(0);

    // The variants are copies of the twin, so altering them leaves the runs on the pages as they
    // were.
    std::unique_ptr<CPhrase> halfOpaque = twin.CopyConstruct();
    halfOpaque->GetState().fillAlpha = 0.5f;
    std::unique_ptr<CPhrase> larger = twin.CopyConstruct();
    larger->TextStateRef().GetFont().SetSize(larger->GetTextState().GetFont().GetSize() + 0.0001f);
    // Guards the case below: had the step of 0.0001 been lost in float rounding, the two sizes
    // would be equal and the case would test nothing.
    ASSERT_NE(larger->GetScaledFontSize(), base.GetScaledFontSize());

    const struct
    {
        const char* name;
        const CPhrase& other;
        bool equal;
    } cases[] = {
        {"the same on another page", twin, true},
        {"only the alpha differs", *halfOpaque, true},
        {"size larger by 0.0001", *larger, false},
        {"red", red, false},
        {"another font", times, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunFontsEqual(base, c.other), c.equal) << c.name;
        EXPECT_EQ(RunFontsEqual(c.other, base), c.equal) << c.name;
    }
}

TEST(ElementEquality, RunsCompareTextPlaceFontAndOrientation)
{
    // Each page from 2 on departs from page 0 in its own way. "Hand" is as long as "Head", so
    // length alone cannot tell them apart; the matrix with -1 first mirrors the run across, and 0
    // 1 -1 0 turns it a quarter about the same origin.
    Pages pages({Text(ShowAt("Head", "20", "150")), Text(ShowAt("Head", "20", "150")),
                 Text(ShowAt("Hand", "20", "150")), Text(ShowAt("Head", "20.02", "150")),
                 Text("-1 0 0 1 60 150 Tm (Head) Tj"), Text("0 1 -1 0 20 150 Tm (Head) Tj"),
                 Text(ShowAt("Head", "20", "150"), "F2")});
    const CPhrase& base = *RunsOf(pages[0]).at(0);
    const struct
    {
        const char* name;
        int32_t page;
        bool equal;
    } cases[] = {
        {"the same on another page", 1, true},
        {"other text", 2, false},
        {"moved by 0.02", 3, false},
        {"mirrored", 4, false},
        {"turned", 5, false},
        {"another font", 6, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunsEqual(base, *RunsOf(pages[c.page]).at(0)), c.equal) << c.name;
}

TEST(ElementEquality, TextObjectsTakeTheirRunsInAnyOrderButCountDuplicates)
{
    const std::string alpha = ShowAt("Alpha", "20", "150");
    const std::string beta = ShowAt("Beta", "20", "130");
    // The duplicate case is the demanding one: both sides have three runs, and every run of either
    // side has an equal on the other. Only pairing each run off once shows that one side has two
    // Alphas and the other two Betas.
    const struct
    {
        const char* name;
        std::string first;
        std::string second;
        bool equal;
    } cases[] = {
        {"the same order", Text(alpha + beta), Text(alpha + beta), true},
        {"another order", Text(alpha + beta), Text(beta + alpha), true},
        {"a duplicate against another run", Text(alpha + alpha + beta), Text(alpha + beta + beta), false},
        {"duplicates on both sides", Text(alpha + alpha + beta), Text(beta + alpha + alpha), true},
        {"one run more", Text(alpha + beta), Text(alpha + beta + beta), false},
        {"a run moved", Text(alpha + beta), Text(alpha + ShowAt("Beta", "20", "130.5")), false},
        {"half opaque", Text(alpha + beta), "/Half gs " + Text(beta + alpha), true},
        {"clipped", Text(alpha + beta), "0 0 100 100 re W n " + Text(alpha + beta), false},
    };
    // Case i fills pages 2i and 2i + 1, so the case at index 4 stands on pages 8 and 9. The loop
    // below relies on this layout.
    std::vector<std::string> contents;
    for (const auto& c : cases) {
        contents.push_back(c.first);
        contents.push_back(c.second);
    }
    Pages pages(contents);
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i) {
        const TextObject& first = pages.First<TextObject>(2 * i, kElementTextObject);
        const TextObject& second = pages.First<TextObject>(2 * i + 1, kElementTextObject);
        EXPECT_EQ(TextObjectsEqual(first, second), cases[i].equal) << cases[i].name;
        // The swapped call matters when one side has more runs or other duplicates, where a search
        // from one side only could miss the difference.
        EXPECT_EQ(TextObjectsEqual(second, first), cases[i].equal) << cases[i].name << ", turned round";
    }
}

TEST(ElementEquality, ImagesCompareKindPictureMatrixWithinAHundredthAndClips)
{
    // The q opened here must be closed by a Q after the image operator. The matrix puts the
    // picture on 100 to 140 by 20 to 50.
    const std::string place = "q 40 0 0 30 100 20 cm ";
    // Two by two pixels of three 8-bit components make 12 bytes. The length is passed to
    // std::string because the data holds zero bytes, at which a plain literal would end.
    const std::string inlineImage = "BI /W 2 /H 2 /CS /RGB /BPC 8 ID " +
                                    std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x80\x80\x80", 12) +
                                    " EI";
    Pages pages({place + "/Im1 Do Q", place + "/Im1 Do Q", place + "/Im2 Do Q", place + "/Im3 Do Q",
                 "q 40 0 0 30 100 20.02 cm /Im2 Do Q", "0 0 90 90 re W n " + place + "/Im2 Do Q",
                 place + inlineImage + " Q", place + inlineImage + " Q"});
    PageElement& base = pages.First(0, kElementRasterImage);
    // The moved and clipped pages draw /Im2, which the second case finds equal to /Im1. Their
    // inequality therefore comes from the place or the clip and not from the picture.
    const struct
    {
        const char* name;
        PageElement& other;
        bool equal;
    } cases[] = {
        {"the same image object on another page", pages.First(1, kElementRasterImage), true},
        {"another image object of the same pixels", pages.First(2, kElementRasterImage), true},
        {"one pixel differs", pages.First(3, kElementRasterImage), false},
        {"moved by 0.02", pages.First(4, kElementRasterImage), false},
        {"clipped", pages.First(5, kElementRasterImage), false},
        {"an inline image of the same pixels", pages.First(6, kElementInlineImage), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageElementsEqual(base, c.other), c.equal) << c.name;
        EXPECT_EQ(ImageElementsEqual(c.other, base), c.equal) << c.name;
    }
    // Two inline images do equal each other, so the last case above fails on the difference in
    // kind.
    EXPECT_TRUE(ImageElementsEqual(pages.First(6, kElementInlineImage), pages.First(7, kElementInlineImage)));

    // Each of the six matrix values off by less than 0.01 is the same place; by 0.02 it is not.
    auto& moved = static_cast<GraphicsObject&>(pages.First(2, kElementRasterImage));
    // The matrix that place sets on both pages, the starting point for each variation below.
    const float values[] = {40, 0, 0, 30, 100, 20};
    // One comparison object serves every round, so its verdict on the picture has to stay right
    // while the matrix of the same element keeps changing.
    ImageComparison pass;
    for (int value = 0; value < 6; ++value)
        for (const auto& [delta, equal] : {std::pair{0.009f, true}, std::pair{0.02f, false}}) {
            // A fresh copy each round keeps the offsets from adding up: only one value is ever
            // off, for example 100.009 in place of 100.
            float v[6];
            std::copy(std::begin(values), std::end(values), v);
            v[value] += delta;
            moved.GetState().ctm.SetValues(v[0], v[1], v[2], v[3], v[4], v[5]);
            EXPECT_EQ(pass.ImageElementsEqual(base, moved), equal)
                << "value " << value << " off by " << delta;
            // The picture is judged apart from its place, so it stays the same even where the
            // elements are unequal.
            EXPECT_TRUE(pass.SamePicture(base, moved)) << "value " << value << " off by " << delta;
        }
}

namespace {

// The text of a text object's runs, one after the other.
std::string TextOf(const TextObject& text)
{
    // Runs are joined without a separator, so a heading split into pieces such as "National " and
    // "Hydro" is still found.
    std::string all;
    for (const std::unique_ptr<CPhrase>& run : text.GetPhrases())
        all += run->GetText().ToUtf8();
    return all;
}

// Page indices count from 0, unlike the page numbers PrintTo shows.
struct RepeatedContent
{
    const char* file;
    int32_t first;
    int32_t second;
    const char* heading; // a piece of the running head or foot
    int32_t pictures;    // the pictures that repeat
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RepeatedContent. Without it a parameter would be printed as raw bytes.
void PrintTo(const RepeatedContent& content, std::ostream* out)
{
    *out << content.file << " pages " << content.first + 1 << " and " << content.second + 1;
}

class RepeatedContentTest : public ::testing::TestWithParam<RepeatedContent>
{
};

} // namespace

// A running head or foot stands on both pages as text objects that are equal; moved by 0.02 on
// one page, it is not. The pictures that repeat (their own image objects on every page) are equal
// too, and not when moved.
TEST_P(RepeatedContentTest, RunningHeadsAndPicturesAreEqualAcrossPagesAndNotWhenMoved)
{
    const RepeatedContent& content = GetParam();
    const std::string path = CorpusFolder() + "/" + content.file;
    // The corpus files are optional: a missing one skips the test instead of failing it.
    if (!fs::exists(path))
        GTEST_SKIP() << "no corpus";
    CountingDocument document;
    ASSERT_TRUE(document.Open(path));
    Page* first = document.GetPage(content.first);
    Page* second = document.GetPage(content.second);
    ASSERT_TRUE(first && second);

    // Only the first page's text is searched for the heading; equality then vouches for the
    // partner. If several pairs match, the last one found is kept, and any of them will do.
    TextObject* head = nullptr;
    TextObject* partner = nullptr;
    for (TextObject* text : TextObjectsOf(*first)) {
        if (TextOf(*text).find(content.heading) == std::string::npos)
            continue;
        for (TextObject* other : TextObjectsOf(*second))
            if (TextObjectsEqual(*text, *other)) {
                head = text;
                partner = other;
            }
    }
    ASSERT_TRUE(head) << "no equal text object holding \"" << content.heading << "\"";
    EXPECT_TRUE(TextObjectsEqual(*partner, *head));
    // Shifts every run of the partner in the loaded document. This comes after both equality
    // checks, since it spoils the match for good.
    for (const std::unique_ptr<CPhrase>& run : partner->GetPhrases())
        run->GetState().ctm.Translate(0.0f, 0.02f, false);
    EXPECT_FALSE(TextObjectsEqual(*head, *partner)) << "moved by 0.02";

    ImageComparison pass;
    int32_t pictures = 0;
    // Each picture of the second page is counted at its first equal on the other page. The break
    // keeps it from counting twice and from being compared again after it has been moved.
    for (PageElement* image : ElementsOf<PageElement>(*second, kElementRasterImage))
        for (PageElement* original : ElementsOf<PageElement>(*first, kElementRasterImage)) {
            if (!pass.ImageElementsEqual(*original, *image))
                continue;
            ++pictures;
            auto& moved = static_cast<GraphicsObject&>(*image);
            moved.GetState().ctm.Translate(0.02f, 0.0f, false);
            EXPECT_FALSE(pass.ImageElementsEqual(*original, *image)) << "moved by 0.02";
            // The move changes only where the picture stands, so the picture itself must still
            // match.
            EXPECT_TRUE(pass.SamePicture(*original, *image));
            break;
        }
    // An exact count, so a repeat that goes unnoticed fails the test and so does an unexpected
    // match; 0 means that no picture may match.
    EXPECT_EQ(pictures, content.pictures) << "pictures repeated";
}

// Indices 3 and 5, or 2 and 5, are not neighbours: the repeated content has to be recognised
// across a gap as well as on facing pages.
INSTANTIATE_TEST_SUITE_P(
    Corpus, RepeatedContentTest,
    ::testing::Values(
        RepeatedContent{"py-pdf_pypdf/GeoBase_NHNC1_Data_Model_UML_EN.pdf", 2, 3, "National Hydro", 0},
        RepeatedContent{"py-pdf_pypdf/GeoBase_NHNC1_Data_Model_UML_EN.pdf", 3, 5, "National Hydro", 0},
        RepeatedContent{"mozilla_pdf.js/TAMReview.pdf", 1, 2, "sprouts.aisnet.org", 2},
        RepeatedContent{"mozilla_pdf.js/TAMReview.pdf", 2, 5, "sprouts.aisnet.org", 2}));
