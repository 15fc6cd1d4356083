// Adding a highlight, an ink drawing or a stamp as the view does and undoing it through the
// document's history: the saved file holds neither the annotation nor its popup; redone, it holds
// both.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/document/pages/Page.h"
#include "engine/editing/annotations/AnnotationActions.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/InkAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/interactive/annotations/StampAnnotation.h"
#include "engine/interactive/annotations/TextMarkupAnnotation.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// "subtype reference" of every /Annots entry of the file, as qpdf reads them.
std::string QpdfAnnots(const std::filesystem::path& path)
{
    // Each output line is one annotation in tab-separated columns, of which only the second (the
    // subtype) and the last (the reference) are used here.
    const ProcessResult result = RunProcess(
        {"python3", "-S", std::string(ZELK_TEST_SOURCE_DIR) + "/tools/qpdf_annots.py", path.string()}, 60);
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    std::string text;
    size_t start = 0;
    // Only lines that end in a newline are read; the loop stops when no further newline is found.
    for (size_t end; (end = result.output.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = result.output.substr(start, end - start);
        // The subtype starts just after the first tab and runs to the next one; the reference is
        // what follows the last tab. A line for the square thus becomes "Square 5 0 R".
        const size_t subtype = line.find('\t') + 1;
        text += (text.empty() ? "" : ", ") + line.substr(subtype, line.find('\t', subtype) - subtype) + " " +
                line.substr(line.rfind('\t') + 1);
    }
    return text;
}

} // namespace

TEST(MarkupUndo, AnUndoneAdditionLeavesNeitherTheAnnotationNorItsPopup)
{
    const char* const kinds[] = {"Highlight", "Ink", "Stamp"};
    // Copied into a std::string so that the comparisons below compare the text and not the
    // pointers. Each kind gets a fresh file, so no object or history carries over.
    for (const std::string kind : kinds) {
        SCOPED_TRACE(kind);
        // The square is the page's own annotation and is never edited. It must be in both saved
        // files under number 5, which shows that the save rewrites the list without losing it.
        AnnotatedFile file({{5, "<< /Type /Annot /Subtype /Square /Rect [10 10 20 20] >>"}}, "[5 0 R]",
                           "[0 0 600 800]");
        ASSERT_TRUE(file.opened);
        Document& document = file.document;
        // The test shares ownership with the page, so it can still ask the annotation for its
        // reference after the undo and both saves.
        std::shared_ptr<MarkupAnnotation> added;
        // The rectangle and the single quadrangle cover the same area, x 100 to 200 and y 700 to
        // 712.
        if (kind == "Highlight")
            added = std::make_shared<TextMarkupAnnotation>(
                Rectangle::ConstructFromValues(100, 712, 200, 700), CUString(), CUString(), CUString(),
                0xFFFFu,
                std::vector<Quadrangle>{Quadrangle(Rectangle::ConstructFromValues(100, 712, 200, 700))},
                document);
        else if (kind == "Ink")
            added = std::make_shared<InkAnnotation>(
                document,
                InkAnnotation::Strokes{
                    std::make_shared<InkAnnotation::Stroke>(InkAnnotation::Stroke{{10, 10}, {50, 90}})},
                CUString(), 0u, 1.0f);
        else
            added = std::make_shared<StampAnnotation>(Point{100, 700}, CUString(), CUString(), CUString(),
                                                      document, 3, document.GetPredefinedAppStreams());

        DocumentEditing editing(document);
        document.GetPage(0)->GetAnnotationsManager().AddMarkupAnnotation(added);
        // The annotation is already on the page when the action is pushed: the history records an
        // edit that has been made.
        editing.GetUndoHistory().Push(std::make_unique<CAdd_Annotation_Action>(false, 0, *added));
        editing.GetUndoHistory().Undo(&document);
        const auto undone = file.folder / "undone.pdf";
        ASSERT_EQ(document.Save(WidePath(undone), DocumentInfoDefaults{}), Document::kSaved);
        // An object number is given only when an annotation is written. The hidden one and its
        // popup still exist in memory but have none after this save.
        EXPECT_EQ(added->GetReference(), nullptr);
        EXPECT_EQ(added->GetPopup()->GetReference(), nullptr);
        EXPECT_EQ(QpdfAnnots(undone), "Square 5 0 R");

        // Brought back (the save cleared the history), it is written with its popup.
        CAdd_Annotation_Action(false, 0, *added).Do(&document);
        const auto redone = file.folder / "redone.pdf";
        ASSERT_EQ(document.Save(WidePath(redone), DocumentInfoDefaults{}), Document::kSaved);
        // Fatal on failure, because the next check reads the number through this pointer.
        ASSERT_NE(added->GetReference(), nullptr);
        // The numbers are known only after the save, so the expected text is built from the
        // references. The popup comes directly before its annotation, and the square, once the
        // only entry, is last.
        EXPECT_EQ(QpdfAnnots(redone),
                  "Popup " + std::to_string(added->GetPopup()->GetReference()->GetObjectNumber()) + " 0 R, " +
                      kind + " " + std::to_string(added->GetReference()->GetObjectNumber()) +
                      " 0 R, Square 5 0 R");
    }
}
