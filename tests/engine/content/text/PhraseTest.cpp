#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/content/canvas/CairoHandles.h"
#include "engine/content/canvas/Region.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/operators/Text_Operators.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/objects/geometry/Path.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "tests/engine/content/operators/OperatorTestSupport.h"
#include "tests/engine/content/text/TextFixtures.h"
#include "tests/support/MutoolTrace.h"
#include "tests/support/RaisedError.h"

// Text runs built from real content: their symbols' codes, advances and places beside mutool's
// trace of the same page, the TJ factory, composite codes, the geometry in the upright frame, hit
// tests and the runs written back.

using namespace Zelk;
using namespace ZelkTest;

namespace {

using ListError = CPhrase::Symbols::ZelkListException;

// Where each symbol's glyph starts on the page: its origin in run space (for a horizontal run
// its start along the run; on a vertical run's column it hangs from its place by the measured
// position vector), raised by the rise, through M.
std::vector<Point> SymbolOrigins(const CPhrase& run)
{
    std::vector<Point> origins;
    const bool vertical = run.IsVertical();
    float along = 0.0f;
    for (const auto& symbol : run.GetSymbols()) {
        Point p = CPhrase::GetGlyphOrigin(symbol, along, vertical);
        p.y += run.GetTextState().GetRise();
        run.GetState().ctm.TransformPoint(p);
        origins.push_back(p);
        along += symbol.advance;
    }
    return origins;
}

std::vector<uint32_t> Codes(const CPhrase& run)
{
    std::vector<uint32_t> codes;
    for (const auto& symbol : run.GetSymbols())
        codes.push_back(symbol.code);
    return codes;
}

// Each symbol of the page's runs starts where mutool's trace puts its glyph.
// mutool traces glyphs in user space, before the CTM given.
void ExpectOriginsAsTraced(const std::string& content, size_t expectedGlyphs, const Matrix& ctm = Matrix())
{
    Matrix toUserSpace(ctm);
    toUserSpace.Invert();
    TextPage page(content, "text-trace");
    const std::vector<TracedGlyph> traced = TraceGlyphs(page.path.string(), 1);
    std::vector<Point> ours;
    for (const CPhrase* run : page.Runs())
        for (Point p : SymbolOrigins(*run)) {
            toUserSpace.TransformPoint(p);
            ours.push_back(p);
        }
    ASSERT_EQ(ours.size(), expectedGlyphs);
    ASSERT_EQ(traced.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_NEAR(ours[i].x, traced[i].x, 0.01) << "glyph " << i;
        EXPECT_NEAR(ours[i].y, traced[i].y, 0.01) << "glyph " << i;
    }
}

TEST(PhrasePositions, StandardFontWithSpacingScalingRiseAndKerningAsMutoolTracesIt)
{
    ExpectOriginsAsTraced(
        "BT /F1 20 Tf 2 Tc 5 Tw 80 Tz 3 Ts 10 40 Td (A Bc) Tj [(Cd) -250 (D e) 120 -80 (f)] TJ "
        "T* 14 TL (gh) ' 7 1.5 (i j) \" ET",
        15);
}

TEST(PhrasePositions, EmbeddedTrueTypeUnderAScaledCtmAsMutoolTracesIt)
{
    ExpectOriginsAsTraced("q 1.5 0.2 -0.3 1.2 5 4 cm BT /F2 12 Tf -0.5 Tc 3 Tw 120 Tz -2 Ts 1 0 0 1 8 30 Tm "
                          "(Wave to) Tj [(AV) 300 ( y)] TJ ET Q",
                          11, Matrix(1.5f, 0.2f, -0.3f, 1.2f, 5, 4));
}

TEST(PhrasePositions, CompositeFontsByCodespaceAsMutoolTracesThem)
{
    // Identity-H: two bytes a code; 90ms-RKSJ-H: one byte for 41 and 20, two for 8140 and 8260.
    ExpectOriginsAsTraced(
        "BT /F3 16 Tf 1 Tc 110 Tz 60 Tw 10 60 Td <00240025002600270028> Tj [<0024> -300 <00250026>] TJ "
        "<002000030024> Tj /F4 14 Tf 4 Tw 10 30 Td <41814020418260> Tj ET",
        16);
}

TEST(PhrasePositions, Type3GlyphsAsMutoolTracesThem)
{
    ExpectOriginsAsTraced("BT /F5 30 Tf 2 Tc 90 Tz 1 Ts 20 20 Td (ABBA) Tj [(A) 500 (B)] TJ ET", 6);
}

// Where each glyph of the page's runs starts, all of them vertical.
std::vector<Point> VerticalGlyphOrigins(const TextPage& page)
{
    std::vector<Point> origins;
    for (const CPhrase* run : page.Runs()) {
        EXPECT_TRUE(run->IsVertical());
        for (const Point& p : SymbolOrigins(*run))
            origins.push_back(p);
    }
    return origins;
}

// The glyph origins the PDF standard gives each case, worked out by hand. Each case ends with a
// run of its own, which starts where the text matrix was left. F11: widths A 700, B 650, C 720,
// DW 600, and the default DW2 [880 -1000], so vx = w0 / 2. F12: widths A 700, C 800, space 300;
// DW2 [800 -900]; W2 B (-1100 300 850), D and E (-700 200 800).
struct VerticalCase
{
    const char* name;
    const char* content;
    std::vector<Point> origins; // on the page
    bool asMutool;              // mutool places these glyphs as the standard does
    Matrix ctm = Matrix();      // the content's CTM
};

const VerticalCase kVerticalCases[] = {
    {"default DW2, vx from W and DW",
     "BT /F11 10 Tf 20 90 Td <002400250026> Tj <0030> Tj ET",
     {{16.5f, 81.2f}, {16.75f, 71.2f}, {16.4f, 61.2f}, {17.0f, 51.2f}},
     true},
    // Tc is added to the (negative) vertical displacement: the glyphs close up by 2.
    {"Tc and rise",
     "BT /F11 10 Tf 2 Tc 3 Ts 20 90 Td <00240025> Tj <0026> Tj ET",
     {{16.5f, 84.2f}, {16.75f, 76.2f}, {16.4f, 68.2f}},
     true},
    // An adjustment moves the next glyph down by n / 1000 of the size; numbers in a row add up.
    {"TJ adjustments",
     "BT /F11 10 Tf 20 90 Td [<0024> -200 <0025> 300 150 <0026> -50] TJ <0024> Tj ET",
     {{16.5f, 81.2f}, {16.75f, 73.2f}, {16.4f, 58.7f}, {16.5f, 49.2f}},
     true},
    {"W2 entries and DW2",
     "BT /F12 10 Tf 20 90 Td (ABCDE) Tj (A) Tj ET",
     {{16.5f, 82.0f}, {17.0f, 72.5f}, {16.0f, 62.0f}, {18.0f, 53.0f}, {18.0f, 46.0f}, {16.5f, 39.0f}},
     true},
    // Tw goes with the one-byte space, along y as Tc does.
    {"Tw on a space",
     "BT /F12 10 Tf 3 Tw 1 Tc 20 90 Td (A A) Tj (A) Tj ET",
     {{16.5f, 82.0f}, {18.5f, 74.0f}, {16.5f, 69.0f}, {16.5f, 61.0f}},
     true},
    // The position vector lies in text space, which Tz scales horizontally; the advance does not.
    {"Tz",
     "BT /F11 10 Tf 50 Tz 20 90 Td <00240025> Tj <0024> Tj ET",
     {{18.25f, 81.2f}, {18.375f, 71.2f}, {18.25f, 61.2f}},
     false},
    {"under a CTM and Tm",
     "q 2 0 0 2 10 0 cm BT /F11 5 Tf 1 0 0 1 5 45 Tm <00240025> Tj ET Q",
     {{16.5f, 81.2f}, {16.75f, 71.2f}},
     true,
     Matrix(2, 0, 0, 2, 10, 0)},
};

TEST(PhraseVertical, GlyphsHangDownTheColumnAsTheStandardPlacesThem)
{
    for (const VerticalCase& c : kVerticalCases) {
        TextPage page(c.content, "text-vertical");
        const std::vector<Point> ours = VerticalGlyphOrigins(page);
        ASSERT_EQ(ours.size(), c.origins.size()) << c.name;
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_NEAR(ours[i].x, c.origins[i].x, 1e-3) << c.name << " glyph " << i;
            EXPECT_NEAR(ours[i].y, c.origins[i].y, 1e-3) << c.name << " glyph " << i;
        }
    }
}

