// The view's page-order edits on real documents: a page taken out and put back with its
// annotations, moves either way, each done and undone through the history; the view is told to
// drop its annotation windows after every step, and header and footer blocks make every page be
// drawn and saved anew.
#include "app/view/core/PageOrderActions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/pages/PageList.h"
#include "engine/editing/headers/Colontitle.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/undo/UndoHistory.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/UndoRoundTrip.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

struct RecordingView final : PageOrderView
{
    void InvalidateAnnotations(bool drop) override { calls.push_back(drop); }
    std::vector<bool> calls;
};

// A document whose pages are known by their place when it was opened: the snapshot names the
// pages in their present order, 1-based, each with its markup annotation count.
struct NumberedPages
{
    explicit NumberedPages(const std::string& file, bool withBlock = false)
    {
        if (withBlock) {
            auto owned = std::make_unique<ZelkColontitleMng>(document);
            manager = owned.get();
            document.SetColontitleManager(std::move(owned));
        }
        opened = document.Load(WidePath(std::string(ZELK_CORPUS_DIR) + "/" + file), DocumentInfoDefaults{});
        if (!opened)
            return;
        for (int32_t i = 0; i < document.GetPageCount(); ++i)
            original[document.GetPageList().PageAt(i)] = i + 1;
        if (manager)
            manager->InsertBlock(std::make_unique<Colontitle>(Colontitle::kAllPages, document), -1);
    }

    std::string Order()
    {
        std::string order;
        for (int32_t i = 0; i < document.GetPageCount(); ++i) {
            Page* page = document.GetPageList().PageAt(i);
            order += (order.empty() ? "" : " ") + std::to_string(original[page]);
            const size_t annotations =
                document.GetPage(i)->GetAnnotationsManager().GetMarkupAnnotations().size();
            if (annotations)
                order += "(" + std::to_string(annotations) + ")";
        }
        return order;
    }

    Document document;
    ZelkColontitleMng* manager = nullptr;
    bool opened = false;
    std::map<const Page*, int32_t> original;
};

} // namespace

TEST(PageOrderActions, DeleteAndMoveRoundTripThroughTheHistory)
{
    const struct
    {
        const char* name;
        const char* file;
        // Delete: from is the page, to is unused (-2); move: from behind to.
        int32_t from;
        int32_t to;
        const char* before;
        const char* after;
    } cases[] = {
        {"delete the first of two annotated pages", "Hopding_pdf-lib/with_annots.pdf", 0, -2, "1(2) 2", "2"},
        {"delete the middle page", "pikepdf_pikepdf/fourpages.pdf", 1, -2, "1 2 3 4", "1 3 4"},
        {"move the last but one to the front", "pikepdf_pikepdf/fourpages.pdf", 2, -1, "1 2 3 4", "3 1 2 4"},
        {"move the fourth behind the first", "pikepdf_pikepdf/fourpages.pdf", 3, 0, "1 2 3 4", "1 4 2 3"},
        {"move the first behind the third", "pikepdf_pikepdf/fourpages.pdf", 0, 2, "1 2 3 4", "2 3 1 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NumberedPages pages(c.file);
        ASSERT_TRUE(pages.opened);
        RecordingView view;
        const std::string before = pages.Order();
        EXPECT_EQ(before, c.before);
        bool first = true;
        const UndoRoundTripLocations locations = ExpectUndoRoundTrips(
            &pages.document,
            [&]() -> std::unique_ptr<RollableAction> {
                if (!first) {
                    EXPECT_EQ(pages.Order(), before) << "the second edit starts from the first state";
                }
                first = false;
                std::unique_ptr<RollableAction> action;
                if (c.to == -2)
                    action = std::make_unique<CDelete_Page_Action>(false, c.from, view);
                else
                    action = std::make_unique<CMove_Page_Action>(false, c.from, c.to, view);
                action->Do(&pages.document);
                return action;
            },
            {{"order", [&] { return pages.Order(); }}});
        EXPECT_EQ(locations.afterUndo.page, c.from);
        EXPECT_EQ(locations.afterUndo.point, (Point{0, 0}));
        EXPECT_EQ(locations.afterRedo.page, c.from);
        EXPECT_EQ(pages.Order(), c.after);
        ASSERT_FALSE(view.calls.empty());
        for (bool drop : view.calls)
            EXPECT_TRUE(drop);
    }
}

TEST(PageOrderActions, AnInsertionPutsThePageInOnDoAndFreesAHeldPageOnce)
{
    NumberedPages pages("pikepdf_pikepdf/fourpages.pdf");
    ASSERT_TRUE(pages.opened);
    RecordingView view;
    {
        // Taken out by its inserter, then held: Do puts it in at its index, Undo takes it out.
        auto insertion = std::make_unique<CDelete_Page_Action>(true, 1, view);
        insertion->Hold(pages.document.RemovePage(1));
        EXPECT_EQ(pages.Order(), "1 3 4");
        insertion->Do(&pages.document);
        EXPECT_EQ(pages.Order(), "1 2 3 4");
        EXPECT_EQ(insertion->GetHeldPage(), nullptr);
        insertion->Undo(&pages.document);
        EXPECT_EQ(pages.Order(), "1 3 4");
        EXPECT_NE(insertion->GetHeldPage(), nullptr);
        // Destroyed while it holds the page: the sanitizers see it freed exactly once.
    }
    {
        CDelete_Page_Action deletion(false, 0, view);
        deletion.Do(&pages.document);
        EXPECT_EQ(pages.Order(), "3 4");
    }
    EXPECT_EQ(pages.document.GetPageCount(), 2);
    EXPECT_EQ(view.calls.size(), 3u);
}

TEST(PageOrderActions, HeaderAndFooterBlocksRedrawEveryPage)
{
    for (bool withBlock : {false, true}) {
        SCOPED_TRACE(withBlock ? "with a block" : "without blocks");
        NumberedPages pages("pikepdf_pikepdf/fourpages.pdf", withBlock);
        ASSERT_TRUE(pages.opened);
        for (int32_t i = 0; i < pages.document.GetPageCount(); ++i)
            pages.document.GetPageList().PageAt(i)->SetModified(false);
        RecordingView view;
        CMove_Page_Action move(false, 3, 0, view);
        move.Do(&pages.document);
        std::string modified;
        for (int32_t i = 0; i < pages.document.GetPageCount(); ++i)
            modified += pages.document.GetPageList().PageAt(i)->IsModified() ? 'M' : '-';
        // The moved page is marked by the move itself; a block marks all.
        EXPECT_EQ(modified, withBlock ? "MMMM" : "-M--");
    }
}
