// Where the view lands for the destinations of a generated manual: every kind of destination read
// from the file's bookmarks, once as the bookmark's own destination and once as its GoTo action,
// from page 5 at zoom 150. The page named, the page-space height at the window's top edge, the
// zoom and the zoom mode are compared with what a reader shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/view/core/DocumentViewCore.h"
#include "engine/document/navigation/PDFActionGoTo.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/navigation/PDFOutlineHierarchy.h"
#include "engine/document/structure/PDF_Destination.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/view/ViewInputHost.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

constexpr int32_t kPages = 20;
constexpr float kPageHeight = 600.0f;

struct Bookmark
{
    const char* name;
    // The destination array after the page.
    const char* destination;
    // The 0-based page it names.
    int32_t page;
};

const std::vector<Bookmark>& Bookmarks()
{
    static const std::vector<Bookmark> bookmarks = {
        {"XYZ with nulls", "/XYZ null null null", 11},
        {"XYZ with a top and a zoom", "/XYZ 0 300 2", 11},
        {"XYZ with a top only", "/XYZ null 300 null", 11},
        {"XYZ with a zero zoom", "/XYZ 0 450 0", 11},
        {"Fit to the page shown", "/Fit", 4},
        {"Fit to another page", "/Fit", 11},
        {"FitH to the page shown", "/FitH null", 4},
        {"FitH to another page at 300", "/FitH 300", 11},
        {"FitR", "/FitR 0 100 200 400", 11},
    };
    return bookmarks;
}

// Twenty pages of 400 x 600 with a line of text; an outline with two items per bookmark: one
// with the destination itself, one with a GoTo action to it.
std::filesystem::path Manual(const std::filesystem::path& path)
{
    PdfBuilder pdf;
    std::string kids;
    for (int32_t i = 0; i < kPages; ++i)
        kids += std::to_string(100 + i) + " 0 R ";
    const int32_t items = static_cast<int32_t>(Bookmarks().size()) * 2;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
    pdf.SetObject(3, "<< /Type /Outlines /First 200 0 R /Last " + std::to_string(200 + items - 1) +
                         " 0 R /Count " + std::to_string(items) + " >>");
    pdf.SetObject(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.SetStream(5, "", "BT /F1 12 Tf 1 0 0 1 20 550 Tm (A page of the manual) Tj ET\n");
    for (int32_t i = 0; i < kPages; ++i)
        pdf.SetObject(100 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 600] /Contents 5 0 R "
                               "/Resources << /Font << /F1 4 0 R >> >> >>");
    for (int32_t n = 0; n < items; ++n) {
        const Bookmark& bookmark = Bookmarks()[static_cast<size_t>(n / 2)];
        const std::string array =
            "[" + std::to_string(100 + bookmark.page) + " 0 R " + bookmark.destination + "]";
        std::string item = "<< /Title (" + std::string(bookmark.name) + ") /Parent 3 0 R ";
        if (n > 0)
            item += "/Prev " + std::to_string(200 + n - 1) + " 0 R ";
        if (n + 1 < items)
            item += "/Next " + std::to_string(200 + n + 1) + " 0 R ";
        item += n % 2 == 0 ? "/Dest " + array : "/A << /S /GoTo /D " + array + " >>";
        pdf.SetObject(200 + n, item + " >>");
    }
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

// Where the window stands: the page under the top edge, the page-space height there and the page
// the page field names.
struct Place
{
    int32_t pageAtTop = -1;
    float heightAtTop = 0;
    int32_t named = 0;
};

Place PlaceOf(DocumentViewCore& view)
{
    Place place;
    place.named = view.FindCurrentPage();
    for (const PagePlacement* p = view.GetManager().GetFirstPlacement(); p;
         p = view.GetManager().GetNextPlacement())
        if (p->pageRect.bottom > 0) {
            place.pageAtTop = p->pageIndex;
            place.heightAtTop = view.ClientPointToPageByIndex({p->pageRect.left + 10, 0}, p->pageIndex).y;
            break;
        }
    return place;
}

} // namespace

