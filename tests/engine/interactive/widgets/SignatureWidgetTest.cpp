// Signature widgets: the two lines a new widget shows and their size, the signing time's form, the
// appearance fitted into the rectangle, loaded widgets that never gain a name nobody verified, and
// a signed file whose new widget names the signer (mutool reads it back).
#include "engine/interactive/widgets/SignatureWidgetAnnotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/images/Image.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/signatures/DocumentSigning.h"
#include "engine/interactive/signatures/SignatureFormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "tests/engine/content/canvas/FakeDevice.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/interactive/signatures/SigningFixtures.h"
#include "tests/engine/interactive/widgets/AppearanceRuns.h"
#include "tests/support/FileChecks.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Ends each run with a bar, so a search can tell where a run stops: "09:15|" matches only when
// nothing follows the minutes in that run. No runs give an empty string.
std::string Joined(const std::vector<const CPhrase*>& lines)
{
    std::string text;
    for (const CPhrase* line : lines)
        text += line->GetText().ToUtf8() + "|";
    return text;
}

// Opens a fresh unsigned document in a scratch folder and makes signature widgets in it that have
// data but no actual signature. Members are destroyed in reverse order, so the fields go first,
// then the document, and the folder holding its file last.
struct NewSignatureWidget
{
    NewSignatureWidget() : folder("signature-widget")
    {
        const std::filesystem::path in = folder / "in.pdf";
        WriteFile(in, UnsignedPdf());
        // A gtest ASSERT cannot be used in a constructor, so the outcome is kept here and each
        // test asserts it before calling Make.
        opened = document.Open(in);
    }
    // A new field with the data and a new widget of it at the rectangle, built.
    std::shared_ptr<SignatureWidgetAnnotation> Make(const std::string& name, const Rectangle& rect)
    {
        // The form creates the field, so it is also among the form's root fields.
        // LinesAndTheirSize relies on that when it removes it again.
        auto field = std::dynamic_pointer_cast<SignatureFormField>(
            document.GetAcroForm()->CreateSignatureField(nullptr));
        SignatureData data;
        data.SetName(CUString::FromUtf8(name));
        data.SetM(CAString("D:20240305091522+01'00'"));
        field->SetSignatureData(data);
        // This second reference lets a test drop the field on purpose; the newest field is at the
        // back.
        fields.push_back(field);
        auto widget = std::make_shared<SignatureWidgetAnnotation>(
            document, *document.GetPDFDocument()->GetRoot(), rect, document.GetPredefinedAppStreams());
        // The field, with its data already set, must be attached before the build, because the
        // lines are taken from it. A widget built without a field shows no lines.
        widget->SetField(field);
        widget->BuildAppearance();
        return widget;
    }
    ScratchFolder folder;
    CountingDocument document;
    std::vector<std::shared_ptr<SignatureFormField>> fields;
    bool opened = false;
};

} // namespace