TEST(PhraseVertical, GlyphsLieWhereMutoolTracesThem)
{
    for (const VerticalCase& c : kVerticalCases) {
        SCOPED_TRACE(c.name);
        if (c.asMutool)
            ExpectOriginsAsTraced(c.content, c.origins.size(), c.ctm);
    }
}

TEST(PhraseVertical, TheColumnGivesTheBoxesHitsAndSelection)
{
    TextPage page("BT /F11 10 Tf 20 90 Td <002400250026> Tj ET");
    CPhrase& run = *page.Text().At(0);
    ASSERT_TRUE(run.IsVertical());
    EXPECT_NEAR(run.GetWidth(), 30.0f, 1e-4);
    // Across the column the widest glyph, C (7.2 wide, centred); down it the three advances.
    const Rectangle bounds = run.GetBoundingRect();
    EXPECT_NEAR(bounds.x1, 16.4f, 1e-4);
    EXPECT_NEAR(bounds.x2, 23.6f, 1e-4);
    EXPECT_NEAR(bounds.y1, 60.0f, 1e-4);
    EXPECT_NEAR(bounds.y2, 90.0f, 1e-4);
    EXPECT_EQ(page.Text().GetBoundingRect(), bounds);
    EXPECT_NEAR(run.GetSize().width, 7.2f, 1e-4);
    EXPECT_NEAR(run.GetSize().height, 30.0f, 1e-4);
    EXPECT_NEAR(run.GetMaxSymbolWidth(), 7.2f, 1e-4);
    const Point topLeft = run.GetTopLeft();
    EXPECT_NEAR(topLeft.x, 16.4f, 1e-4);
    EXPECT_NEAR(topLeft.y, 90.0f, 1e-4);
    const Rectangle second = run.GetSymbolRect(1);
    EXPECT_NEAR(second.x1, 16.75f, 1e-4);
    EXPECT_NEAR(second.x2, 23.25f, 1e-4);
    EXPECT_NEAR(std::min(second.y1, second.y2), 70.0f, 1e-4);
    EXPECT_NEAR(std::max(second.y1, second.y2), 80.0f, 1e-4);

    struct Hit
    {
        Point point;
        bool hit;
    };
    for (const Hit& h :
         {Hit{{20.0f, 65.0f}, true}, Hit{{23.5f, 89.9f}, true}, Hit{{20.0f, 59.5f}, false},
          Hit{{16.0f, 70.0f}, false}, Hit{{20.0f, 90.5f}, false}, Hit{{40.0f, 89.0f}, false}}) {
        PageElement* hit = nullptr;
        int32_t stamp = 0;
        EXPECT_EQ(run.HitTest(h.point, hit, stamp), h.hit) << h.point.x << ", " << h.point.y;
    }

    // The selection covers the selected symbol's cell of the column and nothing above or below it.
    run.GetSymbol(1).selected = true;
    CairoSurface mask = run.GetSelectionRegion()->Rasterise(kTextPageWidth, kTextPageHeight, Matrix(), true);
    const uint8_t* bytes = cairo_image_surface_get_data(mask.get());
    const int stride = cairo_image_surface_get_stride(mask.get());
    auto covered = [&](int x, int y) { return bytes[y * stride + x] != 0; };
    EXPECT_TRUE(covered(20, 75));
    EXPECT_TRUE(covered(17, 71));
    EXPECT_FALSE(covered(20, 85));
    EXPECT_FALSE(covered(20, 65));
    EXPECT_FALSE(covered(15, 75));
}

