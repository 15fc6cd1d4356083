// The managers over annotations read from small documents: which wrapper a point hits, how the
// wrappers follow the layout (built once, shown and hidden, placed again), and deletion and undo
// through the view's edit record with the same wrapper object throughout.
#include "app/interactive/annotations/core/GUIAnnotationsManager.h"

#include <gtest/gtest.h>

#include "app/interactive/annotations/core/GUILinkAnnotation.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "tests/app/interactive/annotations/AnnotationFixtures.h"
#include "tests/app/view/core/RecordingCanvas.h"

using namespace Zelk;
using namespace Zelk::Gui;
using ZelkTest::AnnotatedView;
using ZelkTest::FakeWrapperHost;
using ZelkTest::RecordingCanvas;
using ZelkTest::ScratchFolder;
// The view's managers, not the commands' interfaces of the same names.
using Zelk::Gui::GUIAnnotationsManager;
using Zelk::Gui::GUIInkAnnotationsManager;
using Zelk::Gui::GUILinkAnnotationManager;
using Zelk::Gui::GUIStampAnnotationsManager;
using Zelk::Gui::GUITextAnnotationsManager;
using Zelk::Gui::GUITextMarkupAnnotationsManager;

namespace {

// Builds one annotation dictionary as PDF source. The rect is written left, bottom, right, top in
// page space, and entries are pasted in as they stand, so they must already be valid PDF syntax.
std::string Annot(const std::string& subtype, const std::string& rect, const std::string& entries = "")
{
    return "<< /Type /Annot /Subtype /" + subtype + " /Rect [" + rect + "] " + entries + " >>";
}

// Four corners as x y pairs: (50, 60), (90, 60), (50, 50) and (90, 50). They span the same area as
// the Rect 50 50 90 60 the tests pair them with; change both together.
const std::string kHighlight = "/QuadPoints [50 60 90 60 50 50 90 50] /C [1 1 0]";
// One path of three points, up from (110, 20) to (130, 40) and down to (150, 20), which just fills
// the Rect 110 20 150 40.
const std::string kInk = "/InkList [[110 20 130 40 150 20]]";

// A wrapper painted, counted by what it draws: the recording canvas sees the link borders only,
// so the counts come from the wrappers themselves.
size_t Painted(GUIAnnotationsManager& manager)
{
    size_t count = 0;
    // Both conditions are needed because the list keeps wrappers that are not drawn: one whose
    // page left the layout stays with IsVisible false, and a deleted one stays so that undo can
    // bring it back. The size of the list therefore says nothing about painting.
    for (const auto& wrapper : manager.GetWrappers())
        count += wrapper->IsVisible() && wrapper->IsShown() ? 1 : 0;
    return count;
}

// Makes a link that is neither in a page's store nor wrapped; the caller does both. The document's
// root is dereferenced here, so the view must hold a parsed document.
std::shared_ptr<LinkAnnotation> NewLink(AnnotatedView& view, const Rectangle& rect)
{
    auto link = std::make_shared<LinkAnnotation>(view.edited.document,
                                                 *view.edited.document.GetPDFDocument()->GetRoot());
    link->SetRect(rect);
    return link;
}

} // namespace

