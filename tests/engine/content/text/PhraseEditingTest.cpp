// The text editor's changes of runs built from real content and real fonts (the URW standard
// fonts, DejaVu Sans embedded as TrueType and as composite fonts, and fonts embedded in corpus
// files): the codes chosen for Unicode values, re-encoding for another font, and the run's place,
// size, rotation, mirroring and splitting.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/fonts/encodings/Encoding.h"
#include "engine/fonts/encodings/Glyph_List.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/fonts/resources/Font_Resource_Type0.h"
#include "tests/engine/content/text/TextFixtures.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/Corpus.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

using ListError = CPhrase::Symbols::ZelkListException;

// One page showing a run in each font of the text page, F1 to F14, in that order.
constexpr const char* kEveryFont = "BT /F1 10 Tf (A) Tj /F2 10 Tf (A) Tj /F3 10 Tf <0041> Tj "
                                   "/F4 10 Tf (A) Tj /F5 10 Tf (A) Tj /F6 10 Tf <00000041> Tj "
                                   "/F7 10 Tf (A) Tj /F8 10 Tf (a) Tj /F9 10 Tf (A) Tj /F10 10 Tf (A) Tj "
                                   "/F11 10 Tf <0041> Tj /F12 10 Tf (A) Tj /F13 10 Tf (A) Tj /F14 10 Tf (!) Tj ET";

// The run of font Fn of a page of kEveryFont.
CPhrase& RunOf(const TextPage& page, int n)
{
    return *page.Text().At(n - 1);
}

// Every run of the page's elements, also those inside marked content.
void CollectRuns(PageElementSequence& sequence, std::vector<CPhrase*>& runs)
{
    for (int32_t i = 0; i < sequence.Count(); ++i) {
        PageElement* element = sequence.At(i);
        if (auto* text = dynamic_cast<TextObject*>(element))
            for (const auto& run : text->GetPhrases())
                runs.push_back(run.get());
        else if (auto* nested = dynamic_cast<PageElementSequence*>(element))
            CollectRuns(*nested, runs);
    }
}

float Turn(const Matrix& matrix)
{
    return matrix.Decompose().rotation;
}

void ExpectSameMatrix(const Matrix& actual, const Matrix& expected, float tolerance = 1e-4f)
{
    float a[6], e[6];
    actual.GetValues(a[0], a[1], a[2], a[3], a[4], a[5]);
    expected.GetValues(e[0], e[1], e[2], e[3], e[4], e[5]);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(a[i], e[i], tolerance) << "value " << i;
}

} // namespace