// The lines say who signed and when; the more lines, the smaller: 40 / L in whole units, less 1.15.
TEST(SignatureWidget, LinesAndTheirSize)
{
    NewSignatureWidget made;
    ASSERT_TRUE(made.opened);
    // Worked sizes: two lines give 40 / 2 = 20, less 1.15 is 18.85. Three give 13 (13.33 cut to
    // whole units), so 11.85; four give 10, so 8.85; five give 8, so 6.85. Each wrap of the name
    // adds one line.
    const struct
    {
        const char* name;
        const char* signer;
        float size;
    } cases[] = {
        {"two lines", "Ann Lee", 18.85f},
        {"a name that wraps once", "Annabel Leonora Montgomery Fitzgerald", 11.85f},
        {"a name that wraps twice", "Annabel Leonora Montgomery Fitzgerald Annabel Leonora Montgomery",
         8.85f},
        {"a name that wraps three times",
         "Annabel Leonora Montgomery Fitzgerald Annabel Leonora Montgomery Fitzgerald Annabel Leonora",
         6.85f},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The rectangle is the same for every case, so only the length of the name can change the
        // font size.
        const auto widget =
            made.Make(test.signer, Rectangle::ConstructFromValues(0.0f, 296.0f, 296.0f, 0.0f));
        const std::vector<const CPhrase*> lines = AppearanceRuns(*widget);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_NEAR(lines.front()->GetTextState().GetFont().GetSize(), test.size, 1e-4f);
        const std::string text = Joined(lines);
        // Starting rfind at position 0 makes it a prefix test: the result is 0 only if the text
        // begins with these words.
        EXPECT_EQ(text.rfind("Signed by: ", 0), 0u) << text;
        // The closing bar proves the run ends at the minutes. The seconds (22) and the offset
        // (+01'00') of the field's time are not shown, and the hour stays 09, so the time is not
        // converted to another zone.
        EXPECT_NE(text.find("Date: 2024.03.05 09:15|"), std::string::npos) << text;
    }
    // Every call builds a new copy of the emblem; without a field, the emblem alone.
    const auto widget = made.Make("Ann Lee", Rectangle::ConstructFromValues(0.0f, 59.2f, 59.2f, 0.0f));
    // Holding the old stream keeps it alive across the rebuild, so the new one cannot reuse its
    // address and the pointer comparison below is meaningful.
    const std::shared_ptr<RasterImage> first = widget->GetAppearanceStream();
    widget->BuildAppearance();
    EXPECT_NE(widget->GetAppearanceStream(), first);
    // Still two after a second build: the lines are replaced, not added to the earlier ones.
    EXPECT_EQ(AppearanceRuns(*widget).size(), 2u);
    // Both owners have to let go before the widget counts as having no field: the fixture's
    // reference here, then the form's on the next line. The vector keeps a null entry in its last
    // place.
    made.fields.back().reset();
    // Takes the form's last root field to be the one made last, so no other field may be created
    // between Make and this line.
    made.document.GetAcroForm()->RemoveRootField(made.document.GetAcroForm()->GetRootFields().back());
    widget->BuildAppearance();
    EXPECT_TRUE(AppearanceRuns(*widget).empty());
    EXPECT_NE(widget->GetAppearanceStream(), nullptr);
}

// The "D:" prefix may be absent, and twelve digits, up to the minute, are enough. Seconds and zone
// are dropped. Text with fewer digits or none comes back unchanged, prefix included.
TEST(SignatureWidget, SigningTimeForm)
{
    const struct
    {
        const char* m;
        const char* shown;
    } cases[] = {
        {"D:20240305091522+01'00'", "2024.03.05 09:15"},
        {"20241231235959Z", "2024.12.31 23:59"},
        {"D:202403050915", "2024.03.05 09:15"},
        {"D:2024", "D:2024"},
        {"yesterday", "yesterday"},
        {"", ""},
    };
    for (const auto& test : cases)
        EXPECT_EQ(SignatureWidgetAnnotation::FormatSigningTime(CAString(test.m)).ToUtf8(), test.shown)
            << test.m;
}

