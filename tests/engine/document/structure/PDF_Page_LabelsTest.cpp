/*
 * Turns PageLabels values into labels through PDFPageLabels and compares them with known text. The
 * table test writes each value into a small generated file and goes through Create, which answers
 * a malformed value with an object that has no labels; a second test calls the constructor itself,
 * which raises the error instead. A third looks pages up by label, and the last compares real
 * files with what qpdf reads.
 */
#include "engine/document/structure/PDF_Page_Labels.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/document/structure/StructureFiles.h"
#include "tests/support/RaisedError.h"

using namespace Zelk;
using ZelkTest::StructureFile;

namespace {

// The labels of pages 1 to count, separated by blanks.
std::string Labels(const PDFPageLabels& labels, int32_t count)
{
    std::string text;
    // A document without labels gives an empty string per page, so only the separators remain: 3
    // pages give two blanks.
    for (int32_t page = 1; page <= count; ++page)
        text += (page > 1 ? " " : "") + labels.GetLabel(page).ToUtf8();
    return text;
}

struct LabelCase
{
    const char* name;
    int32_t pages;
    std::string pageLabels; // the catalog's PageLabels value; objects 20 and 21 as given below
    std::string labels;     // "(none)" when the document has no labels
};

} // namespace

TEST(PDFPageLabels, RangesGiveLabels)
{
    const std::string longSequence = std::string(28, ' ');
    // Keys in Nums count pages from 0, so in the first case key 4 starts at page 5 and numbering
    // begins again at 1 there. Letters repeat after z: value 26 is z, 27 is aa, and 52, the last
    // of 28 pages counted from 25, is zz. With St -1 the pages have the values -1, 0 and 1; the
    // first two are below 1 and show their page numbers, the third shows i. Of two ranges with the
    // same start, the later one wins.
    const std::vector<LabelCase> cases = {
        {"roman then decimal", 6, "<< /Nums [0 << /S /r >> 4 << /S /D >>] >>", "i ii iii iv 1 2"},
        {"a prefix and a start", 3, "<< /Nums [0 << /P (A-) /S /D /St 5 >>] >>", "A-5 A-6 A-7"},
        {"plain numbers before the first range", 4, "<< /Nums [2 << /S /A >>] >>", "1 2 A B"},
        {"letters past z", 28, "<< /Nums [0 << /S /a /St 25 >>] >>",
         "y z aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt uu vv ww xx yy zz"},
        {"upper-case roman from a start", 3, "<< /Nums [0 << /S /R /St 3999 >>] >>", "MMMCMXCIX MMMM MMMMI"},
        {"a prefix alone, and an empty one", 4, "<< /Nums [0 << /P (x) >> 2 << /P () >>] >>", "x x 3 4"},
        {"an unknown style", 2, "<< /Nums [0 << /S /Q /P (p) >>] >>", "p p"},
        {"a real start is cut", 2, "<< /Nums [0 << /S /D /St 4.9 >>] >>", "4 5"},
        {"a start below 1", 3, "<< /Nums [0 << /S /r /St -1 >>] >>", "1 2 i"},
        {"ranges by reference", 3, "<< /Nums [0 20 0 R 1 21 0 R] >>", "intro 2 3"},
        {"a UTF-16 prefix", 1, "<< /Nums [0 << /P <FEFF004A00E9> >>] >>", "Jé"},
        {"starts out of order", 6, "<< /Nums [4 << /S /A >> 0 << /S /r >> 2 << /S /D >>] >>", "i ii 1 2 A B"},
        {"one start given twice", 3, "<< /Nums [0 << /S /r >> 0 << /S /A >>] >>", "A B C"},
        {"starts past the pages or not integers are dropped", 3,
         "<< /Nums [0 << /S /D >> 9 << /S /r >> -1 << /S /r >> 1.0 << /S /r >> 2 (x)] >>", "1 2 3"},
        {"an odd Nums array", 3, "<< /Nums [0 << /S /r >> 2] >>", "(none)"},
        {"a tree of Kids", 3, "<< /Kids [<< /Nums [0 << /S /r >>] >>] >>", "(none)"},
        {"no Nums", 3, "<< /Foo 1 >>", "(none)"},
        {"an empty dictionary", 3, "<< >>", "(none)"},
        {"no dictionary", 3, "[0 << /S /r >>]", "(none)"},
        // A malformed range removes every label of the document.
        {"a Type other than PageLabel", 3, "<< /Nums [0 << /S /r >> 1 << /Type /Label /S /D >>] >>",
         "(none)"},
        {"a style that is no name", 3, "<< /Nums [0 << /S (r) >>] >>", "(none)"},
        {"a prefix that is no string", 3, "<< /Nums [0 << /P /x >>] >>", "(none)"},
        // Starts that would need megabytes of numerals per page fall back to decimal.
        {"huge roman start", 2, "<< /Nums [0 << /S /R /St 2000000000 >>] >>", "2000000000 2000000001"},
        {"huge letter start", 1, "<< /Nums [0 << /S /a /St 2147483647 >>] >>", "2147483647"},
        {"a huge St beyond 32 bits", 1, "<< /Nums [0 << /S /D /St 99999999999 >>] >>", "2147483647"},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        StructureFile pdf("/PageLabels " + c.pageLabels, c.pages);
        // Both objects exist in each case, but only the case with ranges by reference names them:
        // key 0 puts intro on page 1, and key 1 starts page 2 at St 2, so pages 2 and 3 read 2 and
        // 3.
        pdf.SetObject(20, "<< /P (intro) >>");
        pdf.SetObject(21, "<< /S /D /St 2 >>");
        CPDF_File& file = pdf.Open();
        std::shared_ptr<PDFPageLabels> labels =
            PDFPageLabels::Create(c.pages, file, ZelkTest::CatalogOf(file)->Get("PageLabels"));
        if (c.labels == "(none)") {
            EXPECT_FALSE(labels->HasLabels());
            EXPECT_EQ(Labels(*labels, c.pages), std::string(static_cast<size_t>(c.pages - 1), ' '));
        } else {
            EXPECT_TRUE(labels->HasLabels());
            EXPECT_EQ(Labels(*labels, c.pages), c.labels);
        }
    }
}

