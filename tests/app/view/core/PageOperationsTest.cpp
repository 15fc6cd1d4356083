// The view's page edits on generated files whose pages show their index: deleted, moved and
// inserted pages are found in their new order by pdftotext after a save, and one undo brings the
// original order back in a file qpdf checks clean. Rotation and background are read back from
// the saved file by the peers too.
#include "app/view/core/PageOperations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/headers/Colontitle.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/undo/MultipleAction.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/objects/base/UString.h"
#include "tests/app/operations/NumberedPdf.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;
using App::PageRange;

namespace {

// Stands in for the view that PageOperations edits through. Each call's flag is appended, so a
// test can compare both how often the view was told and with what value. The current page is a
// plain number, 1-based like the viewer's, that an operation can read and change.
struct FakeEditView final : PageEditView
{
    void InvalidateAnnotations(bool drop) override { invalidations.push_back(drop); }
    void BeginPageEdit(bool resetTextCaret) override { begins.push_back(resetTextCaret); }
    int32_t GetCurrentPage() const override { return current; }
    void SetCurrentPage(int32_t pageNumber) override { current = pageNumber; }

    std::vector<bool> invalidations;
    std::vector<bool> begins;
    int32_t current = 1;
};

// A file of n pages showing "P0" to "P<n-1>" (label and 1-based number: "P" then index + 1 is
// read back as the index), opened with an edit history and a view.
struct IndexedFile
{
    // A constructor cannot use the fatal ASSERT macros, so the load result is kept in loaded and
    // each caller has to check it before touching the document's pages.
    IndexedFile(int pages, const std::string& label = "P") : folder("page-operations")
    {
        source = folder.Path() / "in.pdf";
        WriteNumberedPdf(source, label, pages);
        loaded = document.Load(CUString::FromUtf8(source.string()), DocumentInfoDefaults{});
    }

    // The output gets its own name beside in.pdf, so the source the document was loaded from is
    // not overwritten. The check is an EXPECT because ASSERT does not compile in a function that
    // returns a value; the path comes back even after a failed save.
    std::filesystem::path Save(const std::string& name)
    {
        const std::filesystem::path out = folder.Path() / name;
        EXPECT_EQ(document.Save(CUString::FromUtf8(out.string()), DocumentInfoDefaults{}), Document::kSaved);
        return out;
    }

    // The pages' texts in file order as pdftotext reads them, with the labels' numbers made
    // 0-based ("P3" is "2"), separated by blanks; the file must pass qpdf --check.
    std::string SavedOrder(const std::string& name)
    {
        const std::filesystem::path out = Save(name);
        // qpdf exits with a code other than 0 for warnings as well as for errors, so a file it
        // merely had to repair fails here too.
        const ProcessResult check = RunProcess({"qpdf", "--check", out.string()});
        EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
        // The final "-" sends the text to standard output, where pdftotext ends each page with a
        // form feed. That character is what the loop below splits at.
        const ProcessResult text = RunProcess({"pdftotext", "-q", out.string(), "-"});
        EXPECT_EQ(text.exitCode, 0);
        std::string order;
        std::istringstream pages(text.output);
        for (std::string page; std::getline(pages, page, '\f');) {
            std::istringstream words(page);
            std::string word;
            words >> word;
            // A page without text adds nothing to the order. It shows up as a missing number in
            // the comparison, not as an empty entry.
            if (word.empty())
                continue;
            const char label = word[0];
            // The label is one character and the rest is the 1-based number: "P3" gives 3 - 1 = 2.
            // std::stoi throws if a page starts with a word of another form.
            const std::string index = std::to_string(std::stoi(word.substr(1)) - 1);
            // Only "P" is dropped. Pages from a second file keep their letter, so "A1" is reported
            // as "A0" and cannot be confused with the document's own page 0.
            order += (order.empty() ? "" : " ") + (label == 'P' ? index : std::string(1, label) + index);
        }
        return order;
    }

