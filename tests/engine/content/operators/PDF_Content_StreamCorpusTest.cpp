// The content parser over the real pages of the outside corpus: every page of every file that
// opens without a password parses or fails with an engine exception, and a parsed page written
// as a new content stream reads back as the same operators.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/objects/base/Exceptions.h"
#include "tests/engine/content/operators/OperatorTestSupport.h"
#include "tests/support/Corpus.h"
#include "tests/support/PageObjects.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// What reading one page's content gave: the operators, or the error's text.
struct PageOutcome
{
    uint32_t page = 0;
    bool parsed = false;
    std::string error;
    OperatorList operators;
};

// The message line of an engine exception's text.
std::string MessageOf(const CZelk_Exception& e)
{
    const std::string text = e.GetText().Str();
    const size_t start = text.find("Message: ");
    if (start == std::string::npos)
        return text;
    return text.substr(start + 9, text.find('\n', start) - start - 9);
}

// Reads the content into the outcome; any failure that is not an engine error fails the test.
void ReadContent(PDFObject& content, CPDF_File& file, PageOutcome& outcome)
{
    try {
        CPDF_Content_Stream::Read(content, file, outcome.operators);
        outcome.parsed = true;
    } catch (const CPDF_Content_Stream::ObjectList::ZelkListException&) {
        outcome.error = "list index";
    } catch (const CZelk_Exception& e) {
        outcome.error = std::to_string(e.GetCode()) + " " + MessageOf(e);
    }
}

std::vector<CorpusFile> UnencryptedFiles()
{
    std::vector<CorpusFile> files;
    for (const CorpusFile& entry : CorpusFiles())
        if (!entry.IsEncrypted() && entry.file.ends_with(".pdf"))
            files.push_back(entry);
    return files;
}

class ContentCorpus : public ::testing::TestWithParam<CorpusFile>
{
};

TEST_P(ContentCorpus, EveryPageParsesOrFailsCleanlyAndRoundTrips)
{
    std::unique_ptr<OpenFile> open;
    try {
        open = Open(CorpusPath(GetParam()));
    } catch (const CZelk_Exception& e) {
        GTEST_SKIP() << "the file is refused: " << MessageOf(e);
    }
    CPDF_File& file = open->file;
    int parsed = 0;
    // Every page is read; the round trip stops after this many operators of a file, which keeps
    // the few very large files of the corpus within the time of a unit test.
    constexpr int32_t kRoundTripOperators = 150000;
    int32_t roundTripped = 0;
    for (uint32_t number : PageObjectsWithContents(file)) {
        auto page = file.LoadObjByRef(number, 0);
        auto& dictionary = *ObjectCast<PDFObjectDictionary>(page.get());
        PageOutcome outcome;
        outcome.page = number;
        ReadContent(*dictionary.Get("Contents"), file, outcome);
        if (!outcome.parsed) {
            std::cout << "[ content ] " << GetParam().file << " page object " << number << ": " << outcome.error << "\n";
            continue;
        }
        ++parsed;
        if (roundTripped > kRoundTripOperators)
            continue;
        roundTripped += outcome.operators.Count();
        // Written as a new stream of the file and read back: the same operators, reals within the
        // last cut digit.
        std::shared_ptr<PDFObjectReference> rewritten = CPDF_Content_Stream::WriteOperators(outcome.operators, file);
        PageOutcome again;
        ReadContent(*rewritten, file, again);
        ASSERT_TRUE(again.parsed) << "page object " << number << ": " << again.error;
        // The same operators in the same order, but for those that write nothing (a name operator
        // whose name is empty), and the same text, reals within the last cut digit.
        std::vector<EPOP> before;
        CMemory_Output_Buffer probe;
        for (const auto& op : outcome.operators) {
            const int64_t size = probe.Tell();
            op->Write(probe);
            if (probe.Tell() != size)
                before.push_back(op->GetType());
        }
        std::vector<EPOP> after;
        for (const auto& op : again.operators)
            after.push_back(op->GetType());
        ASSERT_EQ(after, before) << "page object " << number;
        const std::string first = probe.GetData();
        const std::string second = Written(again.operators);
        const size_t at = TextDifference(first, second);
        ASSERT_EQ(at, std::string::npos) << "page object " << number << " near: " << first.substr(at > 40 ? at - 40 : 0, 80)
                                         << " / " << second.substr(at > 40 ? at - 40 : 0, 80);
    }
    RecordProperty("pages_parsed", parsed);
}