TEST(PhraseCharacters, CodeForUnicodeInEachKindOfFont)
{
    TextPage page(kEveryFont);
    // A value the glyph list has no name for.
    ASSERT_TRUE(GetGlyphNameForUnicode(0x4E2D).IsEmpty());
    struct Case
    {
        const char* name;
        int font;
        uint32_t unicode;
        uint32_t code;
    };
    const Case cases[] = {
        {"WinAnsi, no ToUnicode: A", 1, 0x41, 65},
        {"WinAnsi: e acute", 1, 0xE9, 0xE9},
        // The first code of the bullet's name: WinAnsi also names 0x7F so, as PDF readers do.
        {"WinAnsi: a name beyond Latin-1 (bullet)", 1, 0x2022, 0x7F},
        {"WinAnsi: the euro", 1, 0x20AC, 0x80},
        {"WinAnsi: a named value the encoding lacks", 1, 0x03B1, 0},
        {"WinAnsi: a value without a glyph-list name", 1, 0x4E2D, 0x4E2D},
        {"embedded TrueType, WinAnsi", 2, 0x42, 66},
        {"Type 0 Identity-H without ToUnicode: the value", 3, 0x4E2D, 0x4E2D},
        {"simple font with ToUnicode: the mapped code", 7, 0xA0, 32},
        {"simple font with ToUnicode: a value it does not map", 7, 0x41, 0x41},
        // The standard Symbol and ZapfDingbats fonts read by their own encodings' names.
        {"Symbol: alpha", 8, 0x03B1, 0x61},
        {"Symbol: capital Alpha", 8, 0x0391, 0x41},
        // Named "universal" there, the glyph list's second name of the value.
        {"Symbol: for all", 8, 0x2200, 0x22},
        // Code 0x41 of the Symbol font is Alpha: a Latin A has no code there.
        {"Symbol: Latin A", 8, 0x41, 0},
        {"ZapfDingbats: upper blade scissors", 14, 0x2701, 0x21},
        {"ZapfDingbats: black star", 14, 0x2605, 0x48},
        {"ZapfDingbats: Latin A", 14, 0x41, 0},
        // "forall" is the glyph list's first name of U+2200; F10 names it "universal", the second.
        {"a later glyph-list name", 10, 0x2200, 34},
        // Code 0xE9 of MacRoman is Egrave; e acute is 0x8E.
        {"MacRoman: e acute", 9, 0xE9, 0x8E},
        {"MacRoman: A", 9, 0x41, 0x41},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunOf(page, c.font).CodeForUnicode(c.unicode), c.code) << c.name;

    // What the codes show: the font's glyph for each character it has, none for the others.
    EXPECT_TRUE(RunOf(page, 8).CanShowChar(0x03B1));
    EXPECT_FALSE(RunOf(page, 8).CanShowChar(0x41));
    EXPECT_TRUE(RunOf(page, 14).CanShowChar(0x2701));
    // Each character of the Symbol and ZapfDingbats fonts comes back to its code.
    for (const int font : {8, 14}) {
        CPhrase& run = RunOf(page, font);
        const auto* simple =
            dynamic_cast<const CFont_Resource_Simple*>(run.GetTextState().GetFont().GetFont().get());
        ASSERT_NE(simple, nullptr);
        for (int32_t code = 0x21; code < 256; ++code) {
            if (simple->GetEncoding()->GetNames().IsEmpty(code))
                continue;
            const uint32_t unicode = static_cast<uint32_t>(simple->GetEncoding()->GetUnicode(code));
            EXPECT_EQ(run.CodeForUnicode(unicode), static_cast<uint32_t>(code))
                << "F" << font << " code " << code;
        }
    }
    EXPECT_TRUE(RunOf(page, 9).CanShowChar(0xE9));
    EXPECT_FALSE(RunOf(page, 1).CanShowChar(0x03B1));
    EXPECT_TRUE(RunOf(page, 3).CanShowChar(0x416)); // DejaVu Sans has Cyrillic
}

// In fonts with a ToUnicode map (an Identity-H composite font and a subset TrueType font embedded
// by other programs), the code found for each symbol's Unicode value shows that value again.
TEST(PhraseCharacters, CodeForUnicodeThroughTheToUnicodeOfCorpusFonts)
{
    for (const char* file : {"mozilla_pdf.js/issue6099.pdf", "tcocca_active_pdftk/pg_0002.pdf"}) {
        SCOPED_TRACE(file);
        CountingDocument document;
        ASSERT_TRUE(document.Open(CorpusFolder() + "/" + file));
        Page* page = document.GetPage(0);
        ASSERT_NE(page, nullptr);
        std::vector<CPhrase*> runs;
        CollectRuns(page->GetElements(), runs);
        int checked = 0;
        for (CPhrase* run : runs) {
            ASSERT_NE(run->GetTextState().GetFont().GetFont()->GetToUnicode(), nullptr);
            for (const auto& symbol : run->GetSymbols()) {
                const uint32_t code = run->CodeForUnicode(symbol.unicode);
                EXPECT_EQ(run->GetTextState().GetFont().GetFont()->GetUnicode(code), symbol.unicode);
                EXPECT_TRUE(run->CanShowChar(symbol.unicode));
                ++checked;
            }
        }
        EXPECT_GT(checked, 0);
    }
}