// The first page holds one annotation of each wrapped kind and a Square, which none of the five
// managers takes. The second page repeats the Text to show that pages outside the layout are left
// alone.
TEST(AnnotationsManager, EachManagerWrapsItsKindOnTheLaidOutPages)
{
    ScratchFolder folder("managers-kinds");
    AnnotatedView view(folder.Path(),
                       {{Annot("Text", "10 10 30 30"), Annot("Highlight", "50 50 90 60", kHighlight),
                         Annot("Stamp", "100 100 150 130"), Annot("Ink", "110 20 150 40", kInk),
                         Annot("Link", "20 150 80 170"), Annot("Square", "0 0 5 5")},
                        {Annot("Text", "10 10 30 30")}});
    GUITextAnnotationsManager notes(view.host);
    GUITextMarkupAnnotationsManager markups(view.host);
    GUIStampAnnotationsManager stamps(view.host);
    GUIInkAnnotationsManager inks(view.host);
    GUILinkAnnotationManager links(view.host);
    // The managers exist already, but they read the layout when BuildWrappers runs, so narrowing
    // it to the first page here is early enough.
    view.host.LayOut({0});
    const struct
    {
        const char* label;
        GUIAnnotationsManager& manager;
        int32_t type;
    } kinds[] = {
        {"notes", notes, Annotation::kText},    {"text markup", markups, Annotation::kTextMarkup},
        {"stamps", stamps, Annotation::kStamp}, {"ink", inks, Annotation::kInk},
        {"links", links, Annotation::kLink},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.label);
        ASSERT_TRUE(kind.manager.BuildWrappers());
        // One, not two: for the notes, a second wrapper would mean that the page outside the
        // layout was wrapped as well.
        ASSERT_EQ(kind.manager.GetWrappers().size(), 1u);
        EXPECT_EQ(kind.manager.GetWrappers()[0]->GetAnnotation()->GetType(), kind.type);
        EXPECT_EQ(kind.manager.GetWrappers()[0]->GetPageIndex(), 0);
    }
    // Without a loaded document nothing is built.
    view.edited.app.loaded = false;
    // A new manager, because notes already holds a wrapper from the loop above and could not show
    // an empty list.
    GUITextAnnotationsManager unloaded(view.host);
    EXPECT_FALSE(unloaded.BuildWrappers());
    EXPECT_TRUE(unloaded.GetWrappers().empty());
}

// Hit testing works in page space, takes the edge of the Rect as inside and prefers the later
// wrapper where several overlap. Annotations that are not shown are passed over even though they
// have wrappers.
TEST(AnnotationsManager, ThePointHitsTheWrapperOnTop)
{
    ScratchFolder folder("managers-hits");
    AnnotatedView view(
        folder.Path(),
        {{Annot("Text", "10 10 30 30"), Annot("Text", "20 20 40 40"), Annot("Text", "60 60 80 80", "/F 2"),
          Annot("Text", "100 60 120 80", "/F 32"), Annot("Text", "140 60 160 80")},
         {Annot("Text", "10 10 30 30")}});
    GUITextAnnotationsManager notes(view.host);
    ASSERT_TRUE(notes.BuildWrappers());
    // Five on the first page and one on the second: the hidden and no-view notes are wrapped too
    // and filtered later. The indices follow the pages and then /Annots, so 0 to 4 are on the
    // first page and 5 is on the second.
    ASSERT_EQ(notes.GetWrappers().size(), 6u);
    const auto& wrappers = notes.GetWrappers();
    // Removed before the table is run, so that the point (150, 70) inside its Rect finds nothing.
    // The wrapper keeps its slot and index 5 stays right; of the six, 0, 1 and 5 are left to
    // paint.
    ASSERT_TRUE(wrappers[4]->Remove());
    const struct
    {
        const char* label;
        Point point;
        int32_t page;
        GUIAnnotation* hit;
    } cases[] = {
        {"inside the first only", {12, 12}, 0, wrappers[0].get()},
        {"on the first's border", {10, 30}, 0, wrappers[0].get()},
        {"where both lie: the later in /Annots", {25, 25}, 0, wrappers[1].get()},
        {"just outside", {41, 41}, 0, nullptr},
        {"hidden", {70, 70}, 0, nullptr},
        {"no view", {110, 70}, 0, nullptr},
        {"deleted", {150, 70}, 0, nullptr},
        {"the same point on the second page", {12, 12}, 1, wrappers[5].get()},
        {"a page not laid out", {12, 12}, 2, nullptr},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.label);
        // For example, (25, 25) lies in both 10..30 and 20..40 and gives index 1, while (10, 30)
        // is a corner of the first Rect and left of the second, so it gives index 0.
        EXPECT_EQ(notes.HitTest(one.point, one.page), one.hit);
    }
    // Hidden, no-view and deleted annotations are not painted either.
    EXPECT_EQ(Painted(notes), 3u);
}