    // Members are destroyed in reverse order: the history goes before the document its actions
    // belong to, and the document goes while the folder object still exists. Keep this order when
    // adding members.
    ScratchFolder folder;
    std::filesystem::path source;
    Document document;
    UndoHistory history;
    FakeEditView view;
    bool loaded = false;
};

// The pages' rotations as pdfinfo reads them from the file, separated by blanks.
std::string SavedRotations(const std::filesystem::path& file)
{
    // The page range makes pdfinfo print one set of lines for each page in place of a summary.
    // Pages after the hundredth would not be reported.
    const ProcessResult info = RunProcess({"pdfinfo", "-f", "1", "-l", "100", file.string()});
    std::string rotations;
    std::istringstream lines(info.output);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("rot:");
        // Both tests are needed, since pdfinfo also prints page sizes on lines that begin with
        // "Page". The number is read from just behind the four characters of "rot:".
        if (line.rfind("Page", 0) == 0 && at != std::string::npos) {
            std::istringstream value(line.substr(at + 4));
            // If nothing follows the colon the extraction leaves -1 in place, which no expected
            // string contains.
            int degrees = -1;
            value >> degrees;
            rotations += (rotations.empty() ? "" : " ") + std::to_string(degrees);
        }
    }
    return rotations;
}

// The order SavedOrder reports for an unedited file: Identity(4) is "0 1 2 3".
std::string Identity(int pages)
{
    std::string order;
    for (int i = 0; i < pages; ++i)
        order += (i ? " " : "") + std::to_string(i);
    return order;
}

} // namespace

TEST(PageOperations, DeletesAndMovesLandInOrderAndOneUndoRestoresIt)
{
    struct Case
    {
        const char* name;
        int pages;
        bool remove;
        // Ranges are 0-based and include both ends: {2, 3} and {7, 7} take three pages out of ten.
        std::vector<PageRange> ranges;
        // The target is counted in the order before the move, and the pages land in front of the
        // page that stood there. With 8 pages, moving 1, 3 and 4 to 6 gives "0 2 5 1 3 4 6 7". A
        // target equal to the page count means the end; deletions ignore the field.
        int32_t target;
        const char* order;
    };
    const Case cases[] = {
        {"delete two ranges", 10, true, {{2, 3}, {7, 7}}, 0, "0 1 4 5 6 8 9"},
        {"delete past the end skipped", 5, true, {{1, 1}, {6, 7}}, 0, "0 2 3 4"},
        {"delete one page", 4, true, {{0, 0}}, 0, "1 2 3"},
        {"move towards the end", 8, false, {{1, 1}, {3, 4}}, 6, "0 2 5 1 3 4 6 7"},
        {"move around the target", 8, false, {{1, 2}, {5, 6}}, 4, "0 3 1 2 5 6 4 7"},
        {"move to the front", 8, false, {{0, 0}, {7, 7}}, 0, "0 7 1 2 3 4 5 6"},
        {"move one page to the end", 4, false, {{1, 1}}, 4, "0 2 3 1"},
    };
    // Each state is saved from a document of its own: a save ends the undo chain.
    for (const Case& c : cases) {
        // Step 0 saves the edit itself, step 1 the undone edit and step 2 the edit undone and
        // redone.
        for (int undoRedo = 0; undoRedo < 3; ++undoRedo) {
            SCOPED_TRACE(std::string(c.name) + ", undo and redo steps " + std::to_string(undoRedo));
            IndexedFile file(c.pages);
            ASSERT_TRUE(file.loaded);
            PageOperations operations(file.document, file.history, file.view);
            if (c.remove)
                operations.DeletePages(c.ranges);
            else
                operations.MovePages(c.ranges, c.target);
            // Several ranges still make a single history entry, which is why the one Undo below
            // has to restore all of them.
            EXPECT_EQ(file.history.Count(), 1);
            EXPECT_EQ(file.view.begins, std::vector<bool>{true});
            EXPECT_FALSE(file.view.invalidations.empty());
            if (undoRedo >= 1)
                file.history.Undo(&file.document);
            if (undoRedo >= 2)
                file.history.Redo(&file.document);
            EXPECT_EQ(file.SavedOrder("out.pdf"), undoRedo == 1 ? Identity(c.pages) : c.order);
        }
    }
}