TEST(PhraseVertical, ASplitRunGoesOnDownTheColumn)
{
    TextPage page("BT /F12 10 Tf 20 90 Td (ABCD) Tj ET");
    CPhrase& run = *page.Text().At(0);
    const std::vector<Point> before = SymbolOrigins(run);
    CPhrase* tail = run.SplitAt(2);
    ASSERT_NE(tail, nullptr);
    std::vector<Point> after = SymbolOrigins(run);
    for (const Point& p : SymbolOrigins(*tail))
        after.push_back(p);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_NEAR(after[i].x, before[i].x, 1e-4) << i;
        EXPECT_NEAR(after[i].y, before[i].y, 1e-4) << i;
    }
}

TEST(PhraseMeasuring, AdvancesAndTheTextMatrixOfATjString)
{
    TextPage page("BT /F2 10 Tf 1 Tc 50 Tz (AB) Tj ET");
    const CPhrase& run = *page.Text().At(0);
    FontResource& font = *run.GetTextState().GetFont().GetFont();
    ASSERT_EQ(run.GetSymbolCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_FLOAT_EQ(run.GetSymbol(i).advance, (font.GetCharWidth(65 + i) * 10 + 1) * 0.5f);
    EXPECT_FLOAT_EQ(run.GetWidth(), run.GetSymbol(0).advance + run.GetSymbol(1).advance);
    EXPECT_EQ(run.GetText().ToUtf8(), "AB");
    EXPECT_FLOAT_EQ(run.GetSymbol(0).fontSize, 10.0f);

    // Moving Tm by each symbol's displacement ends past the run.
    Matrix tm;
    CPhrase again(run.GetState(), nullptr, CPOP_Tj(PDFObjectLiteral(CAString("AB"))), tm, run.GetTextState());
    float a, b, c, d, e, f;
    tm.GetValues(a, b, c, d, e, f);
    EXPECT_FLOAT_EQ(e, run.GetWidth());
    EXPECT_FLOAT_EQ(f, 0.0f);
}

TEST(PhraseMeasuring, WordSpacingGoesWithTheOneByteCode32Only)
{
    // F7 maps code 32 to a no-break space and still takes Tw; F3 (Identity-H) reads <0020> as
    // one two-byte code, which never does, whatever its Unicode value.
    TextPage page("BT /F2 10 Tf 6 Tw ( ) Tj /F7 10 Tf ( ) Tj /F3 10 Tf <0020> Tj ET");
    const CPhrase& space = *page.Text().At(0);
    const CPhrase& other = *page.Text().At(1);
    const CPhrase& twoBytes = *page.Text().At(2);
    const float w0 = space.GetTextState().GetFont().GetFont()->GetCharWidth(32);
    EXPECT_EQ(space.GetSymbol(0).unicode, 32u);
    EXPECT_FLOAT_EQ(space.GetSymbol(0).advance, w0 * 10 + 6);
    EXPECT_EQ(other.GetSymbol(0).unicode, 0xA0u);
    EXPECT_FLOAT_EQ(other.GetSymbol(0).advance, w0 * 10 + 6);
    const Point moved = CPhrase::GetDisplacement(other.GetTextState(), &other.GetSymbol(0), 0.0f);
    EXPECT_FLOAT_EQ(moved.x, w0 * 10 + 6);
    ASSERT_EQ(twoBytes.GetSymbolCount(), 1);
    EXPECT_EQ(twoBytes.GetSymbol(0).code, 32u);
    const float cid32 = twoBytes.GetTextState().GetFont().GetFont()->GetCharWidth(32);
    EXPECT_FLOAT_EQ(twoBytes.GetSymbol(0).advance, cid32 * 10);
    EXPECT_FLOAT_EQ(CPhrase::GetDisplacement(twoBytes.GetTextState(), &twoBytes.GetSymbol(0), 0.0f).x,
                    cid32 * 10);
}

// A page's load asks a one-byte font for each code once and measures later strings from what it
// was told: every symbol loaded, in strings whose codes were met before and in new ones, in
// several fonts under several spacings, equals the symbol measured by asking its font directly.
TEST(PhraseMeasuring, CodesMetBeforeInTheLoadMeasureAsTheFontTellsThem)
{
    TextPage page("BT /F2 10 Tf 1 Tc 6 Tw 80 Tz (AB CA) Tj /F5 12 Tf (AB) Tj /F7 9 Tf ( \\000A) Tj "
                  "/F2 11 Tf 0 Tc -2 Tw 120 Tz (BA C) Tj [(C) -120 (A B)] TJ /F3 10 Tf <00200041> Tj "
                  "/F10 8 Tf (\"A) Tj /F9 7 Tf 0.5 Tc (A) Tj /F2 10 Tf 3 Tw (AB CA ) Tj ET");
    int32_t symbols = 0;
    for (const CPhrase* run : page.Runs()) {
        for (const CSymbol& loaded : run->GetSymbols()) {
            SCOPED_TRACE(symbols);
            const CSymbol asked(loaded.code, run->GetTextState());
            EXPECT_EQ(loaded.glyphId, asked.glyphId);
            EXPECT_EQ(loaded.unicode, asked.unicode);
            EXPECT_EQ(loaded.advance, asked.advance);
            EXPECT_EQ(loaded.fontSize, asked.fontSize);
            ++symbols;
        }
    }
    EXPECT_EQ(symbols, 5 + 2 + 3 + 4 + 4 + 2 + 2 + 1 + 6);
}

TEST(PhraseFactory, NumbersOfATjArrayMoveTheTextMatrix)
{
    // Each content shows A and then B (or ends): where does the last thing shown end?
    struct Case
    {
        const char* array;
        size_t runs;
        float shiftBeforeB; // in thousandths, added to A's advance
    };
    const Case cases[] = {
        {"[(A) -250 (B)]", 2, 250},
        {"[(A) -100 -150 (B)]", 2, 250},
        {"[(A) -250 () (B)]", 2, 250},
        {"[() (A) 100 (B)]", 2, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.array);
        TextPage page(std::string("BT /F2 20 Tf 80 Tz ") + c.array + " TJ ET");
        const TextObject& text = page.Text();
        ASSERT_EQ(static_cast<size_t>(text.Count()), c.runs);
        const CPhrase& a = *text.At(0);
        const CPhrase& b = *text.At(1);
        float ea, fa, eb, unused;
        a.GetState().ctm.GetValues(unused, unused, unused, unused, ea, fa);
        b.GetState().ctm.GetValues(unused, unused, unused, unused, eb, unused);
        EXPECT_NEAR(eb - ea, a.GetWidth() + c.shiftBeforeB / 1000.0f * 20 * 0.8f, 1e-4);
    }

    // A trailing number moves Tm after the last string.
    TextPage page("BT /F2 20 Tf 80 Tz ET");
    Matrix tm;
    auto tj = Parse("[(A) -250] TJ");
    const CText_Params state = [&] {
        TextPage fonts("BT /F2 20 Tf 80 Tz (A) Tj ET");
        return fonts.Text().At(0)->GetTextState();
    }();
    const GraphicsState graphics(*page.repository);
    const auto runs = CPhrase::GetPhrases(*tj.At(0), nullptr, tm, state, graphics);
    ASSERT_EQ(runs.size(), 1u);
    float a, b, c, d, e, f;
    tm.GetValues(a, b, c, d, e, f);
    EXPECT_NEAR(e, runs[0]->GetWidth() + 0.25f * 20 * 0.8f, 1e-4);
}

TEST(PhraseFactory, WrongOperatorsAndElementsRaise)
{
    TextPage page("BT /F2 20 Tf (A) Tj ET");
    const CPhrase& shown = *page.Text().At(0);
    Matrix tm;
    const auto tj = Parse("[(A) /Name (B)] TJ 1 0 0 1 0 0 Tm");
    RaisedError error = CatchEngineError(
        [&] { CPhrase::GetPhrases(*tj.At(0), nullptr, tm, shown.GetTextState(), shown.GetState()); });
    EXPECT_EQ(error.code, 53);
    EXPECT_NE(error.text.find("Load_TJ"), std::string::npos) << error.text;
    EXPECT_NE(error.text.find("Phrase"), std::string::npos) << error.text;

    error = CatchEngineError(
        [&] { CPhrase run(shown.GetState(), nullptr, *tj.At(1), tm, shown.GetTextState()); });
    EXPECT_EQ(error.code, 58);
    EXPECT_NE(error.text.find("Load CPhrase"), std::string::npos) << error.text;
    error = CatchEngineError(
        [&] { CPhrase::GetPhrases(*tj.At(1), nullptr, tm, shown.GetTextState(), shown.GetState()); });
    EXPECT_EQ(error.code, 58);

    std::unique_ptr<CPhrase> run = shown.CloneEmpty();
    const PDFObjectName name("AB");
    error = CatchEngineError([&] { CPhrase::Load_String(&name, *run, shown.GetTextState(), tm); });
    EXPECT_EQ(error.code, 15);
    EXPECT_NE(error.text.find("Text string"), std::string::npos) << error.text;
    EXPECT_EQ(run->GetSymbolCount(), 0);
}

// Runs are made and dropped on any thread and their memory kept by the thread that drops them:
// more runs than a thread keeps, made on one thread, dropped on another that then makes runs of
// its own and ends holding some; a run dropped and made again on one thread reuses its memory
// (where the build keeps it: not under the address sanitizer, which checks every free instead).
TEST(PhraseMemory, RunsMadeOnOneThreadAndDroppedOnAnotherAreWholeAndFreedOnce)
{
    TextPage page("BT /F2 20 Tf (AB) Tj ET");
    const CPhrase& shown = *page.Text().At(0);
    std::vector<std::unique_ptr<CPhrase>> runs;
    for (int i = 0; i < 3000; ++i)
        runs.push_back(shown.CopyConstruct());
    std::thread([&] {
        runs.clear();
        std::vector<std::unique_ptr<CPhrase>> own;
        for (int i = 0; i < 2000; ++i)
            own.push_back(shown.CopyConstruct());
        for (const std::unique_ptr<CPhrase>& run : own) {
            ASSERT_EQ(run->GetSymbolCount(), 2);
            EXPECT_EQ(run->GetSymbol(1).code, shown.GetSymbol(1).code);
            EXPECT_EQ(run->GetTextState().GetFont().GetFont(), shown.GetTextState().GetFont().GetFont());
        }
        own.resize(500);
    }).join();

    std::unique_ptr<CPhrase> run = shown.CloneEmpty();
    [[maybe_unused]] const auto memory = reinterpret_cast<std::uintptr_t>(run.get());
    run.reset();
    std::unique_ptr<CPhrase> again = shown.CopyConstruct();
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(again.get()), memory);
#endif
    EXPECT_EQ(again->GetSymbolCount(), 2);
}

