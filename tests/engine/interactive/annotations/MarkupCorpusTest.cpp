/*
 * Recolours the text markup, ink and stamp annotations that the pages' annotation managers return,
 * saves each document to a scratch folder, and compares a tab-separated listing of its markups
 * from before and after. Rows and Cells turn both listings into tables, which are matched row by
 * row by position. The set of recoloured references, filled while the pages are walked, decides
 * for each row whether the new colour or the old one is expected. AnnotationObjects then compares
 * the entries of each page a second time, without regard to their order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/document/pages/Page.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/InkAnnotation.h"
#include "engine/interactive/annotations/StampAnnotation.h"
#include "engine/interactive/annotations/TextMarkupAnnotation.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/engine/interactive/annotations/PathAppearanceFixtures.h"
#include "tests/support/FileChecks.h"
#include "tests/support/TestPaths.h"

// Real files with highlights, underlines, ink and stamps: every such annotation the pages' stores
// load is given a new colour and the document saved. qpdf finds the file sound; every one keeps
// the QuadPoints, InkList and Name it was read with and has the Subj of its kind (text markup) or
// the one it had; and every annotation of the pages keeps its object.

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Matched against the file field of the corpus entries, so a spelling that differs from the corpus
// list drops that file without an error.
const char* const kFiles[] = {"mozilla_pdf.js/quadpoints.pdf",
                              "mozilla_pdf.js/bug1538111.pdf",
                              "mozilla_pdf.js/issue7014.pdf",
                              "mozilla_pdf.js/annotation-underline.pdf",
                              "mozilla_pdf.js/highlights.pdf",
                              "mozilla_pdf.js/comments.pdf",
                              "mozilla_pdf.js/annotation-caret-ink.pdf",
                              "mozilla_pdf.js/bug1883609.pdf",
                              "mozilla_pdf.js/tracemonkey_with_annotations.pdf",
                              "mozilla_pdf.js/red_stamp.pdf",
                              "mozilla_pdf.js/tagged_stamp.pdf",
                              "mozilla_pdf.js/issue7821.pdf",
                              "py-pdf_pypdf/example.pdf",
                              "Hopding_pdf-lib/with_annots.pdf"};

// The new colour, packed RGB (red in the low byte), and as qpdf_markups.py shows it.
constexpr uint32_t kNewColour = 0x3366CCu;
// 0xCC / 255 = 0.8, 0x66 / 255 = 0.4 and 0x33 / 255 = 0.2, red first; change it together with
// kNewColour.
const char* const kNewColourText = "0.8 0.4 0.2";

// Keeps the order of CorpusFiles, not that of kFiles. The result is empty when no entry matches.
std::vector<CorpusFile> MarkupFiles()
{
    std::vector<CorpusFile> files;
    for (const CorpusFile& entry : CorpusFiles())
        if (std::find(std::begin(kFiles), std::end(kFiles), entry.file) != std::end(kFiles))
            files.push_back(entry);
    return files;
}

// The row is brought to exactly ten cells, so the fixed column numbers used below exist even where
// a line is short. "1\t\tInk" gives "1", "", "Ink" and seven empty cells; cells past the tenth are
// cut off.
std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::istringstream split(line);
    for (std::string cell; std::getline(split, cell, '\t');)
        cells.push_back(cell);
    cells.resize(10);
    return cells;
}

std::vector<std::vector<std::string>> Rows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            rows.push_back(Cells(line));
    return rows;
}

// The same words, numbers equal to the precision of single-precision floats.
bool SameNumbers(const std::string& ours, const std::string& theirs)
{
    // Walks both texts word by word. Words that differ must both parse as numbers to their last
    // character and lie within 0.002 plus a millionth of the second one: against 1000 a difference
    // of up to 0.003 passes. Two empty texts are equal.
    std::istringstream a(ours), b(theirs);
    std::string x, y;
    while (a >> x) {
        if (!(b >> y))
            return false;
        if (x == y)
            continue;
        char* endX = nullptr;
        char* endY = nullptr;
        const double p = std::strtod(x.c_str(), &endX);
        const double q = std::strtod(y.c_str(), &endY);
        if (*endX || *endY || std::fabs(p - q) > 2e-3 + 1e-6 * std::fabs(q))
            return false;
    }
    // Reached when ours has run out; a word left over in theirs makes the texts unequal.
    return !(b >> y);
}

// Per page, "subtype reference" of every /Annots entry but popups, as qpdf reads them.
std::map<std::string, std::multiset<std::string>>
AnnotationObjects(const std::string& path, const std::optional<std::string>& password)
{
    std::vector<std::string> command{"python3", "-S",
                                     std::string(ZELK_TEST_SOURCE_DIR) + "/tools/qpdf_annots.py", path};
    if (password && !password->empty())
        command.push_back(*password);
    // A failing script is reported but does not stop the function, which then returns whatever
    // rows were printed.
    const ProcessResult result = RunProcess(command, 120);
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    std::map<std::string, std::multiset<std::string>> pages;
    // Popups are left out because a markup loaded without one gets a new one, which would show up
    // as an extra entry. The multiset ignores order within a page but still counts equal entries.
    for (const auto& cells : Rows(result.output))
        if (cells[1] != "Popup")
            pages[cells[0]].insert(cells[1] + " " + cells[4]);
    return pages;
}

class MarkupsOfRealFiles : public ::testing::TestWithParam<CorpusFile>
{
};

} // namespace

TEST_P(MarkupsOfRealFiles, RecolouredAndSavedKeepTheirGeometryNamesAndObjects)
{
    const CorpusFile& entry = GetParam();
    CorpusDocument corpus(entry);
    if (corpus.UnreadEncryption())
        GTEST_SKIP() << "an encryption the engine does not read";
    // A code of -1 means that opening raised no error.
    ASSERT_EQ(corpus.refused.code, -1) << corpus.refused.text;
    ASSERT_TRUE(corpus.opened);
    const std::string before = QpdfMarkups(corpus.path, corpus.password);
    ASSERT_EQ(before.rfind("failed", 0), std::string::npos) << before;

    Document& document = corpus.document;
    std::set<std::string> recoloured;
    for (int32_t index = 0; index < document.GetPageCount(); ++index) {
        Page* page = document.GetPage(index);
        ASSERT_NE(page, nullptr);
        for (const auto& markup : page->GetAnnotationsManager().GetMarkupAnnotations()) {
            const int32_t type = markup->GetType();
            if (type != Annotation::kTextMarkup && type != Annotation::kInk && type != Annotation::kStamp)
                continue;
            markup->SetColor(kNewColour);
            // Stored in the form "12 0 R", the same text that the object column of the listing is
            // looked up by further down.
            if (markup->GetReference())
                recoloured.insert(std::to_string(markup->GetReference()->GetObjectNumber()) + " " +
                                  std::to_string(markup->GetReference()->GetGeneration()) + " R");
        }
    }
    // Without this check a file from which nothing was loaded would pass, since every row would
    // merely be compared with itself.
    ASSERT_FALSE(recoloured.empty()) << "no text markup, ink or stamp loaded";

    ScratchFolder folder("markup-corpus");
    const auto saved = folder / "recoloured.pdf";
    ASSERT_EQ(document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
    EXPECT_EQ(QpdfCheckFailure(saved, corpus.password.value_or("")), "");

    const auto was = Rows(before);
    const auto now = Rows(QpdfMarkups(saved, corpus.password));
    // Has to be fatal: the loop uses one index for both tables, and a missing row would shift all
    // later pairs or run past the end.
    ASSERT_EQ(now.size(), was.size());
    for (size_t i = 0; i < was.size(); ++i) {
        const auto& old = was[i];
        const auto& cells = now[i];
        SCOPED_TRACE("page " + old[0] + " " + old[1] + " " + old[2]);
        // page, object (a direct dictionary becomes an object of its own), Subtype, QuadPoints,
        // InkList, Name.
        EXPECT_EQ(cells[0], old[0]);
        if (old[1] != "direct") {
            EXPECT_EQ(cells[1], old[1]);
        }
        for (size_t column : {2, 3, 5})
            EXPECT_EQ(cells[column], old[column]) << column;
        // The strokes are held in single precision.
        EXPECT_TRUE(SameNumbers(cells[4], old[4])) << cells[4] << "\n" << old[4];
        // Markups that were not recoloured must still have the colour they had, which shows that
        // the save did not touch them.
        if (!recoloured.count(cells[1])) {
            EXPECT_EQ(cells[7], old[7]);
            continue;
        }
        EXPECT_EQ(cells[7], kNewColourText);
        // Whatever is neither Ink nor Stamp counts as text markup, whose subject becomes its
        // subtype, for example "Highlight"; ink and stamps keep the subject in column 6.
        const bool textMarkup = old[2] != "Ink" && old[2] != "Stamp";
        EXPECT_EQ(cells[6], textMarkup ? old[2] : old[6]);
        EXPECT_NE(cells[8].find("(parent ok)"), std::string::npos) << cells[8];
    }
    EXPECT_EQ(AnnotationObjects(saved.string(), corpus.password),
              AnnotationObjects(corpus.path, corpus.password));
}

INSTANTIATE_TEST_SUITE_P(Files, MarkupsOfRealFiles, ::testing::ValuesIn(MarkupFiles()),
                         [](const auto& info) { return info.param.testName; });
// GoogleTest otherwise reports a parameterized suite without instances as a failure, which would
// happen wherever MarkupFiles comes back empty.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MarkupsOfRealFiles);
