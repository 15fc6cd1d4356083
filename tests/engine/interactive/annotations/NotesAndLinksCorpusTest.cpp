/*
 * Loads the notes and links straight from each page's annotation array, marks them modified, saves
 * them one at a time and puts a rebuilt array in place of the old one. Entries of other kinds, and
 * those that do not load, are carried over as clones. The listing from LinksAndNotes, taken before
 * and after, shows whether links and popups survived, and MutoolPage draws the first changed page
 * of both files for a picture comparison. The arrays must be set and the pages saved before the
 * file is written, or the output would still hold the old entries.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/document/structure/PDF_Document.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/document/structure/PDF_Pages_Node.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/interactive/annotations/TextAnnotation.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/support/ContentPictures.h"
#include "tests/support/FileChecks.h"
#include "tests/support/PageCompare.h"
#include "tests/support/RaisedError.h"
#include "tests/support/TestPaths.h"

// Every note and link of the corpus files with notes, links or popups loads, and is written anew
// (as the page's store will once it comes): qpdf finds the saved file sound, every link keeps its
// target, every note has its popup pointing back to it, and mutool draws the pages as before.

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Only files that qpdf already accepts and whose password can be had are taken, so that a
// complaint about the saved file points to the rewriting and not to the source.
std::vector<CorpusFile> NoteAndLinkFiles()
{
    std::vector<CorpusFile> files;
    for (const CorpusFile& entry : CorpusFiles())
        if ((entry.HasTag("annot-text") || entry.HasTag("annot-link") || entry.HasTag("annot-popup")) &&
            !entry.HasTag("damaged") && entry.qpdfCheck == "ok" && CorpusFile::Password(entry.userPassword))
            files.push_back(entry);
    return files;
}

// Rewritten at the next save whether changed or not.
class ForcedNote : public TextAnnotation
{
public:
    using TextAnnotation::TextAnnotation;
    // To be called after Load: a freshly loaded annotation can count as unmodified, and saving may
    // then write nothing but its existing reference.
    void ForceRewrite() { SetModified(true); }
};

class ForcedLink : public LinkAnnotation
{
public:
    using LinkAnnotation::LinkAnnotation;
    void ForceRewrite() { SetModified(true); }
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream split(text);
    for (std::string line; std::getline(split, line);)
        lines.push_back(line);
    return lines;
}

// A failed run is returned as text beginning with "failed", so callers have to look at the prefix
// before using the lines.
std::string LinksAndNotes(const std::filesystem::path& path, const std::optional<std::string>& password)
{
    std::vector<std::string> command{"python3", "-S",
                                     std::string(ZELK_TEST_SOURCE_DIR) +
                                         "/engine/interactive/annotations/qpdf_links_notes.py",
                                     path.string()};
    if (password && !password->empty())
        command.push_back(*password);
    const ProcessResult result = RunProcess(command, 120);
    return result.exitCode == 0 ? result.output : "failed: " + result.errorOutput;
}

// Pages are counted from 1. At 36 dpi a page of 612 by 792 points becomes about 306 by 396 pixels.
// Returns nothing when mutool fails or its output cannot be read as a picture.
std::optional<RgbPicture> MutoolPage(const std::filesystem::path& pdf, const std::filesystem::path& out,
                                     int32_t page, const std::optional<std::string>& password)
{
    std::vector<std::string> command{"mutool", "draw", "-q", "-r", "36", "-c", "rgb", "-o", out.string()};
    // The password option has to come before the file name, which is why the file and page are
    // appended last.
    if (password && !password->empty())
        command.insert(command.end(), {"-p", *password});
    command.insert(command.end(), {pdf.string(), std::to_string(page)});
    if (RunProcess(command, 120).exitCode != 0)
        return std::nullopt;
    const std::optional<Picture> picture = ReadPnm(ReadFile(out));
    if (!picture)
        return std::nullopt;
    return RgbPicture{picture->width, picture->height, picture->bytes};
}

class NotesAndLinksOfRealFiles : public ::testing::TestWithParam<CorpusFile>
{
};

} // namespace

TEST_P(NotesAndLinksOfRealFiles, LoadRewriteAndKeepTargetsAndPopups)
{
    const CorpusFile& entry = GetParam();
    const std::string path = CorpusPath(entry);
    const std::optional<std::string> password = CorpusFile::Password(entry.userPassword);
    const std::string before = LinksAndNotes(path, password);
    ASSERT_EQ(before.rfind("failed", 0), std::string::npos) << before;

    CorpusDocument corpus(entry);
    if (corpus.UnreadEncryption())
        GTEST_SKIP() << "an encryption the engine does not read";
    ASSERT_EQ(corpus.refused.code, -1) << corpus.refused.text;
    ASSERT_TRUE(corpus.opened);
    Document& document = corpus.document;
    CPDF_File& file = document.GetFile();
    CPDF_Root& root = *document.GetPDFDocument()->GetRoot();

    int32_t rewritten = 0;
    int32_t firstPage = 0;
    const ZelkList<CPDF_Page*> pages = document.GetPDFDocument()->GetPagesTree()->GetPages();
    for (int32_t page = 0; page < pages.Count(); ++page) {
        const CPDF_Array* annotsEntry = pages.At(page)->GetAnnotations();
        // A page without an annotation array is skipped and keeps its dictionary as it is.
        const std::shared_ptr<PDFObjectArray> annots = annotsEntry ? annotsEntry->Get_Array(file) : nullptr;
        if (!annots)
            continue;
        // Collected in full before anything is rewritten, because a popup may stand later in the
        // array than the note it belongs to.
        std::set<uint32_t> listed;
        for (const auto& element : *annots)
            if (const auto* reference = ObjectCast<PDFObjectReference>(element.get()))
                listed.insert(reference->GetObjectNumber());
        auto rebuilt = std::make_shared<PDFObjectArray>();
        bool changed = false;
        for (const auto& element : *annots) {
            const auto* reference = ObjectCast<PDFObjectReference>(element.get());
            // Keeps the referenced object alive while dictionary points into it; a direct entry is
            // owned by the array itself.
            const std::shared_ptr<PDFObject> held = reference ? file.LoadObjByRef(*reference) : nullptr;
            const auto* dictionary = ObjectCast<PDFObjectDictionary>(reference ? held.get() : element.get());
            const auto* subtype =
                dictionary ? ObjectCast<PDFObjectName>(dictionary->Get("Subtype")) : nullptr;
            std::shared_ptr<Annotation> annotation;
            if (subtype && subtype->GetName().EqualsText("Text"))
                annotation = std::make_shared<ForcedNote>(document, document.GetPredefinedAppStreams());
            else if (subtype && subtype->GetName().EqualsText("Link"))
                annotation = std::make_shared<ForcedLink>(document, root);
            bool loaded = false;
            if (annotation) {
                const std::string object =
                    reference ? std::to_string(reference->GetObjectNumber()) : "direct";
                SCOPED_TRACE("page " + std::to_string(page + 1) + " object " + object);
                const RaisedError error =
                    CatchEngineError([&] { loaded = annotation->Load(*dictionary, reference); });
                // An error raised while loading fails the test, but loaded stays false, so the
                // entry is cloned below and the remaining ones are still tried.
                EXPECT_EQ(error.code, -1) << error.text;
            }
            if (!loaded) {
                rebuilt->AddClone(*element);
                continue;
            }
            // Only two classes are created above, so an annotation that is not a ForcedNote must
            // be a ForcedLink.
            if (auto* note = dynamic_cast<ForcedNote*>(annotation.get()))
                note->ForceRewrite();
            else
                static_cast<ForcedLink*>(annotation.get())->ForceRewrite();
            PDFObjectArray written;
            const auto own = annotation->SaveSubtype(&written, nullptr);
            ASSERT_NE(own, nullptr);
            // Saving a note can also write its popup. With a page listing 20 and its popup 30,
            // saving 20 yields both; 30 is passed over here because it is listed, and is cloned
            // when the loop reaches it, so it appears once. A popup with a new number, say 57, is
            // in no list and is added here.
            for (const auto& added : written) {
                const auto* addedReference = ObjectCast<PDFObjectReference>(added.get());
                if (addedReference->IsEqual(own.get()) || !listed.count(addedReference->GetObjectNumber()))
                    rebuilt->AddClone(*added);
            }
            changed = true;
            ++rewritten;
            // Counted from 1 as mutool expects, with 0 meaning that no page has changed yet.
            if (!firstPage)
                firstPage = page + 1;
        }
        if (changed) {
            // Done after the loop, since the loop still walks the old array and its elements.
            pages.At(page)->SetAnnotations(std::make_unique<CPDF_Array>(rebuilt.get(), 0, "Annots"));
            pages.At(page)->Save();
        }
    }
    // Files chosen for their popups alone may hold neither a note nor a link.
    if (!rewritten)
        GTEST_SKIP() << "no note or link";

    ScratchFolder folder("notes-links");
    const auto saved = folder / "rewritten.pdf";
    ASSERT_TRUE(SaveFile(file, saved));
    EXPECT_EQ(QpdfCheckFailure(saved, password.value_or("")), "");

    const std::vector<std::string> was = Lines(before), now = Lines(LinksAndNotes(saved, password));
    std::vector<std::string> linksBefore, linksAfter;
    for (const std::string& line : was)
        if (line.rfind("link\t", 0) == 0)
            linksBefore.push_back(line);
    for (const std::string& line : now) {
        // A line that is not a link must end in the cell "popup". A line without a tab is compared
        // whole, as npos + 1 wraps to 0, so the "failed" text of a broken second listing is caught
        // here too.
        if (line.rfind("link\t", 0) == 0)
            linksAfter.push_back(line);
        else
            EXPECT_EQ(line.substr(line.rfind('\t') + 1), "popup") << line;
    }
    // Compares whole lines in order, so a link that moved among the others fails just like one
    // whose target changed.
    EXPECT_EQ(linksAfter, linksBefore);
    // Together with the link comparison this shows that no note was lost or written twice.
    EXPECT_EQ(now.size(), was.size());

    const auto original = MutoolPage(path, folder / "before.ppm", firstPage, password);
    const auto drawn = MutoolPage(saved, folder / "after.ppm", firstPage, password);
    ASSERT_TRUE(original.has_value());
    ASSERT_TRUE(drawn.has_value());
    const PageFigures figures = ComparePages(*drawn, *original);
    EXPECT_TRUE(figures.sizesAgree);
    // The drawings may differ slightly, by a share of up to 0.02, because the annotations have
    // been written anew.
    EXPECT_LE(figures.differingShare, 0.02) << "page " << firstPage << ", PSNR " << figures.psnr;
}

INSTANTIATE_TEST_SUITE_P(Files, NotesAndLinksOfRealFiles, ::testing::ValuesIn(NoteAndLinkFiles()),
                         [](const auto& info) { return info.param.testName; });
// Lets the suite stay empty without failing the run when NoteAndLinkFiles finds no entry.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(NotesAndLinksOfRealFiles);