TEST(PhraseMemory, ThreadsAskingForOutlinesAtOnceGetTheRunsOwnPathAndItIsKept)
{
    TextPage page("BT /F2 10 Tf (ABC) Tj (DE) Tj 20 0 Td (F) Tj ET");
    const TextObject& text = page.Text();
    std::vector<int32_t> figures;
    for (int32_t i = 0; i < text.Count(); ++i)
        figures.push_back(text.At(i)->GetTextPath()->GetFigureCount());
    std::vector<std::thread> threads;
    std::atomic<int32_t> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round)
                for (int32_t i = 0; i < text.Count(); ++i)
                    if (text.At(i)->GetTextPath()->GetFigureCount() != figures[static_cast<size_t>(i)])
                        ++wrong;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // A copy builds its own, equal to the run's; each keeps the one it built.
    const std::unique_ptr<CPhrase> copy = text.At(0)->CopyConstruct();
    const std::shared_ptr<const Path> own = copy->GetTextPath();
    EXPECT_NE(own, text.At(0)->GetTextPath());
    EXPECT_EQ(own->GetFigureCount(), figures[0]);
    EXPECT_EQ(copy->GetTextPath(), own);
    EXPECT_EQ(text.At(1)->GetTextPath(), text.At(1)->GetTextPath());
}

