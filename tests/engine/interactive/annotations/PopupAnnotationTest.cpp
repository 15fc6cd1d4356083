#include <gtest/gtest.h>

#include <string>

#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/support/FileChecks.h"
#include "tests/support/TestPaths.h"

// Popups read with their open state and written with Subtype, Open and Parent: a new one as a
// new object that qpdf finds in the saved file, a loaded one again only once it changed.

using namespace Zelk;
using namespace ZelkTest;

namespace {

// What qpdf says of the annotations of a file (qpdf_annotations.py).
std::string QpdfAnnotations(const std::filesystem::path& path)
{
    const ProcessResult result =
        RunProcess({"python3", "-S",
                    std::string(ZELK_TEST_SOURCE_DIR) + "/engine/interactive/annotations/qpdf_annotations.py",
                    path.string()},
                   60);
    return result.exitCode == 0 ? result.output : "failed: " + result.errorOutput;
}

} // namespace

TEST(PopupAnnotation, OpenIsReadWhenItIsABoolean)
{
    AnnotatedFile file({{20, "<< /Subtype /Popup /Rect [0 0 10 10] /Open true >>"},
                        {21, "<< /Subtype /Popup /Rect [0 0 10 10] >>"},
                        {22, "<< /Subtype /Popup /Rect [0 0 10 10] /Open (true) >>"},
                        {23, "<< /Subtype /Popup /Open true >>"}});
    ASSERT_TRUE(file.opened);
    const struct
    {
        uint32_t number;
        bool loads;
        bool open;
    } cases[] = {{20, true, true}, {21, true, false}, {22, true, false}, {23, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        PopupAnnotation popup(file.document);
        EXPECT_EQ(popup.Load(*file.Dictionary(c.number), nullptr), c.loads);
        EXPECT_EQ(popup.IsOpen(), c.open);
        EXPECT_EQ(popup.GetType(), Annotation::kPopup);
    }
}

TEST(PopupAnnotation, ANewPopupIsWrittenWithItsParentAndQpdfReadsIt)
{
    AnnotatedFile file({{20, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] >>"}}, "[20 0 R]");
    ASSERT_TRUE(file.opened);
    PopupAnnotation popup(file.document, Rectangle::ConstructFromValues(40, 120, 140, 60));
    EXPECT_TRUE(popup.IsModified());
    EXPECT_EQ(popup.GetReference(), nullptr);

    const PDFObjectReference parent(20, 0);
    const std::unique_ptr<PDFObjectReference> returned = popup.SaveSubtype(file.Annots(), &parent);
    ASSERT_NE(returned, nullptr);
    ASSERT_NE(popup.GetReference(), nullptr);
    EXPECT_TRUE(returned->IsEqual(popup.GetReference()));
    EXPECT_FALSE(popup.IsModified());
    ASSERT_EQ(file.Annots()->Count(), 2);
    EXPECT_TRUE(file.Annots()->At(1)->IsEqual(popup.GetReference()));
    file.document.GetFile().MarkChanged(4);

    const auto saved = file.folder / "saved.pdf";
    ASSERT_TRUE(SaveFile(file.document.GetFile(), saved));
    EXPECT_EQ(QpdfCheckFailure(saved), "");
    const std::string number = std::to_string(popup.GetReference()->GetObjectNumber());
    EXPECT_EQ(QpdfAnnotations(saved), "1\t20\tText\t-\t-\t\n1\t" + number + "\tPopup\tfalse\t20 0 R\t\n");
}

// A loaded popup that did not change is not written again, but still listed and returned; once
// changed (SetOpen marks it even without a change of value) it is rewritten over its object,
// with the keys it does not model kept.
TEST(PopupAnnotation, ALoadedPopupIsWrittenAgainOnlyOnceChanged)
{
    AnnotatedFile file({{20, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Popup 21 0 R >>"},
                        {21, "<< /Type /Annot /Subtype /Popup /Rect [40 60 140 120] /P 3 0 R /StructParent 7 "
                             "/M (D:20240102030405Z) >>"}},
                       "[20 0 R 21 0 R]");
    ASSERT_TRUE(file.opened);
    const auto loaded = file.Dictionary(21);
    PopupAnnotation popup(file.document);
    const PDFObjectReference own(21, 0);
    ASSERT_TRUE(popup.Load(*loaded, &own));
    EXPECT_FALSE(popup.IsOpen());

    PDFObjectArray annots;
    const PDFObjectReference parent(20, 0);
    std::unique_ptr<PDFObjectReference> returned = popup.SaveSubtype(&annots, &parent);
    ASSERT_NE(returned, nullptr);
    EXPECT_EQ(returned->GetObjectNumber(), 21u);
    ASSERT_EQ(annots.Count(), 1);
    EXPECT_TRUE(annots.At(0)->IsEqual(&own));
    EXPECT_EQ(file.Dictionary(21), loaded) << "an unchanged popup is not written again";

    popup.SetOpen(false);
    EXPECT_TRUE(popup.IsModified());
    returned = popup.SaveSubtype(nullptr, &parent);
    EXPECT_FALSE(popup.IsModified());
    EXPECT_EQ(returned->GetObjectNumber(), 21u);
    const auto rewritten = file.Dictionary(21);
    ASSERT_NE(rewritten, loaded);
    EXPECT_EQ(Written(*rewritten),
              "<</Border[0 0 1]/M(D:20240102030405+00'00')/Open false/P 3 0 R"
              "/Parent 20 0 R/Rect[40 60 140 120]/StructParent 7/Subtype/Popup/Type/Annot>>");
}