INSTANTIATE_TEST_SUITE_P(Corpus, ContentCorpus, ::testing::ValuesIn(UnencryptedFiles()),
                         [](const ::testing::TestParamInfo<CorpusFile>& info) { return info.param.testName; });

// The files the parser must read whole, and how each page of the file of content errors fails:
// the first error's code and message, and the operators made around it (each damaged one is
// dropped and the reading goes on).
TEST(ContentCorpusFiles, NamedFilesReadAsExpected)
{
    for (const char* name : {"pdf-association_safedocs/Dialect-ContentStreams.pdf",
                             "pdf-association_safedocs/Dialect-ContentStreamsViaResourceNames.pdf",
                             "pdf-association_safedocs/Dialect-ContentStreamsWithIndirectRefs.pdf",
                             "pdf-association_safedocs/InlineAbbreviations.pdf", "pikepdf_pikepdf/image-mono-inline.pdf"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<OpenFile> open = Open(CorpusFolder() + "/" + name);
        const std::vector<uint32_t> pages = PageObjectsWithContents(open->file);
        ASSERT_FALSE(pages.empty());
        for (uint32_t number : pages) {
            auto page = open->file.LoadObjByRef(number, 0);
            PageOutcome outcome;
            ReadContent(*ObjectCast<PDFObjectDictionary>(page.get())->Get("Contents"), open->file, outcome);
            EXPECT_TRUE(outcome.parsed) << "page object " << number << ": " << outcome.error;
        }
    }

    struct Expected
    {
        uint32_t page;
        std::string error; // empty: the page parses
        int32_t operators;
    };
    const Expected expected[] = {
        {3, "26 Load Token", 5},          // an array that never closes, around BT, Tf, Td, Tj, ET
        {4, "", 5},                       // BT, Tf, Td, Tj, ET
        {5, "52 EKN_BI: empty ID", 5},    // an inline image without EI
        {6, "26 Cannot load token", 5},   // a dictionary that never closes
    };
    std::unique_ptr<OpenFile> open = Open(CorpusFolder() + "/pikepdf_pikepdf/content-stream-errors.pdf");
    for (const Expected& e : expected) {
        auto page = open->file.LoadObjByRef(e.page, 0);
        PageOutcome outcome;
        ReadContent(*ObjectCast<PDFObjectDictionary>(page.get())->Get("Contents"), open->file, outcome);
        EXPECT_EQ(outcome.error, e.error) << "page object " << e.page;
        EXPECT_EQ(outcome.operators.Count(), e.operators) << "page object " << e.page;
    }
}

// The first page of the page tree (a bounded walk down the first kids).
uint32_t FirstPage(CPDF_File& file)
{
    const auto* rootReference = ObjectCast<PDFObjectReference>(file.GetXrefTable()->GetRoot());
    if (!rootReference)
        return 0;
    const auto* root = ObjectCast<PDFObjectDictionary>(file.LoadObjByRef(*rootReference).get());
    const PDFObject* node = root ? root->Get("Pages") : nullptr;
    for (int depth = 0; depth < 64; ++depth) {
        const auto* reference = ObjectCast<PDFObjectReference>(node);
        if (!reference)
            return 0;
        const auto* dictionary = ObjectCast<PDFObjectDictionary>(file.LoadObjByRef(*reference).get());
        if (!dictionary)
            return 0;
        const auto* type = ObjectCast<PDFObjectName>(dictionary->Get("Type"));
        if (type && type->GetName().EqualsText("Page"))
            return reference->GetObjectNumber();
        const auto* kids = ObjectCast<PDFObjectArray>(dictionary->Get("Kids"));
        node = kids ? kids->At(0) : nullptr;
    }
    return 0;
}

// A grey image as mutool draws it: width, height and one byte per pixel.
struct GreyImage
{
    int width = 0;
    int height = 0;
    std::string pixels;
};

GreyImage Draw(const std::filesystem::path& pdf, const std::filesystem::path& pgm)
{
    const ProcessResult drawn =
        RunProcess({"mutool", "draw", "-q", "-r", "60", "-c", "gray", "-o", pgm.string(), pdf.string(), "1"}, 120);
    EXPECT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
    GreyImage image;
    std::istringstream in(ReadFile(pgm));
    std::string magic;
    int maximum = 0;
    in >> magic >> image.width >> image.height >> maximum;
    in.get();
    image.pixels.assign(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(magic, "P5");
    EXPECT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    return image;
}

class ContentRendering : public ::testing::TestWithParam<std::string>
{
};

// The first page's content replaced by its operators written anew, the file saved by the writer:
// qpdf finds nothing wrong, and mutool draws the page as before (reals cut to four decimals
// move an edge by a pixel at most here).
TEST_P(ContentRendering, ARewrittenPageDrawsAsBefore)
{
    const std::string original = CorpusFolder() + "/" + GetParam();
    ScratchFolder scratch("content-draw");
    std::unique_ptr<OpenFile> open = Open(original);
    CPDF_File& file = open->file;
    const uint32_t number = FirstPage(file);
    ASSERT_NE(number, 0u);
    std::shared_ptr<PDFObject> page = file.LoadObjByRef(number, 0);
    auto& dictionary = *ObjectCast<PDFObjectDictionary>(page.get());
    PageOutcome outcome;
    ReadContent(*dictionary.Get("Contents"), file, outcome);
    ASSERT_TRUE(outcome.parsed) << outcome.error;
    ASSERT_GT(outcome.operators.Count(), 0);

    std::shared_ptr<PDFObjectReference> rewritten = CPDF_Content_Stream::WriteOperators(outcome.operators, file);
    dictionary.Set(CAString("Contents"), *rewritten);
    file.MarkChanged(number);
    const std::filesystem::path saved = scratch / "rewritten.pdf";
    {
        CDisk_File output;
        ASSERT_TRUE(output.Create(WidePath(saved)));
        ASSERT_TRUE(file.Save(output));
    }
    const ProcessResult check = RunProcess({"qpdf", "--check", saved.string()}, 120);
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;

    const GreyImage before = Draw(original, scratch / "before.pgm");
    const GreyImage after = Draw(saved, scratch / "after.pgm");
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    size_t differing = 0;
    for (size_t i = 0; i < before.pixels.size(); ++i)
        if (std::abs(static_cast<unsigned char>(before.pixels[i]) - static_cast<unsigned char>(after.pixels[i])) > 64)
            ++differing;
    EXPECT_LE(differing, before.pixels.size() / 1000) << differing << " of " << before.pixels.size() << " pixels";
}

// Text with composite fonts, inline images (abbreviated and full keys), marked content.
INSTANTIATE_TEST_SUITE_P(Corpus, ContentRendering,
                         ::testing::Values("Hopding_pdf-lib/us_constitution.pdf", "pikepdf_pikepdf/image-mono-inline.pdf",
                                           "pdf-association_safedocs/InlineAbbreviations.pdf",
                                           "pdf-association_safedocs/Dialect-ContentStreams.pdf",
                                           "Hopding_pdf-lib/sample_form.pdf", "mozilla_pdf.js/160F-2019.pdf",
                                           "mozilla_pdf.js/tracemonkey_with_annotations.pdf"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (char c : info.param)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