TEST(PhraseCodes, CompositeCodesFollowTheCodespaceWidths)
{
    struct Case
    {
        const char* show;
        std::vector<uint32_t> codes;
    };
    const Case cases[] = {
        {"/F3 10 Tf <00410042> Tj", {0x41, 0x42}},
        // A code cut off by the end of the string reads its missing byte as 0.
        {"/F3 10 Tf <414243> Tj", {0x4142, 0x4300}},
        {"/F4 10 Tf <41814020> Tj", {0x41, 0x8140, 0x20}},
        {"/F6 10 Tf <0000004100000042> Tj", {0x41, 0x42}},
        {"/F6 10 Tf <000000410000> Tj", {0x41, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.show);
        TextPage page(std::string("BT ") + c.show + " ET");
        EXPECT_EQ(Codes(*page.Text().At(0)), c.codes);
    }
}

TEST(PhraseWriting, WrittenBackAndReadAgainGivesTheSameCodes)
{
    const std::string content =
        "BT /F2 12 Tf 2 Tc 10 50 Td (Ab\\(c) Tj /F3 10 Tf [<00410042> -200 <0043>] TJ "
        "/F4 10 Tf <41814020> Tj /F6 10 Tf <0000004100000042> Tj ET";
    TextPage page(content);
    OperatorList written;
    GraphicsStateStack stack;
    page.root.WriteContent(written, *page.resources, stack, page.open->file);
    const std::string text = Written(written);
    // Simple fonts as literals, composite fonts as hex strings of their code widths.
    EXPECT_NE(text.find("(Ab\\(c) Tj"), std::string::npos) << text;
    EXPECT_NE(text.find("<00410042> Tj"), std::string::npos) << text;
    EXPECT_NE(text.find("<41814020> Tj"), std::string::npos) << text;
    EXPECT_NE(text.find("<0000004100000042> Tj"), std::string::npos) << text;

    TextPage again(text);
    const auto before = page.Runs();
    const auto after = again.Runs();
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(Codes(*before[i]), Codes(*after[i])) << i;
        EXPECT_TRUE(before[i]->GetState().ctm == after[i]->GetState().ctm) << i;
        EXPECT_EQ(before[i]->GetTextState().GetCharacterSpacing(),
                  after[i]->GetTextState().GetCharacterSpacing());
    }
}