TEST(Destinations, BookmarksAndTheirGoToActionsLandWhereTheyPoint)
{
    ScratchFolder folder;
    EditedDocument edited(Manual(folder / "manual.pdf"));
    ASSERT_TRUE(edited.opened);
    PDFOutlineHierarchy* outline = edited.document.GetOutlines(false);
    ASSERT_NE(outline, nullptr);

    const struct
    {
        const char* name;
        int32_t zoomMode;
        // The zoom after it: 0 for the zoom of the fit (other than 150).
        float zoom;
        // The page-space height at the window's top edge; 0 for the whole page in the window.
        float top;
    } expected[] = {
        {"XYZ with nulls", 0, 150, kPageHeight},
        {"XYZ with a top and a zoom", 0, 200, 300},
        {"XYZ with a top only", 0, 150, 300},
        {"XYZ with a zero zoom", 0, 150, 450},
        {"Fit to the page shown", 3, 0, 0},
        {"Fit to another page", 3, 0, 0},
        {"FitH to the page shown", 2, 0, kPageHeight},
        {"FitH to another page at 300", 2, 0, 300},
        {"FitR", 0, 150, 400},
    };
    ASSERT_EQ(std::size(expected), Bookmarks().size());

    PDFOutlineNode* item = outline->GetFirstChild(nullptr);
    for (size_t n = 0; n < Bookmarks().size() * 2; ++n, item = item ? item->Next() : nullptr) {
        ASSERT_NE(item, nullptr);
        const Bookmark& bookmark = Bookmarks()[n / 2];
        const auto& want = expected[n / 2];
        const bool asAction = n % 2 == 1;
        SCOPED_TRACE(std::string(bookmark.name) + (asAction ? " as a GoTo action" : " as a destination"));

        std::shared_ptr<CPDF_Destination> own;
        std::unique_ptr<PDFActionTree> actions;
        std::shared_ptr<PDFAction> first;
        const CPDF_Destination* destination = nullptr;
        if (asAction) {
            actions = outline->GetActions(item);
            ASSERT_NE(actions, nullptr);
            first = actions->GetFirstAction();
            auto* goTo = dynamic_cast<PDFActionGoTo*>(first.get());
            ASSERT_NE(goTo, nullptr);
            destination = goTo->GetDestination();
        } else {
            own = outline->GetDestination(item);
            destination = own.get();
        }
        ASSERT_NE(destination, nullptr);

        // From page 5 at zoom 150, the top of the page a little way down.
        InputWindow window;
        std::unique_ptr<DocumentViewCore> view = LaidOutCore(window, edited.document, {600, 600}, 150.0f);
        ASSERT_TRUE(view->GoToPage(5));
        view->ScrollVertical(ScrollRequest::LineDown);
        ASSERT_EQ(PlaceOf(*view).pageAtTop, 4);

        view->GoToDestination(*destination);
        const Place place = PlaceOf(*view);
        EXPECT_EQ(view->GetZoomMode(), want.zoomMode);
        if (want.zoom > 0) {
            EXPECT_FLOAT_EQ(view->GetZoom(), want.zoom);
        } else {
            EXPECT_LT(view->GetZoom(), 150.0f) << "the fit is laid out at once";
        }
        EXPECT_EQ(place.named, bookmark.page + 1);
        if (want.top > 0) {
            EXPECT_EQ(place.pageAtTop, bookmark.page);
            EXPECT_NEAR(place.heightAtTop, want.top, 8.0f);
        } else {
            const PagePlacement* shown = view->GetManager().FindPlacement(bookmark.page);
            ASSERT_NE(shown, nullptr);
            EXPECT_GE(shown->pageRect.top, 0);
            EXPECT_LE(shown->pageRect.bottom, 600);
        }
        // The zoom stays where the destination put it at the next scroll.
        const float zoom = view->GetZoom();
        view->ScrollVertical(ScrollRequest::LineDown);
        EXPECT_FLOAT_EQ(view->GetZoom(), zoom);
    }
}
