// What the annotation transformers do to real annotations of a file: links, stamps, ink and form
// fields move and resize by their frames, notes only move; the rectangle follows the pointer live
// and a finished drag is one undoable move whose Undo and Redo give the rectangles back exactly;
// a click records nothing; a field's appearance is built again only for a real change of size.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>

#include "app/view/core/AnnotationTransformer.h"
#include "app/view/core/GUIAnnotation.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/app/view/core/PictureCanvas.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/UndoRoundTrip.h"
#include "tests/support/commands/FakeServices.h"
#include "tests/support/view/FakeWrapperHost.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

// Page space of the 200 x 200 page to client pixels, one pixel a unit.
const Matrix kDevice(1, 0, 0, -1, 0, 200);
const Rectangle kPage = Rectangle::ConstructFromValues(0, 200, 200, 0);

// Objects 5 to 9 of the page: a link, a stamp, an ink drawing, a text field and a note.
std::filesystem::path AnnotatedPage(const std::filesystem::path& folder)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [8 0 R] /DA (/Helv 10 Tf 0 g) "
                     "/DR << /Font << /Helv 10 0 R >> >> >> >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3,
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> /Annots 4 0 R >>");
    pdf.SetObject(4, "[5 0 R 6 0 R 7 0 R 8 0 R 9 0 R]");
    pdf.SetObject(5, "<< /Type /Annot /Subtype /Link /Rect [20 20 60 40] /Border [0 0 1] >>");
    pdf.SetObject(6, "<< /Type /Annot /Subtype /Stamp /Rect [80 20 120 60] /Name /Approved >>");
    pdf.SetObject(7, "<< /Type /Annot /Subtype /Ink /Rect [20 100 60 140] /InkList [[20 100 60 140]] >>");
    pdf.SetObject(8, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Zelk) /Rect [100 100 180 120] "
                     "/MK << /BC [0 0 1] >> >>");
    pdf.SetObject(9, "<< /Type /Annot /Subtype /Text /Rect [150 150 170 170] /Contents (note) >>");
    pdf.SetObject(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const auto path = folder / "annotated.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

std::string RectText(const Rectangle& r)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g %g %g %g", r.x1, r.y1, r.x2, r.y2);
    return text;
}

// The edited document shown by a view.
struct EditedPage : EditedDocument
{
    explicit EditedPage(const std::filesystem::path& path) : EditedDocument(path) {}

    AnnotationsManager& Store() { return GetPage().GetAnnotationsManager(); }
    // The annotation whose dictionary is the object.
    std::shared_ptr<Annotation> Find(uint32_t number)
    {
        std::vector<std::shared_ptr<Annotation>> all(Store().GetLinkAnnotations().begin(),
                                                     Store().GetLinkAnnotations().end());
        all.insert(all.end(), Store().GetWidgetAnnotations().begin(), Store().GetWidgetAnnotations().end());
        all.insert(all.end(), Store().GetMarkupAnnotations().begin(), Store().GetMarkupAnnotations().end());
        for (const auto& annotation : all)
            if (annotation->GetReference() && annotation->GetReference()->GetObjectNumber() == number)
                return annotation;
        return nullptr;
    }
    // The wrapper and the transformer the view makes for the annotation of its kind.
    std::unique_ptr<GUIAnnotation> Wrap(const std::shared_ptr<Annotation>& annotation)
    {
        if (annotation->GetType() == Annotation::kWidget)
            return std::make_unique<GUIWidgetAnnotation>(
                std::static_pointer_cast<WidgetAnnotation>(annotation), &GetPage(), &view);
        return WrapAnnotation(annotation, &GetPage(), &view);
    }
    std::unique_ptr<Transformer> TransformerOf(GUIAnnotation& wrapper)
    {
        switch (wrapper.GetAnnotation()->GetType()) {
        case Annotation::kLink:
            return std::make_unique<LinkAnnotationsTransformer>(0, wrapper);
        case Annotation::kStamp:
            return std::make_unique<StampAnnotationsTransformer>(0, wrapper);
        case Annotation::kInk:
            return std::make_unique<InkAnnotationsTransformer>(0, wrapper);
        case Annotation::kWidget:
            return std::make_unique<WidgetAnnotationsTransformer>(0,
                                                                  static_cast<GUIWidgetAnnotation&>(wrapper));
        default:
            return std::make_unique<TextAnnotationTransformer>(0, wrapper);
        }
    }

    FakeWrapperHost view{app};
};

// The annotation's dictionary as a save writes it, without the reference to its appearance: a
// field's new size gets a new appearance object on each drag.
std::string SavedDictionary(Annotation& annotation)
{
    return std::regex_replace(Written(*annotation.Save()), std::regex("/AP<</N \\d+ 0 R>>"), "/AP");
}