TEST(PageOperations, DeletingTheLastPageWhileCurrentFollowsTheCount)
{
    IndexedFile file(5);
    ASSERT_TRUE(file.loaded);
    file.view.current = 5;
    // The current page is 1-based and ranges are 0-based, so {4, 4} removes page 5, the one being
    // shown.
    PageOperations(file.document, file.history, file.view).DeletePages(std::vector<PageRange>{{4, 4}});
    EXPECT_EQ(file.view.current, 4);

    file.view.current = 2;
    // Four pages are left by now, so {3, 3} is again the last one, but this time it is not the
    // current page.
    PageOperations(file.document, file.history, file.view).DeletePages(std::vector<PageRange>{{3, 3}});
    EXPECT_EQ(file.view.current, 2) << "a current page still in the document stays";
}

TEST(PageOperations, InsertedPagesOfAnotherFileComeOutAgainOnUndo)
{
    struct Case
    {
        // The index in front of which the pages are put; 3 appends to the three-page document.
        int32_t position;
        std::vector<PageRange> ranges;
        const char* order;
    };
    // Ranges are taken in the order given and are not sorted: {1, 1} before {0, 0} yields "A1 A0".
    const Case cases[] = {
        {1, {{0, 1}}, "0 A0 A1 1 2"},
        {0, {{2, 2}}, "A2 0 1 2"},
        {3, {{1, 1}, {0, 0}}, "0 1 2 A1 A0"},
    };
    for (const Case& c : cases) {
        for (int undoRedo = 0; undoRedo < 3; ++undoRedo) {
            SCOPED_TRACE(std::string(c.order) + ", undo and redo steps " + std::to_string(undoRedo));
            IndexedFile file(3);
            ASSERT_TRUE(file.loaded);
            const std::filesystem::path other = file.folder.Path() / "other.pdf";
            WriteNumberedPdf(other, "A", 3);
            Document source;
            ASSERT_TRUE(source.Load(CUString::FromUtf8(other.string()), DocumentInfoDefaults{}));

            PageOperations operations(file.document, file.history, file.view);
            ASSERT_TRUE(operations.InsertPages(source, c.position, c.ranges));
            EXPECT_EQ(file.history.Count(), 1);
            if (undoRedo >= 1)
                file.history.Undo(&file.document);
            if (undoRedo >= 2)
                file.history.Redo(&file.document);
            EXPECT_EQ(file.SavedOrder("out.pdf"), undoRedo == 1 ? "0 1 2" : c.order);
        }
    }

    IndexedFile file(2);
    Document source;
    ASSERT_TRUE(source.Load(CUString::FromUtf8(file.source.string()), DocumentInfoDefaults{}));
    // Neither page of the range exists in the two-page source, so the call reports false.
    EXPECT_FALSE(PageOperations(file.document, file.history, file.view)
                     .InsertPages(source, 1, std::vector<PageRange>{{5, 6}}));
    EXPECT_FALSE(file.history.HasActions()) << "nothing inserted, nothing to undo";
}

TEST(PageOperations, RotationReachesTheFileAndUndoesAsOneStep)
{
    for (const bool undo : {false, true}) {
        SCOPED_TRACE(undo ? "undone" : "done");
        IndexedFile file(3);
        ASSERT_TRUE(file.loaded);
        PageOperations operations(file.document, file.history, file.view);
        EXPECT_TRUE(operations.RotatePages(std::vector<PageRange>{{1, 1}}, 90));
        EXPECT_EQ(file.view.begins, std::vector<bool>{false}) << "the text caret stays for a rotation";
        EXPECT_EQ(file.view.invalidations, std::vector<bool>{false});
        EXPECT_TRUE(operations.RotatePages(std::vector<PageRange>{{0, 0}, {2, 2}}, 270));
        // Each call is one entry, even the second with its two ranges.
        ASSERT_EQ(file.history.Count(), 2);
        if (undo)
            file.history.Undo(&file.document);
        // One undo takes back only the second call, so the 90 degrees of the first remain on the
        // middle page.
        EXPECT_EQ(SavedRotations(file.Save("turned.pdf")), undo ? "0 90 0" : "270 90 270");
    }
}

