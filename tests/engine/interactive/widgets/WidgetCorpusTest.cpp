/*
 * Runs one test for each chosen form file of the corpus. FormFiles picks the files, and the test
 * walks the pages, loading and saving each widget that its page's annotation array names by
 * reference. The changed document then goes to a scratch folder, where qpdf checks it and a Python
 * script compares it with the source file. The number of widgets rewritten ties the two halves
 * together, as the script has to report the same number.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/document/structure/PDF_Document.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/document/structure/PDF_Pages_Node.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/support/FileChecks.h"
#include "tests/support/RaisedError.h"
#include "tests/support/TestPaths.h"

// Every widget of the corpus forms loads and is written anew over its object (as the page's store
// will once it comes): qpdf finds the saved file sound and every widget keeps the keys and values
// it had, P and StructParent included.

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Takes only undamaged files that qpdf already accepts and whose user password is available, so a
// failed check after the rewrite points to the rewrite and not to the source file.
std::vector<CorpusFile> FormFiles()
{
    std::vector<CorpusFile> files;
    for (const CorpusFile& entry : CorpusFiles())
        if ((entry.HasTag("acroform") || entry.HasTag("annot-widget")) && !entry.HasTag("damaged") &&
            entry.qpdfCheck == "ok" && CorpusFile::Password(entry.userPassword))
            files.push_back(entry);
    return files;
}

// Returns the script's output, or its error text after "failed: ", so that one string comparison
// in the test covers both a difference and a script that could not run.
std::string WidgetDifferences(const std::string& before, const std::string& after,
                              const std::optional<std::string>& password)
{
    std::vector<std::string> command{
        "python3", "-S", std::string(ZELK_TEST_SOURCE_DIR) + "/engine/interactive/widgets/qpdf_widgets.py",
        before, after};
    if (password && !password->empty())
        command.push_back(*password);
    const ProcessResult result = RunProcess(command, 120);
    return result.exitCode == 0 ? result.output : "failed: " + result.errorOutput;
}

class WidgetsOfRealFiles : public ::testing::TestWithParam<CorpusFile>
{
};

} // namespace

TEST_P(WidgetsOfRealFiles, LoadAndRewriteKeepingEveryKey)
{
    const CorpusFile& entry = GetParam();
    const std::string path = CorpusPath(entry);
    const std::optional<std::string> password = CorpusFile::Password(entry.userPassword);
    CorpusDocument corpus(entry);
    if (corpus.UnreadEncryption())
        GTEST_SKIP() << "an encryption the engine does not read";
    ASSERT_EQ(corpus.refused.code, -1) << corpus.refused.text;
    ASSERT_TRUE(corpus.opened);
    Document& document = corpus.document;
    CPDF_File& file = document.GetFile();
    CPDF_Root& root = *document.GetPDFDocument()->GetRoot();

    int32_t rewritten = 0;
    const ZelkList<CPDF_Page*> pages = document.GetPDFDocument()->GetPagesTree()->GetPages();
    for (int32_t page = 0; page < pages.Count(); ++page) {
        const CPDF_Array* annotsEntry = pages.At(page)->GetAnnotations();
        // The Annots entry may be an array or a reference to one, and this resolves both. A page
        // without the entry is passed over.
        const std::shared_ptr<PDFObjectArray> annots = annotsEntry ? annotsEntry->Get_Array(file) : nullptr;
        if (!annots)
            continue;
        for (const auto& element : *annots) {
            // An annotation written directly in the array has no object number to be saved over,
            // so it is skipped and not counted.
            const auto* reference = ObjectCast<PDFObjectReference>(element.get());
            if (!reference)
                continue;
            // The shared pointer keeps the object alive while the raw dictionary pointer below
            // looks into it.
            const std::shared_ptr<PDFObject> held = file.LoadObjByRef(*reference);
            const auto* dictionary = ObjectCast<PDFObjectDictionary>(held.get());
            const auto* subtype =
                dictionary ? ObjectCast<PDFObjectName>(dictionary->Get("Subtype")) : nullptr;
            if (!subtype || !subtype->GetName().EqualsText("Widget"))
                continue;
            SCOPED_TRACE("page " + std::to_string(page + 1) + " object " +
                         std::to_string(reference->GetObjectNumber()));
            WidgetAnnotation widget(document, root);
            // Starts as false so that an exception in Load, caught on the next line, also ends in
            // the skip below instead of a save of a half-read widget.
            bool loaded = false;
            const RaisedError error = CatchEngineError([&] { loaded = widget.Load(*dictionary, reference); });
            EXPECT_EQ(error.code, -1) << error.text;
            EXPECT_TRUE(loaded);
            if (!loaded)
                continue;
            // No array is passed, since the page's own array already names this object and the
            // save keeps its number.
            const auto own = widget.SaveSubtype(nullptr, nullptr);
            ASSERT_NE(own, nullptr);
            EXPECT_EQ(own->GetObjectNumber(), reference->GetObjectNumber());
            ++rewritten;
        }
    }
    // Without a rewritten widget the comparison would prove nothing, so the test is skipped
    // instead of passing.
    if (!rewritten)
        GTEST_SKIP() << "no widget on the pages";

    ScratchFolder folder("widgets");
    const auto saved = folder / "rewritten.pdf";
    ASSERT_TRUE(SaveFile(file, saved));
    EXPECT_EQ(QpdfCheckFailure(saved, password.value_or("")), "");
    // The whole output must match: after three rewritten widgets it has to be exactly "widgets 3"
    // and a line end, so any further text fails the test.
    EXPECT_EQ(WidgetDifferences(path, saved.string(), password),
              "widgets " + std::to_string(rewritten) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Files, WidgetsOfRealFiles, ::testing::ValuesIn(FormFiles()),
                         [](const auto& info) { return info.param.testName; });
// FormFiles can come back empty when the corpus holds no suitable file, and GoogleTest would
// otherwise report a parameterized suite without parameters as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WidgetsOfRealFiles);