TEST(PhraseGeometry, ARunTurnedByAQuarterGivesItsUprightBoxAtItsOrigin)
{
    TextPage page("BT /F2 10 Tf 0 1 -1 0 100 20 Tm (AB) Tj ET");
    const CPhrase& run = *page.Text().At(0);
    FontResource& font = *run.GetTextState().GetFont().GetFont();
    const float top = font.GetBBoxTop() * 10, bottom = font.GetBBoxBottom() * 10;
    ASSERT_LT(bottom, 0.0f);
    // Turned back by 90 degrees, the run's origin (100, 20) lies at (20, -100).
    const Point origin = run.GetOrigin();
    EXPECT_NEAR(origin.x, 20.0f, 1e-4);
    EXPECT_NEAR(origin.y, -100.0f, 1e-4);
    const Rectangle bounds = run.GetBoundingRect();
    EXPECT_NEAR(bounds.x1, 20.0f, 1e-4);
    EXPECT_NEAR(bounds.x2, 20.0f + run.GetWidth(), 1e-4);
    EXPECT_NEAR(bounds.y2, -100.0f + top, 1e-4);
    EXPECT_NEAR(bounds.y1, -100.0f + bottom, 1e-4);
    EXPECT_NEAR(run.GetAscent(), top, 1e-4);
    EXPECT_NEAR(run.GetDescent(), bottom, 1e-4);
    EXPECT_NEAR(run.GetHeight(), top - bottom, 1e-4);
    EXPECT_NEAR(run.GetSize().height, top - bottom, 1e-4);
    const Point topLeft = run.GetTopLeft();
    EXPECT_NEAR(topLeft.x, 20.0f, 1e-4);
    EXPECT_NEAR(topLeft.y, -100.0f + top, 1e-4);
    EXPECT_NEAR(run.GetMaxSymbolWidth(), std::max(run.GetSymbol(0).advance, run.GetSymbol(1).advance), 1e-4);
    const Rectangle second = run.GetSymbolRect(1);
    EXPECT_NEAR(second.x1, 20.0f + run.GetSymbol(0).advance, 1e-4);
    EXPECT_NEAR(second.x2, 20.0f + run.GetWidth(), 1e-4);
    EXPECT_THROW(run.GetSymbolRect(2), ListError);
    EXPECT_THROW(run.GetSymbolRect(-1), ListError);
    EXPECT_NEAR(run.GetScaledFontSize(), 10.0f, 1e-4);

    // The run's rotation maps a point of the upright frame back to the page's directions.
    const Point mapped = run.MapPoint({1.0f, 0.0f});
    EXPECT_NEAR(mapped.x, 0.0f, 1e-5);
    EXPECT_NEAR(mapped.y, 1.0f, 1e-5);
    const Quadrangle quad = run.MapRect(Rectangle::ConstructFromValues(0, 2, 3, 0));
    EXPECT_NEAR(quad.points[2].x, -2.0f, 1e-5);
    EXPECT_NEAR(quad.points[2].y, 3.0f, 1e-5);
}