// An Identity-H font embedded as a subset has the characters its text shows and no others: the
// answer comes from the program (through ToUnicode and its own character map), not from the code,
// which any value gives under Identity-H.
TEST(PhraseCharacters, CanShowCharAsksTheSubsetProgramOfAnIdentityFont)
{
    CountingDocument document;
    ASSERT_TRUE(document.Open(CorpusFolder() + "/mozilla_pdf.js/issue6099.pdf"));
    Page* page = document.GetPage(0);
    ASSERT_NE(page, nullptr);
    std::vector<CPhrase*> runs;
    CollectRuns(page->GetElements(), runs);
    CPhrase* identity = nullptr;
    std::set<uint32_t> shown;
    for (CPhrase* run : runs) {
        const auto* font = dynamic_cast<const CFont_Resource_Type0*>(run->GetTextState().GetFont().GetFont().get());
        if (!font || !font->GetEncodingCMap()->IsIdentity())
            continue;
        identity = run;
        for (const auto& symbol : run->GetSymbols())
            shown.insert(symbol.unicode);
    }
    ASSERT_NE(identity, nullptr);
    ASSERT_FALSE(shown.empty());
    for (uint32_t unicode : shown)
        EXPECT_TRUE(identity->CanShowChar(unicode)) << unicode;
    int absent = 0;
    for (uint32_t unicode : {0x4E2Du, 0x0416u, 0x03B1u, 0x2701u}) {
        EXPECT_FALSE(identity->CanShowChar(unicode)) << unicode;
        ++absent;
    }
    // Latin letters the page does not show are left out of the subset too.
    for (uint32_t unicode = 'A'; unicode <= 'z'; ++unicode)
        if (std::isalpha(static_cast<int>(unicode)) && !shown.count(unicode)) {
            EXPECT_FALSE(identity->CanShowChar(unicode)) << unicode;
            ++absent;
        }
    EXPECT_GT(absent, 4);
}

TEST(PhraseCharacters, InsertedSymbolsAreMeasuredTheOthersKeepTheirAdvances)
{
    TextPage page("BT /F2 10 Tf (AC) Tj ET");
    CPhrase& run = *page.Text().At(0);
    const float advanceC = run.GetSymbol(1).advance;
    run.TextStateRef().GetFont().SetSize(20);
    run.InsertSymbol('B', 1);
    run.InsertSymbol('D', 3); // at the count: appended
    EXPECT_EQ(run.GetText().ToUtf8(), "ABCD");
    EXPECT_EQ(run.GetSymbol(1).code, 66u);
    EXPECT_EQ(run.GetSymbol(1).fontSize, 20.0f);
    EXPECT_EQ(run.GetSymbol(2).advance, advanceC); // not measured again yet
    run.UpdateSymbolMetrics();
    EXPECT_FLOAT_EQ(run.GetSymbol(2).advance, 2 * advanceC);
    EXPECT_THROW(run.InsertSymbol('E', 5), ListError);
    EXPECT_THROW(run.InsertSymbol('E', -1), ListError);
    EXPECT_EQ(run.GetSymbolCount(), 4);
}

TEST(PhraseCharacters, ReencodingASymbolForAnotherFont)
{
    TextPage page(kEveryFont);
    auto font = [&](int n) -> FontResource& { return *RunOf(page, n).GetTextState().GetFont().GetFont(); };
    struct Case
    {
        const char* name;
        int from, to;
        uint32_t code, unicode; // the symbol as measured in the old font (unicode 0: as measured)
        uint32_t expected;
        bool changed = true;
    };
    const Case cases[] = {
        // The new font's ToUnicode decides, by the symbol's Unicode value.
        {"simple to simple with ToUnicode", 1, 7, 0x41, 0xA0, 32},
        // The old code's name in the old encoding, found in the new one.
        {"simple to simple, by the code's name", 1, 9, 0xE9, 0, 0x8E},
        // An old font with ToUnicode: the name of the symbol's Unicode value.
        {"simple with ToUnicode to simple", 7, 9, 0x41, 0xE9, 0x8E},
        {"simple to Type 0", 1, 3, 0xE9, 0, 0xE9},
        {"simple with ToUnicode to Type 0", 7, 3, 32, 0, 0xA0},
        {"Type 0 to simple", 3, 9, 0xE9, 0, 0x8E},
        {"Type 0 to simple, a name the encoding lacks", 3, 9, 0x03B1, 0, 0},
        {"Type 0 to simple, no glyph-list name: unchanged", 3, 9, 0x4E2D, 0, 0x4E2D},
        {"Type 0 to Type 0: unchanged", 3, 4, 0x41, 0, 0x41, false},
    };
    for (const Case& c : cases) {
        CSymbol symbol(c.code, RunOf(page, c.from).GetTextState());
        if (c.unicode)
            symbol.unicode = c.unicode;
        EXPECT_EQ(CPhrase::ReencodeSymbol(symbol, font(c.from), font(c.to)), c.changed) << c.name;
        EXPECT_EQ(symbol.code, c.expected) << c.name;
    }
}

