// The content parser over the real pages of the outside corpus: every page of every file that
// opens without a password parses or fails with an engine exception, and a parsed page written
// as a new content stream reads back as the same operators.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/operators/Content_Stream.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/Xref_Table.h"
#include "tests/engine/content/operators/OperatorTestSupport.h"
#include "tests/support/Corpus.h"
#include "tests/support/OpenedFiles.h"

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
    } catch (const CZelk_Exception& e) {
        outcome.error = std::to_string(e.GetCode()) + " " + MessageOf(e);
    } catch (const CPDF_Content_Stream::ObjectList::ZelkListException&) {
        outcome.error = "list index";
    }
}

// Every page dictionary of the file, found by walking its objects (orphaned pages included).
std::vector<uint32_t> PageNumbers(CPDF_File& file)
{
    std::vector<uint32_t> pages;
    for (const auto& [number, entry] : file.GetXrefTable()->GetEntries()) {
        if (entry.type != 1 && entry.type != 2)
            continue;
        const auto* dictionary = ObjectCast<PDFObjectDictionary>(file.LoadObjByRef(number, 0).get());
        const auto* type = dictionary ? ObjectCast<PDFObjectName>(dictionary->Get("Type")) : nullptr;
        if (type && type->GetName().EqualsText("Page") && dictionary->Get("Contents"))
            pages.push_back(number);
    }
    return pages;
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
    for (uint32_t number : PageNumbers(file)) {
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

} // namespace
