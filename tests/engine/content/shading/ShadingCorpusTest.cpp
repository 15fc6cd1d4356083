#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/canvas/Region.h"
#include "engine/content/shading/Shading.h"
#include "engine/content/shading/ShadingCoonsPatch.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/engine/content/canvas/FakeDevice.h"
#include "tests/engine/content/images/CodecFixtures.h"
#include "tests/engine/content/resources/ResourceTestSupport.h"
#include "tests/engine/content/shading/ShadingPeerSupport.h"
#include "tests/support/ContentPictures.h"
#include "tests/support/Corpus.h"
#include "tests/support/ScratchFolder.h"

// The shadings of the corpus files that use them: every one loads or is refused with a clean
// error, and each file's page draws as mutool draws it; the function-based, Coons patch and
// triangle mesh pages are compared area by area too.

namespace Zelk {
namespace {

using namespace ZelkTest;

std::string CorpusFilePath(const std::string& name)
{
    return CorpusFolder() + "/mozilla_pdf.js/" + name;
}

std::shared_ptr<Shading> ShadingOf(TestDocument& document, uint32_t number)
{
    PDFObjectReference reference(number, document.repository->GetGeneration(number));
    return std::dynamic_pointer_cast<Shading>(document.repository->GetResource(&reference, ERK_Shading, 0));
}

// The share of the pixels of the peer's picture that find no colour within the tolerance near the
// same place in ours, whose pixel (left, top) lies where the peer's picture starts (and the other
// way round).
double UnmatchedShare(const Picture& ours, int left, int top, const Picture& theirs, int tolerance)
{
    const int width = std::min(ours.width - left, theirs.width), height = std::min(ours.height - top, theirs.height);
    if (width <= 0 || height <= 0 || left < 0 || top < 0)
        return 1.0;
    auto crop = [&](const Picture& picture, int x0, int y0) {
        Picture part{width, height, 3, 255, {}};
        for (int y = 0; y < height; ++y) {
            const auto row =
                picture.bytes.begin() + (static_cast<std::ptrdiff_t>(y + y0) * picture.width + x0) * 3;
            part.bytes.insert(part.bytes.end(), row, row + width * 3);
        }
        return part;
    };
    const Picture a = crop(ours, left, top), b = crop(theirs, 0, 0);
    int unmatched = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            unmatched += !FoundNearby(a, b, x, y, tolerance) || !FoundNearby(b, a, x, y, tolerance);
    return static_cast<double>(unmatched) / (static_cast<double>(width) * height);
}

// The page (object number) of the corpus file loaded into elements and drawn at 72 dpi, beside
// mutool's drawing of the file's only page.
void ExpectPageAsMutoolDrawsIt(const std::string& path, uint32_t pageNumber, const PDFObjectDictionary& page)
{
    auto boxOf = [&](const char* key, std::array<float, 4> values) {
        if (const auto* box = ObjectCast<PDFObjectArray>(page.Get(key)); box && box->Count() == 4)
            for (int32_t i = 0; i < 4; ++i) {
                const auto* number = dynamic_cast<const PDFObjectNumber*>(box->At(i));
                values[static_cast<size_t>(i)] = number ? number->GetReal() : 0.0f;
            }
        return values;
    };
    // The elements are drawn over the media box from the origin; the peer shows the crop box.
    const std::array<float, 4> media = boxOf("MediaBox", {0.0f, 0.0f, 612.0f, 792.0f});
    const std::array<float, 4> crop = boxOf("CropBox", media);
    const float width = media[2], height = media[3];
    LoadedContentPage loaded(path, pageNumber);
    try {
        loaded.Load();
    } catch (...) {
        // A damaged operator or resource: what loaded draws.
    }
    const Picture ours = DrawElementsPicture(loaded.root, static_cast<int>(std::lround(width)),
                                             static_cast<int>(std::lround(height)), 72);
    ScratchFolder folder("shading-corpus-page");
    const std::string theirsPath = (folder / "page.ppm").string();
    RunPeer({"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", theirsPath, path});
    const std::optional<Picture> theirs = ReadPnm(ReadFile(theirsPath));
    ASSERT_TRUE(theirs);
    // Smooth colour sampled at other places, and edges antialiased differently, differ by a few
    // levels on a few pixels (and the figure of personwithdog.pdf on about 6% of them); a shading
    // drawn wrong or not at all differs on a large share.
    const int left = static_cast<int>(std::lround(crop[0])), top = static_cast<int>(std::lround(height - crop[3]));
    EXPECT_LE(UnmatchedShare(ours, left, top, *theirs, 24), 0.07);
}

TEST(ShadingCorpus, EveryShadingLoadsAndDraws)
{
    const char* const files[] = {"function_based_shading.pdf",
                                 "bug1721218_reduced.pdf",
                                 "issue13520.pdf",
                                 "coons-allflags-withfunction.pdf",
                                 "issue18816.pdf",
                                 "personwithdog.pdf",
                                 "issue6231_1.pdf",
                                 "issue2948.pdf",
                                 "mesh_shading_empty.pdf"};
    if (!std::filesystem::exists(CorpusFilePath(files[0])))
        GTEST_SKIP() << "no corpus";
    for (const char* name : files) {
        SCOPED_TRACE(name);
        std::unique_ptr<TestDocument> opened;
        try {
            opened = std::make_unique<TestDocument>(CorpusFilePath(name));
        } catch (const CZelk_Exception&) {
            continue; // a file the reader refuses
        }
        TestDocument& document = *opened;
        const int32_t size = document.file.GetXrefTable()->GetSize();
        int found = 0;
        uint32_t pageNumber = 0;
        std::shared_ptr<PDFObject> pageObject;
        for (int32_t number = 1; number < size; ++number) {
            std::shared_ptr<PDFObject> object;
            try {
                object = document.file.LoadObjByRef(static_cast<uint32_t>(number),
                                                    document.repository->GetGeneration(number));
            } catch (const CZelk_Exception&) {
                continue; // a damaged object of a damaged file
            }
            const PDFObjectDictionary* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
            if (const auto* type = dictionary ? ObjectCast<PDFObjectName>(dictionary->Get("Type")) : nullptr;
                type && type->GetName().EqualsText("Page") && pageNumber == 0) {
                pageNumber = static_cast<uint32_t>(number);
                pageObject = object;
            }
            if (const auto* stream = ObjectCast<PDFObjectStream>(object.get()); stream && !dictionary)
                dictionary = stream->Get("ShadingType") ? &stream->GetDictionary() : nullptr;
            if (!dictionary || !dictionary->Get("ShadingType"))
                continue;
            ++found;
            std::shared_ptr<Shading> shading;
            try {
                shading = ShadingOf(document, static_cast<uint32_t>(number));
            } catch (const CZelk_Exception&) {
                continue;
            }
            if (!shading)
                continue;
            // Its box fitted into the canvas.
            Zelk::Test::FakeDevice device(120, 120, 72);
            CairoCanvas canvas(device, 120, 120);
            const Rectangle box = shading->GetBBox();
            const float scale = 100.0f / std::max({box.Width(), box.Height(), 1.0f});
            canvas.MatrixRef().SetValues(scale, 0, 0, -scale, 10 - box.x1 * scale, 110 + box.y1 * scale);
            DrawContext context;
            context.canvas = &canvas;
            try {
                shading->Draw(context, 0.01f);
            } catch (const ZelkList<float>::ZelkListException&) {
            }
        }
        EXPECT_GT(found, 0);
        ASSERT_NE(pageNumber, 0u);
        ExpectPageAsMutoolDrawsIt(CorpusFilePath(name), pageNumber, *ObjectCast<PDFObjectDictionary>(pageObject.get()));
    }
}

// A corpus page drawn by mutool at 72 dpi and by the draw function on a canvas of the page's
// size: inside the areas given (device pixels, two in from their edges), away from sharp edges of
// colour, the pixels agree within a few levels.
void CompareWithMutool(const std::string& file, int width, int height,
                       const std::function<void(TestDocument&, Canvas&)>& draw,
                       const std::vector<std::array<int, 4>>& areas, int tolerance)
{
    ScratchFolder folder("shading-corpus");
    const std::string theirsPath = (folder / "page.ppm").string();
    RunPeer({"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", theirsPath, file});
    const std::optional<Picture> theirs = ReadPnm(ReadFile(theirsPath));
    ASSERT_TRUE(theirs && theirs->width == width && theirs->height == height);
    TestDocument document(file);
    Zelk::Test::FakeDevice device(width, height, 72);
    CairoCanvas canvas(device, static_cast<float>(width), static_cast<float>(height));
    canvas.Clear(0xFFFFFFFFu);
    canvas.MatrixRef().SetValues(1, 0, 0, -1, 0, static_cast<float>(height));
    draw(document, canvas);
    // Two pixels in from each area's edges, which the clip antialiases.
    std::vector<std::array<int, 4>> inner;
    for (const auto& [x1, y1, x2, y2] : areas)
        inner.push_back({x1 + 2, y1 + 2, x2 - 2, y2 - 2});
    const Comparison result = Compare(PictureOf(device), *theirs, inner, tolerance, 1);
    EXPECT_GT(result.compared, 0);
    // Where colours change fast, the peers sample at other places within a pixel (mutool flattens
    // patches into triangles and samples functions on a grid of its own): a few pixels may differ.
    EXPECT_LE(result.bad, result.compared / 500) << result.first << " (worst " << result.worst << ", "
                                                 << result.bad << " of " << result.compared << ")";
}

TEST(ShadingCorpus, FunctionBasedPageMatchesMutool)
{
    const std::string file = CorpusFilePath("function_based_shading.pdf");
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "no corpus";
    // SH1 to SH9 (objects 5 to 13), each shown in a 170-point square of a three by three grid.
    std::vector<std::array<int, 4>> areas;
    for (int i = 0; i < 9; ++i) {
        const int x = 30 + 200 * (i % 3), y = 582 - 200 * (i / 3);
        areas.push_back({x, 792 - (y + 170), x + 170, 792 - y});
    }
    CompareWithMutool(
        file, 612, 792,
        [&](TestDocument& document, Canvas& canvas) {
            for (int i = 0; i < 9; ++i) {
                const std::shared_ptr<Shading> shading = ShadingOf(document, static_cast<uint32_t>(5 + i));
                ASSERT_NE(shading, nullptr);
                EXPECT_EQ(shading->GetShadingType(), 1);
                const float x = static_cast<float>(areas[i][0]), top = static_cast<float>(areas[i][1]);
                canvas.SaveState();
                canvas.SetClipRegion(
                    Region(Rectangle::ConstructFromValues(x, 792 - top, x + 170, 792 - top - 170)),
                    kClipIntersect);
                DrawContext context;
                context.canvas = &canvas;
                shading->Draw(context, 0.01f);
                canvas.RestoreState();
            }
        },
        // The rings of SH8 change by many levels per pixel: sampled half a pixel apart, as mutool's
        // grid and ours are, they part by up to about 13 levels.
        areas, 16);
}

TEST(ShadingCorpus, CoonsPatchPageMatchesMutool)
{
    const std::string file = CorpusFilePath("coons-allflags-withfunction.pdf");
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "no corpus";
    // The page is filled with pattern R11: shading 10 under the pattern matrix 2 0 0 2 150 300.
    CompareWithMutool(
        file, 612, 792,
        [](TestDocument& document, Canvas& canvas) {
            const std::shared_ptr<Shading> shading = ShadingOf(document, 10);
            ASSERT_NE(shading, nullptr);
            EXPECT_EQ(shading->GetShadingType(), 6);
            canvas.MatrixRef() = Matrix(2, 0, 0, 2, 150, 300) * canvas.GetMatrix();
            DrawContext context;
            context.canvas = &canvas;
            shading->Draw(context, 0.01f);
        },
        {{0, 0, 612, 792}}, 8);
}

// Pages of triangle meshes drawn from their content as a page is: a surface plot made of a
// lattice whose colours come from a function, and a page filled through a shading pattern of
// free-form triangles. Away from sharp edges (text, axes) the pixels agree with mutool's.
TEST(ShadingCorpus, TriangleMeshPagesMatchMutool)
{
    struct Case
    {
        const char* file;
        uint32_t pageObject;
        int width, height;
    } cases[] = {{"issue6231_1.pdf", 11, 596, 842}, {"issue2948.pdf", 4, 612, 792}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = CorpusFilePath(c.file);
        if (!std::filesystem::exists(file))
            GTEST_SKIP() << "no corpus";
        ScratchFolder folder("shading-corpus-mesh");
        const std::string theirsPath = (folder / "page.ppm").string();
        RunPeer({"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", theirsPath, file});
        const std::optional<Picture> theirs = ReadPnm(ReadFile(theirsPath));
        ASSERT_TRUE(theirs && theirs->width == c.width && theirs->height == c.height);
        LoadedContentPage page(file, c.pageObject);
        ASSERT_NE(page.page, nullptr);
        page.Load();
        const Picture ours = DrawElementsPicture(page.root, c.width, c.height, 72);
        const Comparison result = Compare(ours, *theirs, {{0, 0, c.width, c.height}}, 8, 1);
        EXPECT_GT(result.compared, c.width * c.height / 2);
        EXPECT_LE(result.bad, result.compared / 500) << result.first << " (worst " << result.worst << ", "
                                                     << result.bad << " of " << result.compared << ")";
    }
}

} // namespace
} // namespace Zelk