TEST(PageOperations, BackgroundColourIsTheColorRefTurnedOpaque)
{
    EXPECT_EQ(ColorRefToArgb(0x000000FF), 0xFFFF0000u);
    // A COLORREF holds red in its lowest byte and ARGB holds it above green and blue, so the outer
    // bytes trade places: red 0x56, green 0x34 and blue 0x12 become 0xFF563412.
    EXPECT_EQ(ColorRefToArgb(0x00123456), 0xFF563412u);
    EXPECT_EQ(ColorRefToArgb(0xAB00FF00), 0xFF00FF00u) << "the high byte of a COLORREF is not alpha";

    IndexedFile file(3);
    ASSERT_TRUE(file.loaded);
    PageOperations operations(file.document, file.history, file.view);
    operations.SetPageBackground(std::vector<PageRange>{{1, 2}}, 0x000000FF);
    EXPECT_EQ(file.history.Count(), 1);
    EXPECT_FALSE(file.document.GetPage(0)->HasBackground());
    EXPECT_TRUE(file.document.GetPage(1)->HasBackground());
    EXPECT_TRUE(file.document.GetPage(2)->HasBackground());

    // Page 2's corner is red in the saved file; page 1 stays white.
    const std::filesystem::path out = file.Save("red.pdf");
    for (const auto& [page, expected] : {std::pair{"1", "255 255 255"}, std::pair{"2", "255 0 0"}}) {
        // Rendering is cropped to the single pixel in the top left corner. With no output name
        // pdftoppm writes the PPM to standard output, and its last three bytes are that pixel's
        // red, green and blue.
        const ProcessResult pixels = RunProcess({"pdftoppm", "-f", page, "-l", page, "-r", "10", "-x", "0",
                                                 "-y", "0", "-W", "1", "-H", "1", out.string()});
        ASSERT_EQ(pixels.exitCode, 0);
        const std::string& ppm = pixels.output;
        ASSERT_GE(ppm.size(), 3u);
        // Without the cast a char that is signed would turn 255 into -1.
        const std::string rgb = std::to_string(static_cast<unsigned char>(ppm[ppm.size() - 3])) + " " +
                                std::to_string(static_cast<unsigned char>(ppm[ppm.size() - 2])) + " " +
                                std::to_string(static_cast<unsigned char>(ppm[ppm.size() - 1]));
        EXPECT_EQ(rgb, expected) << "page " << page;
    }

    IndexedFile undone(3);
    ASSERT_TRUE(undone.loaded);
    PageOperations(undone.document, undone.history, undone.view)
        .SetPageBackground(std::vector<PageRange>{{0, 2}}, 0x00FF0000);
    undone.history.Undo(&undone.document);
    EXPECT_FALSE(undone.document.GetPage(1)->HasBackground());
    EXPECT_EQ(undone.SavedOrder("out.pdf"), "0 1 2");
}

TEST(PageOperations, HeaderAndFooterBlocksRecordDeletesAndMovesForEveryPage)
{
    for (const bool undo : {false, true}) {
        IndexedFile file(6);
        ASSERT_TRUE(file.loaded);
        auto owned = std::make_unique<ZelkColontitleMng>(file.document);
        // The reference is taken before ownership moves to the document. Moving the unique_ptr
        // does not move the manager itself, so the reference stays good while the document keeps
        // it.
        ZelkColontitleMng& blocks = *owned;
        file.document.SetColontitleManager(std::move(owned));
        blocks.InsertBlock(std::make_unique<Colontitle>(Colontitle::kAllPages, file.document), -1);

        PageOperations operations(file.document, file.history, file.view);
        operations.DeletePages(std::vector<PageRange>{{1, 1}, {3, 3}});
        // These indices count in the order the deletion left, "0 2 4 5". Places 0 and 2 are
        // therefore the original pages 0 and 4, and target 4 is the end, which gives "2 5 0 4".
        operations.MovePages(std::vector<PageRange>{{0, 0}, {2, 2}}, 4);
        EXPECT_EQ(file.history.Count(), 2);
        if (undo) {
            // The move is undone first and the deletion second; the move's indices only fit the
            // four-page order.
            file.history.Undo(&file.document);
            file.history.Undo(&file.document);
        }
        EXPECT_EQ(file.SavedOrder("out.pdf"), undo ? Identity(6) : "2 5 0 4");
    }
}