// A widget placed at a point is 59.2 square; the emblem is drawn with one scale, centred in a wide
// and in a tall rectangle; pressed with highlight Invert, the rectangle is inverted.
TEST(SignatureWidget, FitsAndCentresTheAppearance)
{
    NewSignatureWidget made;
    ASSERT_TRUE(made.opened);
    SignatureWidgetAnnotation placed(made.document, *made.document.GetPDFDocument()->GetRoot(), 10.0f, 100.0f,
                                     made.document.GetPredefinedAppStreams());
    EXPECT_NEAR(placed.GetRect().Width(), 59.2f, 1e-4f);
    EXPECT_NEAR(placed.GetRect().Height(), 59.2f, 1e-4f);

    // Both rectangles start at the origin and fit in the 120 by 120 canvas, leaving part of it
    // uncovered. Pixel (119, 119) is outside each: below the wide one, which is 40 high, and right
    // of the tall one, which is 40 wide.
    const struct
    {
        const char* name;
        Rectangle rect;
    } cases[] = {
        {"wide", Rectangle::ConstructFromValues(0.0f, 40.0f, 120.0f, 0.0f)},
        {"tall", Rectangle::ConstructFromValues(0.0f, 120.0f, 40.0f, 0.0f)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto widget = made.Make("Ann Lee", test.rect);
        const std::shared_ptr<Image> image = Image::Create(120, 120, PixelFormat::Argb32);
        CairoCanvas canvas(image);
        canvas.Clear(0xFFFFFFFFu);
        widget->Draw(canvas, false);
        const Rectangle box = widget->GetAppearanceStream()->GetXObject()->GetBBox();
        float a, b, c, d, e, f;
        widget->GetAppearanceStream()->GetState().ctm.GetValues(a, b, c, d, e, f);
        // The smaller ratio is the one that lets the whole box fit. In the wide case 120 / box
        // width competes with 40 / box height, in the tall case 40 / box width with 120 / box
        // height. Using it for both a and d keeps the emblem undistorted.
        const float scale = std::min(test.rect.Width() / std::fabs(box.Width()),
                                     test.rect.Height() / std::fabs(box.Height()));
        EXPECT_NEAR(a, scale, 1e-4f);
        EXPECT_NEAR(d, scale, 1e-4f);
        // The scaled box's centre is the rectangle's.
        const float centreX = e + a * (box.x1 + box.x2) / 2.0f;
        const float centreY = f + d * (box.y1 + box.y2) / 2.0f;
        // Expected centres are (60, 20) for the wide rectangle and (20, 60) for the tall one.
        EXPECT_NEAR(centreX, test.rect.Width() / 2.0f, 1e-3f);
        EXPECT_NEAR(centreY, test.rect.Height() / 2.0f, 1e-3f);
        // Something is drawn inside the rectangle and nothing outside.
        bool inked = false;
        // One pixel that is not white is enough; once it is found, the short circuit skips the
        // remaining pixel reads.
        for (int y = 0; y < static_cast<int>(test.rect.Height()); ++y)
            for (int x = 0; x < static_cast<int>(test.rect.Width()); ++x)
                inked = inked || Zelk::Test::PixelAt(image->GetSurface().get(), x, y) != 0xFFFFFFFFu;
        EXPECT_TRUE(inked);
        EXPECT_EQ(Zelk::Test::PixelAt(image->GetSurface().get(), 119, 119), 0xFFFFFFFFu);

        // Pressed: the rectangle inverted over the drawing.
        widget->SetHighlight(WidgetAnnotation::kHighlightInvert);
        // Inversion needs both settings, the highlight and the down mode. The earlier image stays
        // untouched as the reference for the comparison.
        widget->SetAppearanceMode(Annotation::kModeDown);
        const std::shared_ptr<Image> down = Image::Create(120, 120, PixelFormat::Argb32);
        CairoCanvas downCanvas(down);
        downCanvas.Clear(0xFFFFFFFFu);
        widget->Draw(downCanvas, false);
        // The last pixel inside the rectangle, (119, 39) when wide and (39, 119) when tall, so the
        // inversion is shown to reach the far corner.
        const int x = static_cast<int>(test.rect.Width()) - 1;
        const int y = static_cast<int>(test.rect.Height()) - 1;
        // The mask leaves alpha out: the complement flips all 32 bits, while inverting the drawing
        // concerns only the colour channels.
        EXPECT_EQ(Zelk::Test::PixelAt(down->GetSurface().get(), x, y) & 0xFFFFFFu,
                  ~Zelk::Test::PixelAt(image->GetSurface().get(), x, y) & 0xFFFFFFu);
        EXPECT_EQ(Zelk::Test::PixelAt(down->GetSurface().get(), 119, 119), 0xFFFFFFFFu);
    }
}

// Signed files: their widgets keep what the file drew, and a setter's rebuild adds no name.
TEST(SignatureWidget, LoadedWidgetsGainNoName)
{
    // A null password means none is passed to the document; any other string is handed over as it
    // is.
    const struct
    {
        const char* file;
        const char* password;
    } files[] = {{"MatthiasValvekens_pyHanko/base.pdf", nullptr}, {"mozilla_pdf.js/issue17069.pdf", ""}};
    for (const auto& test : files) {
        SCOPED_TRACE(test.file);
        const std::filesystem::path path = std::filesystem::path(ZELK_CORPUS_DIR) / test.file;
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "no corpus";
        CountingDocument document(test.password ? std::optional<std::string>(test.password) : std::nullopt);
        ASSERT_TRUE(document.Open(path));
        // Counts the signature widgets met, since the checks inside the loop would pass unnoticed
        // if a file yielded none.
        int widgets = 0;
        for (int32_t page = 0; page < document.GetPageCount(); ++page)
            for (const auto& widget : document.GetPage(page)->GetAnnotationsManager().GetWidgetAnnotations())
                if (auto signature = std::dynamic_pointer_cast<SignatureWidgetAnnotation>(widget)) {
                    ++widgets;
                    const std::shared_ptr<RasterImage> before = signature->GetAppearanceStream();
                    // A setter is called on purpose: the stream must remain the very same object
                    // afterwards, which shows that the file's own drawing was not replaced.
                    signature->SetHighlight(WidgetAnnotation::kHighlightPush);
                    EXPECT_EQ(signature->GetAppearanceStream(), before);
                    EXPECT_EQ(Joined(AppearanceRuns(*signature)).find("Signed by"), std::string::npos);
                }
        EXPECT_GT(widgets, 0);
    }
}

// Signed by the signing command, the new widget names the certificate's subject and the time;
// the file verifies and mutool reads the lines.
TEST(SignatureWidget, SignedWidgetNamesTheSigner)
{
    // Stops here with the reported error if the signing identities could not be prepared;
    // everything below depends on them.
    ASSERT_EQ(Ids().error, "");
    ScratchFolder folder("signature-widget-signed");
    auto id = LoadId(Ids().signer);
    ASSERT_TRUE(id);
    // The page's Annots inline, and in an object of its own (which the page's loaded store
    // writes back at the save).
    for (const bool annotsObject : {false, true}) {
        SCOPED_TRACE(annotsObject ? "Annots in an object of its own" : "Annots inline");
        // Both passes write the same two paths. The document is local to the loop body, so the
        // first pass's document is gone before its input is overwritten.
        const std::filesystem::path in = folder / "in.pdf";
        WriteFile(in, UnsignedPdf(0, annotsObject));
        CountingDocument document;
        ASSERT_TRUE(document.Open(in));
        // Besides checking the page, this call loads it before signing, so the save has to deal
        // with a page already in memory.
        ASSERT_NE(document.GetPage(0), nullptr);
        SigningRequest request;
        request.pageIndex = 0;
        request.rect = {72, 300, 372, 400};
        // A name that differs from the certificate's. It must not turn up in the drawn text, which
        // proves the widget takes the signer from the identity and not from the request.
        request.name = CUString::FromUtf8("Someone Else");
        const std::filesystem::path target = folder / "signed.pdf";
        const SigningResult result = SignDocument(document, *id, request, WidePath(target));
        ASSERT_TRUE(result.isSigned) << result.error;
        EXPECT_NE(PdfSig(target).find("Signature is Valid."), std::string::npos);
        EXPECT_EQ(QpdfCheckFailure(target), "");
        const ProcessResult text = RunProcess({"mutool", "draw", "-q", "-F", "txt", target.string()}, 120);
        EXPECT_NE(text.output.find("Signed by: " + id->GetDisplayName().ToUtf8()), std::string::npos)
            << text.output;
        EXPECT_EQ(text.output.find("Someone Else"), std::string::npos) << text.output;
        // The signing time is that of the test run, so only the start of the year can be compared.
        EXPECT_NE(text.output.find("Date: 20"), std::string::npos) << text.output;
    }
}
