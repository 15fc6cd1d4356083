/*
 * Runs CombineWork and RunBatchWork on small PDFs and reads the results back with outside programs
 * (pdftotext, qpdf, mutool, pdfinfo), not with the engine that wrote them. The Combine fixture
 * gives each of its tests a scratch folder with two numbered PDFs and a text file, a fake
 * converter, and a host that answers from preset fields and records what it was asked. Page text
 * is a label and a page number, so "A2" tells which source page landed where. The host's records
 * grow from run to run, so a test that reuses the host clears a list before checking it afresh.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/operations/core/BatchWork.h"
#include "app/operations/core/CombineWork.h"
#include "app/operations/core/ConvertList.h"
#include "app/operations/core/OfficeConverter.h"
#include "engine/objects/startup/PDFZelk.h"
#include "tests/app/operations/NumberedPdf.h"
#include "tests/app/operations/OfficeEnvironment.h"
#include "tests/support/PdfFixture.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::App;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Serves both as Entry's default range and as the text given to CombineWork to recognise a whole
// file, so the two must stay equal. Other text that is no range picks a single page, as the "abc"
// case below shows.
constexpr const char* kAllPages = "All pages";

// A file that cannot be opened reads as an empty string, with no error raised.
std::string ReadAll(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The text of each page, as pdftotext reads it.
std::vector<std::string> PageTexts(const fs::path& path)
{
    const ProcessResult result = RunProcess({"pdftotext", path.string(), "-"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    std::vector<std::string> pages;
    std::string page;
    // pdftotext ends each page with a form feed, so a page is stored when its '\f' comes and a
    // blank page still counts as an empty string. White space is dropped, which makes "A2\n\f" the
    // entry "A2" however the text was laid out.
    for (char c : result.output) {
        if (c == '\f') {
            pages.push_back(page);
            page.clear();
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
            page.push_back(c);
        }
    }
    return pages;
}

// qpdf's exit code is 0 only when it has neither errors nor warnings, so a file that it can repair
// with a warning fails here too.
void ExpectCleanPdf(const fs::path& path)
{
    const ProcessResult check = RunProcess({"qpdf", "--check", path.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
}

// The attachment lines of qpdf's listing ("key -> name").
std::vector<std::string> Attachments(const fs::path& path)
{
    const ProcessResult result = RunProcess({"qpdf", "--list-attachments", path.string()});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    std::vector<std::string> lines;
    std::istringstream stream(result.output);
    // Lines without the arrow, such as the message that there are no attachments, are passed over,
    // so a file without any gives an empty list.
    for (std::string line; std::getline(stream, line);)
        if (line.find(" -> ") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// The key is the entry's name in the PDF's name tree and must be new to the host file; the file
// name is only what is shown and may repeat. The function returns void because ASSERT_EQ needs it,
// and a failure ends this function but not the test that called it.
void Attach(const fs::path& host, const fs::path& file, const std::string& key, const std::string& name,
            const fs::path& output)
{
    const ProcessResult result = RunProcess({"qpdf", host.string(), "--add-attachment", file.string(),
                                             "--key=" + key, "--filename=" + name, "--", output.string()});
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
}

// Converts by writing a one-page PDF labelled with the input's first word.
class FakeConverter final : public PDFUtilities
{
public:
    int Print(std::string_view input, std::string_view output) override
    {
        ++calls;
        // The input's first word becomes the label, so notes.txt with "T" yields a page reading
        // "T1". An input without a word, like the empty.txt of a later test, is how a test brings
        // about a failed conversion.
        std::istringstream words(ReadAll(std::string(input)));
        std::string label;
        if (!(words >> label))
            return kConversionFailed;
        WriteNumberedPdf(std::string(output), label, 1);
        return kPrinted;
    }
    std::atomic<int> calls{0};
};

// The calls arrive on whichever thread runs CombineWork::Run. The lists have no lock, so a test
// with a worker thread reads them only while that worker waits or after it is joined.
class TestHost final : public CombineHost
{
public:
    void SetProgress(int percent) override
    {
        // The step is recorded before the hook runs, so it is already in the list when the hook
        // asks for a pause.
        progress.push_back(percent);
        if (onProgress)
            onProgress(percent);
    }
    bool AskContinue(std::string_view fileName) override
    {
        asked.emplace_back(fileName);
        return answer;
    }
    bool AskPassword(std::string_view path, std::string& password) override
    {
        // Only the file name is kept, so expectations need not know the scratch folder.
        passwordAsked.emplace_back(fs::path(path).filename().string());
        // Each call uses up one password, and an empty list stands for a user who declines. A test
        // therefore lists one password for each question it expects to be answered.
        if (passwords.empty())
            return false;
        password = passwords.front();
        passwords.erase(passwords.begin());
        return true;
    }
    std::vector<int> progress;
    std::vector<std::string> passwordAsked;
    std::vector<std::string> passwords;
    std::vector<std::string> asked;
    bool answer = true;
    std::function<void(int)> onProgress;
};

// The third field is the size text. A test that needs it empty, as for a size that could not be
// read, builds its FileEntry by hand.
FileEntry Entry(const fs::path& path, const std::string& range = kAllPages)
{
    return FileEntry{path.string(), range, FileSizeText(path.string())};
}

// Taken before and after a run, two such sets show whether temporary files were left behind. With
// the error code, a folder that is not there gives an empty set instead of an exception.
std::set<std::string> TempFiles()
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry :
         fs::recursive_directory_iterator(Zelk::PDFZelk::GetTempDirectory().ToUtf8(), error))
        names.insert(entry.path().string());
    return names;
}

class Combine : public ::testing::Test
{
protected:
    // A.pdf reads as A1 to A3 and B.pdf as B1 and B2; notes.txt becomes the page T1 once
    // FakeConverter has turned it into a PDF.
    void SetUp() override
    {
        WriteNumberedPdf(m_scratch.Path() / "A.pdf", "A", 3);
        WriteNumberedPdf(m_scratch.Path() / "B.pdf", "B", 2);
        std::ofstream(m_scratch.Path() / "notes.txt") << "T\n";
    }
    fs::path Path(const std::string& name) const { return m_scratch.Path() / name; }

    ScratchFolder m_scratch{"combine"};
    FakeConverter m_converter;
    TestHost m_host;
};

} // namespace

TEST_F(Combine, RangesOfTheEntriesFollowOneAnotherInListOrder)
{
    // The odd ranges have fixed meanings. Page 0, text that is no range and the reversed "3-1"
    // each give page 1. A single page past the end gives the last one, so "9" of three pages is
    // A3. A range wholly past the end gives the whole file, so "5-7" of two pages is B1 and B2.
    const struct
    {
        std::vector<FileEntry> entries;
        std::vector<std::string> pages;
    } cases[] = {
        {{Entry(Path("A.pdf"), "2-3"), Entry(Path("B.pdf"))}, {"A2", "A3", "B1", "B2"}},
        {{Entry(Path("B.pdf"), "0"), Entry(Path("A.pdf"), "abc"), Entry(Path("A.pdf"), "3-1")},
         {"B1", "A1", "A1"}},
        {{Entry(Path("A.pdf"), "9"), Entry(Path("notes.txt")), Entry(Path("B.pdf"), "5-7")},
         {"A3", "T1", "B1", "B2"}},
        // An entry whose size could not be read goes through a copy.
        {{Entry(Path("A.pdf"), "1"), FileEntry{Path("B.pdf").string(), "2", ""}}, {"A1", "B2"}},
    };
    int run = 0;
    for (const auto& c : cases) {
        const fs::path output = Path("out" + std::to_string(run++) + ".pdf");
        // A new object for each case, so Results() can be compared with the one path just written.
        CombineWork work(m_host, &m_converter, kAllPages);
        ASSERT_EQ(work.Run(c.entries, output.string(), false), CombineWork::Outcome::Complete) << output;
        EXPECT_EQ(PageTexts(output), c.pages) << output;
        ExpectCleanPdf(output);
        EXPECT_EQ(work.Results(), std::vector<std::string>{output.string()});
    }
    // PageTexts counts form feeds; pdfinfo confirms the page count on its own for the first case,
    // which has two pages from each file.
    const ProcessResult info = RunProcess({"pdfinfo", Path("out0.pdf").string()});
    EXPECT_NE(info.output.find("Pages:           4\n"), std::string::npos) << info.output;
    // None of the odd ranges counts as an entry that cannot be added.
    EXPECT_TRUE(m_host.asked.empty());

    // The output may be the first file itself: it is read from a private copy.
    CombineWork work(m_host, &m_converter, kAllPages);
    ASSERT_EQ(work.Run({Entry(Path("A.pdf")), Entry(Path("B.pdf"), "2")}, Path("A.pdf").string(), false),
              CombineWork::Outcome::Complete);
    EXPECT_EQ(PageTexts(Path("A.pdf")), (std::vector<std::string>{"A1", "A2", "A3", "B2"}));
    ExpectCleanPdf(Path("A.pdf"));
}

// The combined file's bookmarks as mutool lists them: one line per item, its depth in tabs.
std::string OutlineOf(const fs::path& path)
{
    // mutool starts each line with a mark: '+' for an item whose children are folded away, '-' for
    // one that is open, '|' for one without children. The title and the target follow, set apart
    // by tabs.
    const ProcessResult result = RunProcess({"mutool", "show", path.string(), "outline"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    return result.output;
}

// Every source gets a top bookmark named by its file that leads to its first page in the result;
// a source's own bookmarks sit under it and lead to the same pages in the result, those whose page
// was left out stay without a target.
TEST_F(Combine, TheSourcesBookmarksStayUnderOneEntryPerFile)
{
    const fs::path outlined = fs::path(ZELK_CORPUS_DIR) / "py-pdf_sample-files/pdflatex-outline.pdf";
    const fs::path output = Path("outlined.pdf");
    CombineWork work(m_host, &m_converter, kAllPages);
    // Leaving out page 1 of both files makes page numbers differ between source and result, so a
    // target copied over unchanged would show.
    ASSERT_EQ(work.Run({Entry(Path("A.pdf"), "2-3"), Entry(outlined, "2-3")}, output.string(), false),
              CombineWork::Outcome::Complete);
    ExpectCleanPdf(output);
    const std::string outline = OutlineOf(output);
    // A's two pages, then the outlined file's pages 2 and 3 as pages 3 and 4.
    EXPECT_NE(outline.find("\"A\"\t#page=1"), std::string::npos) << outline;
    // A's two pages come first, so the second file starts on page 3.
    EXPECT_NE(outline.find("\"pdflatex-outline\"\t#page=3"), std::string::npos) << outline;
    EXPECT_NE(outline.find("+\t\"pdflatex-outline\""), std::string::npos) << "closed: " << outline;
    EXPECT_NE(outline.find("|\t\t\"Foo\"\t#page=3&zoom=nan,124.802,125.798"), std::string::npos) << outline;
    EXPECT_NE(outline.find("|\t\t\"Bar\"\t#page=4&zoom=nan,124.802,272.263"), std::string::npos) << outline;
    // The items that led to page 4 of the source are kept without a target.
    EXPECT_NE(outline.find("|\t\t\"Baz\"\t(null)"), std::string::npos) << outline;
    // Page 4 of the source would be page 5 by the same shift that makes 2 into 3, but the result
    // has only four pages.
    EXPECT_EQ(outline.find("#page=5"), std::string::npos) << outline;
}

// The content streams of each page as `qpdf --show-pages` lists them, by object number.
std::vector<std::vector<int>> PageContents(const fs::path& path)
{
    const ProcessResult result = RunProcess({"qpdf", "--show-pages", path.string()});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    std::vector<std::vector<int>> pages;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 tests how the line starts. A "page " line opens a new list, and
        // lines indented by four blanks that hold a reference belong to the page opened last; the
        // less indented headings between them match neither test.
        if (line.rfind("page ", 0) == 0)
            pages.emplace_back();
        else if (!pages.empty() && line.rfind("    ", 0) == 0 && line.find(" 0 R") != std::string::npos)
            pages.back().push_back(std::stoi(line));
    }
    return pages;
}

// A stream's bytes as the file stores them (still compressed).
std::string RawStream(const fs::path& path, int object)
{
    // With the raw data qpdf runs no filter, so a stream that was decoded and compressed anew
    // would show up as different bytes even if its content were the same.
    const ProcessResult result = RunProcess(
        {"qpdf", "--show-object=" + std::to_string(object), "--raw-stream-data", path.string()});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    return result.output;
}

// Two corpus files with bookmarks, one with several content streams a page: every page of the
// result holds its source page's content streams byte for byte (copied as stored, not decoded and
// written anew), reads as its source page does, and both files' bookmarks are there.
TEST_F(Combine, PagesKeepTheirContentStreamsAsStored)
{
    const fs::path corpus = ZELK_CORPUS_DIR;
    const std::vector<fs::path> sources = {corpus / "py-pdf_sample-files/pdflatex-outline.pdf",
                                           corpus / "mozilla_pdf.js/file_pdfjs_test.pdf"};
    const fs::path output = Path("as-stored.pdf");
    CombineWork work(m_host, &m_converter, kAllPages);
    ASSERT_EQ(work.Run({Entry(sources[0]), Entry(sources[1])}, output.string(), false),
              CombineWork::Outcome::Complete);
    ExpectCleanPdf(output);

    std::vector<std::pair<fs::path, std::vector<int>>> expected; // each result page's source and streams
    std::vector<std::string> texts;
    for (const fs::path& source : sources) {
        // Sources are walked in the order of the entries, so index n here is page n of the
        // combined file, counted from 0.
        for (const std::vector<int>& streams : PageContents(source))
            expected.emplace_back(source, streams);
        for (const std::string& text : PageTexts(source))
            texts.push_back(text);
    }
    const std::vector<std::vector<int>> ours = PageContents(output);
    // Has to stop the test on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(ours.size(), expected.size());
    for (size_t page = 0; page < ours.size(); ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        ASSERT_EQ(ours[page].size(), expected[page].second.size());
        // A page without streams would run through the inner loop without a single comparison and
        // pass unchecked.
        ASSERT_FALSE(ours[page].empty());
        for (size_t k = 0; k < ours[page].size(); ++k)
            EXPECT_EQ(RawStream(output, ours[page][k]), RawStream(expected[page].first, expected[page].second[k]))
                << "stream " << k;
    }
    EXPECT_EQ(PageTexts(output), texts);

    const std::string outline = OutlineOf(output);
    EXPECT_NE(outline.find("\t\"pdflatex-outline\"\t#page=1"), std::string::npos) << outline;
    // The first file fills pages 1 to 4, so the second starts at 5, and its bookmark to page 6
    // leads to its own second page.
    EXPECT_NE(outline.find("\t\"file_pdfjs_test\"\t#page=5"), std::string::npos) << outline;
    EXPECT_NE(outline.find("|\t\t\"JS shell tests (J)\"\t#page=6"), std::string::npos) << outline;
}

TEST_F(Combine, AnEntryThatCannotBeAddedIsAskedAboutUnlessItIsTheFirst)
{
    const std::set<std::string> tempBefore = TempFiles();
    // The entry that cannot be read stands in the middle, so the run shows both what came before
    // it and whether the work goes on after it.
    const std::vector<FileEntry> entries = {Entry(Path("A.pdf")), Entry(Path("missing.pdf")),
                                            Entry(Path("B.pdf"))};

    m_host.answer = true;
    CombineWork work(m_host, &m_converter, kAllPages);
    ASSERT_EQ(work.Run(entries, Path("yes.pdf").string(), false), CombineWork::Outcome::Complete);
    EXPECT_EQ(m_host.asked, std::vector<std::string>{"missing.pdf"});
    // Three entries give 100/3, 200/3 and 300/3 in whole numbers. The missing file counts as a
    // step like the others, so the bar still reaches 100.
    EXPECT_EQ(m_host.progress, (std::vector<int>{33, 66, 100}));
    EXPECT_EQ(PageTexts(Path("yes.pdf")), (std::vector<std::string>{"A1", "A2", "A3", "B1", "B2"}));

    m_host.asked.clear();
    m_host.answer = false;
    // A "no" discards the whole combine: the pages of A.pdf already taken are not written to the
    // output.
    EXPECT_EQ(work.Run(entries, Path("no.pdf").string(), false), CombineWork::Outcome::Failed);
    EXPECT_EQ(m_host.asked, std::vector<std::string>{"missing.pdf"});
    EXPECT_FALSE(fs::exists(Path("no.pdf")));

    // A failing first entry ends the combine without a question; so does a failed conversion.
    m_host.asked.clear();
    EXPECT_EQ(work.Run({Entry(Path("missing.pdf")), Entry(Path("B.pdf"))}, Path("first.pdf").string(), false),
              CombineWork::Outcome::Failed);
    // An empty file has no first word, so FakeConverter reports a failed conversion.
    std::ofstream(Path("empty.txt")) << "";
    EXPECT_EQ(work.Run({Entry(Path("empty.txt")), Entry(Path("B.pdf"))}, Path("first.pdf").string(), false),
              CombineWork::Outcome::Failed);
    // The answer is still "no" here, and a question would have led to Failed as well, so only the
    // empty list shows that none was put.
    EXPECT_TRUE(m_host.asked.empty());
    EXPECT_FALSE(fs::exists(Path("first.pdf")));
    // The failed runs on the same object neither add a result nor drop the one made earlier.
    EXPECT_EQ(work.Results(), std::vector<std::string>{Path("yes.pdf").string()});
    EXPECT_EQ(TempFiles(), tempBefore) << "temporary files are deleted in every outcome";
}

TEST_F(Combine, AnEncryptedSourceOpensWithThePasswordTheHostGives)
{
    // The two words after --encrypt are the user password "pw" and the owner password "owner",
    // followed by the key length.
    const ProcessResult encrypt = RunProcess({"qpdf", "--encrypt", "pw", "owner", "128", "--use-aes=y", "--",
                                              Path("B.pdf").string(), Path("locked.pdf").string()});
    ASSERT_EQ(encrypt.exitCode, 0) << encrypt.errorOutput;
    const std::vector<FileEntry> entries = {Entry(Path("A.pdf"), "1"), Entry(Path("locked.pdf"))};

    // The wrong password comes first, so the file is asked about twice: once at the start and once
    // more after the failed try. Both entries are then used up, which makes the host decline in
    // the second run below.
    m_host.passwords = {"wrong", "pw"};
    CombineWork work(m_host, &m_converter, kAllPages);
    ASSERT_EQ(work.Run(entries, Path("opened.pdf").string(), false), CombineWork::Outcome::Complete);
    EXPECT_EQ(PageTexts(Path("opened.pdf")), (std::vector<std::string>{"A1", "B1", "B2"}));
    EXPECT_EQ(m_host.passwordAsked, (std::vector<std::string>{"locked.pdf", "locked.pdf"}));
    EXPECT_TRUE(m_host.asked.empty());

    // Declined: the entry could not be added, and the user is asked whether to go on.
    m_host.passwordAsked.clear();
    // The host still answers that the work should go on, so the combine completes with only the
    // page from A.pdf.
    ASSERT_EQ(work.Run(entries, Path("declined.pdf").string(), false), CombineWork::Outcome::Complete);
    EXPECT_EQ(m_host.passwordAsked, std::vector<std::string>{"locked.pdf"});
    EXPECT_EQ(m_host.asked, std::vector<std::string>{"locked.pdf"});
    EXPECT_EQ(PageTexts(Path("declined.pdf")), std::vector<std::string>{"A1"});
}

TEST_F(Combine, AttachmentsAreCarriedOverOrAppendedAsPagesFollowingEachPdfOnce)
{
    WriteNumberedPdf(Path("H.pdf"), "H", 1);
    WriteNumberedPdf(Path("P.pdf"), "P", 2);
    // The same PDF attached twice, a text file, and a name that tries to leave the folder.
    Attach(Path("H.pdf"), Path("P.pdf"), "att.pdf", "att.pdf", Path("h1.pdf"));
    // Each call takes the file made by the call before, so the attachments pile up and host.pdf
    // ends with four.
    Attach(Path("h1.pdf"), Path("P.pdf"), "again.pdf", "att.pdf", Path("h2.pdf"));
    Attach(Path("h2.pdf"), Path("notes.txt"), "t.txt", "t.txt", Path("h3.pdf"));
    Attach(Path("h3.pdf"), Path("B.pdf"), "evil", "../../x.pdf", Path("host.pdf"));
    const std::set<std::string> tempBefore = TempFiles();
    const fs::path tempRoot = Zelk::PDFZelk::GetTempDirectory().ToUtf8();

    CombineWork work(m_host, &m_converter, kAllPages);
    // With true as the last argument the attachments become pages after their host's own, and none
    // is left as an attachment in the result. With false, further down, they stay attachments.
    ASSERT_EQ(
        work.Run({Entry(Path("A.pdf"), "1"), Entry(Path("host.pdf"))}, Path("pages.pdf").string(), true),
        CombineWork::Outcome::Complete);
    // Keys in order: again.pdf (P), att.pdf (the same P: once), evil (B), t.txt (T).
    EXPECT_EQ(PageTexts(Path("pages.pdf")),
              (std::vector<std::string>{"A1", "H1", "P1", "P2", "B1", "B2", "T1"}));
    EXPECT_TRUE(Attachments(Path("pages.pdf")).empty());
    ExpectCleanPdf(Path("pages.pdf"));

    ASSERT_EQ(
        work.Run({Entry(Path("host.pdf")), Entry(Path("A.pdf"), "2")}, Path("kept.pdf").string(), false),
        CombineWork::Outcome::Complete);
    EXPECT_EQ(PageTexts(Path("kept.pdf")), (std::vector<std::string>{"H1", "A2"}));
    const std::vector<std::string> kept = Attachments(Path("kept.pdf"));
    // The PDF attached twice is kept twice as an attachment, though it was appended as pages only
    // once.
    EXPECT_EQ(kept.size(), 4u);
    for (const std::string& line : kept) {
        // An old key would stand right before the arrow, as in "att.pdf -> att.pdf". The file name
        // after the arrow may still be att.pdf.
        EXPECT_EQ(line.find("att.pdf ->"), std::string::npos) << "each comes back under a new key: " << line;
        EXPECT_EQ(line.find(".."), std::string::npos) << line;
    }
    ExpectCleanPdf(Path("kept.pdf"));
    // Taken literally, "../../x.pdf" would climb out of the temporary folder, so the parent
    // folders are searched for a stray x.pdf.
    EXPECT_FALSE(fs::exists(tempRoot.parent_path() / "x.pdf"));
    EXPECT_FALSE(fs::exists(tempRoot.parent_path().parent_path() / "x.pdf"));
    EXPECT_EQ(TempFiles(), tempBefore);
}

// A one-page PDF whose name tree gives one embedded file stream (the bytes deflated, its
// Params claiming the size) under each of the names.
void WriteSharedAttachmentPdf(const fs::path& path, const std::string& bytes, int names, int64_t claimedSize)
{
    // compressBound gives the largest size the packed data can need. compress2 then puts the real
    // size into packedSize, and the string is cut to it so that no filler bytes enter the stream.
    uLongf packedSize = compressBound(static_cast<uLong>(bytes.size()));
    std::string packed(packedSize, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                        reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()), 9),
              Z_OK);
    packed.resize(packedSize);
    PdfFixture pdf;
    std::string tree;
    // Counting from 1000 keeps the names at four digits, so they are written in sorted order, as a
    // PDF name tree requires: 30 names run from n1000 to n1029. They share the file specification
    // in object 5 and through it the one stream in object 4.
    for (int index = 0; index < names; ++index)
        tree += "(n" + std::to_string(1000 + index) + ".bin) 5 0 R ";
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R/Names<</EmbeddedFiles<</Names[" + tree + "]>>>>>>");
    pdf.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    pdf.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>");
    // The claimed size is written as given and need not match the bytes, which lets a tiny file
    // announce a huge attachment.
    pdf.Stream(4, "/Type/EmbeddedFile/Filter/FlateDecode/Params<</Size " + std::to_string(claimedSize) + ">>",
               packed);
    pdf.Object(5, "<</Type/Filespec/F(data.bin)/UF(data.bin)/EF<</F 4 0 R>>>>");
    // /Size is one more than the highest object number, which is 5 here.
    pdf.StartXref(pdf.ClassicSection({1, 2, 3, 4, 5}, "/Size 6/Root 1 0 R"));
    std::ofstream(path, std::ios::binary) << pdf.Bytes();
}

// Many names of one stream write it out once and carry it once; a combine whose attachments would
// not fit the temporary folder is refused before anything is written.
TEST_F(Combine, AStreamNamedManyTimesIsWrittenOutOnceAndTooLargeAFileIsRefused)
{
    // 8 MiB of one repeated letter. It packs to very little, so shared.pdf itself stays small and
    // a large temporary file can only come from the attachment unpacked.
    constexpr size_t kStreamSize = 8 << 20;
    const std::string bytes(kStreamSize, 'z');
    WriteSharedAttachmentPdf(Path("shared.pdf"), bytes, 30, kStreamSize);
    uintmax_t mostWritten = 0;
    // Runs at each progress step, while the combine still has its temporary files, and keeps the
    // largest total seen. Measuring after the run would find them already deleted.
    const auto measure = [&mostWritten](int) {
        uintmax_t written = 0;
        std::error_code error;
        for (const auto& entry :
             fs::recursive_directory_iterator(Zelk::PDFZelk::GetTempDirectory().ToUtf8(), error))
            if (entry.is_regular_file(error))
                written += entry.file_size(error);
        mostWritten = std::max(mostWritten, written);
    };
    m_host.onProgress = measure;
    CombineWork work(m_host, &m_converter, kAllPages);
    ASSERT_EQ(work.Run({Entry(Path("shared.pdf")), Entry(Path("B.pdf"))}, Path("joined.pdf").string(), false),
              CombineWork::Outcome::Complete);
    EXPECT_GT(mostWritten, kStreamSize) << "the measure saw the attachment written out";
    // Thirty copies would come to 240 MiB; the limit of 16 MiB leaves room for one copy and the
    // small files beside it.
    EXPECT_LT(mostWritten, 2 * kStreamSize);
    const std::vector<std::string> listed = Attachments(Path("joined.pdf"));
    // The stream is shared but its names are not merged: each of the 30 still has an entry of its
    // own.
    ASSERT_EQ(listed.size(), 30u);
    EXPECT_LT(fs::file_size(Path("joined.pdf")), 2 * kStreamSize) << "the stream is written once";
    ExpectCleanPdf(Path("joined.pdf"));
    // The text before the arrow is the key the combine gave the attachment. Reading the last one
    // back shows that a later name, too, leads to the full bytes.
    const std::string key = listed.back().substr(0, listed.back().find(" -> "));
    const ProcessResult shown = RunProcess({"qpdf", Path("joined.pdf").string(), "--show-attachment=" + key});
    EXPECT_EQ(shown.output, bytes);

    // Claimed far beyond any disk: refused, nothing at the output, nothing left behind.
    WriteSharedAttachmentPdf(Path("huge.pdf"), "small", 3, int64_t{1} << 60);
    const std::set<std::string> tempBefore = TempFiles();
    EXPECT_EQ(work.Run({Entry(Path("A.pdf")), Entry(Path("huge.pdf"))}, Path("refused.pdf").string(), false),
              CombineWork::Outcome::NoSpace);
    EXPECT_FALSE(fs::exists(Path("refused.pdf")));
    EXPECT_TRUE(m_host.asked.empty()) << "a refusal is no question";
    EXPECT_EQ(TempFiles(), tempBefore);
}

TEST_F(Combine, AttachedPdfFilesAreFollowedOnlySoDeep)
{
    // Each file attaches the one before: a chain deeper than is followed.
    WriteNumberedPdf(Path("c0.pdf"), "C0x", 1);
    // Makes c1 to c11, each holding the file before it. The "x" parts the label from the page
    // number: without it, page 1 of C1 would read "C11", which looks like a label.
    for (int level = 1; level <= 11; ++level) {
        const fs::path plain = Path("plain" + std::to_string(level) + ".pdf");
        WriteNumberedPdf(plain, "C" + std::to_string(level) + "x", 1);
        Attach(plain, Path("c" + std::to_string(level - 1) + ".pdf"), "inner.pdf", "inner.pdf",
               Path("c" + std::to_string(level) + ".pdf"));
    }
    CombineWork work(m_host, &m_converter, kAllPages);
    ASSERT_EQ(work.Run({Entry(Path("c11.pdf"))}, Path("deep.pdf").string(), true),
              CombineWork::Outcome::Complete);
    const std::vector<std::string> pages = PageTexts(Path("deep.pdf"));
    // c11 is the entry itself and takes the first page; kMaxAttachmentDepth counts the files
    // followed below it. With c10 down to c3 that makes 1 + 8 pages, and c2, c1 and c0 are not
    // reached.
    ASSERT_EQ(pages.size(), 1u + CombineWork::kMaxAttachmentDepth);
    EXPECT_EQ(pages.front(), "C11x1");
    // Compared as a set, so only the first page's place is fixed and the order of the attached
    // ones is left open.
    EXPECT_EQ(std::set<std::string>(pages.begin() + 1, pages.end()),
              (std::set<std::string>{"C10x1", "C9x1", "C8x1", "C7x1", "C6x1", "C5x1", "C4x1", "C3x1"}));
}

TEST_F(Combine, TheStopQuestionPausesTheWorkerWhichResumesOrEndsEverything)
{
    const std::vector<FileEntry> entries = {Entry(Path("A.pdf")), Entry(Path("B.pdf")),
                                            Entry(Path("A.pdf"), "1")};
    CombineWork work(m_host, &m_converter, kAllPages);
    // The question comes once per combine, at the first step of progress.
    std::atomic<bool> ask{true};
    m_host.onProgress = [&](int) {
        // exchange returns the old value and clears the flag in one step, so Pause is called once
        // even though progress comes several times. Setting the flag again arms it for another
        // run.
        if (ask.exchange(false))
            work.Pause();
    };
    const auto waitForPause = [&] {
        // The time limit turns a worker that fails to pause into a failed check instead of a test
        // that hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!work.IsWaiting() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return work.IsWaiting();
    };

    // No: the work goes on where it paused.
    CombineWork::Outcome outcome{};
    // The worker writes outcome and this thread reads it only after join, so the plain variable
    // needs no lock.
    std::thread worker([&] { outcome = work.Run(entries, Path("first.pdf").string(), false); });
    ASSERT_TRUE(waitForPause());
    EXPECT_FALSE(fs::exists(Path("first.pdf")));
    // Reading the list is allowed here because the worker is waiting. The count must have grown
    // after Resume, which shows that steps were still to come when it paused.
    const size_t stepsWhilePaused = m_host.progress.size();
    work.Resume();
    worker.join();
    EXPECT_EQ(outcome, CombineWork::Outcome::Complete);
    EXPECT_GT(m_host.progress.size(), stepsWhilePaused);
    // The pages are complete and in order, so the pause neither lost an entry nor added one twice.
    EXPECT_EQ(PageTexts(Path("first.pdf")), (std::vector<std::string>{"A1", "A2", "A3", "B1", "B2", "A1"}));
    EXPECT_EQ(work.Results(), std::vector<std::string>{Path("first.pdf").string()});

    // Yes: no output, no temporary files, and the earlier result is dropped too.
    const std::set<std::string> tempBefore = TempFiles();
    // Armed before the second thread starts, or its first progress step could pass without a
    // pause.
    ask = true;
    std::thread second([&] { outcome = work.Run(entries, Path("second.pdf").string(), true); });
    ASSERT_TRUE(waitForPause());
    work.Abort();
    second.join();
    EXPECT_EQ(outcome, CombineWork::Outcome::Aborted);
    EXPECT_FALSE(fs::exists(Path("second.pdf")));
    EXPECT_TRUE(work.Results().empty());
    EXPECT_EQ(TempFiles(), tempBefore);
    EXPECT_TRUE(fs::exists(Path("first.pdf"))) << "a finished combine's file stays";

    // A stop that comes before the worker has begun still ends its combine.
    work.Begin();
    work.Abort();
    EXPECT_EQ(work.Run(entries, Path("third.pdf").string(), false), CombineWork::Outcome::Aborted);
    EXPECT_FALSE(fs::exists(Path("third.pdf")));
    // No Begin comes before this call, and the stop used up by the run above does not carry over.
    EXPECT_EQ(work.Run(entries, Path("fourth.pdf").string(), false), CombineWork::Outcome::Complete)
        << "a run of its own starts afresh";
}

namespace {

class BatchTestHost final : public BatchHost
{
public:
    void SetStatus(const std::string& text) override { statuses.push_back(text); }
    void SetProgress(int percent) override { progress.push_back(percent); }
    std::string AskOutput(std::string_view proposedName) override
    {
        proposed.emplace_back(proposedName);
        // Answers are handed out in turn and start over at the end: with two of them, the third
        // question gets the first again. An empty string stands for Cancel, which is also the
        // reply when no answers are set.
        return answers.empty() ? std::string() : answers[(proposed.size() - 1) % answers.size()];
    }
    // Counts the files announced through SetStatus: with stopAfter at 1, a stop is reported once
    // the first file has been announced. A negative value turns this off.
    bool StopRequested() override { return stopAfter >= 0 && static_cast<int>(statuses.size()) >= stopAfter; }

    std::vector<std::string> statuses;
    std::vector<int> progress;
    std::vector<std::string> proposed;
    std::vector<std::string> answers;
    int stopAfter = -1;
};

} // namespace

TEST_F(Combine, BatchConversionWritesEachFileUnderAFreeNameAndKeepsWhatIsThere)
{
    std::ofstream(Path("report.docx")) << "R\n";
    const std::string report = Path("report.docx").string();
    {
        BatchTestHost host;
        // The same input twice forces a clash: the first run takes report.pdf, so the second moves
        // on to report~1.pdf.
        EXPECT_EQ(RunBatchWork({report, report}, OutputMode::SameFolder, "", &m_converter, host),
                  (std::vector<std::string>{Path("report.pdf").string(), Path("report~1.pdf").string()}));
        EXPECT_EQ(host.statuses, (std::vector<std::string>{"report.docx ", "report.docx "}));
        EXPECT_EQ(host.progress, (std::vector<int>{50, 100}));
        EXPECT_EQ(PageTexts(Path("report~1.pdf")), std::vector<std::string>{"R1"});
    }
    {
        fs::create_directory(Path("out"));
        BatchTestHost host;
        // report.pdf already exists beside the input, but the name is free in the chosen folder,
        // so no "~1" is added.
        EXPECT_EQ(RunBatchWork({report}, OutputMode::Folder, Path("out").string(), &m_converter, host),
                  std::vector<std::string>{Path("out/report.pdf").string()});
    }
    {
        // Ask: an existing file chosen (its overwrite confirmed) is kept; Cancel skips without progress.
        std::ofstream(Path("chosen.pdf")) << "keep";
        BatchTestHost host;
        host.answers = {Path("chosen.pdf").string(), ""};
        EXPECT_EQ(RunBatchWork({report, report}, OutputMode::Ask, "", &m_converter, host),
                  std::vector<std::string>{Path("chosen~1.pdf").string()});
        EXPECT_EQ(host.proposed, (std::vector<std::string>{"report", "report"}));
        // The first of two files brings the bar to 50. The cancelled second one reports nothing,
        // so 100 is not reached.
        EXPECT_EQ(host.progress, std::vector<int>{50});
        EXPECT_EQ(ReadAll(Path("chosen.pdf")), "keep");
    }
    {
        // Stop ends the loop before the next file; what was made is returned.
        BatchTestHost host;
        host.stopAfter = 1;
        EXPECT_EQ(
            RunBatchWork({report, report, report}, OutputMode::SameFolder, "", &m_converter, host).size(),
            1u);
        // The second file was not even announced, so the stop was seen before any work on it
        // began.
        EXPECT_EQ(host.statuses.size(), 1u);
    }
}

TEST(BatchConversion, LibreOfficeWritesTheTextFilesPdfBesideIt)
{
    // This test needs the real office program, so it is skipped where there is none instead of
    // failing.
    if (!OfficeEnvironment::Converter())
        GTEST_SKIP() << "soffice not installed";
    ScratchFolder scratch("batchoffice");
    // SameFolder writes the PDF beside its input, so the fixture is copied first and the source
    // tree stays as it was.
    fs::copy_file(fs::path(ZelkTestPaths::TestSourceDir()) / "app/operations/fixtures/notes.txt",
                  scratch.Path() / "notes.txt");
    BatchTestHost host;
    const std::vector<std::string> outputs =
        RunBatchWork({(scratch.Path() / "notes.txt").string()}, OutputMode::SameFolder, "",
                     OfficeEnvironment::Converter(), host);
    ASSERT_EQ(outputs, std::vector<std::string>{(scratch.Path() / "notes.pdf").string()});
    const ProcessResult text = RunProcess({"pdftotext", outputs.front(), "-"});
    // Looks for a line from inside the note, since a PDF that merely exists could still be blank.
    EXPECT_NE(text.output.find("Second line of the note"), std::string::npos) << text.output;
}