TEST(PhraseGeometry, ScaledSizeShearAndReadingOrder)
{
    TextPage page(
        "BT /F2 10 Tf 50 Tz 2 0 0.5 2 10 60 Tm (A) Tj 1 0 0 1 10 30 Tm (B) Tj 1 0 0 1 40 30 Tm (C) Tj ET");
    const CPhrase& sheared = *page.Text().At(0);
    const CPhrase& low = *page.Text().At(1);
    const CPhrase& right = *page.Text().At(2);
    EXPECT_NEAR(sheared.GetScaledFontSize(), 20.0f, 1e-4);
    EXPECT_NEAR(sheared.MapPoint({0.0f, 1.0f}).x, 0.25f, 1e-5);
    EXPECT_TRUE(sheared.PrecedesInReadingOrder(low));
    EXPECT_FALSE(low.PrecedesInReadingOrder(sheared));
    EXPECT_TRUE(low.PrecedesInReadingOrder(right));
    EXPECT_FALSE(right.PrecedesInReadingOrder(low));
}

TEST(PhraseHitTest, TheOriginHitsAndJustLeftOfItDoesNot)
{
    TextPage page("BT /F2 10 Tf 5 Ts 30 40 Td (AB) Tj ET");
    CPhrase& run = *page.Text().At(0);
    PageElement* hit = nullptr;
    int32_t stamp = 0;
    EXPECT_TRUE(run.HitTest({30.0f, 40.0f}, hit, stamp));
    EXPECT_EQ(hit, &run);
    EXPECT_EQ(stamp, PageElementHitCounter::Current());
    hit = nullptr;
    EXPECT_FALSE(run.HitTest({29.9f, 40.0f}, hit, stamp));
    EXPECT_EQ(hit, nullptr);
    // The rise is not part of the box: just above the box raised by Ts misses.
    const float top = run.GetTextState().GetFont().GetFont()->GetBBoxTop() * 10;
    EXPECT_FALSE(run.HitTest({31.0f, 40.0f + top + 0.1f}, hit, stamp));
}

TEST(PhraseEditing, SymbolsDeletedAndMeasuredAgain)
{
    TextPage page("BT /F2 10 Tf (ABC) Tj ET");
    CPhrase& run = *page.Text().At(0);
    const std::shared_ptr<const Path> outlines = run.GetTextPath();
    EXPECT_EQ(run.GetTextPath(), outlines); // kept between uses
    run.DeleteSymbolAt(1);
    EXPECT_EQ(run.GetText().ToUtf8(), "AC");
    EXPECT_THROW(run.DeleteSymbolAt(2), ListError);
    EXPECT_NE(run.GetTextPath(), outlines); // a symbol less
    const float before = run.GetWidth();
    run.TextStateRef().GetFont().SetSize(20);
    run.UpdateSymbolMetrics();
    EXPECT_FLOAT_EQ(run.GetWidth(), 2 * before);
    EXPECT_EQ(run.GetSymbol(0).fontSize, 20.0f);

    const std::unique_ptr<CPhrase> copy = run.CopyConstruct();
    EXPECT_EQ(Codes(*copy), Codes(run));
    EXPECT_EQ(copy->GetTextState().GetFont().GetFont(), run.GetTextState().GetFont().GetFont());
    EXPECT_EQ(run.CloneEmpty()->GetSymbolCount(), 0);
}

