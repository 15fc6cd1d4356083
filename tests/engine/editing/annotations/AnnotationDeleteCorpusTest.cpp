// Deleting an annotation of a real file and saving: only it (and the popup it owns) leaves the
// page's /Annots, as qpdf reads the saved file; deleted and undone, the page keeps all it had.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/editing/annotations/AnnotationActions.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/objects/base/Exceptions.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

const std::string kQpdfAnnots = std::string(ZELK_TEST_SOURCE_DIR) + "/tools/qpdf_annots.py";

// The rectangle's numbers to three decimals: a rewritten annotation writes its Rect as the
// engine holds it, in single precision, not with the digits the file gave.
std::string Rounded(const std::string& numbers)
{
    std::istringstream in(numbers);
    std::string out;
    char text[32];
    for (double value; in >> value;) {
        std::snprintf(text, sizeof text, "%.3f", value);
        out += (out.empty() ? "" : " ") + std::string(text);
    }
    return out.empty() ? numbers : out;
}

// Per page, the entries qpdf lists (subtype and Rect, sorted), leaving out the given objects.
std::map<int, std::multiset<std::string>> QpdfPages(const std::string& path, const std::string& password,
                                                    const std::set<std::string>& without = {})
{
    std::vector<std::string> command{"python3", kQpdfAnnots, path};
    if (!password.empty())
        command.push_back(password);
    const ProcessResult result = RunProcess(command, 300);
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    std::map<int, std::multiset<std::string>> pages;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> columns;
        std::istringstream split(line);
        for (std::string column; std::getline(split, column, '\t');)
            columns.push_back(column);
        // Popups are left out: a note that had none gets one, which the rebuilt /Annots lists.
        if (columns.size() != 5 || without.count(columns[4]) || columns[1] == "Popup")
            continue;
        pages[std::stoi(columns[0])].insert(columns[1] + " " + Rounded(columns[2]));
    }
    return pages;
}

std::string ReferenceText(const PDFObjectReference* reference)
{
    return reference ? std::to_string(reference->GetObjectNumber()) + " " +
                           std::to_string(reference->GetGeneration()) + " R"
                     : "-";
}

struct Chosen
{
    int32_t page = -1;
    Annotation* annotation = nullptr;
    // The objects that leave /Annots with it.
    std::set<std::string> leaving;
};

// The first link, else the first markup annotation without replies, of the first page that has
// one; only annotations that live in an object of their own (their entry names them).
Chosen Choose(Document& document)
{
    for (int32_t index = 0; index < document.GetPageCount(); ++index) {
        Page* page = document.GetPage(index);
        if (!page)
            continue;
        AnnotationsManager& store = page->GetAnnotationsManager();
        for (const auto& link : store.GetLinkAnnotations())
            if (link->GetReference())
                return {index, link.get(), {ReferenceText(link->GetReference())}};
        for (const auto& markup : store.GetMarkupAnnotations())
            if (markup->GetReference() && markup->GetReplies().empty()) {
                Chosen chosen{index, markup.get(), {ReferenceText(markup->GetReference())}};
                if (markup->GetPopup() && markup->GetPopup()->GetReference())
                    chosen.leaving.insert(ReferenceText(markup->GetPopup()->GetReference()));
                return chosen;
            }
    }
    return {};
}

std::vector<CorpusFile> AnnotatedFiles()
{
    std::vector<CorpusFile> files;
    for (const CorpusFile& entry : CorpusFiles())
        if (entry.tags.find("annot-") != std::string::npos && CorpusFile::Password(entry.userPassword))
            files.push_back(entry);
    return files;
}

class CorpusAnnotationDelete : public testing::TestWithParam<CorpusFile>
{
};

} // namespace

TEST_P(CorpusAnnotationDelete, OnlyTheDeletedAnnotationLeaves)
{
    const CorpusFile& entry = GetParam();
    const std::string password = *CorpusFile::Password(entry.userPassword);
    const std::string path = CorpusPath(entry);
    ScratchFolder folder("annotation-delete");
    for (const bool undo : {false, true}) {
        SCOPED_TRACE(undo ? "deleted and undone" : "deleted");
        CountingDocument document(password);
        bool opened = false;
        try {
            opened = document.Open(path);
        } catch (const CZelk_Exception&) {
            // A file the document refuses (damaged, an encryption it cannot read) has nothing to
            // delete.
        }
        if (!opened)
            GTEST_SKIP() << "refused";
        const Chosen chosen = Choose(document);
        if (!chosen.annotation)
            GTEST_SKIP() << "no link or markup annotation of its own object";
        AnnotationsManager& store = document.GetPage(chosen.page)->GetAnnotationsManager();
        // As the annotation manager deletes: recorded, then deleted through the store.
        CDelete_Annotation_Action action(false, chosen.page, *chosen.annotation);
        if (chosen.annotation->GetType() == Annotation::kLink)
            store.DeleteLinkAnnotation(chosen.annotation);
        else
            store.DeleteMarkupAnnotation(chosen.annotation);
        if (undo)
            action.Undo(&document);
        const auto saved = folder / (undo ? "undone.pdf" : "deleted.pdf");
        ASSERT_EQ(document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);

        const auto expected = QpdfPages(path, password, undo ? std::set<std::string>{} : chosen.leaving);
        const auto written = QpdfPages(saved.string(), password);
        EXPECT_EQ(written, expected);
        if (!undo) {
            // Something did leave the page.
            const auto original = QpdfPages(path, password);
            EXPECT_NE(original, expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusAnnotationDelete, testing::ValuesIn(AnnotatedFiles()),
                         [](const testing::TestParamInfo<CorpusFile>& info) { return info.param.testName; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusAnnotationDelete);
