/*
 * Takes one AnnotationsManager through loading a page's annotations, saving without a change,
 * adding a markup annotation and saving again. The manager's modified flag drives the flow: while
 * it is clear, SaveAnnotations returns null, and after an addition it returns the page's new
 * annotation array and clears the flag. New annotations are written as objects of the file, so the
 * test loads them back by reference to check them.
 */
#include <gtest/gtest.h>

#include "engine/document/forms/AnnotationsManager.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/interactive/annotations/TextMarkupAnnotation.h"
#include "engine/interactive/appearance/PredefinedAppStreamsMan.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/document/structure/PageTreeFiles.h"

using namespace Zelk;
using ZelkTest::PageTreeFile;

TEST(FormStandIns, AnnotationsStayAsTheyAre)
{
    // Declared before the manager that receives its address, so it is destroyed after the manager.
    PredefinedAppStreamsMan appStreams;
    AnnotationsManager annotations(&appStreams);
    EXPECT_FALSE(annotations.IsLoaded());
    // Object 4 is the one annotation the page starts with; its reference must still come first
    // after the addition.
    PageTreeFile pdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] /Annots [4 0 R] >>"},
                      {4, "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>"}},
                     "annotations");
    pdf.Open();
    ZelkTest::CountingDocument opened;
    ASSERT_TRUE(opened.Open(pdf.Path()));
    annotations.SetDocument(&opened);
    CPDF_Document& document = *opened.GetPDFDocument();
    CPDF_Page& page = *document.GetPagesTree()->GetPages()[0];
    annotations.LoadAnnotations(page.GetAnnotations(), document.GetFile(), nullptr, nullptr);
    EXPECT_TRUE(annotations.IsLoaded());
    // A null result means there is nothing to write, so the page can keep the array it has.
    EXPECT_EQ(annotations.SaveAnnotations(document.GetFile(), page.GetAnnotations()), nullptr);

    // A markup annotation given to the manager is appended to the annotations the page has.
    Quadrangle quad(Rectangle::ConstructFromValues(0.0f, 1.0f, 1.0f, 0.0f));
    // The contents mix a line break, curly quotes and an umlaut to test the text encoding on the
    // way out.
    annotations.AddMarkupAnnotation(std::make_shared<TextMarkupAnnotation>(
        quad.GetBoundingRect(), CUString(u"Old text:\n\u201cK\u00f6ln\u201d"), CUString(),
        CUString(u"Compare : insert"), 0xFF7648u, std::vector<Quadrangle>{quad}, opened));
    EXPECT_TRUE(annotations.IsModified());
    const std::shared_ptr<PDFObject> saved =
        annotations.SaveAnnotations(document.GetFile(), page.GetAnnotations());
    const auto* array = ObjectCast<PDFObjectArray>(saved.get());
    ASSERT_NE(array, nullptr);
    // The annotation's popup is listed before it.
    ASSERT_EQ(array->Count(), 3);
    EXPECT_TRUE(array->At(0)->IsEqual(PDFObjectReference(4, 0).Clone().get()));
    const auto* popupReference = ObjectCast<PDFObjectReference>(array->At(1));
    const auto* added = ObjectCast<PDFObjectReference>(array->At(2));
    ASSERT_NE(popupReference, nullptr);
    ASSERT_NE(added, nullptr);
    const auto markup =
        std::dynamic_pointer_cast<PDFObjectDictionary>(document.GetFile().LoadObjByRef(*added));
    ASSERT_NE(markup, nullptr);
    EXPECT_EQ(ObjectCast<PDFObjectName>(markup->Get("Subtype"))->GetName().Str(), "Highlight");
    // The two new objects point at each other: the markup names its popup, and the popup names the
    // markup as its parent.
    EXPECT_TRUE(markup->Get("Popup")->IsEqual(popupReference));
    const auto popup =
        std::dynamic_pointer_cast<PDFObjectDictionary>(document.GetFile().LoadObjByRef(*popupReference));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->Get("Parent")->IsEqual(added));
    // Text that no single-byte encoding holds is kept whole.
    EXPECT_EQ(CUString::Create_Text_String(*markup->Get("Contents")),
              CUString(u"Old text:\n\u201cK\u00f6ln\u201d"));
    // Saving cleared the flag, so a second save has nothing to give.
    EXPECT_FALSE(annotations.IsModified());
    EXPECT_EQ(annotations.SaveAnnotations(document.GetFile(), page.GetAnnotations()), nullptr);
}
