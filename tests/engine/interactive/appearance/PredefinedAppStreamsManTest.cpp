#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/interactive/appearance/PredefinedAppStreamsMan.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/support/ContentPictures.h"
#include "tests/support/FileChecks.h"

// The built-in appearances of a document: the stamps and note icons built when first asked for and
// kept, the signature emblem built for every request; their forms in memory, written into a file, checked
// by qpdf and drawn by mutool.

using namespace Zelk;
using namespace ZelkTest;

namespace {

constexpr std::array<int, 18> kStampWidths = {182, 232, 232, 142, 142, 322, 232, 142, 142,
                                              232, 232, 232, 142, 322, 182, 322, 322, 142};
// The colour each stamp is drawn in: g green, r red, b blue.
constexpr char kStampColours[] = "gbrbrbbgbbbrbbgbbr";

std::string BoxText(const Rectangle& box)
{
    return ShortNumber(box.x1) + " " + ShortNumber(box.y1) + " " + ShortNumber(box.x2) + " " + ShortNumber(box.y2);
}

std::shared_ptr<XObjectForm> FormOf(const RasterImage& element)
{
    return std::dynamic_pointer_cast<XObjectForm>(element.GetXObject());
}

// The forms an element places, outermost first, following each form whose whole content is one
// element placing another form, by the name its resources give that form.
std::vector<std::shared_ptr<XObjectForm>> NestedForms(const RasterImage& element)
{
    std::vector<std::shared_ptr<XObjectForm>> forms;
    std::shared_ptr<XObjectForm> form = FormOf(element);
    while (form) {
        forms.push_back(form);
        const auto content = form->GetContent();
        if (!content || content->Count() != 1 || content->At(0)->GetKind() != kElementRasterImage)
            break;
        const auto& inner = static_cast<const RasterImage&>(*content->At(0));
        form = FormOf(inner);
        EXPECT_EQ(forms.back()->GetResources()->FindName(form.get()), inner.GetName());
    }
    return forms;
}

} // namespace

TEST(PredefinedAppStreams, TheStampsAndIconsAreBuiltOnceWhenFirstAskedFor)
{
    PredefinedAppStreamsMan unready;
    EXPECT_EQ(unready.GetStampForm(0), nullptr);
    EXPECT_EQ(unready.GetIconFormA(), nullptr);

    AnnotatedFile file({});
    ASSERT_TRUE(file.opened);
    PredefinedAppStreamsMan& streams = file.document.GetPredefinedAppStreams();
    EXPECT_EQ(streams.GetRepository(), file.document.GetRepository());
    // Threads asking at once all get the one form that was kept.
    std::array<std::shared_ptr<RasterImage>, 4> asked;
    {
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < asked.size(); ++i)
            threads.emplace_back(
                [&, i] { asked[i] = i % 2 ? streams.GetIconFormB() : streams.GetStampForm(3); });
    }
    EXPECT_EQ(asked[0], streams.GetStampForm(3));
    EXPECT_EQ(asked[2], asked[0]);
    EXPECT_EQ(asked[1], streams.GetIconFormB());
    EXPECT_EQ(asked[3], asked[1]);
    for (int32_t index = 0; index < PredefinedAppStreamsMan::kStampCount; ++index) {
        SCOPED_TRACE(index);
        const auto stamp = streams.GetStampForm(index);
        ASSERT_NE(stamp, nullptr);
        EXPECT_EQ(streams.GetStampForm(index), stamp);
        EXPECT_TRUE(stamp->GetName().IsEmpty());
        const auto form = FormOf(*stamp);
        ASSERT_NE(form, nullptr);
        const std::string box = "0 0 " + std::to_string(kStampWidths[static_cast<size_t>(index)]) + " 52";
        EXPECT_EQ(BoxText(form->GetBox()), box);
        EXPECT_EQ(BoxText(PredefinedAppStreamsMan::GetStampStreamBBox(index)), box);
        // Two marked sections of drawing.
        ASSERT_EQ(form->GetContent()->Count(), 2);
        EXPECT_EQ(form->GetContent()->At(0)->GetKind(), kElementMarkedBlockWithProperties);
        EXPECT_EQ(form->GetContent()->At(1)->GetKind(), kElementMarkedBlockWithProperties);
    }
    // No stamp outside 0 to 17; the table gives stamp 0's data and box there.
    for (int32_t index : {-1, 18, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(streams.GetStampForm(index), nullptr);
        EXPECT_EQ(PredefinedAppStreamsMan::GetStampStreamData(index),
                  PredefinedAppStreamsMan::GetStampStreamData(0));
        EXPECT_EQ(PredefinedAppStreamsMan::GetStampStreamLength(index),
                  PredefinedAppStreamsMan::GetStampStreamLength(0));
        EXPECT_EQ(BoxText(PredefinedAppStreamsMan::GetStampStreamBBox(index)), "0 0 182 52");
    }
    EXPECT_NE(PredefinedAppStreamsMan::GetStampStreamData(1), PredefinedAppStreamsMan::GetStampStreamData(0));

    // The icons: three nested forms of the icon's box, each of the outer two placing the inner one
    // by the name its resources give it.
    for (const auto& icon : {streams.GetIconFormA(), streams.GetIconFormB()}) {
        ASSERT_NE(icon, nullptr);
        const auto forms = NestedForms(*icon);
        ASSERT_EQ(forms.size(), 3u);
        for (const auto& form : forms)
            EXPECT_EQ(BoxText(form->GetBox()), "0 0 24 24");
        EXPECT_EQ(forms[2]->GetContent()->At(0)->GetKind(), kElementMarkedBlockWithProperties);
    }
    EXPECT_NE(FormOf(*streams.GetIconFormA()), FormOf(*streams.GetIconFormB()));
    EXPECT_EQ(BoxText(PredefinedAppStreamsMan::GetIconAStreamBBox()), "0 0 24 24");
    EXPECT_EQ(BoxText(PredefinedAppStreamsMan::GetIconBStreamBBox()), "0 0 24 24");
    EXPECT_EQ(BoxText(PredefinedAppStreamsMan::GetSignatureStreamBBox()), "0 0 296 296");
}

