// Real pages loaded into page elements: every page of corpus files (papers, a book sampled, files
// of inline images, and files whose Type 3 glyphs select Type 3 fonts, one of them in a cycle)
// loads without an error, the Type 3 fonts the pages select have their glyphs built as content,
// and the words of plain text pages are the words pdftotext reads from them.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/images/InlineImage.h"
#include "engine/content/resources/Type3GlyphElements.h"
#include "engine/content/text/TextObject.h"
#include "engine/fonts/resources/Font_Resource_Type3.h"
#include "engine/objects/base/Exceptions.h"
#include "tests/support/ContentPictures.h"
#include "tests/support/Corpus.h"
#include "tests/support/PageObjects.h"
#include "tests/support/RunProcess.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// What a page's tree holds, blocks counted with what they hold.
struct TreeCounts
{
    int32_t elements = 0;
    int32_t runs = 0;
    int32_t inlineImages = 0;
};

void Count(const PageElementSequence& sequence, TreeCounts& counts)
{
    for (const auto& element : sequence.GetElements()) {
        ++counts.elements;
        if (element->IsMarkedBlock())
            Count(static_cast<const PageElementSequence&>(*element), counts);
        else if (const auto* text = dynamic_cast<const TextObject*>(element.get()))
            counts.runs += text->Count();
        else if (dynamic_cast<const InlineImage*>(element.get()))
            ++counts.inlineImages;
    }
}

// A file of the corpus with the step between the pages loaded (1 every page: the book is long, and
// a sample of its pages keeps the test quick), and whether its pages hold text and inline images.
struct CorpusCase
{
    const char* file;
    int step = 1;
    bool text = true;
    bool inlineImages = false;
};

void PrintTo(const CorpusCase& c, std::ostream* out)
{
    *out << c.file;
}