TEST(AnnotationsManager, ALinkAddedLaterIsHitBeforeThePagesLinks)
{
    ScratchFolder folder("managers-added-link");
    AnnotatedView view(folder.Path(), {{Annot("Link", "20 20 80 80")}});
    GUILinkAnnotationManager links(view.host);
    ASSERT_TRUE(links.BuildWrappers());
    Page& page = view.edited.GetPage(0);
    // The values run left, top, right, bottom: x 40..100 and y 40..60. That overlaps the page's
    // own link at 20..80, and (50, 50) lies in both.
    auto link = NewLink(view, Rectangle::ConstructFromValues(40.0f, 60.0f, 100.0f, 40.0f));
    // The page's store and the manager's wrappers are separate lists. This call fills the store
    // alone; AddAnnotation below adds the wrapper and the undo step.
    ASSERT_TRUE(page.GetAnnotationsManager().AddLinkAnnotation(link));
    // The manager takes over the wrapper and hands back a plain pointer to it. That pointer is
    // good until the wrappers are dropped, so added must not be used after ResetWrappers(true)
    // below.
    GUIAnnotation* added = links.AddAnnotation(
        std::make_unique<GUILinkAnnotation>(link, &page, view.host.placements[0], &view.host));
    EXPECT_EQ(links.HitTest({50.0f, 50.0f}, 0), added);
    EXPECT_EQ(links.HitTest({25.0f, 25.0f}, 0), links.GetWrappers()[0].get());
    // The addition is one step of the view's record: undone, the link is neither hit nor painted.
    EXPECT_EQ(view.host.record.Count(), 1);
    EXPECT_TRUE(page.IsModified());
    view.host.record.Undo(&view.edited.document);
    // With the added link undone, the same point falls through to the page's own link beneath it.
    EXPECT_EQ(links.HitTest({50.0f, 50.0f}, 0), links.GetWrappers()[0].get());
    EXPECT_EQ(Painted(links), 1u);

    // A link put into the store behind the manager's back waits for the wrappers to be dropped;
    // then the next build wraps the page afresh, that link too.
    ASSERT_TRUE(page.GetAnnotationsManager().AddLinkAnnotation(
        NewLink(view, Rectangle::ConstructFromValues(120.0f, 60.0f, 140.0f, 40.0f))));
    ASSERT_TRUE(links.BuildWrappers());
    // The page's own link and the undone one, whose wrapper is still in the list. The page was
    // wrapped before, so this build does not look at its store again and the new link is missed.
    EXPECT_EQ(links.GetWrappers().size(), 2u);
    EXPECT_EQ(links.HitTest({130.0f, 50.0f}, 0), nullptr);
    // True drops the wrapper objects; false, as used in the layout test, keeps them and marks them
    // dirty.
    links.ResetWrappers(true);
    ASSERT_TRUE(links.BuildWrappers());
    // Three, because the undone link is still in the store and gets a wrapper like the others,
    // though it is not painted.
    EXPECT_EQ(links.GetWrappers().size(), 3u);
    EXPECT_NE(links.HitTest({130.0f, 50.0f}, 0), nullptr);
}

// Three steps work apart from each other: BuildWrappers sets visibility from the layout,
// UpdatePlacements takes over the page's new position, and ResetWrappers(false) marks the kept
// wrappers as dirty.
TEST(AnnotationsManager, WrappersFollowTheLayoutWithoutBeingMadeTwice)
{
    ScratchFolder folder("managers-layout");
    AnnotatedView view(folder.Path(), {{Annot("Stamp", "10 10 60 40")}, {Annot("Stamp", "10 10 60 40")}});
    GUIStampAnnotationsManager stamps(view.host);
    ASSERT_TRUE(stamps.BuildWrappers());
    ASSERT_EQ(stamps.GetWrappers().size(), 2u);
    // Plain pointers, kept to compare identity later. They stay valid because nothing in this test
    // drops the wrappers.
    GUIAnnotation* first = stamps.GetWrappers()[0].get();
    GUIAnnotation* second = stamps.GetWrappers()[1].get();

    // The second page leaves the layout and comes back: hidden, then shown, the same objects.
    view.host.LayOut({0});
    // No new page needs wrapping here; the call is made for its other effect, hiding the wrapper
    // of the page that left.
    ASSERT_TRUE(stamps.BuildWrappers());
    EXPECT_TRUE(first->IsVisible());
    EXPECT_FALSE(second->IsVisible());
    EXPECT_EQ(stamps.HitTest({20.0f, 20.0f}, 1), nullptr);
    view.host.LayOut({0, 1});
    ASSERT_TRUE(stamps.BuildWrappers());
    ASSERT_EQ(stamps.GetWrappers().size(), 2u);
    EXPECT_EQ(stamps.GetWrappers()[1].get(), second);
    EXPECT_TRUE(second->IsVisible());

    // Placed again only when visible and dirty: the view moved by 5 pixels.
    for (PagePlacement& placement : view.host.placements) {
        placement.pageRect.top += 5;
        placement.pageRect.bottom += 5;
    }
    // Each wrapper now fails one of the two conditions: the first is visible but clean, the second
    // is hidden. Neither may move.
    first->SetDirty(false);
    second->SetVisible(false);
    stamps.UpdatePlacements();
    EXPECT_EQ(first->GetPlacement().pageRect.top, 0);
    // The second page's position from before the shift; 215 would mean that the hidden wrapper had
    // been placed again.
    EXPECT_EQ(second->GetPlacement().pageRect.top, 210);
    stamps.ResetWrappers(false);
    EXPECT_TRUE(first->IsDirty());
    stamps.UpdatePlacements();
    EXPECT_EQ(first->GetPlacement().pageRect.top, 5);
    // The stamp's view rectangle follows: 10..60 across, 200 − 40 + 5 down.
    EXPECT_EQ(first->GetViewRect().left, 10);
    EXPECT_EQ(first->GetViewRect().top, 165);
    // The lower edge at page y 10 gives 200 − 10 + 5 = 195.
    EXPECT_EQ(first->GetClientRect().bottom, 195);
    // DrawDirty repaints the dirty visible wrappers' rectangles.
    view.host.invalidatedRects.clear();
    stamps.DrawDirty();
    // One rectangle: placing the first wrapper did not clear its dirty flag, and the second is
    // still hidden.
    ASSERT_EQ(view.host.invalidatedRects.size(), 1u);
    EXPECT_EQ(view.host.invalidatedRects[0].top, 165);
}

TEST(AnnotationsManager, APageWhoseStoreIsNotReadYetIsWrappedAtTheNextBuild)
{
    ScratchFolder folder("managers-unread");
    AnnotatedView view(folder.Path(), {{Annot("Text", "10 10 30 30")}});
    AnnotationsManager& store = view.edited.GetPage(0).GetAnnotationsManager();
    GUITextAnnotationsManager notes(view.host);
    store.SetLoaded(false);
    // An unread store is no failure: the build succeeds with nothing wrapped and does not count
    // the page as done, so the next build tries it again.
    ASSERT_TRUE(notes.BuildWrappers());
    EXPECT_TRUE(notes.GetWrappers().empty());
    store.SetLoaded(true);
    ASSERT_TRUE(notes.BuildWrappers());
    EXPECT_EQ(notes.GetWrappers().size(), 1u);
}

