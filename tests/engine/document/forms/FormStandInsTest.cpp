#include <gtest/gtest.h>

#include "engine/document/forms/AnnotationsManager.h"
#include "engine/interactive/annotations/TextMarkupAnnotation.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/interactive/appearance/PredefinedAppStreamsMan.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "tests/engine/document/structure/PageTreeFiles.h"

using namespace Zelk;
using ZelkTest::PageTreeFile;

TEST(FormStandIns, AnnotationsStayAsTheyAre)
{
    PredefinedAppStreamsMan appStreams;
    AnnotationsManager annotations(&appStreams);
    EXPECT_FALSE(annotations.IsLoaded());
    PageTreeFile pdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] /Annots [4 0 R] >>"},
                      {4, "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>"}},
                     "annotations");
    CPDF_Document& document = pdf.OpenDocument();
    CPDF_Page& page = *document.GetPagesTree()->GetPages()[0];
    annotations.LoadAnnotations(page.GetAnnotations(), document.GetFile(), nullptr, nullptr);
    EXPECT_TRUE(annotations.IsLoaded());
    EXPECT_EQ(annotations.SaveAnnotations(document.GetFile(), page.GetAnnotations()), nullptr);

    // A markup annotation given to the manager is appended to the annotations the page has.
    Quadrangle quad(Rectangle::ConstructFromValues(0.0f, 1.0f, 1.0f, 0.0f));
    annotations.AddMarkupAnnotation(std::make_shared<TextMarkupAnnotation>(
        quad.GetBoundingRect(), CUString(u"Old text:\n\u201cK\u00f6ln\u201d"), CUString(),
        CUString(u"Compare : insert"), 0xFF7648u, std::vector<Quadrangle>{quad}));
    EXPECT_TRUE(annotations.IsModified());
    const std::shared_ptr<PDFObject> saved =
        annotations.SaveAnnotations(document.GetFile(), page.GetAnnotations());
    const auto* array = ObjectCast<PDFObjectArray>(saved.get());
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->Count(), 2);
    EXPECT_TRUE(array->At(0)->IsEqual(PDFObjectReference(4, 0).Clone().get()));
    const auto* added = ObjectCast<PDFObjectReference>(array->At(1));
    ASSERT_NE(added, nullptr);
    const auto markup =
        std::dynamic_pointer_cast<PDFObjectDictionary>(document.GetFile().LoadObjByRef(*added));
    ASSERT_NE(markup, nullptr);
    EXPECT_EQ(ObjectCast<PDFObjectName>(markup->Get("Subtype"))->GetName().Str(), "Highlight");
    // Text that no single-byte encoding holds is kept whole.
    EXPECT_EQ(CUString::Create_Text_String(*markup->Get("Contents")),
              CUString(u"Old text:\n\u201cK\u00f6ln\u201d"));
    EXPECT_FALSE(annotations.IsModified());
    EXPECT_EQ(annotations.SaveAnnotations(document.GetFile(), page.GetAnnotations()), nullptr);
}
