/*
 * Runs one parameterized test per chosen corpus file and holds the engine's reading of its
 * annotations against the listing a Python script makes in a separate process. The test walks the
 * pages in order, puts each annotation through Load, Save and a second Load, and adds one
 * tab-separated line per annotation to a text. The helpers above the test write appearance streams
 * in the script's notation, so they have to change together with it. Lines are paired by position
 * at the end, so both sides must visit pages and annotations in the same order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/document/structure/PDF_Pages_Node.h"
#include "engine/interactive/annotations/Annotation.h"
#include "engine/interactive/appearance/PredefinedAppStreamsMan.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/support/FileChecks.h"
#include "tests/support/RaisedError.h"
#include "tests/support/TestPaths.h"

// Every annotation of the corpus files that have annotations loads through the base class; what
// Save writes loads again as the same fields, and names the same appearance streams under the
// same N, R and D states as qpdf finds in the original file.

using namespace Zelk;
using namespace ZelkTest;

namespace {

std::vector<CorpusFile> AnnotatedCorpusFiles()
{
    std::vector<CorpusFile> files;
    // The comma put in front lets the first tag match too: "annot-x,b" becomes ",annot-x,b". Files
    // for which Password gives no value are left out, which is why the test may dereference the
    // password unchecked.
    for (const CorpusFile& entry : CorpusFiles())
        if (("," + entry.tags).find(",annot-") != std::string::npos && !entry.HasTag("damaged") &&
            entry.qpdfCheck == "ok" && CorpusFile::Password(entry.userPassword))
            files.push_back(entry);
    return files;
}

// A state name as qpdf_annotations.py shows it.
std::string Shown(const CAString& name)
{
    std::string text;
    for (int32_t i = 0; i < name.GetLength(); ++i) {
        // Without the unsigned cast a byte such as 0xE9 could be negative where char is signed,
        // and would no longer print as two hex digits.
        const auto byte = static_cast<unsigned char>(name.GetData()[i]);
        char hex[4];
        std::snprintf(hex, sizeof hex, "#%02x", byte);
        // Printable ASCII stays as it is; a space becomes "#20". The hash sign itself is escaped
        // as "#23", so a shown name cannot be read two ways.
        text += byte >= 0x21 && byte <= 0x7E && byte != '#' ? std::string(1, static_cast<char>(byte)) : hex;
    }
    return text;
}

// The appearance streams of a written AP dictionary as qpdf_annotations.py lists them.
std::string AppearanceEntries(const PDFObject* ap)
{
    std::vector<std::string> entries;
    if (const auto* dictionary = ObjectCast<PDFObjectDictionary>(ap))
        for (const char* key : {"N", "R", "D"}) {
            // A stream directly under the key gives "N:=5", one under a state gives "N:On=5".
            // States whose value is not a reference are dropped.
            const PDFObject* value = dictionary->Get(key);
            if (const auto* reference = ObjectCast<PDFObjectReference>(value))
                entries.push_back(std::string(key) + ":=" + std::to_string(reference->GetObjectNumber()));
            else if (const auto* states = ObjectCast<PDFObjectDictionary>(value))
                for (const auto& [state, target] : *states)
                    if (const auto* stream = ObjectCast<PDFObjectReference>(target.get()))
                        entries.push_back(std::string(key) + ":" + Shown(state) + "=" +
                                          std::to_string(stream->GetObjectNumber()));
        }
    // Sorting makes the text independent of the order in which keys and states are walked: D
    // entries come before N, and N before R.
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const std::string& entry : entries)
        text += (text.empty() ? "" : " ") + entry;
    return text;
}

// Whether the Rect entry is an array of other than four numbers: the one case in which Load may
// raise.
bool HasMalformedRect(const PDFObjectDictionary& dictionary)
{
    // A Rect held by reference is no array here and counts as not malformed: Load is then expected
    // to return false without raising.
    const auto* rect = ObjectCast<PDFObjectArray>(dictionary.Get("Rect"));
    if (!rect)
        return false;
    if (rect->Count() != 4)
        return true;
    for (const auto& element : *rect)
        if (element->GetType() != EPOT_Int && element->GetType() != EPOT_Real)
            return true;
    return false;
}

class AnnotationsOfRealFiles : public ::testing::TestWithParam<CorpusFile>
{
};

} // namespace

TEST_P(AnnotationsOfRealFiles, LoadSaveAndLoadAgain)
{
    const CorpusFile& entry = GetParam();
    const std::string path = CorpusPath(entry);
    const std::optional<std::string> password = CorpusFile::Password(entry.userPassword);
    std::vector<std::string> command{
        "python3", "-S",
        std::string(ZELK_TEST_SOURCE_DIR) + "/engine/interactive/annotations/qpdf_annotations.py", path};
    // The script takes the password as an extra argument, passed for encrypted files only.
    if (entry.IsEncrypted())
        command.push_back(*password);
    const ProcessResult peer = RunProcess(command, 120);
    ASSERT_EQ(peer.exitCode, 0) << peer.errorOutput;

    CorpusDocument corpus(entry);
    // This has to come before the check of the refusal, so that an unsupported encryption skips
    // the test instead of failing it.
    if (corpus.UnreadEncryption())
        GTEST_SKIP() << "an encryption the engine does not read";
    ASSERT_EQ(corpus.refused.code, -1) << corpus.refused.text;
    ASSERT_TRUE(corpus.opened);
    Document& document = corpus.document;
    // The built-in forms are the program's own bytes, read alike in encrypted documents.
    const auto stamp = document.GetPredefinedAppStreams().GetStampForm(0);
    ASSERT_NE(stamp, nullptr);
    const auto stampForm = std::dynamic_pointer_cast<XObjectForm>(stamp->GetXObject());
    ASSERT_NE(stampForm, nullptr);
    EXPECT_EQ(stampForm->GetContent()->Count(), 2);
    CPDF_File& file = document.GetFile();
    std::string ours;
    int32_t loaded = 0;
    const ZelkList<CPDF_Page*> pages = document.GetPDFDocument()->GetPagesTree()->GetPages();
    for (int32_t page = 0; page < pages.Count(); ++page) {
        const CPDF_Array* annotsEntry = pages.At(page)->GetAnnotations();
        const std::shared_ptr<PDFObjectArray> annots = annotsEntry ? annotsEntry->Get_Array(file) : nullptr;
        if (!annots)
            continue;
        for (const auto& element : *annots) {
            const auto* reference = ObjectCast<PDFObjectReference>(element.get());
            // Keeps the loaded object alive while the dictionary pointer below points into it; a
            // direct element is owned by the array.
            const std::shared_ptr<PDFObject> held = reference ? file.LoadObjByRef(*reference) : nullptr;
            const auto* dictionary = ObjectCast<PDFObjectDictionary>(reference ? held.get() : element.get());
            if (!dictionary)
                continue;
            const std::string object = reference ? std::to_string(reference->GetObjectNumber()) : "direct";
            SCOPED_TRACE("page " + std::to_string(page + 1) + " object " + object);
            PlainAnnotation annotation(document);
            bool read = false;
            const RaisedError error =
                CatchEngineError([&] { read = annotation.Load(*dictionary, reference); });
            if (error.code != -1) {
                // Error 56 is the one code accepted, and only together with a malformed Rect.
                EXPECT_EQ(error.code, 56) << error.text;
                EXPECT_TRUE(HasMalformedRect(*dictionary)) << error.text;
            } else {
                // Without an error, Load must return true exactly when Rect is an array held
                // directly in the dictionary.
                EXPECT_EQ(read, dictionary->Get("Rect") && dictionary->Get("Rect")->GetType() == EPOT_Array);
            }
            // Stays "?" when Load raised or returned false, which exempts the line from the
            // comparison at the end.
            std::string appearances = "?";
            if (read) {
                ++loaded;
                const std::unique_ptr<PDFObjectDictionary> saved = annotation.Save();
                PlainAnnotation again(document);
                ASSERT_TRUE(again.Load(*saved, nullptr));
                EXPECT_EQ(Written(*again.Save()), Written(*saved));
                // The same fields, but for the border, whose lengths are written as whole numbers.
                const auto border = annotation.GetBorder();
                // This changes the annotation's own border, so it must come after Save and before
                // Describe. A width of 1.5 is saved as 1 and loaded again as 1, and the first
                // annotation has to be cut to match.
                border->width = std::trunc(border->width);
                for (float& length : border->dash)
                    length = std::trunc(length);
                EXPECT_EQ(Describe(again), Describe(annotation));
                EXPECT_EQ(AppearanceEntries(saved->Get("AP")), AppearanceEntries(again.Save()->Get("AP")));
                appearances = AppearanceEntries(saved->Get("AP"));
            }
            ours += std::to_string(page + 1) + "\t" + object + "\t" + appearances + "\n";
        }
    }
    // The peer's lines, with the columns compared here.
    std::string theirs;
    std::istringstream lines(peer.output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream split(line);
        for (std::string cell; std::getline(split, cell, '\t');)
            cells.push_back(cell);
        // Reading up to tabs yields no last cell when a line ends in a tab, so an empty sixth
        // column would leave five cells; the resize makes cells[5] an empty string.
        cells.resize(6);
        theirs += cells[0] + "\t" + cells[1] + "\t" + cells[5] + "\n";
    }
    // An annotation that did not load shows "?": the peer lists its streams all the same.
    std::istringstream ourLines(ours), theirLines(theirs);
    // Stops at the end of the shorter text, so surplus lines on either side show only in the count
    // below.
    for (std::string mine, peerLine; std::getline(ourLines, mine) && std::getline(theirLines, peerLine);) {
        if (mine.substr(mine.rfind('\t') + 1) != "?") {
            EXPECT_EQ(mine, peerLine);
        }
    }
    EXPECT_EQ(std::count(ours.begin(), ours.end(), '\n'), std::count(theirs.begin(), theirs.end(), '\n'));
    // Keeps a file from passing when none of its annotations loaded.
    EXPECT_GT(loaded, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, AnnotationsOfRealFiles, ::testing::ValuesIn(AnnotatedCorpusFiles()),
                         [](const auto& info) { return info.param.testName; });
// Keeps GoogleTest from reporting a failure when no corpus file passes the filter.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AnnotationsOfRealFiles);
