// The pages view's state over a fake window and a recording page manager: zoom, zoom modes and
// rotation, the print preview's page ranges, destinations and labels of a real document, the
// current page under the window's centre, the release of pages far from the window, and the
// background, frame and message drawn on a picture.
#include "app/view/core/PagesView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Destination.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/app/view/core/FakePagesView.h"
#include "tests/app/view/core/PictureCanvas.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

std::string CorpusFile(const std::string& name)
{
    return std::string(ZELK_CORPUS_DIR) + "/" + name;
}

// A loaded document of the corpus.
struct LoadedDocument
{
    // The result is stored because a constructor cannot use ASSERT. Tests check loaded before they
    // read pages.
    explicit LoadedDocument(const std::string& name)
    {
        loaded = document.Load(WidePath(CorpusFile(name)), DocumentInfoDefaults{});
    }
    Document document;
    bool loaded = false;
};

// Counts the calls that begin with the prefix. rfind with position 0 can only match at the start,
// so "Update" is not found inside a longer entry.
int32_t Count(const std::vector<std::string>& calls, const std::string& prefix)
{
    int32_t count = 0;
    for (const std::string& call : calls)
        count += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

// The index is 0-based, while the view's page numbers in the expectations are 1-based. The page
// rectangle may reach outside the window; the visible one is the part within it.
PagePlacement Placed(int32_t index, WindowRect page, WindowRect visible)
{
    PagePlacement placement;
    placement.pageIndex = index;
    placement.pageRect = page;
    placement.visibleRect = visible;
    return placement;
}

} // namespace

TEST(PagesView, StartsAsItsWindowAsks)
{
    FakePagesView document;
    EXPECT_EQ(document.GetZoomMode(), 1);
    EXPECT_EQ(document.GetLayoutMode(), 1);
    FakePagesView preview(4, 0);
    EXPECT_EQ(preview.GetZoomMode(), 4);
    EXPECT_EQ(preview.GetLayoutMode(), 0);
    // What follows holds for both kinds of view, whatever zoom and layout mode they were built
    // with.
    for (const FakePagesView* view : {&document, &preview}) {
        EXPECT_EQ(view->GetZoom(), 100.0f);
        EXPECT_EQ(view->GetRotation(), 0);
        EXPECT_EQ(view->GetCurrentPage(), 1);
        EXPECT_TRUE(view->IsResized());
        EXPECT_TRUE(view->IsBackgroundDirty());
        EXPECT_EQ(view->GetPageCount(), 0) << "no document";
        EXPECT_EQ(view->GetFixedPageSize().width, 0.0f);
    }
}

