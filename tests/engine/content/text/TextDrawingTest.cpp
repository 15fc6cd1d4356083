#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/images/Image.h"
#include "engine/content/resources/Type3GlyphElements.h"
#include "engine/objects/geometry/Path.h"
#include "engine/objects/geometry/Rectangle.h"
#include "tests/engine/content/canvas/FakeDevice.h"
#include "tests/engine/content/canvas/PeerPictures.h"
#include "tests/engine/content/elements/ElementPictures.h"
#include "tests/engine/content/text/TextFixtures.h"

// Text drawn from real content beside mutool's drawing of the same page: the render modes with
// outlines of an embedded TrueType and a standard font, Type 3 glyph procedures, vertical
// columns, and text clips.

using namespace Zelk;
using namespace ZelkTest;

namespace {

constexpr int kDpi = 144;

// The content loader's glyph procedures, each calling back after it has drawn, so that a test can
// watch the glyphs drawn one by one; the loader in use before (the engine's when none was) comes
// back when the scope ends.
class WatchedGlyphs
{
public:
    explicit WatchedGlyphs(std::function<void()> drawn) : m_saved(GetType3GlyphLoader())
    {
        if (!m_saved)
            m_saved = EngineType3GlyphLoader();
        RegisterType3GlyphLoader(
            [drawn = std::move(drawn)](const PDFObject& content, PageRepository& resources, CPDF_File& file) {
                return std::make_unique<Procedure>(EngineType3GlyphLoader()(content, resources, file), drawn);
            });
    }
    ~WatchedGlyphs() { RegisterType3GlyphLoader(m_saved); }
    WatchedGlyphs(const WatchedGlyphs&) = delete;
    WatchedGlyphs& operator=(const WatchedGlyphs&) = delete;

private:
    class Procedure : public Type3GlyphProcedure
    {
    public:
        Procedure(std::unique_ptr<Type3GlyphProcedure> inner, std::function<void()> drawn)
            : m_inner(std::move(inner)), m_drawn(std::move(drawn))
        {
        }
        void Draw(Canvas& canvas, const Matrix& fontMatrix, const DrawContext* context) override
        {
            m_inner->Draw(canvas, fontMatrix, context);
            m_drawn();
        }
        bool IsUncoloured() const override { return m_inner->IsUncoloured(); }

    private:
        std::unique_ptr<Type3GlyphProcedure> m_inner;
        std::function<void()> m_drawn;
    };