// The form of the widget's appearance; null when it has none.
std::shared_ptr<XObjectForm> AppearanceForm(const Annotation& annotation)
{
    const std::shared_ptr<RasterImage> element = annotation.GetAppearanceStream();
    return element ? std::dynamic_pointer_cast<XObjectForm>(element->GetXObject()) : nullptr;
}

} // namespace

TEST(AnnotationTransformer, EachKindMovesAndResizesAsItsFrameAllowsAndRecordsOneMove)
{
    struct Case
    {
        const char* name;
        uint32_t object;
        Point from;
        Point to;
        const char* after; // null: nothing recorded, the rectangle as it was
        uint32_t kind;
        int32_t cursor;     // at the press
        int appearance = 0; // widgets: 1 kept, 2 built again
    };
    const Case cases[] = {
        {"link moved", 5, {40, 30}, {50, 35}, "30 25 70 45", App::kLinkTransformer, kCursorMove},
        {"link by its top-right corner",
         5,
         {60, 40},
         {80, 50},
         "20 20 80 50",
         App::kLinkTransformer,
         kCursorNorthEastSouthWest},
        {"stamp clicked", 6, {100, 40}, {100, 40}, nullptr, App::kStampTransformer, kCursorMove},
        {"stamp dropped off the page comes back to its edge",
         6,
         {100, 40},
         {400, 40},
         "160 20 200 60",
         App::kStampTransformer,
         kCursorMove},
        {"ink moved", 7, {40, 120}, {30, 110}, "10 90 50 130", App::kInkTransformer, kCursorMove},
        {"ink by its left edge",
         7,
         {20, 120},
         {10, 120},
         "10 100 60 140",
         App::kInkTransformer,
         kCursorWestEast},
        {"field widened by 0.04",
         8,
         {180, 110},
         {180.04f, 110},
         "100 100 180.04 120",
         App::kWidgetTransformer,
         kCursorWestEast,
         1},
        {"field widened by 0.06",
         8,
         {180, 110},
         {180.06f, 110},
         "100 100 180.06 120",
         App::kWidgetTransformer,
         kCursorWestEast,
         2},
        {"field moved", 8, {140, 110}, {140, 90}, "100 80 180 100", App::kWidgetTransformer, kCursorMove, 1},
        {"note moved",
         9,
         {160, 160},
         {170, 150},
         "160 140 180 160",
         App::kTextAnnotationTransformer,
         kCursorMove},
        {"note taken by its corner only moves",
         9,
         {170, 170},
         {180, 180},
         "160 160 180 180",
         App::kTextAnnotationTransformer,
         kCursorMove},
        {"note clicked", 9, {160, 160}, {160, 160}, nullptr, App::kTextAnnotationTransformer, kCursorMove},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder("annotation-transformer");
        EditedPage edited(AnnotatedPage(folder.Path()));
        ASSERT_TRUE(edited.opened);
        const std::shared_ptr<Annotation> annotation = edited.Find(c.object);
        ASSERT_NE(annotation, nullptr);
        const std::string before = RectText(annotation->GetRect());
        const std::shared_ptr<XObjectForm> form = AppearanceForm(*annotation);
        const auto content = form ? form->GetContent() : nullptr;

        // The drag as the view makes it, into a history of its own each time.
        UndoHistory* lastHistory = nullptr;
        GUIAnnotation* lastWrapper = nullptr;
        std::unique_ptr<GUIAnnotation> wrapper;
        auto drag = [&]() -> std::unique_ptr<RollableAction> {
            std::unique_ptr<UndoHistory> history = FreshHistory(edited);
            lastHistory = history.get();
            wrapper = edited.Wrap(annotation);
            lastWrapper = wrapper.get();
            {
                std::unique_ptr<Transformer> transformer = edited.TransformerOf(*wrapper);
                transformer->SetDeviceMatrix(kDevice);
                transformer->SetEditable(true);
                if (auto* anchored = dynamic_cast<AnchoredObjectsTransformer*>(transformer.get()))
                    anchored->UpdateAnchors();
                EXPECT_EQ(transformer->GetKind(), c.kind);
                EXPECT_EQ(transformer->HitTest(c.from), c.cursor);
                transformer->OnMouseDown(c.from);
                EXPECT_TRUE(wrapper->IsSelected());
                // Half way the annotation is already on its way.
                transformer->OnMouseMove({(c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2});
                if (c.after) {
                    EXPECT_NE(RectText(annotation->GetRect()), before);
                }
                transformer->OnMouseMove(c.to);
                transformer->OnMouseUp(c.to, kPage);
                wrapper->SetTransforming(true);
            }
            // Gone, the transformer leaves the wrapper neither selected nor transformed.
            EXPECT_FALSE(wrapper->IsSelected());
            EXPECT_FALSE(wrapper->IsTransforming());
            return std::make_unique<RecordedEdit>(std::move(history));
        };

        if (!c.after) {
            std::unique_ptr<RollableAction> entry = drag();
            EXPECT_EQ(lastHistory->Count(), 0);
            EXPECT_EQ(RectText(annotation->GetRect()), before);
            EXPECT_FALSE(edited.app.modified);
            EXPECT_FALSE(edited.GetPage().IsModified());
            EXPECT_FALSE(edited.Store().IsModified());
            continue;
        }
        ExpectUndoRoundTrips(&edited.document,
                             [&] {
                                 std::unique_ptr<RollableAction> entry = drag();
                                 EXPECT_EQ(lastHistory->Count(), 1);
                                 EXPECT_EQ(RectText(annotation->GetRect()), c.after);
                                 // The page, its annotations and the document are due for saving: notes too.
                                 EXPECT_TRUE(edited.app.modified);
                                 EXPECT_TRUE(edited.GetPage().IsModified());
                                 EXPECT_TRUE(edited.Store().IsModified());
                                 return entry;
                             },
                             {{"rect", [&] { return RectText(annotation->GetRect()); }},
                              {"saved dictionary", [&] { return SavedDictionary(*annotation); }}});
        EXPECT_NE(lastWrapper, nullptr);
        // A field keeps its appearance for less than 0.05 units of change, and gets one of its new
        // width for more.
        if (c.appearance) {
            ASSERT_NE(form, nullptr);
            ASSERT_EQ(AppearanceForm(*annotation), form);
            EXPECT_EQ(form->GetContent() == content, c.appearance == 1);
            EXPECT_FLOAT_EQ(form->GetBox().Width(), c.appearance == 1 ? 80.0f : 80.06f);
        }
    }
}

TEST(AnnotationTransformer, OnlyTheAnchoredOnesDrawAFrameRedWhenEditableAndPaleWhenNot)
{
    ScratchFolder folder("annotation-transformer");
    EditedPage edited(AnnotatedPage(folder.Path()));
    ASSERT_TRUE(edited.opened);
    for (uint32_t object : {5u, 9u}) {
        for (bool editable : {true, false}) {
            std::unique_ptr<GUIAnnotation> wrapper = edited.Wrap(edited.Find(object));
            std::unique_ptr<Transformer> transformer = edited.TransformerOf(*wrapper);
            transformer->SetDeviceMatrix(kDevice);
            transformer->SetEditable(editable);
            PictureCanvas picture(200, 200, 0xFFFFFFFFu);
            transformer->Draw(picture.Canvas());
            int changed = 0, red = 0;
            for (uint32_t pixel : picture.Pixels()) {
                changed += pixel != 0xFFFFFFFFu;
                red += pixel == 0xFFFF0000u;
            }
            SCOPED_TRACE(std::to_string(object) + (editable ? " editable" : " not editable"));
            if (object == 9) {
                EXPECT_EQ(changed, 0);
                continue;
            }
            // The link's outline of 40 x 20 units, one pixel wide.
            EXPECT_GE(changed, 110);
            EXPECT_EQ(red > 0, editable);
        }
    }
}

TEST(AnnotationTransformer, AMovedNoteIsSavedWhereItWent)
{
    ScratchFolder folder("annotation-transformer");
    EditedPage edited(AnnotatedPage(folder.Path()));
    ASSERT_TRUE(edited.opened);
    std::unique_ptr<GUIAnnotation> wrapper = edited.Wrap(edited.Find(9));
    {
        TextAnnotationTransformer note(0, *wrapper);
        note.SetDeviceMatrix(kDevice);
        note.OnMouseDown({160, 160});
        note.OnMouseMove({130, 100});
        note.OnMouseUp({130, 100}, kPage);
    }
    EXPECT_EQ(edited.editing->GetUndoHistory().Count(), 1);
    ASSERT_TRUE(edited.app.modified);
    const auto saved = folder.Path() / "saved.pdf";
    ASSERT_EQ(edited.document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
    // Read by qpdf: the note's own object holds the new rectangle, the others theirs.
    const ProcessResult annots = RunProcess(
        {"python3", "-S", std::string(ZELK_TEST_SOURCE_DIR) + "/tools/qpdf_annots.py", saved.string()}, 60);
    ASSERT_EQ(annots.exitCode, 0) << annots.errorOutput;
    EXPECT_NE(annots.output.find("1\tText\t120.0 90.0 140.0 110.0\t0\t9 0 R\n"), std::string::npos)
        << annots.output;
    EXPECT_NE(annots.output.find("1\tLink\t20.0 20.0 60.0 40.0\t"), std::string::npos) << annots.output;
}
