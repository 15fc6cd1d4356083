// Form XObjects loaded from small files and drawn through their cache bitmaps: the bitmap's size
// for a scale, its reuse when panning, a rotation rendering anew, a bitmap kept only for a form
// drawn again, the direct drawing past the cache's bound, the opacity with and without a group;
// and the ways a form is saved, read back and checked by qpdf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/objects/file/OptimizeSettings.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/engine/content/images/ImageElementSupport.h"
#include "tests/support/FileChecks.h"

namespace Zelk {
namespace {

using namespace ZelkTest;

// A page whose object 5 is a form of the box, with the extra dictionary entries and content.
PdfBuilder FormPage(const std::string& box, const std::string& entries, const std::string& content)
{
    PdfBuilder pdf = ImagePage(200, 200);
    pdf.SetStream(5, "/Type /XObject /Subtype /Form /BBox [" + box + "] " + entries, content);
    return pdf;
}

std::shared_ptr<XObjectForm> FormOf(ImageDocument& document, uint32_t number = 5)
{
    PDFObjectReference reference(number, 0);
    return std::dynamic_pointer_cast<XObjectForm>(
        document.document.repository->GetResource(&reference, ERK_XObject, 0));
}

// The form drawn on a transparent image canvas of the size under the transform.
Pixels DrawForm(XObjectForm& form, int width, int height, const Matrix& transform, float fillAlpha = 1.0f)
{
    auto image = Image::Create(width, height, PixelFormat::Argb32);
    {
        CairoCanvas canvas(image);
        canvas.Clear(0xFFFFFFFFu);
        canvas.MatrixRef() = transform;
        canvas.fillAlpha = fillAlpha;
        DrawContext context;
        context.canvas = &canvas;
        GraphicsState state(*form.GetResources()->GetRepository());
        form.Draw(context, state);
    }
    return PixelsOf(*image);
}

// The form's content drawn straight onto a white image canvas, past its cache bitmaps.
Pixels DrawFormDirectly(XObjectForm& form, int width, int height, const Matrix& transform)
{
    auto image = Image::Create(width, height, PixelFormat::Argb32);
    {
        CairoCanvas canvas(image);
        canvas.Clear(0xFFFFFFFFu);
        canvas.MatrixRef() = transform;
        DrawContext context;
        context.canvas = &canvas;
        form.DrawDirect(context);
    }
    return PixelsOf(*image);
}

// The largest difference of one channel between two pictures of the same size.
int LargestDifference(const Pixels& one, const Pixels& other)
{
    int largest = 0;
    for (size_t i = 0; i < one.argb.size() && i < other.argb.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            largest = std::max(largest, std::abs(static_cast<int>((one.argb[i] >> shift) & 0xFF) -
                                                 static_cast<int>((other.argb[i] >> shift) & 0xFF)));
    return largest;
}

XObjectForm::Rendered RenderAt(XObjectForm& form, const Matrix& transform, float fillAlpha = 1.0f)
{
    auto image = Image::Create(4, 4, PixelFormat::Argb32);
    CairoCanvas canvas(image);
    canvas.MatrixRef() = transform;
    canvas.fillAlpha = fillAlpha;
    DrawContext context;
    context.canvas = &canvas;
    return form.RenderCache(context);
}

TEST(XObjectForm, LoadsItsEntries)
{
    ScratchFolder folder("xobject-form-load");
    PdfBuilder pdf = FormPage("0 0 100 50",
                              "/FormType 1 /Matrix [2 0 0 2 5 5] /Group << /S /Transparency /CS /DeviceRGB "
                              "/I true /K true >> /Metadata 6 0 R /Resources << /ExtGState << >> >>",
                              "1 0 0 rg 0 0 10 10 re f 0 0 1 rg 10 10 10 10 re f");
    pdf.SetStream(6, "/Type /Metadata /Subtype /XML", "<x/>");
    ImageDocument document(folder, pdf);
    const auto form = FormOf(document);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->GetFormType(), 1);
    EXPECT_EQ(form->GetBox().x2, 100.0f);
    const Rectangle placed = form->GetBBox();
    EXPECT_EQ(placed.x2, 205.0f);
    EXPECT_EQ(placed.y2, 105.0f);
    ASSERT_TRUE(form->GetGroup());
    EXPECT_TRUE(form->GetGroup()->isolated);
    EXPECT_TRUE(form->GetGroup()->knockout);
    EXPECT_TRUE(form->GetGroup()->colorSpace);
    ASSERT_TRUE(form->GetMetadata());
    EXPECT_EQ(form->GetMetadata()->GetType(), EPOT_Reference);
    ASSERT_TRUE(form->GetContent());
    EXPECT_EQ(form->GetContent()->Count(), 2);
}

TEST(XObjectForm, AGroupThatIsNoDictionaryIsRefused)
{
    ScratchFolder folder("xobject-form-group");
    ImageDocument document(folder, FormPage("0 0 10 10", "/Group 7", "0 0 1 1 re f"));
    PDFObjectReference reference(5, 0);
    EXPECT_ANY_THROW(document.document.repository->GetResource(&reference, ERK_XObject, 0));
}

TEST(XObjectForm, CacheFollowsTheScaleAndSurvivesPanning)
{
    ScratchFolder folder("xobject-form-cache");
    ImageDocument document(folder, FormPage("0 0 100 50", "", "1 0 0 rg 0 0 100 50 re f"));
    const auto form = FormOf(document);
    ASSERT_TRUE(form);

    XObjectForm::Rendered rendered = RenderAt(*form, Matrix(2, 0, 0, 2, 0, 0));
    ASSERT_TRUE(rendered.image);
    EXPECT_EQ(rendered.image->GetWidth(), 202u);
    EXPECT_EQ(rendered.image->GetHeight(), 102u);
    EXPECT_EQ(form->GetRenderCount(), 1);

    // Panning: the same bitmap.
    EXPECT_EQ(RenderAt(*form, Matrix(2, 0, 0, 2, 37, -12)).image, rendered.image);
    EXPECT_EQ(form->GetRenderCount(), 1);

    // A view turned by 90 degrees renders anew, the sides swapped.
    XObjectForm::Rendered turned = RenderAt(*form, Matrix(0, 2, -2, 0, 0, 0));
    ASSERT_TRUE(turned.image);
    EXPECT_EQ(turned.image->GetWidth(), 102u);
    EXPECT_EQ(turned.image->GetHeight(), 202u);
    EXPECT_EQ(form->GetRenderCount(), 2);
    // Both scales stay cached: the first is still there.
    EXPECT_EQ(RenderAt(*form, Matrix(2, 0, 0, 2, 0, 0)).image, rendered.image);
    EXPECT_EQ(form->GetRenderCount(), 2);

    // Released: rendered again.
    form->ReleaseContent();
    EXPECT_NE(RenderAt(*form, Matrix(2, 0, 0, 2, 0, 0)).image, rendered.image);
    EXPECT_EQ(form->GetRenderCount(), 3);
}

TEST(XObjectForm, AFormDrawnOnceKeepsNoBitmapAndOneDrawnAgainKeepsIt)
{
    ScratchFolder folder("xobject-form-keep");
    ImageDocument document(
        folder, FormPage("0 0 40 40", "", "1 0 0 rg 0 0 40 40 re f 0 0 1 rg 5 5 m 35 20 l 5 35 l f"));
    const auto form = FormOf(document);
    ASSERT_TRUE(form);
    const Matrix small(1.5f, 0, 0, 1.5f, 3, 4);
    const Matrix large(2.5f, 0, 0, 2.5f, 0, 0);
    struct Step
    {
        const Matrix& transform;
        int64_t renders; // after the draw
    } steps[] = {
        {small, 1}, // drawn once: rendered and not kept
        {large, 2}, // another scale, also not kept
        {small, 3}, // drawn again: rendered again, and kept from now on
        {small, 3}, {small, 3}, {large, 4}, {large, 4},
    };
    Pixels first[2];
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const Pixels drawn = DrawForm(*form, 110, 110, steps[i].transform);
        EXPECT_EQ(form->GetRenderCount(), steps[i].renders);
        // Rendered anew or taken from the cache, the pixels are the same.
        Pixels& same = first[&steps[i].transform == &small ? 0 : 1];
        if (same.argb.empty())
            same = drawn;
        else
            EXPECT_EQ(drawn.argb, same.argb);
    }
    // A soft mask's group is kept when first rendered: its mask goes with the bitmap.
    const Matrix turned(0, 2, -2, 0, 0, 0);
    const XObjectForm::Rendered rendered = RenderAt(*form, turned);
    EXPECT_EQ(form->GetRenderCount(), 5);
    EXPECT_EQ(RenderAt(*form, turned).image, rendered.image);
    EXPECT_EQ(form->GetRenderCount(), 5);
}

TEST(XObjectForm, AFormPastTheCacheBoundIsDrawnDirectlyWithTheSamePixels)
{
    ScratchFolder folder("xobject-form-direct");
    const std::string content = "1 0 0 rg 10 10 80 60 re f 0 0 1 rg 40 30 m 90 90 l 20 90 l f";
    // 2896 x 2896 cache pixels fit the bound; 2899 x 2899 do not.
    PdfBuilder pdf = FormPage("0 0 2894 2894", "", content);
    pdf.SetStream(6, "/Type /XObject /Subtype /Form /BBox [0 0 2897 2897]", content);
    ImageDocument document(folder, pdf);
    const auto cached = FormOf(document, 5);
    const auto direct = FormOf(document, 6);
    ASSERT_TRUE(cached && direct);
    const Matrix page(1, 0, 0, -1, 0, 100);
    EXPECT_TRUE(RenderAt(*cached, page).image);
    EXPECT_FALSE(RenderAt(*direct, page).image);

    const Pixels viaCache = DrawForm(*cached, 100, 100, page);
    const Pixels straight = DrawForm(*direct, 100, 100, page);
    int differing = 0;
    for (size_t i = 0; i < viaCache.argb.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(static_cast<int>((viaCache.argb[i] >> shift) & 0xFF) -
                         static_cast<int>((straight.argb[i] >> shift) & 0xFF)) > 8) {
                ++differing;
                break;
            }
    EXPECT_LE(differing, 10);
    EXPECT_EQ(straight.At(15, 85), 0xFFFF0000u);
}

// Under a rotation the cache bitmap holds the corners of the turned box and more: the content is
// still clipped to the box itself, as when the form is drawn directly.
TEST(XObjectForm, ARotatedFormIsClippedToItsBoxThroughTheCacheToo)
{
    ScratchFolder folder("xobject-form-rotated");
    const std::string content = "1 0 0 rg -100 -100 300 300 re f";
    PdfBuilder pdf = FormPage("0 0 40 40", "", content);
    ImageDocument document(folder, pdf);
    const auto form = FormOf(document, 5);
    ASSERT_TRUE(form);
    // Turned by 60 degrees about (60, 10): the box's corners span x 25 to 80 and y 10 to 65.
    const float c = 0.5f, s = std::sqrt(3.0f) / 2.0f;
    const Matrix turned(c, s, -s, c, 60, 10);
    ASSERT_TRUE(RenderAt(*form, turned).image);
    const Pixels viaCache = DrawForm(*form, 100, 100, turned);
    // Inside the box's device bounds but outside the box: left as it was.
    EXPECT_EQ(viaCache.At(70, 14), 0xFFFFFFFFu);
    EXPECT_EQ(viaCache.At(30, 60), 0xFFFFFFFFu);
    // Inside the box.
    EXPECT_EQ(viaCache.At(50, 35), 0xFFFF0000u);
}

// The form's matrix moves (and here turns) its content: drawn through the cache bitmap, the
// content lies where the matrix puts it, as when the form is drawn directly.
TEST(XObjectForm, AMovedFormLiesInTheSamePlaceThroughTheCache)
{
    ScratchFolder folder("xobject-form-moved");
    PdfBuilder pdf =
        FormPage("5 5 45 25", "/Matrix [0 1 -1 0 30 10]", "1 0 0 rg 5 5 20 20 re f 0 0 1 rg 25 5 20 20 re f");
    ImageDocument document(folder, pdf);
    const auto form = FormOf(document, 5);
    ASSERT_TRUE(form);
    const Matrix page(1, 0, 0, -1, 0, 100);
    ASSERT_TRUE(RenderAt(*form, page).image);
    const Pixels viaCache = DrawForm(*form, 100, 100, page);
    // The red half at x 5 to 25 and y 15 to 35 of the page, the blue one above it.
    EXPECT_EQ(viaCache.At(15, 75), 0xFFFF0000u);
    EXPECT_EQ(viaCache.At(15, 55), 0xFF0000FFu);
    EXPECT_EQ(viaCache.At(40, 75), 0xFFFFFFFFu);

    const Pixels straight = DrawFormDirectly(*form, 100, 100, page);
    int differing = 0;
    for (size_t i = 0; i < viaCache.argb.size(); ++i)
        differing += viaCache.argb[i] != straight.argb[i];
    EXPECT_LE(differing, 80);
}

// A form placed a fraction of a pixel off the device's grid, as widgets and stamps are on most
// pages: its cache bitmap is rendered on the device's grid, so its antialiased edges (a frame one
// unit wide, a square's sides) come out as the content drawn straight onto the page draws them.
// Drawn at the fraction, the bitmap's nearest samples moved every edge by up to half a pixel.
TEST(XObjectForm, AFormOffTheDevicesGridDrawsAsItsContentDrawnStraight)
{
    ScratchFolder folder("xobject-form-phase");
    ImageDocument document(
        folder,
        FormPage("0 0 40 30", "", "0.8 0.1 0.1 RG 1 w 0.5 0.5 39 29 re S 0 0 1 rg 5.25 5.75 10 10 re f"));
    const auto form = FormOf(document);
    ASSERT_TRUE(form);
    const float offsets[][2] = {{10.3f, 10.6f}, {0.5f, 0.5f}, {60.7f, 40.2f}, {7.0f, 3.0f}, {20.99f, 11.01f}};
    for (const auto& [x, y] : offsets) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        const Matrix placed(1, 0, 0, -1, x, 100 - y);
        ASSERT_TRUE(RenderAt(*form, placed).image);
        // A 64th of a pixel of phase may part them by a few levels at an edge.
        EXPECT_LE(
            LargestDifference(DrawForm(*form, 120, 100, placed), DrawFormDirectly(*form, 120, 100, placed)),
            6);
    }
}