    Type3GlyphLoader m_saved;
};

Picture DrawPage(PageElement& root, const std::atomic<bool>* stop = nullptr)
{
    return DrawElementsPicture(root, kTextPageWidth, kTextPageHeight, kDpi, stop);
}

// How far a channel may stray, at a pixel the neighbour search cannot pair, where glyph edges
// are antialiased: mutool rasterises outlines of font programs its own way, and thin stems and
// the seams of stroked outlines differ by up to 95 levels at a few pixels. Glyphs that are
// Type 3 procedures are paths filled by both, and stray by 16 at most.
constexpr int kOutlineGlyphTolerance = 96;
constexpr int kPathGlyphTolerance = 24;

void ExpectDrawnAsMutoolDrawsIt(const std::string& content, const std::string& name,
                                int tolerance = kOutlineGlyphTolerance)
{
    TextPage page(content, "text-draw");
    const auto ppm = page.folder / "page.ppm";
    RunPeer({"mutool", "draw", "-q", "-r", std::to_string(kDpi), "-c", "rgb", "-o", ppm.string(),
             page.path.string()});
    const std::optional<Picture> theirs = ReadPnm(ReadFile(ppm));
    ASSERT_TRUE(theirs);
    std::string where;
    EXPECT_EQ(ComparePictures(DrawPage(page.root), *theirs, tolerance, name, where), 0) << name << ": see "
                                                                                        << where;
}

TEST(TextDrawing, RenderModesZeroToSevenAsMutoolDrawsThem)
{
    ExpectDrawnAsMutoolDrawsIt(
        "1 0 0 rg 0 0 1 RG 1.2 w BT /F2 26 Tf 0 Tr 5 65 Td (Ab) Tj 1 Tr 50 0 Td (Ab) Tj "
        "2 Tr 50 0 Td (Ab) Tj 3 Tr 50 0 Td (Ab) Tj ET "
        "q BT /F1 26 Tf 4 Tr 5 20 Td (Ab) Tj ET Q q BT /F1 26 Tf 5 Tr 55 20 Td (Ab) Tj ET Q "
        "q BT /F1 26 Tf 6 Tr 105 20 Td (Ab) Tj ET Q q BT /F1 26 Tf 7 Tr 155 20 Td (Ab) Tj ET Q",
        "text-render-modes");
}

TEST(TextDrawing, CompositeFontsAndScaledTextAsMutoolDrawsThem)
{
    ExpectDrawnAsMutoolDrawsIt("0 0.4 0 rg BT /F3 24 Tf 2 Tc 130 Tz 5 60 Td <0024002500260027> Tj "
                               "/F4 20 Tf 70 Tz 3 Ts 0 -40 Td <41428260> Tj ET",
                               "text-composite");
}

TEST(TextDrawing, VerticalColumnsAsMutoolDrawsThem)
{
    // Identity-V with the default DW2; an embedded vertical CMap with W2 and DW2, spacing and a
    // rise, its glyphs on whole device pixels (mutool rounds glyph origins more coarsely than the
    // canvas); a column under a turned and scaled CTM; and a column's outlines clipping a fill
    // (mode 7), its glyphs on whole device pixels as mutool puts the glyphs of a clip (CIDs
    // 48 to 50 are 600 wide: vx 7.5, vy 22).
    ExpectDrawnAsMutoolDrawsIt(
        "0 0 0.6 rg BT /F11 16 Tf 1 Tc 20 95 Td <0024002500260027> Tj "
        "[<0028> -300 <0029> 200 <002A>] TJ ET "
        "0.6 0 0 rg BT /F12 20 Tf -1 Tc 1 Ts 75 97 Td (ABCD) Tj ET "
        "q 0 1 -1 0 190 10 cm 1.2 0 0 0.8 0 0 cm 0 g BT /F11 12 Tf 20 80 Td "
        "<0024002500260027> Tj ET Q "
        "q BT /F11 25 Tf 7 Tr 180 98 Td <003000310032> Tj ET 0 0.5 0 rg 150 0 50 100 re f Q",
        "text-vertical");
}

TEST(TextDrawing, Type3GlyphProceduresAsMutoolDrawsThem)
{
    ExpectDrawnAsMutoolDrawsIt("BT /F5 40 Tf 2 Tc 10 20 Td (ABBA) Tj [(B) -400 (A)] TJ ET", "text-type3",
                               kPathGlyphTolerance);
}

TEST(TextDrawing, UncolouredType3GlyphsTakeTheTextsFillColourAsMutoolDrawsThem)
{
    // Glyph A begins with d1 and sets green, which does not count: it shows red, then blue; glyph
    // B begins with d0 and keeps its own green whatever the text's colour.
    const std::string content = "1 0 0 rg BT /F13 40 Tf 10 50 Td (AB) Tj 0 0 1 rg 0 -40 Td (AB) Tj ET";
    ExpectDrawnAsMutoolDrawsIt(content, "text-type3-uncoloured", kPathGlyphTolerance);

    TextPage page(content, "text-draw");
    const Picture ours = DrawPage(page.root);
    // The middle of each glyph's square: (25, 64) and (57, 64) on the page, 40 lower for the
    // second line.
    auto colour = [&](int x, int y) {
        const size_t at =
            (static_cast<size_t>(y) * static_cast<size_t>(ours.width) + static_cast<size_t>(x)) * 3;
        return std::array<int, 3>{ours.bytes[at], ours.bytes[at + 1], ours.bytes[at + 2]};
    };
    const int top = (kTextPageHeight - 64) * kDpi / 72, bottom = (kTextPageHeight - 24) * kDpi / 72;
    const int a = 25 * kDpi / 72, b = 57 * kDpi / 72;
    EXPECT_EQ(colour(a, top), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(colour(a, bottom), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(colour(b, top), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(colour(b, bottom), (std::array<int, 3>{0, 255, 0}));
}

TEST(TextDrawing, ATextClipLetsThroughTheGlyphsOfAllItsRunsWithinTheClipBefore)
{
    // Two runs clip; a rectangle clip in force before cuts the second run's last glyph. The glyphs
    // start on whole device pixels, where mutool puts the glyphs of a clip.
    ExpectDrawnAsMutoolDrawsIt(
        "q 0 0 130 100 re W n BT 7 Tr /F2 50 Tf 5 40 Td (Fd) Tj 1 0 0 1 75 40 Tm (nx) Tj ET "
        "0 0.6 0 rg 0 0 200 100 re f Q 0 0 1 rg 170 10 20 20 re f",
        "text-clip");
}

TEST(TextDrawing, EachRunOfATextObjectPaintsAtItsOwnOpacityAndTheCanvasIsLeftAsItWas)
{
    // Three runs of one object, each a thick I in its third of the page: the first two at half
    // opacity, the last opaque. Not one takes the opacity of the run before it.
    TextPage page("1 0 0 rg BT /F2 60 Tf 20 20 Td (I) Tj 65 0 Td (I) Tj 65 0 Td (I) Tj ET", "text-opacity");
    const std::vector<CPhrase*> runs = page.Runs();
    ASSERT_EQ(runs.size(), 3u);
    runs[0]->GetState().fillAlpha = 0.5f;
    runs[1]->GetState().fillAlpha = 0.5f;
    const Picture picture = DrawPage(page.root);
    std::array<int, 3> leastGreen{255, 255, 255};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + x) * 3;
            int& least = leastGreen[static_cast<size_t>(x * 3 / picture.width)];
            least = std::min<int>(least, picture.bytes[at + 1]);
        }
    EXPECT_NEAR(leastGreen[0], 128, 1);
    EXPECT_NEAR(leastGreen[1], 128, 1);
    EXPECT_EQ(leastGreen[2], 0);

    // Drawn on a canvas of its own state, the object leaves every part of it as it found it.
    std::shared_ptr<Image> image = Image::Create(100, 50, PixelFormat::Argb32);
    CairoCanvas canvas(image);
    const Matrix transform(0.5f, 0.1f, 0.0f, -0.5f, 3.0f, 50.0f);
    canvas.MatrixRef() = transform;
    canvas.SetAntialias(false);
    canvas.fillAlpha = 0.75f;
    canvas.blendMode = 2;
    DrawContext context{&canvas, Rectangle::ConstructFromValues(0, 0, 0, 0), nullptr};
    page.root.Draw(context);
    EXPECT_EQ(canvas.GetMatrix(), transform);
    EXPECT_FALSE(canvas.IsAntialias());
    EXPECT_EQ(canvas.fillAlpha, 0.75f);
    EXPECT_EQ(canvas.blendMode, 2);
    EXPECT_EQ(canvas.GetLastStatus(), CAIRO_STATUS_SUCCESS);
}

TEST(TextDrawing, AStopFlagSetBeforeDrawingLeavesTheCanvasUntouched)
{
    TextPage page("1 0 0 rg BT /F2 40 Tf 10 40 Td (Stop) Tj /F5 40 Tf (AB) Tj ET", "text-stop");
    std::atomic<bool> stop{true};
    const Picture picture = DrawPage(page.root, &stop);
    for (uint8_t byte : picture.bytes)
        ASSERT_EQ(byte, 255);
}

TEST(TextDrawing, TheGlyphLoopsStopBetweenGlyphs)
{
    std::atomic<bool> stop{false};
    int drawn = 0;
    WatchedGlyphs watched([&] {
        ++drawn;
        stop = true;
    });
    TextPage page("BT /F5 40 Tf 10 40 Td (ABBA) Tj /F2 40 Tf (Stop) Tj ET", "text-stop-glyphs");
    DrawPage(page.root, &stop);
    EXPECT_EQ(drawn, 1);

    // An outline path cut short by the stop flag is not kept for the next draw.
    const CPhrase& run = *page.Text().At(1);
    EXPECT_EQ(run.GetTextPath(&stop)->GetFigureCount(), 0);
    EXPECT_GT(run.GetTextPath()->GetFigureCount(), 4);
}

// The render thread and the UI thread may draw the same runs and fonts at once: the outlines, the
// runs' kept paths and the Type 3 procedures are shared between them.
TEST(SharedText, TwoThreadsDrawTheSameRunsAtOnce)
{
    TextPage page(
        "1 0 0 rg BT /F2 30 Tf 5 60 Td (Shared) Tj /F3 20 Tf <00240025> Tj /F5 30 Tf 5 10 Td (ABAB) Tj "
        "ET",
        "text-shared");
    Picture first, second;
    std::thread other([&] { first = DrawPage(page.root); });
    second = DrawPage(page.root);
    other.join();
    EXPECT_EQ(first.bytes, second.bytes);
    EXPECT_EQ(DrawPage(page.root).bytes, first.bytes);
}

} // namespace