std::string CaseName(const char* file)
{
    std::string name = file;
    name = name.substr(name.find('/') + 1);
    name = name.substr(0, name.find('.'));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class ContentLoadingCorpus : public ::testing::TestWithParam<CorpusCase>
{
};

TEST_P(ContentLoadingCorpus, EveryPageLoads)
{
    const CorpusCase& c = GetParam();
    const std::string path = CorpusFolder() + "/" + c.file;
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "corpus not present";
    std::unique_ptr<OpenFile> open = Open(path);
    Repository repository(&open->file);
    int32_t pages = 0, type3Fonts = 0;
    TreeCounts counts;
    const std::vector<uint32_t> pageObjects = PageObjectsWithContents(open->file);
    for (size_t i = 0; i < pageObjects.size(); i += static_cast<size_t>(c.step)) {
        const uint32_t number = pageObjects[i];
        SCOPED_TRACE("page object " + std::to_string(number));
        std::shared_ptr<PDFObject> held = open->file.LoadObjByRef(number, 0);
        auto& page = *ObjectCast<PDFObjectDictionary>(held.get());
        std::shared_ptr<PageRepository> resources = PageResources(open->file, repository, page);
        OperatorList operators;
        CPDF_Content_Stream::Read(*page.Get("Contents"), open->file, operators);
        PageElementSequence root;
        int32_t index = 0;
        try {
            root.LoadContent(operators, *resources, open->file, index);
        } catch (const CZelk_Exception& e) {
            ADD_FAILURE() << e.GetText().Str();
        }
        EXPECT_EQ(index, operators.Count());
        ++pages;
        Count(root, counts);
        for (const auto& [name, font] : resources->GetNames(ERK_Font)) {
            auto type3 = std::dynamic_pointer_cast<CFont_Resource_Type3>(font);
            if (!type3)
                continue;
            ++type3Fonts;
            // Built once, as content.
            EXPECT_EQ(type3->GetCharProcs(), nullptr) << name.Str();
            for (const auto& [glyph, procedure] : type3->GetGlyphProcs())
                EXPECT_NE(dynamic_cast<const Type3GlyphElements*>(procedure.get()), nullptr) << glyph.Str();
        }
    }
    EXPECT_GT(pages, 0);
    const std::string file = c.file;
    // The Type 3 files' pages show text in their Type 3 fonts.
    if (file.find("Type3") != std::string::npos) {
        EXPECT_GT(type3Fonts, 0);
    }
    EXPECT_GT(counts.elements, 0);
    EXPECT_EQ(counts.runs > 0, c.text);
    EXPECT_EQ(counts.inlineImages > 0, c.inlineImages);
    RecordProperty("pages", pages);
    RecordProperty("elements", counts.elements);
    RecordProperty("runs", counts.runs);
    RecordProperty("type3_fonts", type3Fonts);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ContentLoadingCorpus,
    ::testing::Values(
        CorpusCase{.file = "mozilla_pdf.js/tracemonkey_with_annotations.pdf"},
        CorpusCase{.file = "mozilla_pdf.js/freeculture.pdf", .step = 7},
        CorpusCase{.file = "py-pdf_sample-files/google-doc-document.pdf"},
        CorpusCase{.file = "mozilla_pdf.js/TAMReview.pdf", .inlineImages = true},
        CorpusCase{.file = "mozilla_pdf.js/issue11124.pdf", .text = false, .inlineImages = true},
        CorpusCase{.file = "pdf-association_safedocs/InlineAbbreviations.pdf", .inlineImages = true},
        CorpusCase{.file = "pdf-association_safedocs/ContentStreamCycleType3insideType3.pdf"},
        CorpusCase{.file = "pdf-association_safedocs/ContentStreamNoCycleType3insideType3.pdf"},
        CorpusCase{.file = "pdf-association_safedocs/FontinsideType3insideType3.pdf"}),
    [](const auto& info) { return CaseName(info.param.file); });

// The runs of the tree in painting order, blocks entered.
void CollectRuns(const PageElementSequence& sequence, std::vector<const CPhrase*>& runs)
{
    for (const auto& element : sequence.GetElements()) {
        if (element->IsMarkedBlock())
            CollectRuns(static_cast<const PageElementSequence&>(*element), runs);
        else if (const auto* text = dynamic_cast<const TextObject*>(element.get())) {
            for (const auto& run : text->GetPhrases())
                runs.push_back(run.get());
        }
    }
}

// The words of the runs' text: a run that does not start where the one before ended (a new
// line, or a gap of more than a tenth of the font size) starts a new word, as do the spaces in
// the text.
std::map<std::string, int> WordsOfRuns(const PageElementSequence& root)
{
    std::vector<const CPhrase*> runs;
    CollectRuns(root, runs);
    std::string text;
    Point end{0, 0};
    for (const CPhrase* run : runs) {
        Point origin{0, 0};
        run->GetState().ctm.TransformPoint(origin);
        const float gap = std::hypot(origin.x - end.x, origin.y - end.y);
        if (gap > 0.1f * run->GetScaledFontSize())
            text += ' ';
        text += run->GetText().ToUtf8();
        end = Point{run->GetWidth(), 0};
        run->GetState().ctm.TransformPoint(end);
    }
    std::map<std::string, int> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        ++words[word];
    return words;
}

std::map<std::string, int> WordsOfText(const std::string& text)
{
    std::map<std::string, int> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        ++words[word];
    return words;
}

// The words found on one side only, with the surplus count.
std::string WordDifference(const std::map<std::string, int>& ours, const std::map<std::string, int>& theirs)
{
    std::string text;
    auto surplus = [&](const auto& a, const auto& b, const char* side) {
        for (const auto& [word, count] : a) {
            const auto found = b.find(word);
            const int other = found == b.end() ? 0 : found->second;
            if (count > other)
                text += std::string(side) + " " + word + " x" + std::to_string(count - other) + "\n";
        }
    };
    surplus(ours, theirs, "ours");
    surplus(theirs, ours, "pdftotext");
    return text;
}

class ContentLoadingWords : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ContentLoadingWords, TheRunsHoldTheWordsPdftotextReads)
{
    const std::string path = CorpusFolder() + "/" + GetParam();
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "corpus not present";
    std::unique_ptr<OpenFile> open = Open(path);
    Repository repository(&open->file);
    const std::vector<uint32_t> pageObjects = PageObjectsInOrder(open->file);
    ASSERT_FALSE(pageObjects.empty());
    for (size_t i = 0; i < pageObjects.size(); ++i) {
        const std::string pageNumber = std::to_string(i + 1);
        SCOPED_TRACE("page " + pageNumber);
        std::shared_ptr<PDFObject> held = open->file.LoadObjByRef(pageObjects[i], 0);
        auto& page = *ObjectCast<PDFObjectDictionary>(held.get());
        std::shared_ptr<PageRepository> resources = PageResources(open->file, repository, page);
        OperatorList operators;
        if (PDFObject* contents = page.Get("Contents"))
            CPDF_Content_Stream::Read(*contents, open->file, operators);
        PageElementSequence root;
        int32_t index = 0;
        root.LoadContent(operators, *resources, open->file, index);
        const ProcessResult peer =
            RunProcess({"pdftotext", "-raw", "-q", "-f", pageNumber, "-l", pageNumber, path, "-"});
        ASSERT_EQ(peer.exitCode, 0) << peer.errorOutput;
        const auto ours = WordsOfRuns(root);
        const auto theirs = WordsOfText(peer.output);
        EXPECT_FALSE(theirs.empty());
        EXPECT_EQ(ours, theirs) << WordDifference(ours, theirs);
    }
}

// Pages whose words are spelled out: a space character between words, or a new line or text
// object, never a gap alone; no ligatures (pdftotext spells them out), no note markers raised next
// to a word (pdftotext joins them to it), no text inside form XObjects, and one Unicode unit per
// code. Simple TrueType and Type 1 fonts, standard and embedded, and composite fonts with
// Identity-H and ToUnicode; one file of four pages.
INSTANTIATE_TEST_SUITE_P(Files, ContentLoadingWords,
                         ::testing::Values("mikehaertl_php-pdftk/document1.pdf", "mozilla_pdf.js/calgray.pdf",
                                           "mozilla_pdf.js/issue2948.pdf", "mozilla_pdf.js/issue5747.pdf",
                                           "mozilla_pdf.js/issue6231_1.pdf",
                                           "mozilla_pdf.js/issue20324.pdf", "pikepdf_pikepdf/outlines.pdf",
                                           "pikepdf_pikepdf/fourpages.pdf"),
                         [](const auto& info) { return CaseName(info.param); });

} // namespace