// A page's runs shown one after another in the same text state under the same CTM share their
// setting, and those shown in the same graphics state (the CTM aside: each run has its own
// matrix) share it; any difference gives the next run one of its own. A run that changes its
// text state, colour or place, or a copy of it that does, changes no other run.
TEST(PhraseSharing, RunsShownInTheSameStatesShareThemAndChangesStayTheRuns)
{
    TextPage page("BT /F2 10 Tf [(A) -50 (B)] TJ (C) Tj 1 Tc (D) Tj 0 Tc (E) Tj /F1 10 Tf (F) Tj ET "
                  "BT /F1 10 Tf (G) Tj ET q 2 0 0 2 0 0 cm BT /F1 10 Tf (H) Tj ET Q "
                  "1 0 0 rg BT /F1 10 Tf (I) Tj ET");
    const std::vector<CPhrase*> runs = page.Runs();
    ASSERT_EQ(runs.size(), 9u);
    // Whether each run shares the setting, and the graphics state, of the run before it.
    const bool settingAsBefore[] = {false, true, true, false, false, false, true, false, false};
    const bool stateAsBefore[] = {false, true, true, true, true, true, true, true, false};
    for (size_t i = 1; i < runs.size(); ++i) {
        SCOPED_TRACE(runs[i]->GetText().ToUtf8());
        EXPECT_EQ(runs[i]->GetSetting() == runs[i - 1]->GetSetting(), settingAsBefore[i]);
        ASSERT_TRUE(runs[i]->GetSharedState());
        EXPECT_EQ(runs[i]->GetSharedState() == runs[i - 1]->GetSharedState(), stateAsBefore[i]);
    }
    EXPECT_FLOAT_EQ(runs[3]->GetTextState().GetCharacterSpacing(), 1.0f);
    float a, b, c, d, e, f;
    runs[7]->GetUserMatrix().GetValues(a, b, c, d, e, f);
    EXPECT_EQ(a, 2.0f);
    runs[7]->GetCtm().GetValues(a, b, c, d, e, f);
    EXPECT_EQ(a, 2.0f);
    runs[6]->GetCtm().GetValues(a, b, c, d, e, f);
    EXPECT_EQ(a, 1.0f);
    // The whole state, made on demand: the shared one with the run's own matrix.
    const GraphicsState& whole = std::as_const(*runs[7]).GetState();
    EXPECT_EQ(whole.ctm, runs[7]->GetCtm());
    EXPECT_EQ(whole.fillColor, runs[6]->GetPaintState().fillColor);
    EXPECT_NE(runs[8]->GetPaintState().fillColor, runs[7]->GetPaintState().fillColor);

    CPhrase& changed = *runs[1];
    const std::shared_ptr<const PhraseSetting> setting = changed.GetSetting();
    const std::shared_ptr<const GraphicsState> state = changed.GetSharedState();
    const Matrix place = runs[2]->GetCtm();
    changed.TextStateRef().SetWordSpacing(3.0f);
    changed.TextStateRef().GetFont().SetSize(20.0f);
    changed.UpdateSymbolMetrics();
    changed.SetFillColor(runs[8]->GetPaintState().fillColor);
    changed.MoveTo({50.0f, 50.0f});
    EXPECT_EQ(changed.GetTextState().GetWordSpacing(), 3.0f);
    EXPECT_EQ(changed.GetTextState().GetFont().GetSize(), 20.0f);
    EXPECT_EQ(changed.GetSymbol(0).fontSize, 20.0f);
    EXPECT_EQ(changed.GetPaintState().fillColor, runs[8]->GetPaintState().fillColor);
    EXPECT_NEAR(changed.GetOrigin().x, 50.0f, 1e-4);
    for (const CPhrase* other : {runs[0], runs[2]}) {
        EXPECT_EQ(other->GetSetting(), setting);
        EXPECT_EQ(other->GetSharedState(), state);
        EXPECT_EQ(other->GetTextState().GetWordSpacing(), 0.0f);
        EXPECT_EQ(other->GetTextState().GetFont().GetSize(), 10.0f);
        EXPECT_EQ(other->GetSymbol(0).fontSize, 10.0f);
        EXPECT_EQ(other->GetState().fillColor, runs[0]->GetPaintState().fillColor);
    }
    EXPECT_NE(runs[0]->GetPaintState().fillColor, changed.GetPaintState().fillColor);
    EXPECT_EQ(runs[2]->GetCtm(), place);
    // A whole state handed out before a change is the run's own state after it.
    const GraphicsState& before = std::as_const(*runs[2]).GetState();
    runs[2]->SetFillColor(runs[8]->GetPaintState().fillColor);
    EXPECT_EQ(before.fillColor, runs[8]->GetPaintState().fillColor);
    EXPECT_EQ(runs[0]->GetSharedState(), state);

    // A copy shares the run's setting and state until either changes its own.
    const std::unique_ptr<CPhrase> copy = runs[0]->CopyConstruct();
    EXPECT_EQ(copy->GetSetting(), setting);
    EXPECT_EQ(copy->GetSharedState(), state);
    EXPECT_EQ(copy->GetCtm(), runs[0]->GetCtm());
    copy->SetFont(runs[5]->GetTextState().GetFont());
    EXPECT_EQ(copy->GetTextState().GetFont().GetFont(), runs[5]->GetTextState().GetFont().GetFont());
    EXPECT_NE(runs[0]->GetTextState().GetFont().GetFont(), runs[5]->GetTextState().GetFont().GetFont());
    EXPECT_EQ(runs[0]->GetSetting(), setting);
}

// Drawing threads ask a shared run for its whole state at the same moment: it is made once, and
// every thread gets that one, with the run's own matrix.
TEST(PhraseSharing, ThreadsAskingOneRunForItsWholeStateGetOneState)
{
    TextPage page("q 2 0 0 2 0 0 cm 1 0 0 rg BT /F1 10 Tf (H) Tj ET Q");
    const CPhrase& run = *page.Runs().at(0);
    ASSERT_TRUE(run.GetSharedState());
    constexpr size_t kThreads = 4;
    std::vector<const GraphicsState*> seen(kThreads, nullptr);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[i] = &run.GetState();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const GraphicsState* state : seen)
        EXPECT_EQ(state, seen[0]);
    EXPECT_EQ(seen[0]->ctm, run.GetCtm());
    EXPECT_EQ(seen[0]->fillColor, run.GetPaintState().fillColor);
}

TEST(PhraseSelection, TheRegionHoldsTheSelectedSymbolsOnly)
{
    TextPage page("BT /F2 10 Tf (AB) Tj ET");
    CPhrase& run = *page.Text().At(0);
    EXPECT_TRUE(run.GetSelectionRegion()->IsEmpty());
    run.GetSymbol(1).selected = true;
    EXPECT_FALSE(run.GetSelectionRegion()->IsEmpty());
}

} // namespace