TEST(PhraseCharacters, SetFontKeepsTheTextAndMeasuresWithTheNewFont)
{
    TextPage page("BT /F1 10 Tf (caf\\351) Tj /F3 10 Tf <00410042> Tj /F9 10 Tf (x) Tj /F4 12 Tf (x) Tj ET");
    CPhrase& simple = *page.Text().At(0);
    CPhrase& composite = *page.Text().At(1);
    const CZelk_Font macRoman = page.Text().At(2)->GetTextState().GetFont();
    simple.SetFont(macRoman);
    EXPECT_EQ(simple.GetText().ToUtf8(), "caf\u00e9");
    EXPECT_EQ(simple.GetSymbol(3).code, 0x8Eu);
    EXPECT_EQ(simple.GetTextState().GetFont().GetName(), CAString("F9"));
    EXPECT_EQ(simple.GetTextState().GetFont().GetSize(), 10.0f);
    EXPECT_FLOAT_EQ(simple.GetSymbol(0).advance, macRoman.GetFont()->GetCharWidth('c') * 10);

    // Between composite fonts the codes stay and the widths become the new font's.
    const CZelk_Font rksj = page.Text().At(3)->GetTextState().GetFont();
    composite.SetFont(rksj);
    EXPECT_EQ(composite.GetSymbol(0).code, 0x41u);
    EXPECT_EQ(composite.GetSymbol(1).code, 0x42u);
    EXPECT_EQ(composite.GetTextState().GetFont().GetSize(), 10.0f);
    EXPECT_FLOAT_EQ(composite.GetSymbol(0).advance, rksj.GetFont()->GetCharWidth(0x41) * 10);
}

TEST(PhraseCharacters, SpaceSizeFillColourAndSystemFont)
{
    TextPage page(kEveryFont);
    CPhrase& helvetica = RunOf(page, 1);
    FontResource& font = *helvetica.GetTextState().GetFont().GetFont();
    helvetica.TextStateRef().SetWordSpacing(2);
    helvetica.TextStateRef().SetHorizontalScaling(50);
    const Extent space = helvetica.GetSpaceSize();
    EXPECT_NEAR(space.width, (font.GetCharWidth(32) * 10 + 2) * 0.5f, 1e-4);
    EXPECT_NEAR(space.height, (font.GetBBoxTop() - font.GetBBoxBottom()) * 10, 1e-4);
    // The Type 3 font has no code for a space.
    const Extent none = RunOf(page, 5).GetSpaceSize();
    EXPECT_EQ(none.width, 0.0f);
    EXPECT_GT(none.height, 0.0f);

    const std::shared_ptr<ColorSpace> rgb = page.repository->GetColorSpaces().GetDeviceRGB();
    const float red[] = {1, 0, 0};
    const std::shared_ptr<Color> colour = rgb->MakeColorFromComponents(red);
    helvetica.SetFillColor(colour);
    EXPECT_EQ(helvetica.GetState().fillColor, colour);
    EXPECT_EQ(helvetica.GetState().fillColorSpace, rgb);

    // The embedded DejaVu Sans stands for the installed one; the standard Helvetica has no file.
    int32_t number = -1;
    CAString path("x");
    RunOf(page, 2).GetSystemFontInfo(number, path);
    EXPECT_NE(path.View().find("DejaVuSans"), std::string::npos) << path.View();
    helvetica.GetSystemFontInfo(number, path);
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(path.IsEmpty());
    CPhrase& unnamed = RunOf(page, 2);
    unnamed.TextStateRef().GetFont().SetName(CAString());
    number = -1;
    unnamed.GetSystemFontInfo(number, path);
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(number, 0);
}