// Every request of the signature emblem builds new forms, the emblem raised 30 units within the
// middle one.
TEST(PredefinedAppStreams, EachSignatureRequestGetsFormsOfItsOwn)
{
    PredefinedAppStreamsMan unready;
    EXPECT_EQ(unready.GetSignatureForm(), nullptr);

    AnnotatedFile file({});
    ASSERT_TRUE(file.opened);
    PredefinedAppStreamsMan& streams = file.document.GetPredefinedAppStreams();
    const auto first = streams.GetSignatureForm();
    const auto second = streams.GetSignatureForm();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    const auto firstForms = NestedForms(*first);
    const auto secondForms = NestedForms(*second);
    ASSERT_EQ(firstForms.size(), 3u);
    ASSERT_EQ(secondForms.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(BoxText(firstForms[i]->GetBox()), "0 0 296 296");
        for (size_t j = 0; j < 3; ++j)
            EXPECT_NE(firstForms[i], secondForms[j]) << i << " " << j;
    }
    const auto& raised = static_cast<RasterImage&>(*firstForms[1]->GetContent()->At(0));
    EXPECT_TRUE(raised.GetState().ctm == Matrix(1, 0, 0, 1, 0, 30));
    const auto& outer = static_cast<RasterImage&>(*firstForms[0]->GetContent()->At(0));
    EXPECT_TRUE(outer.GetState().ctm.IsIdentity());
}

