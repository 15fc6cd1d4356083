// The main frame's galleries in the program's own process: the five item sets made with the frame
// and registered for the controls, the document-font section following the active document as
// the font face command refreshes, the pen widths in the annotation colour, and a click on the
// stamp gallery readying the active view's stamp tool.
#include <gtest/gtest.h>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/controls/FrameGalleries.h"
#include "app/commands/core/controls/Galleries.h"
#include "app/commands/core/controls/GalleryStamps.h"
#include "app/operations/PDFDocument.h"
#include "app/shell/core/FontsManager.h"
#include "engine/objects/base/UString.h"
#include "tests/app/frame/FrameTestSupport.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

std::string Caption(const App::GalleryItems& items, size_t index)
{
    return CUString(items.GetAt(index).GetCaption()).ToUtf8();
}

} // namespace

class FrameGalleriesTest : public FrameTest
{
};

TEST_F(FrameGalleriesTest, TheSetsComeWithTheFrameAndFollowTheActiveDocument)
{
    App::FrameGalleries* galleries = App::GetFrameGalleries();
    ASSERT_EQ(galleries, &Frame().GetGalleries());
    EXPECT_EQ(galleries->GetColorGalleryItems().GetCount(), 72u);
    EXPECT_EQ(Frame().GetFontSizeGalleryItems().GetCount(), 16u);
    EXPECT_EQ(Frame().GetStampGalleryItems().GetCount(), 18u);
    EXPECT_EQ(galleries->GetPenWidthGalleryItems().GetCount(), 12u);
    App::GalleryItems& faces = Frame().GetFontFaceGalleryItems();
    // The labels, then every face of the system's catalogue.
    ASSERT_GE(faces.GetCount(), 2u);
    EXPECT_EQ(Caption(faces, 0), "Document Fonts");
    const std::u16string firstFace = App::FontsManager::Instance().GetFirstFontName();
    if (!firstFace.empty()) {
        EXPECT_EQ(faces.GetAt(1 + App::GetDocumentFontCount() + 1).GetCaption(), firstFace);
    }

    // A document with a standard font and an embedded one: once its page is read, the face command's
    // refresh lists both above the system fonts.
    ASSERT_NE(OpenFile(kCorpus / "py-pdf_sample-files/reportlab-overlay.pdf"), nullptr);
    EXPECT_TRUE(PumpUntil([&] {
        App::ActionStore::Instance().Refresh(2331);
        return App::GetDocumentFontCount() == 2;
    })) << App::GetDocumentFontCount();
    std::string section;
    for (size_t index = 1; index <= App::GetDocumentFontCount(); ++index)
        section += Caption(faces, index) + ";";
    EXPECT_NE(section.find("Helvetica;"), std::string::npos) << section;
    EXPECT_NE(section.find("Roboto"), std::string::npos) << section;
    EXPECT_EQ(Caption(faces, 3), "System Fonts");

    // The pen widths follow the annotation colour.
    Frame().SetAnnotationColor(0x00FF00);
    for (size_t index = 0; index < 12; ++index)
        EXPECT_EQ(
            dynamic_cast<App::GalleryItemPencilWidth&>(galleries->GetPenWidthGalleryItems().GetAt(index))
                .GetColor(),
            0x00FF00u);
    Frame().SetAnnotationColor(0x0000FF);
}

TEST_F(FrameGalleriesTest, AClickOnTheStampGalleryReadiesTheStampTool)
{
    ASSERT_NE(OpenFile(kFourPages), nullptr);
    App::DocumentView* view = Frame().GetActiveDocumentView();
    ASSERT_NE(view, nullptr);
    App::GalleryStamps gallery(2417u);
    gallery.SetId(App::kStampGallery);
    gallery.SetItems(&Frame().GetStampGalleryItems());
    gallery.OnLButtonUp(3);
    EXPECT_EQ(Frame().GetSelectedStamp(), 6u) << "Confidential";
    EXPECT_EQ(gallery.GetCheckedId(), 6);
    EXPECT_EQ(view->GetMode(), App::kModeStamp);

    // Placed with another id it is not the frame's stamp gallery.
    App::GalleryStamps other(2417u);
    other.SetItems(&Frame().GetStampGalleryItems());
    other.OnLButtonUp(0);
    EXPECT_EQ(Frame().GetSelectedStamp(), 6u);
    view->SetTool(false, App::kModeStamp);
}
