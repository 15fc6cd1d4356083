// The document search over real files: whole-word hits (starting at a word's start, ending on a
// trailing slot) counted against the words of pdftotext's text, ten words a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/editing/caret/Caret.h"
#include "engine/editing/document/DocumentEditing.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/RunProcess.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// How often the word stands between white space in pdftotext's text, without regard to case.
int PeerWordCount(const std::string& text, const std::string& word)
{
    std::istringstream in(Lower(text));
    int count = 0;
    for (std::string token; in >> token;)
        count += token == Lower(word);
    return count;
}

int PeerSubstringCount(const std::string& text, const std::string& word)
{
    const std::string lower = Lower(text);
    const std::string needle = Lower(word);
    int count = 0;
    for (size_t at = lower.find(needle); at != std::string::npos; at = lower.find(needle, at + 1))
        ++count;
    return count;
}

class Collector final : public SearchTextProgress
{
public:
    void Begun() override {}
    void PageReached(int32_t) override {}
    void ResultFound(std::shared_ptr<SearchResult> result) override { results.push_back(std::move(result)); }
    void Finished() override
    {
        std::lock_guard lock(m_lock);
        m_finished = true;
        m_done.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(m_lock);
        m_done.wait(lock, [this] { return m_finished; });
    }
    std::vector<std::shared_ptr<SearchResult>> results;

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_finished = false;
};

// The number of hits, whole words only when asked.
int CountHits(CCaret& caret, const std::string& word, bool wholeWords)
{
    Collector collector;
    EXPECT_TRUE(caret.StartSearch(CUString::FromUtf8(word), false, &collector));
    collector.Wait();
    caret.StopSearch();
    caret.ClearMarks();
    int count = 0;
    for (const auto& result : collector.results)
        count += !wholeWords || (result->start.IsAtWordStart() && !result->end.IsAtEnd() &&
                                 result->end.IsOnTrailingSymbol());
    return count;
}

// The constitution's spaces are shown by glyphs that map to control characters, so its text has
// no word breaks to match whole words at: there every occurrence is counted against pdftotext's.
TEST(CaretSearchCorpus, CountsAgreeWithPdftotext)
{
    struct FileWords
    {
        std::string file;
        bool wholeWords;
        std::vector<std::string> words;
    };
    const std::vector<FileWords> files{
        {"mozilla_pdf.js/tracemonkey_with_annotations.pdf",
         true,
         {"the", "trace", "loop", "type", "code", "which", "paper", "State", "tree", "JavaScript"}},
        {"mozilla_pdf.js/TAMReview.pdf",
         true,
         {"the", "which", "paper", "model", "acceptance", "and", "TAM", "user", "research", "technology"}},
        {"Hopding_pdf-lib/us_constitution.pdf",
         false,
         {"the", "State", "Congress", "which", "President", "law", "Senate", "House", "shall", "United"}},
    };
    for (const FileWords& entry : files) {
        const std::string path = CorpusFolder() + "/" + entry.file;
        const ProcessResult peer = RunProcess({"pdftotext", path, "-"});
        ASSERT_EQ(peer.exitCode, 0);
        CountingDocument document;
        ASSERT_TRUE(document.Open(path));
        DocumentEditing editing(document);
        int ours = 0;
        int theirs = 0;
        for (const std::string& word : entry.words) {
            SCOPED_TRACE(entry.file + ": " + word);
            const int found = CountHits(editing.GetCaret(), word, entry.wholeWords);
            const int expected =
                entry.wholeWords ? PeerWordCount(peer.output, word) : PeerSubstringCount(peer.output, word);
            EXPECT_GT(expected, 0);
            // Hyphenated words and words the two split differently move a few either way.
            EXPECT_LE(std::abs(found - expected), std::max(2, expected / 10)) << found << " vs " << expected;
            ours += found;
            theirs += expected;
        }
        EXPECT_LE(std::abs(ours - theirs), theirs / 20 + 1) << entry.file;
    }
}

} // namespace