// Every stamp and both icons placed on a page as annotation appearances and the file saved: a
// stamp's appearance is one form of its box, an icon's three nested forms; qpdf finds the file
// sound, mutool draws it without complaint, each stamp in its colour and each icon's balloon in
// its shade.
TEST(PredefinedAppStreams, SavedBuiltInFormsPassQpdfAndMutool)
{
    AnnotatedFile file({}, "[]", "[0 0 700 480]");
    ASSERT_TRUE(file.opened);
    PredefinedAppStreamsMan& streams = file.document.GetPredefinedAppStreams();
    struct Placed
    {
        Rectangle rect;
        uint32_t number = 0;
    };
    std::vector<Placed> placed;
    auto place = [&](std::shared_ptr<RasterImage> element, const Rectangle& rect) {
        PlainAnnotation annotation(file.document);
        annotation.SetRect(rect);
        annotation.GetAppearances().SetDefaultNormal(std::move(element));
        annotation.SetAppearanceMode(Annotation::kModeNormal);
        ASSERT_NE(annotation.GetAppearanceStream(), nullptr);
        const auto reference = annotation.SaveSubtype(file.Annots(), nullptr);
        ASSERT_NE(reference, nullptr);
        placed.push_back({rect, reference->GetObjectNumber()});
    };
    float x = 10, y = 420;
    for (int32_t index = 0; index < PredefinedAppStreamsMan::kStampCount; ++index) {
        const float width = static_cast<float>(kStampWidths[static_cast<size_t>(index)]);
        if (x + width > 690) {
            x = 10;
            y -= 60;
        }
        place(streams.GetStampForm(index), Rectangle::ConstructFromValues(x, y + 52, x + width, y));
        x += width + 10;
    }
    place(streams.GetIconFormA(), Rectangle::ConstructFromValues(600, 48, 624, 24));
    place(streams.GetIconFormB(), Rectangle::ConstructFromValues(640, 48, 664, 24));
    ASSERT_EQ(placed.size(), 20u);
    file.document.GetFile().MarkChanged(4);

    const auto saved = file.folder / "stamps.pdf";
    ASSERT_TRUE(SaveFile(file.document.GetFile(), saved));
    EXPECT_EQ(QpdfCheckFailure(saved), "");
    const auto png = file.folder / "stamps.ppm";
    const ProcessResult drawn = RunProcess(
        {"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", png.string(), saved.string()}, 120);
    EXPECT_EQ(drawn.exitCode, 0);
    // This mutool is built without colour management and says so for every file; nothing else.
    std::string said = drawn.errorOutput;
    if (said.rfind("warning: ICC support is not available\n", 0) == 0)
        said.erase(0, said.find('\n') + 1);
    EXPECT_EQ(said, "");

    // The forms as written.
    auto reopened = Open(saved.string());
    auto formOf = [&](uint32_t annotation, std::string& box) -> std::shared_ptr<PDFObjectStream> {
        const auto dictionary =
            std::dynamic_pointer_cast<PDFObjectDictionary>(reopened->file.LoadObjByRef(annotation, 0));
        const auto* ap = dictionary ? ObjectCast<PDFObjectDictionary>(dictionary->Get("AP")) : nullptr;
        const auto* normal = ap ? ObjectCast<PDFObjectReference>(ap->Get("N")) : nullptr;
        if (!normal)
            return nullptr;
        auto stream = std::dynamic_pointer_cast<PDFObjectStream>(reopened->file.LoadObjByRef(*normal));
        box = stream && stream->Get("BBox") ? Written(*stream->Get("BBox")) : "";
        return stream;
    };
    // The XObjects a form's resources name.
    auto inner = [&](const PDFObjectStream& stream) {
        std::vector<std::pair<std::string, uint32_t>> names;
        const auto* resources = ObjectCast<PDFObjectDictionary>(stream.Get("Resources"));
        const auto* xobjects =
            resources ? ObjectCast<PDFObjectDictionary>(resources->Get("XObject")) : nullptr;
        if (xobjects)
            for (const auto& [name, value] : *xobjects)
                if (const auto* reference = ObjectCast<PDFObjectReference>(value.get()))
                    names.emplace_back(name.GetData(), reference->GetObjectNumber());
        return names;
    };
    for (int32_t index = 0; index < PredefinedAppStreamsMan::kStampCount; ++index) {
        SCOPED_TRACE(index);
        std::string box;
        const auto stream = formOf(placed[static_cast<size_t>(index)].number, box);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(box, "[0 0 " + std::to_string(kStampWidths[static_cast<size_t>(index)]) + " 52]");
        EXPECT_TRUE(inner(*stream).empty());
    }
    for (size_t icon : {18u, 19u}) {
        SCOPED_TRACE(icon);
        std::string box;
        auto stream = formOf(placed[icon].number, box);
        for (int level = 0; level < 3; ++level) {
            ASSERT_NE(stream, nullptr);
            EXPECT_EQ(box, "[0 0 24 24]");
            const auto names = inner(*stream);
            if (level == 2) {
                EXPECT_TRUE(names.empty());
                break;
            }
            ASSERT_EQ(names.size(), 1u);
            std::string data;
            ASSERT_TRUE(reopened->file.Read_Decoded_Data(*stream, data));
            EXPECT_NE(data.find("/" + names[0].first + " Do"), std::string::npos) << data;
            stream =
                std::dynamic_pointer_cast<PDFObjectStream>(reopened->file.LoadObjByRef(names[0].second, 0));
            box = stream && stream->Get("BBox") ? Written(*stream->Get("BBox")) : "";
        }
    }

    // Colours as mutool draws them: each stamp's frame on its left edge, each icon's balloon.
    const std::optional<Picture> picture = ReadPnm(ReadFile(png));
    ASSERT_TRUE(picture.has_value());
    auto pixel = [&](float px, float py) {
        const int column = static_cast<int>(px), row = picture->height - 1 - static_cast<int>(py);
        if (row < 0 || row >= picture->height || column < 0 || column >= picture->width)
            return std::array<int, 3>{-1, -1, -1};
        const uint8_t* p = &picture->bytes[(static_cast<size_t>(row) * picture->width + column) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    for (int32_t index = 0; index < PredefinedAppStreamsMan::kStampCount; ++index) {
        SCOPED_TRACE(index);
        const Rectangle& rect = placed[static_cast<size_t>(index)].rect;
        const auto rgb = pixel(rect.x1 + 2.5f, (rect.y1 + rect.y2) / 2);
        const int strongest = rgb[0] > rgb[1] && rgb[0] > rgb[2] ? 0 : rgb[1] > rgb[2] ? 1 : 2;
        EXPECT_EQ("rgb"[strongest], kStampColours[index]) << rgb[0] << " " << rgb[1] << " " << rgb[2];
    }
    const auto grey = pixel(600 + 12, 24 + 20.6f);
    const auto white = pixel(640 + 12, 24 + 20.6f);
    EXPECT_EQ(white, (std::array<int, 3>{255, 255, 255}));
    EXPECT_NEAR(grey[0], 179, 8); // the down balloon's 70 % grey
    EXPECT_EQ(grey[0], grey[2]);
}