// Deleting hides a wrapper and does not destroy it, so one pointer serves through deletion, undo
// and redo.
TEST(AnnotationsManager, DeletingGoesThroughTheRecordAndUndoShowsTheSameWrapper)
{
    ScratchFolder folder("managers-delete");
    AnnotatedView view(folder.Path(), {{Annot("Highlight", "50 50 90 60", kHighlight)}});
    GUITextMarkupAnnotationsManager markups(view.host);
    ASSERT_TRUE(markups.BuildWrappers());
    GUIAnnotation* wrapper = markups.GetWrappers()[0].get();

    // Nothing set: nothing deleted, nothing recorded.
    EXPECT_FALSE(markups.HasContextAnnotation());
    EXPECT_FALSE(markups.DeleteContextAnnotation());
    EXPECT_EQ(view.host.record.Count(), 0);

    markups.SetContextAnnotation(wrapper);
    EXPECT_TRUE(markups.HasContextAnnotation());
    ASSERT_TRUE(markups.DeleteContextAnnotation());
    // The context annotation is cleared with the deletion, so a second call would find nothing
    // set.
    EXPECT_EQ(markups.GetContextAnnotation(), nullptr);
    EXPECT_EQ(view.host.record.Count(), 1);
    EXPECT_TRUE(wrapper->IsAnnotationDeleted());
    EXPECT_TRUE(view.edited.app.modified);
    EXPECT_TRUE(view.edited.GetPage(0).IsModified());
    EXPECT_EQ(view.host.transformersDeleted, 1);
    // At least one repaint; how many there are is left open.
    EXPECT_GE(view.host.invalidated, 1);
    ASSERT_EQ(markups.GetWrappers().size(), 1u);
    EXPECT_EQ(Painted(markups), 0u);
    EXPECT_EQ(markups.HitTest({60.0f, 55.0f}, 0), nullptr);

    view.host.record.Undo(&view.edited.document);
    EXPECT_EQ(markups.HitTest({60.0f, 55.0f}, 0), wrapper);
    EXPECT_EQ(Painted(markups), 1u);
    view.host.record.Redo(&view.edited.document);
    EXPECT_EQ(markups.HitTest({60.0f, 55.0f}, 0), nullptr);

    // Deleting the selected one, and deleting without a loaded document.
    view.host.record.Undo(&view.edited.document);
    // Undo brought the annotation back but nothing is selected, so there is nothing to delete.
    EXPECT_FALSE(markups.DeleteSelectedAnnotation());
    wrapper->SetSelected(true);
    EXPECT_EQ(markups.GetSelectedAnnotation(), wrapper);
    view.edited.app.loaded = false;
    // The refusal leaves the selection in place, which is why the call below succeeds without
    // selecting again.
    EXPECT_FALSE(markups.DeleteSelectedAnnotation());
    view.edited.app.loaded = true;
    EXPECT_TRUE(markups.DeleteSelectedAnnotation());
    EXPECT_EQ(markups.GetSelectedAnnotation(), nullptr);
}

TEST(AnnotationsManager, ColoursGoThroughTheEngineAndReadBackAsColourReferences)
{
    ScratchFolder folder("managers-colour");
    AnnotatedView view(folder.Path(),
                       {{Annot("Link", "10 10 30 30"), Annot("Link", "40 10 60 30", "/C [0 0 0]"),
                         Annot("Link", "70 10 90 30", "/C [1 0 0]")}});
    GUILinkAnnotationManager links(view.host);
    ASSERT_TRUE(links.BuildWrappers());
    const auto& wrappers = links.GetWrappers();
    // A link without /C and one with black both read as 0, so GetColor cannot tell them apart.
    EXPECT_EQ(wrappers[0]->GetColor(), 0u);
    EXPECT_EQ(wrappers[1]->GetColor(), 0u);
    // Red sits in the lowest byte, as 0x00BBGGRR; /C [1 0 0] is therefore 0x0000FF and not
    // 0xFF0000.
    EXPECT_EQ(wrappers[2]->GetColor(), 0x0000FFu);
    // Blue 255, green 128, red 0. The middle value could come back one off if a conversion between
    // bytes and fractions cut instead of rounding.
    wrappers[0]->SetColor(0x00FF8000u);
    EXPECT_EQ(wrappers[0]->GetColor(), 0x00FF8000u);
    EXPECT_TRUE(wrappers[0]->GetAnnotation()->IsModified());
}

TEST(AnnotationsManager, AWrapperUnderTheViewsFrameTakesTheFrameWithIt)
{
    ScratchFolder folder("managers-frame");
    AnnotatedView view(folder.Path(), {{Annot("Stamp", "10 10 60 40"), Annot("Stamp", "70 10 90 40")}});
    GUIStampAnnotationsManager stamps(view.host);
    ASSERT_TRUE(stamps.BuildWrappers());
    // The second of two wrappers is marked, so looking at the first alone would not be enough, and
    // the frame must still be deleted exactly once.
    stamps.GetWrappers()[1]->SetTransforming(true);
    stamps.ResetWrappers(true);
    EXPECT_EQ(view.host.transformersDeleted, 1);
}
