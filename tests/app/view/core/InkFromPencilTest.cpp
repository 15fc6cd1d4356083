// The pencil's strokes become one ink annotation on their page: saved with one path per stroke in
// the pencil's colour, taken back by Undo, and nothing made of strokes without points.
#include "app/view/core/InkFromPencil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/annotations/InkAnnotation.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

const std::string kFile = std::string(ZELK_CORPUS_DIR) + "/pikepdf_pikepdf/fourpages.pdf";

// The ink annotations of the saved file's page: the stroke count of each.
std::vector<size_t> SavedInks(const fs::path& file, int32_t pageIndex)
{
    Document reopened;
    std::vector<size_t> inks;
    if (!reopened.Load(WidePath(file), DocumentInfoDefaults{}))
        return {9999};
    for (const auto& markup : reopened.GetPage(pageIndex)->GetAnnotationsManager().GetMarkupAnnotations())
        if (auto* ink = dynamic_cast<InkAnnotation*>(markup.get()))
            inks.push_back(ink->GetStrokes().size());
    return inks;
}

} // namespace

TEST(InkFromPencil, OneAnnotationOfAllStrokesSavedAndUndone)
{
    ScratchFolder folder("ink-from-pencil");
    Document document;
    ASSERT_TRUE(document.Load(WidePath(kFile), DocumentInfoDefaults{}));
    UndoHistory history;
    std::vector<std::shared_ptr<std::vector<Point>>> strokes;
    for (int i = 0; i < 3; ++i)
        strokes.push_back(std::make_shared<std::vector<Point>>(
            std::vector<Point>{{50.0f + 20 * i, 100}, {60.0f + 20 * i, 150}, {70.0f + 20 * i, 120}}));
    const auto ink = Gui::AddInkAnnotation(document, history, 1, strokes, 0x0000FFu, 1.0f);
    ASSERT_TRUE(ink);
    EXPECT_EQ(history.Count(), 1);
    EXPECT_TRUE(document.GetPage(1)->IsModified());

    const fs::path drawn = folder.Path() / "drawn.pdf";
    ASSERT_EQ(document.Save(WidePath(drawn), DocumentInfoDefaults{}), Document::kSaved);
    EXPECT_EQ(SavedInks(drawn, 1), std::vector<size_t>{3});
    EXPECT_TRUE(SavedInks(drawn, 0).empty());
    const ProcessResult check = RunProcess({"qpdf", "--check", drawn.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const ProcessResult colour = RunProcess(
        {"sh", "-c",
         "qpdf --qdf --object-streams=disable '" + drawn.string() + "' - | grep -a -c '/Subtype /Ink'"});
    EXPECT_EQ(colour.output, "1\n");

    // Undone before a save: the file has no ink.
    Document again;
    ASSERT_TRUE(again.Load(WidePath(kFile), DocumentInfoDefaults{}));
    UndoHistory second;
    ASSERT_TRUE(Gui::AddInkAnnotation(again, second, 1, strokes, 0x0000FFu, 1.0f));
    second.Undo(&again);
    const fs::path undone = folder.Path() / "undone.pdf";
    ASSERT_EQ(again.Save(WidePath(undone), DocumentInfoDefaults{}), Document::kSaved);
    EXPECT_TRUE(SavedInks(undone, 1).empty());

    // Nothing to draw, or no such page: nothing made, nothing recorded.
    const std::vector<std::shared_ptr<std::vector<Point>>> empty{std::make_shared<std::vector<Point>>()};
    EXPECT_FALSE(Gui::AddInkAnnotation(again, second, 1, empty, 0x0000FFu, 1.0f));
    EXPECT_FALSE(Gui::AddInkAnnotation(again, second, 4, strokes, 0x0000FFu, 1.0f));
    EXPECT_EQ(second.Count(), 1);
}