TEST(XObjectForm, OpacityWithAndWithoutAGroup)
{
    ScratchFolder folder("xobject-form-alpha");
    PdfBuilder pdf = FormPage("0 0 10 10", "/Group << /S /Transparency >>", "1 0 0 rg 0 0 10 10 re f");
    pdf.SetStream(6, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "1 0 0 rg 0 0 10 10 re f");
    ImageDocument document(folder, pdf);
    struct Case
    {
        uint32_t number;
        uint32_t cachedAlpha;
    } cases[] = {{5, 255}, {6, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const auto form = FormOf(document, c.number);
        ASSERT_TRUE(form);
        const XObjectForm::Rendered rendered = RenderAt(*form, Matrix(), 0.5f);
        ASSERT_TRUE(rendered.image);
        EXPECT_NEAR(PixelsOf(*rendered.image).At(5, 5) >> 24, c.cachedAlpha, 1u);
        // Either way the page shows red at half opacity over white.
        const uint32_t pixel = DrawForm(*form, 12, 12, Matrix(), 0.5f).At(5, 5);
        EXPECT_EQ(pixel >> 16 & 0xFF, 255u);
        EXPECT_NEAR(static_cast<int>(pixel >> 8 & 0xFF), 127, 2);
    }
}

TEST(XObjectForm, TwoThreadsDrawOneFormAtTwoScales)
{
    ScratchFolder folder("xobject-form-threads");
    ImageDocument document(folder, FormPage("0 0 40 40", "", "1 0 0 rg 0 0 40 40 re f"));
    const auto form = FormOf(document);
    ASSERT_TRUE(form);
    auto draw = [&](float scale, uint32_t& pixel) {
        for (int i = 0; i < 20; ++i)
            pixel = DrawForm(*form, 100, 100, Matrix(scale, 0, 0, scale, 0, 0)).At(10, 10);
    };
    uint32_t first = 0, second = 0;
    std::thread one(draw, 1.0f, std::ref(first));
    std::thread two(draw, 2.0f, std::ref(second));
    one.join();
    two.join();
    EXPECT_EQ(first, 0xFFFF0000u);
    EXPECT_EQ(second, 0xFFFF0000u);
    // Each scale is rendered when first drawn and again when its bitmap is kept.
    EXPECT_EQ(form->GetRenderCount(), 4);
}

// ---- Saving ----

class OptimizedForms
{
public:
    explicit OptimizedForms(bool on)
    {
        OptimizeSettingsBase::SetOptimizeEnabled(on);
        MetadataOptimizeSettings::Instance().SetEnabled(on);
        MetadataOptimizeSettings::Instance().SetForms(on);
    }
    ~OptimizedForms()
    {
        OptimizeSettingsBase::SetOptimizeEnabled(false);
        MetadataOptimizeSettings::Instance().SetEnabled(false);
        MetadataOptimizeSettings::Instance().SetForms(false);
    }
};

TEST(XObjectForm, SavesUnchangedOrAnew)
{
    struct Case
    {
        const char* name;
        std::string entries;
        bool formsFlag;
        bool inMemory;
        bool rewritten;
        std::string group; // the Group written, empty for none
    } cases[] = {
        {"unchanged", "/Group << /S /Transparency >>", false, false, false, ""},
        {"forms-flag-group", "/Group << /S /Transparency /CS /DeviceRGB /I true >>", true, false, true,
         "<</CS/DeviceRGB/I true/S/Transparency>>"},
        {"forms-flag-plain", "", true, false, true, ""},
        {"new", "", false, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder(std::string("xobject-form-save-") + c.name);
        PdfBuilder pdf = FormPage("0 0 100 50", c.entries + " /FormType 1 /Metadata 6 0 R",
                                  "q 1 0 0 rg 0 0 10 10 re W n 0 0 100 50 re f");
        pdf.SetStream(6, "/Type /Metadata /Subtype /XML", "<x/>");
        ImageDocument document(folder, pdf);
        std::shared_ptr<XObjectForm> form = FormOf(document);
        ASSERT_TRUE(form);
        if (c.inMemory) {
            auto fresh = std::make_shared<XObjectForm>();
            fresh->SetBox(Rectangle::ConstructFromValues(0, 50, 100, 0));
            fresh->SetResources(form->GetResources());
            fresh->SetContent(form->GetContent());
            form = fresh;
        }
        OptimizedForms optimized(c.formsFlag);
        std::unique_ptr<PDFObject> saved = form->Save(document.Repository());
        const auto* reference = ObjectCast<PDFObjectReference>(saved.get());
        ASSERT_TRUE(reference);
        EXPECT_EQ(reference->GetObjectNumber() != 5, c.rewritten);

        const std::filesystem::path out = folder / "saved.pdf";
        CPDF_File& file = document.document.file;
        auto* page = ObjectCast<PDFObjectDictionary>(file.LoadObjByRef(3, 0).get());
        auto* xobjects = ObjectCast<PDFObjectDictionary>(
            ObjectCast<PDFObjectDictionary>(page->Get("Resources"))->Get("XObject"));
        xobjects->Set(CAString("Im0"), *saved);
        file.MarkChanged(3);
        ASSERT_TRUE(SaveFile(file, out));
        EXPECT_EQ(QpdfCheckFailure(out), "");

        // Read back with our loader: the form's entries and content.
        TestDocument written(out.string());
        PDFObjectReference again(reference->GetObjectNumber(), 0);
        const auto reread =
            std::dynamic_pointer_cast<XObjectForm>(written.repository->GetResource(&again, ERK_XObject, 0));
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->GetBox().x2, 100.0f);
        ASSERT_TRUE(reread->GetContent());
        EXPECT_EQ(reread->GetContent()->Count(), 1);
        const auto* stream = ObjectCast<PDFObjectStream>(written.file.LoadObjByRef(again).get());
        ASSERT_TRUE(stream);
        if (!c.rewritten)
            continue;
        EXPECT_EQ(stream->Get("FormType"), nullptr);
        const PDFObject* group = stream->Get("Group");
        EXPECT_EQ(group ? Written(const_cast<PDFObject*>(group)) : "", c.group);
        // The Forms flag drops the metadata; a new form keeps what it holds (none here).
        EXPECT_EQ(stream->Get("Metadata"), nullptr);
        // Content balanced: as many Q as q.
        OperatorList operators;
        CPDF_Content_Stream::ReadStream(written.file, *const_cast<PDFObjectStream*>(stream), operators);
        int depth = 0;
        for (int32_t i = 0; i < operators.Count(); ++i) {
            if (operators.At(i)->GetType() == EPOP_q)
                ++depth;
            if (operators.At(i)->GetType() == EPOP_Q)
                --depth;
        }
        EXPECT_EQ(depth, 0);
    }
}

} // namespace
} // namespace Zelk