TEST(PDFPageLabels, RangeErrorsAreRaisedByTheConstructor)
{
    // The table holds the same wrong Type, and there Create yields no labels; called directly, the
    // constructor lets the error out.
    StructureFile pdf("/PageLabels << /Nums [0 << /Type /Label >>] >>");
    CPDF_File& file = pdf.Open();
    ZelkTest::RaisedError error = ZelkTest::CatchEngineError(
        [&] { PDFPageLabels(1, file, ZelkTest::CatalogOf(file)->Get("PageLabels")); });
    EXPECT_EQ(error.code, 16);
    EXPECT_TRUE(error.HasLine("Message: Page Labels: Object value is not PageLabel"));
    EXPECT_TRUE(error.HasLine("In function: Zelk::PDFPageLabels::LoadRange"));
    // D is a known style letter, but here it is a string object, and a style has to be a name.
    const PDFObjectLiteral notAName(CAString("D"));
    error = ZelkTest::CatchEngineError([&] { PDFPageLabels::MakeNumberingStyledString(notAName, 1); });
    EXPECT_EQ(error.code, 15);
    EXPECT_TRUE(error.HasLine("Message: Page Labels: Object type isn't name"));
    EXPECT_TRUE(error.HasLine("In function: Zelk::PDFPageLabels::MakeNumberingStyledString"));
}

TEST(PDFPageLabels, PagesFoundByLabel)
{
    StructureFile pdf("/PageLabels << /Nums [0 << /S /r >> 4 << /S /D >>] >>", 6);
    CPDF_File& file = pdf.Open();
    const PDFPageLabels labels(6, file, ZelkTest::CatalogOf(file)->Get("PageLabels"));
    EXPECT_EQ(labels.FindPage(CUString(u"iv")), 4);
    // A label is not a page number: the text 1 belongs to page 5, and the text 5 belongs to no
    // page although page 5 exists, so that search gives 0.
    EXPECT_EQ(labels.FindPage(CUString(u"1")), 5);
    EXPECT_EQ(labels.FindPage(CUString(u"5")), 0);
    // Outside pages 1 to 6 the number itself comes back as text.
    EXPECT_EQ(labels.GetLabel(9).ToUtf8(), "9");
    EXPECT_EQ(labels.GetLabel(0).ToUtf8(), "0");

    // Without ranges FindPage reads the text as a number. Leading digits count and the rest is
    // ignored, a text without them or a negative number gives 0, and a number beyond 32 bits is
    // cut to 2147483647. The result can thus lie past the last page.
    const PDFPageLabels none(file);
    EXPECT_EQ(none.GetLabel(1).ToUtf8(), "");
    EXPECT_EQ(none.FindPage(CUString(u"12")), 12);
    EXPECT_EQ(none.FindPage(CUString(u"12x")), 12);
    EXPECT_EQ(none.FindPage(CUString(u"x12")), 0);
    EXPECT_EQ(none.FindPage(CUString(u"-3")), 0);
    EXPECT_EQ(none.FindPage(CUString(u"99999999999")), 2147483647);
}

// The real files with page labels: every page's label as qpdf's reading of the ranges gives it.
class PDFPageLabels_Corpus : public ::testing::TestWithParam<ZelkTest::CorpusFile>
{
};

TEST_P(PDFPageLabels_Corpus, LabelsMatchThePeer)
{
    const ZelkTest::CorpusFile& entry = GetParam();
    const std::optional<std::string> password = ZelkTest::CorpusFile::Password(entry.userPassword);
    const std::string path = ZelkTest::CorpusPath(entry);
    std::unique_ptr<ZelkTest::OpenFile> open = ZelkTest::OpenCorpusFile(entry);
    if (!open)
        GTEST_SKIP() << "the reader refuses this file";
    std::vector<std::string> expected;
    std::istringstream lines(ZelkTest::QpdfStructure(path, password.value_or("")));
    // Keeps the text after the second tab. The prefix with its tab is 6 characters long, so the
    // search for that tab starts in the second field: the fields label, 3 and iii yield iii.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("label\t", 0) == 0)
            expected.push_back(line.substr(line.find('\t', 6) + 1));
    if (expected.empty())
        GTEST_SKIP() << "the peer reads no labels from the first page on";
    // The peer's labels set the page count, so every page compared has an expected entry at index
    // page - 1.
    const int32_t pages = static_cast<int32_t>(expected.size());
    std::shared_ptr<PDFPageLabels> labels =
        PDFPageLabels::Create(pages, open->file, ZelkTest::CatalogOf(open->file)->Get("PageLabels"));
    ASSERT_TRUE(labels->HasLabels());
    for (int32_t page = 1; page <= pages; ++page)
        EXPECT_EQ(labels->GetLabel(page).ToUtf8(), expected[static_cast<size_t>(page - 1)])
            << "page " << page;
}

INSTANTIATE_TEST_SUITE_P(Files, PDFPageLabels_Corpus,
                         ::testing::ValuesIn(ZelkTest::SoundCorpusFilesTagged({"page-labels"})),
                         [](const auto& info) { return info.param.testName; });
// GoogleTest reports a parameterized suite without instances as a failure; this line allows an
// empty file list.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PDFPageLabels_Corpus);
