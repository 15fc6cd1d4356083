// The pages the view's selection works on stay loaded while the reader scrolls far away: a
// selected picture, its crop frame, a clip of it or a multi-selection on page 1 of a long
// document, then page after page down to page 30, the pointer moved and pressed there. The page
// comes back to the ordinary release once nothing holds it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/view/core/ClippingMng.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "engine/content/xobjects/RasterImage.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/engine/editing/headers/HeaderFixtures.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/view/ViewPointerHost.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

using K = PointerEventKind;

// Forty pages of 400 x 400; the first holds two pictures at the bottom left, the others a line
// of text.
std::filesystem::path LongManual(const std::filesystem::path& path)
{
    constexpr int32_t kPages = 40;
    PdfBuilder pdf;
    std::string kids;
    for (int32_t i = 0; i < kPages; ++i)
        kids += std::to_string(100 + i) + " 0 R ";
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
    pdf.SetObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const std::string image = "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                              "/BitsPerComponent 8";
    const std::string pixels("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x80\x80\x80", 12);
    pdf.SetStream(5, image, pixels);
    pdf.SetStream(6, image, pixels);
    pdf.SetStream(10, "", "q 40 0 0 40 20 20 cm /Im1 Do Q q 40 0 0 40 100 20 cm /Im2 Do Q\n");
    pdf.SetStream(11, "", "BT /F1 12 Tf 1 0 0 1 20 350 Tm (A page of the manual) Tj ET\n");
    for (int32_t i = 0; i < kPages; ++i)
        pdf.SetObject(100 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents " +
                                   std::string(i == 0 ? "10" : "11") +
                                   " 0 R /Resources << /Font << /F1 3 0 R >> /XObject << /Im1 5 0 R "
                                   "/Im2 6 0 R >> >> >>");
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

struct Manual
{
    explicit Manual(const ScratchFolder& folder)
        : edited(LongManual(folder / "manual.pdf")),
          host(edited.app, edited.document, edited.editing->GetCaret(), {600, 600}, 100.0f)
    {
        pictures = ElementsOf<RasterImage>(edited.GetPage(0), kElementRasterImage);
    }
    ClientPoint At(float x, float y) const { return host.At(0, {x, y}); }
    bool FirstPageLoaded() { return edited.document.GetPageList().MadePageAt(0)->IsLoaded(); }
    uint32_t Kind() const { return host.view->GetTransformerType(); }

    EditedDocument edited;
    ViewPointerHost host;
    std::vector<RasterImage*> pictures;
};

enum class Selection
{
    Picture,
    Crop,
    Clip,
    Multiple,
};

} // namespace

TEST(HeldPages, APageWhoseObjectsAreSelectedStaysLoadedWhileTheViewScrollsFarAway)
{
    ScratchFolder folder;
    const struct
    {
        const char* name;
        Selection selection;
        uint32_t kind;
    } cases[] = {
        {"picture", Selection::Picture, kGraphicObjectsTransformer},
        {"crop frame", Selection::Crop, kCropTransformer},
        // The clipping work keeps the picture it cuts, its frame no longer editable.
        {"clip", Selection::Clip, kGraphicObjectsTransformer},
        {"multi-selection", Selection::Multiple, kMultiSelectionTransformer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Manual manual(folder);
        ASSERT_TRUE(manual.edited.opened);
        ASSERT_EQ(manual.pictures.size(), 2u);
        ViewPointerHost& host = manual.host;
        host.Drag(manual.At(40, 40), manual.At(40, 40));
        ASSERT_EQ(manual.Kind(), uint32_t(kGraphicObjectsTransformer));
        switch (c.selection) {
        case Selection::Picture:
            break;
        case Selection::Crop:
            host.view->SetTransformer(
                std::make_unique<CropTransformer>(&manual.edited.app, 0, *manual.pictures[0]));
            host.view->SyncTransformer();
            host.modes.SetModeDirect(kModeCropping);
            break;
        case Selection::Clip:
            host.modes.SetMode(kModeClipping);
            host.Drag(manual.At(25, 45), manual.At(45, 25));
            ASSERT_NE(host.clipping.GetClipTransformer(), nullptr);
            break;
        case Selection::Multiple:
            host.Send(K::LeftPress, manual.At(120, 40), true);
            host.Send(K::LeftRelease, manual.At(120, 40));
            break;
        }
        ASSERT_EQ(manual.Kind(), c.kind);

        // Page Down five times, then on to page 30: page 1 is far out of the window.
        manual.edited.GetPage(1);
        for (int32_t i = 0; i < 5; ++i)
            host.view->ScrollVertical(ScrollRequest::PageDown);
        host.view->GoToPage(30);
        ASSERT_FALSE(host.view->GetManager().IsPagePlaced(0));
        EXPECT_TRUE(manual.FirstPageLoaded());
        EXPECT_FALSE(manual.edited.document.GetPageList().MadePageAt(1)->IsLoaded())
            << "pages nothing holds are released";

        // The pointer moves and presses over page 30: the selection is still sound or let go.
        for (const ClientPoint point : {ClientPoint{300, 300}, ClientPoint{50, 50}, ClientPoint{590, 10}})
            host.Send(K::Move, point);
        host.Send(K::LeftPress, {300, 300});
        host.Send(K::Move, {310, 320});
        host.Send(K::LeftRelease, {310, 320});
        if (Transformer* kept = host.view->GetTransformer()) {
            EXPECT_EQ(kept->GetPageIndex() == 0, manual.FirstPageLoaded());
        }

        // Nothing holds page 1 any more: the next layout releases it, unless the clip changed it.
        host.modes.SetModeDirect(kModeSelect);
        host.clipping.Reset();
        host.view->DeleteTransformer();
        host.view->Update();
        EXPECT_EQ(manual.FirstPageLoaded(), manual.edited.document.GetPageList().MadePageAt(0)->IsModified());
    }
}