TEST(PhrasePlacing, MoveToKeepsTheShapeAndPlacesTheOriginInTheUprightFrame)
{
    struct Case
    {
        const char* name;
        const char* matrix;
    };
    const Case cases[] = {
        {"upright", "1 0 0 1 30 40"},
        {"a quarter turn", "0 1 -1 0 100 20"},
        {"turned and scaled", "1.5 1.5 -1.5 1.5 60 10"},
        {"mirrored", "1 0 0 -1 30 80"},
        {"mirrored and turned", "0 -2 -2 0 50 50"},
        {"sheared", "1 0 0.4 1 20 30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextPage page(std::string("BT /F2 10 Tf ") + c.matrix + " Tm (AB) Tj ET");
        CPhrase& run = *page.Text().At(0);
        const Matrix before(run.GetState().ctm);
        // To its own origin: nothing moves.
        run.MoveTo(run.GetOrigin());
        ExpectSameMatrix(run.GetState().ctm, before);

        run.MoveTo({12.5f, -7.0f});
        EXPECT_NEAR(run.GetOrigin().x, 12.5f, 1e-4);
        EXPECT_NEAR(run.GetOrigin().y, -7.0f, 1e-4);
        const MatrixDecomposition was = before.Decompose(), is = run.GetState().ctm.Decompose();
        EXPECT_NEAR(is.xScale, was.xScale, 1e-5);
        EXPECT_NEAR(is.yScale, was.yScale, 1e-5);
        EXPECT_NEAR(is.rotation, was.rotation, 1e-4);
        EXPECT_NEAR(is.shear, was.shear, 1e-5);
        EXPECT_EQ(is.mirrored, was.mirrored);
    }
}

TEST(PhrasePlacing, SizeRotationAndMirroring)
{
    TextPage page("BT /F2 10 Tf 0 1 -1 0 100 20 Tm (AB) Tj ET");
    CPhrase& run = *page.Text().At(0);
    const Matrix start(run.GetState().ctm);
    EXPECT_NEAR(run.GetRotation(), 90.0f, 1e-4);
    EXPECT_FALSE(run.IsMirrored());

    // Scaled about the origin: the page point of the origin stays.
    run.SetFontSizeInPage(25);
    EXPECT_NEAR(run.GetScaledFontSize(), 25.0f, 1e-3);
    Point origin{0, 0};
    run.GetState().ctm.TransformPoint(origin);
    EXPECT_NEAR(origin.x, 100.0f, 1e-4);
    EXPECT_NEAR(origin.y, 20.0f, 1e-4);
    run.SetFontSizeInPage(10);
    ExpectSameMatrix(run.GetState().ctm, start);

    // Turned about the origin and back.
    run.RotateTo(-30);
    EXPECT_NEAR(run.GetRotation(), -30.0f, 1e-3);
    origin = {0, 0};
    run.GetState().ctm.TransformPoint(origin);
    EXPECT_NEAR(origin.x, 100.0f, 1e-4);
    EXPECT_NEAR(origin.y, 20.0f, 1e-4);
    run.RotateTo(90);
    ExpectSameMatrix(run.GetState().ctm, start);

    // Mirrored and back: the same matrix; asking for the mirroring it has changes nothing.
    run.SetMirrored(false);
    ExpectSameMatrix(run.GetState().ctm, start);
    run.SetMirrored(true);
    EXPECT_TRUE(run.IsMirrored());
    run.SetMirrored(true);
    EXPECT_TRUE(run.IsMirrored());
    run.SetMirrored(false);
    EXPECT_FALSE(run.IsMirrored());
    ExpectSameMatrix(run.GetState().ctm, start);
    EXPECT_NEAR(Turn(run.GetState().ctm), 90.0f, 1e-4);

    // A run without a font has no size on the page: its matrix stays as it is.
    run.TextStateRef().GetFont().SetSize(0);
    run.SetFontSizeInPage(12);
    ExpectSameMatrix(run.GetState().ctm, start);
}

TEST(PhrasePlacing, SplitAtMovesTheTailIntoANewRunAfterTheOld)
{
    struct Case
    {
        int32_t k;
        const char* head;
        const char* tail;
    };
    for (const Case& c : {Case{0, "", "ABC"}, Case{1, "A", "BC"}, Case{3, "ABC", ""}}) {
        SCOPED_TRACE(c.k);
        TextPage page("BT /F2 10 Tf 0 1 -1 0 100 20 Tm (ABC) Tj (Z) Tj ET");
        TextObject& text = page.Text();
        CPhrase& run = *text.At(0);
        const Point origin = run.GetOrigin();
        CPhrase* tail = run.SplitAt(c.k);
        ASSERT_EQ(text.Count(), 3);
        EXPECT_EQ(text.At(0), &run);
        EXPECT_EQ(text.At(1), tail);
        EXPECT_EQ(tail->GetTextObject(), &text);
        EXPECT_EQ(run.GetText().ToUtf8(), c.head);
        EXPECT_EQ(tail->GetText().ToUtf8(), c.tail);
        EXPECT_EQ(text.At(2)->GetText().ToUtf8(), "Z");
        // The tail stands where the head ends, on the same baseline and turned the same way.
        EXPECT_NEAR(tail->GetOrigin().x, origin.x + run.GetWidth(), 1e-4);
        EXPECT_NEAR(tail->GetOrigin().y, origin.y, 1e-4);
        EXPECT_NEAR(tail->GetRotation(), 90.0f, 1e-4);
        if (c.k == 1) {
            EXPECT_NEAR(tail->GetSymbol(0).advance,
                        run.GetTextState().GetFont().GetFont()->GetCharWidth('B') * 10, 1e-4);
        }
    }
}

TEST(PhrasePlacing, SplitAtOutsideTheRunChangesNothing)
{
    TextPage page("BT /F2 10 Tf (ABC) Tj ET");
    TextObject& text = page.Text();
    CPhrase& run = *text.At(0);
    EXPECT_THROW(run.SplitAt(4), ListError);
    EXPECT_THROW(run.SplitAt(-1), ListError);
    EXPECT_EQ(text.Count(), 1);
    EXPECT_EQ(run.GetText().ToUtf8(), "ABC");
    // A run outside any text object has nowhere to put the new run.
    std::unique_ptr<CPhrase> loose = run.CopyConstruct();
    loose->SetTextObject(nullptr);
    EXPECT_THROW(loose->SplitAt(1), ListError);
    EXPECT_EQ(loose->GetSymbolCount(), 3);
}

TEST(PhrasePlacing, SplitOffCutsAtManyPlacesInOnePassAndTheTextObjectTakesThemAfterTheirRun)
{
    TextPage page("BT /F2 10 Tf 0 1 -1 0 100 20 Tm (ABCDEFG) Tj (Z) Tj ET");
    TextObject& text = page.Text();
    CPhrase& run = *text.At(0);
    const Point origin = run.GetOrigin();
    const float whole = run.GetWidth();
    const int32_t cuts[] = {1, 3, 3, 6};
    std::vector<std::unique_ptr<CPhrase>> pieces = run.SplitOff(cuts);
    ASSERT_EQ(pieces.size(), 4u);
    // Not in the list until inserted; each piece stands where the one before it ends.
    EXPECT_EQ(text.Count(), 2);
    EXPECT_EQ(run.GetText().ToUtf8(), "A");
    float x = origin.x + run.GetWidth();
    std::vector<std::string> texts;
    for (const std::unique_ptr<CPhrase>& piece : pieces) {
        texts.push_back(piece->GetText().ToUtf8());
        EXPECT_EQ(piece->GetTextObject(), &text);
        EXPECT_NEAR(piece->GetOrigin().x, x, 1e-3);
        EXPECT_NEAR(piece->GetOrigin().y, origin.y, 1e-4);
        x += piece->GetWidth();
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"BC", "", "DEF", "G"}));
    EXPECT_NEAR(x - origin.x, whole, 1e-3);

    std::vector<TextObject::Insertion> insertions;
    insertions.push_back({&run, std::move(pieces)});
    text.InsertAfterEach(std::move(insertions));
    std::vector<std::string> order;
    for (int32_t i = 0; i < text.Count(); ++i)
        order.push_back(text.At(i)->GetText().ToUtf8());
    EXPECT_EQ(order, (std::vector<std::string>{"A", "BC", "", "DEF", "G", "Z"}));

    // Cuts out of order or past the end change nothing.
    CPhrase& last = *text.At(3);
    for (const std::vector<int32_t>& bad : {std::vector<int32_t>{2, 1}, std::vector<int32_t>{1, 4}}) {
        EXPECT_THROW(last.SplitOff(bad), ListError);
        EXPECT_EQ(last.GetText().ToUtf8(), "DEF");
    }
}

TEST(PhrasePlacing, DropTextObjectClips)
{
    TextPage page("q 0 0 50 50 re W n BT /F2 10 Tf (A) Tj (B) Tj ET Q");
    TextObject& text = page.Text();
    ASSERT_NE(text.GetClipList(), nullptr);
    ASSERT_NE(text.At(1)->GetState().clipList, nullptr);
    text.At(0)->DropTextObjectClips();
    EXPECT_EQ(text.GetClipList(), nullptr);
    EXPECT_EQ(text.At(0)->GetState().clipList, nullptr);
    EXPECT_EQ(text.At(1)->GetState().clipList, nullptr);
}