// Each row starts from a fresh document view whose zoom and zoom mode the row sets, runs one
// operation and reads zoom, zoom mode, rotation and how often the page manager laid out.
TEST(PagesView, ZoomAndRotation)
{
    struct Case
    {
        std::string name;
        float zoomBefore;
        int32_t modeBefore;
        int32_t rotationBefore;
        std::function<void(PagesView&)> act;
        // From here on the fields are expected results, the ones before act being the starting
        // state.
        float zoom;
        int32_t mode;
        int32_t rotation;
        int32_t updates;
    };
    // Zoom is held between 1 and 1600, and reaching exactly 100 switches to mode 1, while any
    // other value gives mode 0. Rotation snaps to quarter turns: 45 goes down to 0, 46 up to 90,
    // and 330 and 359 both give 270 instead of wrapping to 0. Whole turns are removed first, so
    // 450 is 90 and -90 is 270. Modes 4 and 7 are not accepted here and fall back to 0 without a
    // relayout, even though one was asked for.
    const std::vector<Case> cases = {
        {"SetZoom(0.5)", 50, 0, 0, [](PagesView& v) { v.SetZoom(0.5f); }, 1, 0, 0, 1},
        {"SetZoom(2000)", 50, 0, 0, [](PagesView& v) { v.SetZoom(2000.0f); }, 1600, 0, 0, 1},
        {"SetZoom(100)", 50, 0, 0, [](PagesView& v) { v.SetZoom(100.0f); }, 100, 1, 0, 1},
        {"SetZoom(100.5)", 100, 1, 0, [](PagesView& v) { v.SetZoom(100.5f); }, 100.5f, 0, 0, 1},
        {"ZoomIn at 1000", 1000, 0, 0, [](PagesView& v) { v.ZoomIn(); }, 1600, 0, 0, 1},
        {"ZoomIn at 50", 50, 0, 0, [](PagesView& v) { v.ZoomIn(); }, 100, 1, 0, 1},
        {"ZoomOut at 1.5", 1.5f, 0, 0, [](PagesView& v) { v.ZoomOut(); }, 1, 0, 0, 1},
        {"SetRotation(45)", 100, 1, 90, [](PagesView& v) { v.SetRotation(45); }, 100, 1, 0, 1},
        {"SetRotation(46)", 100, 1, 0, [](PagesView& v) { v.SetRotation(46); }, 100, 1, 90, 1},
        {"SetRotation(330)", 100, 1, 0, [](PagesView& v) { v.SetRotation(330); }, 100, 1, 270, 1},
        {"SetRotation(359)", 100, 1, 0, [](PagesView& v) { v.SetRotation(359); }, 100, 1, 270, 1},
        {"SetRotation(450)", 100, 1, 0, [](PagesView& v) { v.SetRotation(450); }, 100, 1, 90, 1},
        {"SetRotation(-90)", 100, 1, 0, [](PagesView& v) { v.SetRotation(-90); }, 100, 1, 270, 1},
        {"RotateLeft at 270", 100, 1, 270, [](PagesView& v) { v.RotateLeft(); }, 100, 1, 0, 1},
        {"RotateRight at 0", 100, 1, 0, [](PagesView& v) { v.RotateRight(); }, 100, 1, 270, 1},
        {"SetZoomMode(2, false)", 100, 1, 0, [](PagesView& v) { v.SetZoomMode(2, false); }, 100, 2, 0, 0},
        {"SetZoomMode(3, true)", 100, 1, 0, [](PagesView& v) { v.SetZoomMode(3, true); }, 100, 3, 0, 1},
        {"SetZoomMode(1, true) in 1", 100, 1, 0, [](PagesView& v) { v.SetZoomMode(1, true); }, 100, 1, 0, 0},
        {"SetZoomMode(7, true)", 100, 2, 0, [](PagesView& v) { v.SetZoomMode(7, true); }, 100, 0, 0, 0},
        {"SetZoomMode(4, true)", 100, 2, 0, [](PagesView& v) { v.SetZoomMode(4, true); }, 100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePagesView view;
        view.StoreZoom(c.zoomBefore);
        view.SetZoomMode(c.modeBefore, false);
        view.StoreRotation(static_cast<uint16_t>(c.rotationBefore));
        // Cleared after the starting state is set, so that only calls made by the operation are
        // counted.
        view.Fake().calls.clear();
        c.act(view);
        EXPECT_FLOAT_EQ(view.GetZoom(), c.zoom);
        EXPECT_EQ(view.GetZoomMode(), c.mode);
        EXPECT_EQ(view.GetRotation(), c.rotation);
        EXPECT_EQ(Count(view.Fake().calls, "Update"), c.updates);
    }
}

// The page manager keeps the position across the change: it is told the old and new values
// before the relayout, and the page it answers for a zoom becomes the current page.
TEST(PagesView, ZoomAndRotationChangesReachThePageManagerFirst)
{
    FakePagesView view;
    // The fake's answer to a zoom change. It differs from the starting page 1, so the current page
    // shows that the answer was taken over.
    view.Fake().pageAfterZoom = 7;
    view.SetZoom(250.0f);
    view.SetRotation(180);
    EXPECT_EQ(view.GetCurrentPage(), 7);
    // The two notifications order their values differently: zoom passes the new value first (250,
    // then 100), rotation the old one first (0, then 180). Each comes before its own Update,
    // because the page manager needs the old layout to work out the position.
    EXPECT_EQ(view.Fake().calls, (std::vector<std::string>{"OnZoomChanged 250 100", "Update",
                                                           "OnRotationChanged 0 180", "Update"}));
    EXPECT_TRUE(view.IsBackgroundDirty());
}

// The effective zoom is the page manager's only for a fit in a one-page-at-a-time layout, and
// asking for it leaves the stored zoom alone.
TEST(PagesView, EffectiveZoom)
{
    struct Case
    {
        int32_t zoomMode;
        int32_t layoutMode;
        float effective;
    };
    // Only modes 2 and 3 combined with layouts 0 and 2 use the page manager's zoom. The same modes
    // in layouts 1 and 3 return the stored 80.
    for (const Case& c :
         std::vector<Case>{{0, 0, 80}, {1, 2, 80}, {2, 1, 80}, {3, 3, 80}, {2, 0, 123}, {3, 2, 123}}) {
        SCOPED_TRACE(std::to_string(c.zoomMode) + " in layout " + std::to_string(c.layoutMode));
        FakePagesView view(c.zoomMode, c.layoutMode);
        view.StoreZoom(80.0f);
        // Unlike the stored 80, so the result tells which of the two sources was used.
        view.Fake().computedZoom = 123.0f;
        EXPECT_EQ(view.GetEffectiveZoom(), c.effective);
        EXPECT_EQ(view.GetZoom(), 80.0f);
    }
    FakePagesView view;
    view.SetRotation(90);
    // A quarter turn swaps the sides, so at 100 percent the width is the page's height of 792.
    EXPECT_FLOAT_EQ(view.ToViewSize({612.0f, 792.0f}).width, 792.0f);
    view.SetZoom(50.0f);
    // Zoom applies to the swapped sides: 792 / 2 = 396 and 612 / 2 = 306.
    const Extent half = view.ToViewSize({612.0f, 792.0f});
    EXPECT_FLOAT_EQ(half.width, 396.0f);
    EXPECT_FLOAT_EQ(half.height, 306.0f);
}

TEST(PagesView, PreviewModesAndPaperSize)
{
    FakePagesView preview(0, 0);
    preview.SetPreviewZoomMode(5, {595.0f, 842.0f});
    EXPECT_EQ(preview.GetZoomMode(), 5);
    EXPECT_EQ(preview.GetFixedPageSize().height, 842.0f);
    preview.SetFixedPageSize({595.0f, 842.0f});
    preview.SetFixedPageSize({842.0f, 595.0f});
    // One layout comes from entering the preview mode and one from the turned paper. The call
    // between them repeats the size already set.
    EXPECT_EQ(Count(preview.Fake().calls, "Update"), 2) << "an equal size lays nothing out";
    // Mode 2 is no preview mode. The mode drops to 0 and the size passed along is ignored, so the
    // 842 by 595 set before remains.
    preview.SetPreviewZoomMode(2, {1.0f, 1.0f});
    EXPECT_EQ(preview.GetZoomMode(), 0);
    EXPECT_EQ(preview.GetFixedPageSize().width, 842.0f);
}

TEST(PagesView, PageRanges)
{
    const std::vector<App::PageRange> ranges = {{0, 2}, {5, 5}};
    FakePagesView preview(4, 0);
    preview.SetPageRanges(ranges);
    // Both ends of a range count: {0, 2} has three pages and {5, 5} one.
    EXPECT_EQ(preview.GetRangesPageCount(), 4);
    // The argument is a 1-based position within the ranges and the result a 0-based page index.
    // Position 4 is the first page of the second range, index 5.
    EXPECT_EQ(preview.GetRangePage(1), 0);
    EXPECT_EQ(preview.GetRangePage(3), 2);
    EXPECT_EQ(preview.GetRangePage(4), 5);
    // A position past the last page answers 0, which is also the index of a real first page, so
    // callers have to compare with GetRangesPageCount themselves.
    EXPECT_EQ(preview.GetRangePage(5), 0);
    FakePagesView turned(4, 0);
    // Zoom mode 5 takes ranges just as mode 4 does.
    turned.SetPreviewZoomMode(5, {842.0f, 595.0f});
    turned.SetPageRanges(ranges);
    EXPECT_EQ(turned.GetRangesPageCount(), 4);

    // Refused in another zoom mode, and in another layout; the ranges kept stay.
    FakePagesView document(1, 0);
    document.SetPageRanges(ranges);
    EXPECT_EQ(document.GetRangesPageCount(), 0);
    preview.SetLayoutMode(2);
    preview.SetPageRanges({{7, 9}});
    // Had the new range been accepted the count would be 3.
    EXPECT_EQ(preview.GetRangesPageCount(), 4);
}

// The current page is the one under the window's centre (200, 150 here); otherwise the one whose
// rectangle is nearest, a distance of 0 giving way to a later page.
TEST(PagesView, FindCurrentPage)
{
    struct Case
    {
        std::string name;
        std::vector<PagePlacement> placements;
        // The expected page number is 1-based, one more than the index in the placement.
        int32_t page;
    };
    // In the gap the vertical distances from 150 decide: 148 and 154 are 2 and 4 away, so the
    // upper page wins; 146 and 152 are 4 and 2 away, so the lower one does. A right edge at 200
    // does not contain the centre, and its distance of 0 does not settle the search, so the page
    // 50 pixels further right is taken.
    const std::vector<Case> cases = {
        {"none: the stored page", {}, 3},
        {"centre inside the second",
         {Placed(0, {10, -300, 390, 100}, {10, 0, 390, 100}),
          Placed(1, {10, 106, 390, 500}, {10, 106, 390, 300})},
         2},
        {"in the gap, nearer the upper page",
         {Placed(4, {10, -300, 390, 148}, {10, 0, 390, 148}),
          Placed(5, {10, 154, 390, 500}, {10, 154, 390, 300})},
         5},
        {"in the gap, nearer the lower page",
         {Placed(4, {10, -300, 390, 146}, {10, 0, 390, 146}),
          Placed(5, {10, 152, 390, 500}, {10, 152, 390, 300})},
         6},
        {"on the right edge, outside the visible part: a later page wins",
         {Placed(0, {0, 0, 200, 300}, {0, 0, 200, 300}), Placed(1, {250, 0, 350, 300}, {250, 0, 350, 300})},
         2},
        {"beside a narrow page", {Placed(8, {300, 0, 350, 300}, {300, 0, 350, 300})}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePagesView view;
        // The stored page matches no placement in the table, so 3 can only come back when nothing
        // is laid out.
        view.SetCurrentPage(3);
        view.Fake().placements = c.placements;
        EXPECT_EQ(view.FindCurrentPage(), c.page);
    }
}

// With more than one page laid out the window's focus point is kept across the switch; with one,
// the scroll position (page -1).
TEST(PagesView, SetLayoutModePassesTheFocusPoint)
{
    FakePagesView view;
    view.Fake().placements = {Placed(0, {10, 10, 390, 290}, {10, 10, 390, 290})};
    view.SetLayoutMode(3);
    // The second placement is what changes the next switch from passing the scroll position to
    // passing the focus point.
    view.Fake().placements.push_back(Placed(1, {10, 296, 390, 500}, {10, 296, 390, 300}));
    view.SetLayoutMode(0);
    // Choosing the layout already in use does nothing; the expected list has entries for two
    // switches, not three.
    view.SetLayoutMode(0);
    EXPECT_EQ(view.GetLayoutMode(), 0);
    EXPECT_EQ(view.Fake().calls, (std::vector<std::string>{"SetLayoutMode 3 -1 0 0", "Update",
                                                           "SetLayoutMode 0 4 5 6", "Update"}));
}

// Destinations, labels and label look-ups on a ten-page document whose labels read "zero", "i" to
// "v", then 6 onwards.
TEST(PagesView, DestinationsAndLabelsOfARealDocument)
{
    LoadedDocument file("qpdf_qpdf/fax-decode-parms.pdf");
    ASSERT_TRUE(file.loaded);
    ASSERT_EQ(file.document.GetPageCount(), 10);
    // The page's own indirect reference, the form in which destinations inside a file usually name
    // their page.
    const auto reference = [&](int32_t index) {
        return file.document.GetPage(index)->GetPageDictionary()->GetOwnReference();
    };
    // A destination of the page (a reference when index is -1 and the object is given).
    const auto destination = [&](const PDFObject& page, const char* fit, std::vector<float> values) {
        // Builds the array of an explicit destination: the page, the name of the fit, then its
        // numbers.
        PDFObjectArray array;
        array.AddClone(page);
        array.Add(std::make_unique<PDFObjectName>(fit));
        for (float value : values) {
            // A float list cannot hold a PDF null, so NaN marks the places where one belongs.
            if (std::isnan(value))
                array.Add(std::make_unique<PDFObjectNull>());
            else
                array.Add(std::make_unique<PDFObjectReal>(value));
        }
        return CPDF_Destination(CPDF_Array(&array, 38, "Bad Destination"), file.document.GetFile());
    };
    struct Case
    {
        std::string name;
        // A function and not a finished value, so each row builds its destination only when its
        // turn comes.
        std::function<CPDF_Destination()> make;
        float zoom;
        int32_t zoomMode;
        // Three sources show in this number: 1 is the untouched start, 3 is set by GoToPage, and 9
        // is the fake's answer to a zoom change. GoToPagePoint alone leaves it at 1.
        int32_t page;
        std::vector<std::string> calls;
    };
    // The page measured on a screen of 96 pixels an inch, as the window's first paint does.
    PictureCanvas screen(10, 10, 0xFFFFFFFFu);
    file.document.GetPage(2)->MeasureDevice(screen.Canvas());
    const Extent box = file.document.GetPage(2)->GetPageBoxSize();
    // A null in the array, and page units as pixels at 80 % on the screen.
    const float kNull = std::nanf("");
    // A point is 1/72 inch, so 30 units at 80 percent on 96 pixels an inch are 30 * 0.8 * 96 / 72
    // = 32 pixels.
    const auto Pixels = [](float units) { return std::to_string(std::lround(units * 0.8f * 96 / 72)); };
    // An integer page in a destination is a 0-based index: 2 is the third page, which the recorded
    // calls name as 3.
    const PDFObjectInt third(2);
    // The first index that does not exist in a ten-page document.
    const PDFObjectInt eleventh(10);
    const PDFObjectInt negative(-3);
    const PDFObjectName notAPage("Page");
    const std::vector<Case> cases = {
        // A fit is laid out at once, then the page's top is brought to the window's top.
        {"Fit by index",
         [&] { return destination(third, "Fit", {}); },
         80,
         3,
         1,
         {"Update", "GoToPagePoint 3 0 0", "Update"}},
        {"Fit by reference",
         [&] { return destination(reference(2), "Fit", {}); },
         80,
         3,
         1,
         {"Update", "GoToPagePoint 3 0 0", "Update"}},
        {"FitH to the top less 30",
         [&] { return destination(third, "FitH", {box.height - 30}); },
         80,
         2,
         1,
         {"Update", "GoToPagePoint 3 0 " + Pixels(30), "Update"}},
        {"FitH without a top",
         [&] { return destination(third, "FitH", {kNull}); },
         80,
         2,
         1,
         {"Update", "GoToPagePoint 3 0 0", "Update"}},
        {"FitR keeps the zoom and shows the rectangle's top",
         [&] {
             // The numbers are left, bottom, right and top. PDF heights count up from the bottom
             // edge while the view scrolls down from the top, so a top of height - 60 lies 60
             // units below the page's top.
             return destination(third, "FitR", {0, 0, 10, box.height - 60});
         },
         80,
         0,
         1,
         {"GoToPagePoint 3 0 " + Pixels(60), "Update"}},
        {"FitV shows the page", [&] { return destination(third, "FitV", {20}); }, 80, 0, 3, {"GoToPage 3"}},
        {"XYZ with nulls keeps the zoom and shows the page's top",
         [&] {
             // The three values are left, top and zoom, and a null keeps the present setting or
             // falls back to the page's edge.
             return destination(third, "XYZ", {kNull, kNull, kNull});
         },
         80,
         0,
         1,
         {"GoToPagePoint 3 0 0", "Update"}},
        {"XYZ with a top only",
         [&] {
             return destination(third, "XYZ", {kNull, box.height - 30, kNull});
         },
         80,
         0,
         1,
         {"GoToPagePoint 3 0 " + Pixels(30), "Update"}},
        {"XYZ with zoom 0 keeps the zoom: the page's top-left corner",
         [&] {
             // A zoom of 0 means the same as null in PDF, so 80 percent is kept. A top equal to
             // the page height is an offset of 0.
             return destination(third, "XYZ", {0, box.height, 0});
         },
         80,
         0,
         1,
         {"GoToPagePoint 3 0 0", "Update"}},
        {"XYZ with zoom 2: the page's bottom-right corner",
         [&] {
             // The zoom is a factor, so 2 becomes 200 percent. Top 0 is the bottom edge, which
             // puts the point a full page width and height away, measured at the new zoom and not
             // at the old 80 percent.
             return destination(third, "XYZ", {box.width, 0, 2});
         },
         200,
         0,
         9,
         {"OnZoomChanged 200 80", "Update",
          "GoToPagePoint 3 " + std::to_string(std::lround(box.width * 2 * 96 / 72)) + " " +
              std::to_string(std::lround(box.height * 2 * 96 / 72)),
          "Update"}},
        {"an index past the end", [&] { return destination(eleventh, "Fit", {}); }, 80, 0, 1, {}},
        {"a negative index", [&] { return destination(negative, "Fit", {}); }, 80, 0, 1, {}},
        {"no page", [&] { return destination(notAPage, "Fit", {}); }, 80, 0, 1, {}},
    };
    // A new view for each row keeps one destination's zoom, page and calls out of the next. The
    // three rows with an unusable page expect this starting state back unchanged, with no calls at
    // all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePagesView view(0, 1);
        view.document = &file.document;
        view.StoreZoom(80.0f);
        view.Fake().pageAfterZoom = 9;
        view.GoToDestination(c.make());
        EXPECT_FLOAT_EQ(view.GetZoom(), c.zoom);
        EXPECT_EQ(view.GetZoomMode(), c.zoomMode);
        EXPECT_EQ(view.GetCurrentPage(), c.page);
        EXPECT_EQ(view.Fake().calls, c.calls);
    }

    FakePagesView view;
    view.document = &file.document;
    EXPECT_EQ(view.GetPageCount(), 10);
    // Page numbers are 1-based here: page 1 is "zero", pages 2 to 6 are "i" to "v", and page 7 is
    // "6".
    EXPECT_EQ(view.GetPageLabel(1), "zero");
    EXPECT_EQ(view.GetPageLabel(3), "ii");
    EXPECT_EQ(view.GetPageLabel(7), "6");
    EXPECT_TRUE(view.GoToPageLabel(u"iii"));
    // "iii" is the label of page 4. The failed look-ups and the numbers 11 and 0 below must leave
    // it there.
    EXPECT_EQ(view.GetCurrentPage(), 4);
    EXPECT_FALSE(view.GoToPageLabel(u"nowhere"));
    EXPECT_FALSE(view.GoToPage(11));
    EXPECT_FALSE(view.GoToPage(0));
    EXPECT_EQ(view.GetCurrentPage(), 4);
    // The stored page is still 4, labelled "iii". Getting "6" shows that the label belongs to the
    // page under the window's centre, index 6, and not to the stored one.
    view.Fake().placements = {Placed(6, {0, 0, 400, 300}, {0, 0, 400, 300})};
    EXPECT_EQ(view.GetCurrentPageLabel(), u"6");

    // Without a document nothing is looked up or moved.
    FakePagesView empty;
    EXPECT_EQ(empty.GetPageLabel(1), "");
    EXPECT_FALSE(empty.GoToPageLabel(u"1"));
    empty.GoToDestination(destination(third, "Fit", {}));
    EXPECT_TRUE(empty.Fake().calls.empty());
}

// After a relayout the pages before the current one and after the last laid-out page give their
// content back; those between, and a modified one, stay loaded.
TEST(PagesView, UpdateReleasesThePagesFarFromTheWindow)
{
    LoadedDocument file("qpdf_qpdf/fax-decode-parms.pdf");
    ASSERT_TRUE(file.loaded);
    // GetPage hands out loaded pages, so after this loop any page found unloaded was released by
    // Update.
    for (int32_t i = 0; i < 10; ++i)
        ASSERT_TRUE(file.document.GetPage(i)->IsLoaded());
    // Releasing a modified page would lose its changes. The last page lies far behind the window,
    // so only this mark can keep it loaded.
    file.document.GetPage(9)->SetModified(true);
    FakePagesView view;
    view.document = &file.document;
    view.SetCurrentPage(5);
    view.Fake().placements = {Placed(4, {0, -100, 400, 200}, {0, 0, 400, 200}),
                              Placed(5, {0, 206, 400, 500}, {0, 206, 400, 300})};
    view.Update();
    std::string loaded;
    // Read through the page list's MadePageAt, because GetPage could load a released page again
    // and hide the release.
    for (int32_t i = 0; i < 10; ++i)
        loaded += file.document.GetPageList().MadePageAt(i)->IsLoaded() ? 'L' : '-';
    // Indexes 0 to 3 lie before current page 5 and 6 to 8 after the last placement, so they are
    // released. 4 and 5 are laid out, and 9 is the modified one.
    EXPECT_EQ(loaded, "----LL---L");
}

TEST(PagesView, BackgroundFrameAndPagePixels)
{
    FakePagesView view;
    view.client = {800, 400};
    // Starts black, so a pixel the background failed to cover would differ from the expected grey.
    PictureCanvas picture(800, 400, 0xFF000000u);
    view.DrawBackground(picture.Canvas());
    const auto strip = PagesView::GetBackgroundImage(PagesView::kBackgroundStripImage);
    ASSERT_TRUE(PagesView::GetBackgroundImage(PagesView::kBackgroundImage));
    ASSERT_TRUE(strip);
    EXPECT_EQ(PagesView::GetBackgroundImage(PagesView::kBackgroundImage),
              PagesView::GetBackgroundImage(PagesView::kBackgroundImage))
        << "loaded once, shared";
    // Row 268 is the first below the band, whose last row, 267, is probed further down.
    EXPECT_EQ(picture.Pixel(10, 268), 0xFFC8C8C8u) << "below the band";
    EXPECT_EQ(picture.Pixel(799, 399), 0xFFC8C8C8u);
    // The band beside the picture is the strip, repeated across.
    EXPECT_EQ(picture.Pixel(500, 0), picture.Pixel(799, 0));
    // Two places in one row match because the strip repeats sideways; its colour changes only from
    // top to bottom.
    EXPECT_EQ(picture.Pixel(500, 100), picture.Pixel(700, 100));
    EXPECT_NE(picture.Pixel(500, 0), picture.Pixel(500, 267)) << "a gradient";
    // Only the alpha byte is compared, as the colour depends on the image.
    EXPECT_EQ(picture.Pixel(436, 267) & 0xFF000000u, 0xFF000000u) << "the picture at the origin is opaque";

    PictureCanvas page(400, 300, 0xFFFFFFFFu);
    // Left and top belong to the page, right and bottom do not: it covers x 100 to 299 and y 50 to
    // 249.
    const WindowRect rect{100, 50, 300, 250};
    view.DrawPageFrame(page.Canvas(), rect);
    PictureCanvas black(400, 300, 0xFF000000u);
    view.FillPage(black.Canvas(), rect);
    struct Probe
    {
        int32_t x, y;
        uint32_t argb;
    };
    // The border runs one pixel outside the page, at x 99 and 300 and y 49 and 250, and the inside
    // is left unpainted. The shadow is shifted right and down: at x 302 it is there at y 60 but
    // not yet at 51, along the bottom it is missing at x 102, and it has ended by x 306.
    for (const Probe& probe : std::vector<Probe>{{99, 100, 0xFF888888u},
                                                 {300, 100, 0xFF888888u},
                                                 {150, 49, 0xFF888888u},
                                                 {150, 250, 0xFF888888u},
                                                 {100, 100, 0xFFFFFFFFu},
                                                 {302, 60, 0xFF797979u},
                                                 {302, 51, 0xFFFFFFFFu},
                                                 {304, 253, 0xFF797979u},
                                                 {102, 253, 0xFFFFFFFFu},
                                                 {306, 100, 0xFFFFFFFFu}}) {
        EXPECT_EQ(page.Pixel(probe.x, probe.y), probe.argb) << probe.x << ", " << probe.y;
    }
    EXPECT_EQ(black.Pixel(100, 50), 0xFFFFFFFFu);
    EXPECT_EQ(black.Pixel(299, 249), 0xFFFFFFFFu);
    // The corner named by right and bottom is outside the page, so it keeps the black ground.
    EXPECT_EQ(black.Pixel(300, 250), 0xFF000000u);
}

// A message fills its rectangle's width or height, centred, and stays inside it.
TEST(PagesView, MessageFillsItsRectangle)
{
    FakePagesView view;
    PictureCanvas picture(400, 300, 0xFFFFFFFFu);
    const WindowRect rect{50, 100, 350, 200};
    view.DrawMessage(picture.Canvas(), u"Loading", rect);
    // The bounds start inside out, so the first dark pixel sets all four, and right stays -1 if
    // none is found.
    int32_t left = 400, right = -1, top = 300, bottom = -1;
    const std::vector<uint32_t> pixels = picture.Pixels();
    for (int32_t y = 0; y < 300; ++y) {
        for (int32_t x = 0; x < 400; ++x) {
            // The lowest byte serves as the brightness. Pixels lighter than the middle, such as
            // the faint rims of smoothed letters, do not widen the bounds.
            if ((pixels[static_cast<size_t>(y * 400 + x)] & 0xFFu) > 0x80u)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Fatal, because the untouched starting bounds would make the comparisons below meaningless.
    ASSERT_GE(right, 0) << "something is drawn";
    EXPECT_GE(left, rect.left);
    EXPECT_LE(right, rect.right);
    EXPECT_GE(top, rect.top);
    EXPECT_LE(bottom, rect.bottom);
    // Scaled up well beyond 12 pixels, and about as far from either end of the limiting side.
    EXPECT_GT(std::max(right - left, bottom - top), 150);
    // The rectangle's middle is (50 + 350) / 2 = 200. The tolerance allows for the uneven space
    // that letters leave at either end.
    EXPECT_NEAR((left + right) / 2, 200, 30);
}
