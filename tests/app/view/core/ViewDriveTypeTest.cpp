// view_drive type: a word of a corpus page double-clicked and typed over through the view's key
// handling, the saved files read by peers (pdftotext finds the new word in the old one's place,
// qpdf finds the file sound, mutool and our renderer draw the change on that line only); key
// sequences at a double-clicked word with the page's first line they leave; and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Corpus.h"
#include "tests/support/FileChecks.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/tools/PageWords.h"

using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

fs::path Corpus(const std::string& file)
{
    return fs::path(CorpusFolder()) / file;
}

ProcessResult TypeKeys(const fs::path& in, const fs::path& out, const std::string& how,
                       const std::string& point, const std::string& keys)
{
    return RunProcess(
        {ZELK_VIEW_DRIVE_PATH, "type", in.string(), out.string(), "--page", "1", how, point, "--keys", keys},
        300);
}

std::string Centre(const PlacedWord& word)
{
    return std::to_string((word.xMin + word.xMax) / 2) + "," + std::to_string((word.yMin + word.yMax) / 2);
}

} // namespace

TEST(ViewDriveType, ADoubleClickedWordTypedOverStandsInItsPlace)
{
    // Standard, embedded, Type 1C and TrueType fonts, with forms and annotations on some pages. The
    // new word is the old one backwards: letters every font of the word has.
    struct Case
    {
        std::string file;
        std::string word;
    };
    const Case cases[] = {
        {"mozilla_pdf.js/TAMReview.pdf", "Overview"},
        {"Hopding_pdf-lib/dod_character.pdf", "HEIGHT"},
        {"mozilla_pdf.js/calgray.pdf", "WhitePoint"},
        {"mozilla_pdf.js/tracemonkey_with_annotations.pdf", "Specialization"},
        {"mozilla_pdf.js/comments.pdf", "Specialization"},
        {"mozilla_pdf.js/highlights.pdf", "Specialization"},
        {"mozilla_pdf.js/issue12706.pdf", "Creating"},
        {"mozilla_pdf.js/annotation-underline.pdf", "Underline"},
        {"mozilla_pdf.js/issue16067.pdf", "Please"},
        {"pikepdf_pikepdf/fourpages.pdf", "First"},
    };
    ScratchFolder folder("view-drive-type-words");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + ": " + c.word);
        const fs::path in = Corpus(c.file);
        if (!fs::exists(in))
            GTEST_SKIP() << "corpus not present";
        const std::string typed(c.word.rbegin(), c.word.rend());
        const std::vector<PlacedWord> before = PlacedWords(in);
        const auto old =
            std::find_if(before.begin(), before.end(), [&](const PlacedWord& w) { return w.text == c.word; });
        ASSERT_NE(old, before.end());

        const fs::path out = folder / "typed.pdf";
        const ProcessResult run = TypeKeys(in, out, "--double", Centre(*old), typed);
        ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
        const std::string count = std::to_string(typed.size());
        EXPECT_EQ(run.output, "typed " + count + "\nrecorded " + count + "\nmodified 1\n");
        EXPECT_EQ(QpdfCheckFailure(out), "");
        const std::vector<PlacedWord> after = PlacedWords(out);
        EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const PlacedWord& w) {
            return w.text == typed && std::abs(w.xMin - old->xMin) < 1.5 &&
                   std::abs(w.yMin - old->yMin) < 1.5;
        }));
        EXPECT_EQ(WordCounts(FirstPageText(out))[c.word], WordCounts(FirstPageText(in))[c.word] - 1);

        // Both drawings change, on the word's line only (a point of anti-aliasing either side).
        for (const bool ours : {false, true}) {
            SCOPED_TRACE(ours ? "zelktool render" : "mutool draw");
            auto draw = ours ? OurDraw : MutoolDraw;
            const std::pair<int, int> rows =
                DifferingRows(draw(in, folder / "in.png"), draw(out, folder / "out.png"));
            EXPECT_GE(rows.first, static_cast<int>(old->yMin) - 2);
            EXPECT_LE(rows.second, static_cast<int>(old->yMax) + 2);
            EXPECT_GE(rows.first, 0) << "the drawing did not change";
        }
    }
}

TEST(ViewDriveType, KeysAtADoubleClickedWordEditAsTheyWouldInTheView)
{
    const fs::path in = Corpus("mozilla_pdf.js/TAMReview.pdf");
    if (!fs::exists(in))
        GTEST_SKIP() << "corpus not present";
    const std::vector<PlacedWord> words = PlacedWords(in);
    const auto working =
        std::find_if(words.begin(), words.end(), [](const PlacedWord& w) { return w.text == "Working"; });
    ASSERT_NE(working, words.end());

    // "Working" of the title "Working Papers on Information Systems" selected first.
    struct Case
    {
        std::string keys;
        std::string firstLines;
    };
    const Case cases[] = {
        {"Zelk", "Zelk Papers on Information Systems\n"},
        // Delete takes the selection, then a symbol after the caret each.
        {"{Del}{Del}{Del}", "apers on Information Systems\n"},
        // Left collapses to the symbol before the selection's end; Shift extends over "g" and the space.
        {"{Left}{Shift+Right}{Shift+Right}{Del}", "WorkinPapers on Information Systems\n"},
        // Right goes past the space; Backspace takes the space back out.
        {"{Right}{BS}s", "WorkingsPapers on Information\n"},
        // Home and End keep to the line: the title wraps once the words grow.
        {"{Home}New {End}!", "New Working Papers on Information!\n"},
        // Ctrl+A takes the whole block; Enter starts a paragraph.
        {"{Ctrl+A}Title{Enter}Sub", "Title\nSub\n"},
    };
    ScratchFolder folder("view-drive-type-keys");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const fs::path out = folder / "typed.pdf";
        const ProcessResult run = TypeKeys(in, out, "--double", Centre(*working), c.keys);
        ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
        EXPECT_EQ(FirstPageText(out).substr(0, c.firstLines.size()), c.firstLines);
        EXPECT_EQ(QpdfCheckFailure(out), "");
    }
}

TEST(ViewDriveType, NoTextUnshowableCharactersAndWrongKeysWriteNothing)
{
    const fs::path title = Corpus("mozilla_pdf.js/tracemonkey_with_annotations.pdf");
    if (!fs::exists(title))
        GTEST_SKIP() << "corpus not present";
    const std::vector<PlacedWord> words = PlacedWords(title);
    const auto trace =
        std::find_if(words.begin(), words.end(), [](const PlacedWord& w) { return w.text == "Trace-based"; });
    ASSERT_NE(trace, words.end());
    struct Case
    {
        std::string how;
        std::string point;
        std::string keys;
        int exitCode;
        std::string error;
    };
    const Case cases[] = {
        // No font, the title's Type 1 subset or an installed one, has a private use character.
        {"--at", Centre(*trace), "e\xEE\x80\x80", 1,
         "error: no font can show the character U+e000; nothing written\n"},
        {"--at", "3,3", "x", 1, "error: no text at 3,3 on page 1\n"},
        {"--at", Centre(*trace), "{Sideways}", 2, ""},
        {"--at", Centre(*trace), "{Left", 2, ""},
        {"--at", "3;3", "x", 2, ""},
    };
    ScratchFolder folder("view-drive-type-refused");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys + " at " + c.point);
        const fs::path out = folder / "typed.pdf";
        const ProcessResult run = TypeKeys(title, out, c.how, c.point, c.keys);
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (!c.error.empty()) {
            EXPECT_EQ(run.errorOutput, c.error);
        }
        EXPECT_FALSE(fs::exists(out));
    }
}
