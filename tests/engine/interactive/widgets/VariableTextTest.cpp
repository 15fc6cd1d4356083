// The laid-out text of a widget over a Courier 10 run (every character 6 points wide, a line
// 11.5 high): wrapping, shrinking, alignment, scrolling, the caret moves and hit tests, typing and
// deleting with undo under a maximum length, the selection drawn on a cairo canvas.
#include "engine/interactive/widgets/VariableText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/images/Image.h"
#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/io/Input_Buffer.h"
#include "tests/engine/content/canvas/FakeDevice.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

constexpr float kAdvance = 6.0f;
constexpr float kLine = 10.0f * VariableText::kLineSpacing;

// A text object of one Courier 10 run at (10, 30), as an appearance builder makes it from DA.
struct CourierRun
{
    CourierRun()
        : file({{30, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"}})
    {
        EXPECT_TRUE(file.opened);
        resources = std::make_shared<PageRepository>(file.document.GetRepository());
        PDFObjectDictionary dictionary;
        auto fonts = std::make_unique<PDFObjectDictionary>();
        fonts->Set(CAString("F1"), std::make_unique<PDFObjectReference>(30, 0));
        dictionary.Set(CAString("Font"), std::move(fonts));
        resources->Load(&dictionary);
        CMemory_Input_Buffer in(std::string("BT /F1 10 Tf 1 0 0 1 10 30 Tm (x) Tj ET\n"));
        OperatorList operators;
        CPDF_Content_Stream::ReadObjects(operators, in, file.document.GetFile());
        int32_t index = 0;
        content.LoadContent(operators, *resources, file.document.GetFile(), index);
        content.ForEachLeaf([&](PageElement& element) {
            if (!text && element.GetKind() == kElementTextObject)
                text = static_cast<TextObject*>(&element);
        });
        EXPECT_NE(text, nullptr);
    }

    AnnotatedFile file;
    std::shared_ptr<PageRepository> resources;
    PageElementSequence content;
    TextObject* text = nullptr;
};

// A box from x 10 of the width and height, its bottom at 0.
Rectangle Box(float width, float height)
{
    return Rectangle::ConstructFromValues(10.0f, height, 10.0f + width, 0.0f);
}

std::string Utf8(const CUString& text)
{
    return text.ToUtf8();
}

CUString U(const std::string& text)
{
    return CUString::FromUtf8(text);
}

// The lines as "text@x", spaces and CRs laid out as spaces.
std::vector<std::string> LinesOf(VariableText& field, TextObject& text)
{
    field.Layout();
    std::vector<std::string> lines;
    for (int32_t i = 0; i < text.Count(); ++i) {
        char x[32];
        std::snprintf(x, sizeof x, "@%g", static_cast<double>(text.At(i)->GetOrigin().x));
        lines.push_back(Utf8(text.At(i)->GetText()) + x);
    }
    return lines;
}

using Lines = std::vector<std::string>;

// A caret move from a place without a selection: caret and anchor end where it says.
struct CaretMove
{
    const char* name;
    int32_t from;
    std::function<void()> move;
    int32_t to;
};

void ExpectCaretMoves(VariableText& field, std::span<const CaretMove> moves)
{
    for (const CaretMove& move : moves) {
        SCOPED_TRACE(move.name);
        field.SetCaretPosition(move.from);
        field.SetSelectionAnchor(move.from);
        move.move();
        EXPECT_EQ(field.GetCaretPosition(), move.to);
        EXPECT_EQ(field.GetSelectionAnchor(), move.to);
    }
}

} // namespace

// Wrapping at the last space, or before the character that overflows; CR ends a line and stays
// at its end; every line placed by its own width, trailing space included.
TEST(VariableText, MultilineLayout)
{
    const struct
    {
        const char* name;
        const char* text;
        float width;
        bool multiline;
        int32_t alignment;
        Lines lines;
    } cases[] = {
        {"wrap inside the second word", "abc defgh", 36, true, 0, {"abc @10", "defgh@10"}},
        {"centred, the trailing space counted", "abc defgh", 36, true, 1, {"abc @16", "defgh@13"}},
        {"right", "abc defgh", 36, true, 2, {"abc @22", "defgh@16"}},
        {"Q 7 lays out left", "abc defgh", 36, true, 7, {"abc @10", "defgh@10"}},
        {"a line exactly as wide as the box", "abcdef", 36, true, 0, {"abcdef@10"}},
        {"one long word breaks before the overflowing character",
         "abcdefghij",
         36,
         true,
         0,
         {"abcdef@10", "ghij@10"}},
        {"the only space first", " abcdefg", 36, true, 0, {" abcde@10", "fg@10"}},
        {"CR in multiline", "ab\rcd", 60, true, 2, {"ab @52", "cd@58"}},
        {"CR and two wraps", "ab\rcd efgh ij", 36, true, 0, {"ab @10", "cd @10", "efgh @10", "ij@10"}},
        {"CR in a single line is a space", "ab\rcd", 60, false, 0, {"ab cd@10"}},
        {"a control character is a space", "a\tb", 60, false, 0, {"a b@10"}},
        {"empty", "", 60, true, 1, {"@40"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CourierRun run;
        VariableText field;
        field.Init(run.text, U(c.text), Box(c.width, 100.0f), c.multiline, c.alignment);
        EXPECT_EQ(LinesOf(field, *run.text), c.lines);
        // Every further line one line height below the one before.
        for (int32_t i = 1; i < run.text->Count(); ++i)
            EXPECT_NEAR(run.text->At(i - 1)->GetOrigin().y - run.text->At(i)->GetOrigin().y, kLine, 1e-4);
        EXPECT_EQ(field.GetLineStart(run.text->Count()), static_cast<int32_t>(std::string(c.text).size()));
    }
}

// A single line too wide for its box is shrunk evenly to the box's width; every single line is
// centred vertically in the box; a password shows stars.
TEST(VariableText, SingleLineShrinksAndCentres)
{
    CourierRun run;
    VariableText field;
    field.Init(run.text, U("abcdefghij"), Box(30.0f, 20.0f), false, 0);
    field.Layout();
    ASSERT_EQ(run.text->Count(), 1);
    const CPhrase& line = *run.text->At(0);
    float a, b, c, d, e, f;
    line.GetState().ctm.GetValues(a, b, c, d, e, f);
    EXPECT_FLOAT_EQ(a, d);
    EXPECT_LT(a, 1.0f);
    const Rectangle bounds = line.GetBoundingRect();
    EXPECT_NEAR(bounds.x2 - bounds.x1, 30.0f, 0.01f);
    EXPECT_NEAR((bounds.y1 + bounds.y2) / 2.0f, 10.0f, 0.01f);

    // A shorter text lays out at full size again, centred the same way.
    field.SetText(U("abc"));
    field.SetPasswordMode(true);
    EXPECT_EQ(LinesOf(field, *run.text), Lines({"***@10"}));
    run.text->At(0)->GetState().ctm.GetValues(a, b, c, d, e, f);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(d, 1.0f);
    const Rectangle full = run.text->At(0)->GetBoundingRect();
    EXPECT_NEAR((full.y1 + full.y2) / 2.0f, 10.0f, 0.01f);
}

// A comb sets each character in a run of its own, centred in its cell of the box (the width cut
// into as many cells as the limit allows characters) whatever the alignment, all on one baseline
// 0.3 sizes below the box's middle; the caret and hits go by cell, and nothing scrolls. Without
// a limit, on several lines or for a password it is no comb.
TEST(VariableText, ACombSetsOneCharacterInEachCell)
{
    const struct
    {
        const char* name;
        const char* text;
        uint32_t limit;
        bool multiline;
        bool password;
        Lines lines;
    } cases[] = {
        {"the first cells", "abc", 5, false, false, {"a@13", "b@25", "c@37"}},
        {"every cell, the text cut to them",
         "abcdefg",
         5,
         false,
         false,
         {"a@13", "b@25", "c@37", "d@49", "e@61"}},
        {"a space keeps its cell", "a c", 5, false, false, {"a@13", " @25", "c@37"}},
        {"no limit", "abc", VariableText::kNoLimit, false, false, {"abc@52"}},
        {"several lines", "abc", 5, true, false, {"abc@52"}},
        {"a password", "abc", 5, false, true, {"***@52"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CourierRun run;
        VariableText field;
        field.Init(run.text, CUString(), Box(60.0f, 20.0f), c.multiline, 2);
        field.SetMaxLength(c.limit);
        field.SetComb(true);
        field.SetPasswordMode(c.password);
        field.SetText(U(c.text));
        EXPECT_EQ(LinesOf(field, *run.text), c.lines);
        // A comb's baseline 0.3 sizes below the box's middle; a single line's box centred.
        for (int32_t i = 0; i < run.text->Count() && !c.multiline; ++i) {
            const Rectangle bounds = run.text->At(i)->GetBoundingRect();
            if (c.lines.size() > 1)
                EXPECT_NEAR(run.text->At(i)->GetOrigin().y, 7.0f, 0.01f) << i;
            else
                EXPECT_NEAR((bounds.y1 + bounds.y2) / 2.0f, 10.0f, 0.01f) << i;
        }
    }

    CourierRun run;
    VariableText field;
    field.Init(run.text, CUString(), Box(60.0f, 20.0f), false, 0);
    field.SetMaxLength(5);
    field.SetComb(true);
    field.SetText(U("abc"));
    ASSERT_EQ(LinesOf(field, *run.text), Lines({"a@13", "b@25", "c@37"}));
    const float y = run.text->At(0)->GetOrigin().y + 2.0f;
    EXPECT_EQ(field.HitTest({26.0f, y}), 1); // the left half of "b"
    EXPECT_EQ(field.HitTest({30.0f, y}), 2); // its right half
    EXPECT_EQ(field.HitTest({40.0f, y}), 3); // after "c"
    field.SetCaretPosition(2);
    EXPECT_NEAR(field.GetCaretRect().x1, 37.0f, 1e-4);
    field.MoveCaretRight(false);
    EXPECT_EQ(field.GetCaretPosition(), 3);
    // Typing fills the next cells up to the limit; nothing scrolled.
    field.InsertText(U("def"));
    EXPECT_EQ(LinesOf(field, *run.text), Lines({"a@13", "b@25", "c@37", "d@49", "e@61"}));
    EXPECT_NEAR(run.text->At(0)->GetOrigin().y + 2.0f, y, 1e-4);
}

// The maximum length, typing and deleting, undo and redo.
TEST(VariableText, TypingUnderAMaximumLengthWithUndo)
{
    CourierRun run;
    VariableText field;
    field.Init(run.text, U("abc"), Box(100.0f, 20.0f), false, 0);
    EXPECT_EQ(field.GetMaxLength(), VariableText::kNoLimit);
    field.SetMaxLength(5);
    field.SetCaretPosition(3);
    field.SetSelectionAnchor(3);

    struct Step
    {
        const char* name;
        std::function<void()> act;
        const char* text;
        int32_t caret;
    };
    const Step steps[] = {
        {"typing four into room for two keeps two", [&] { field.InsertText(U("defg")); }, "abcde", 5},
        {"undo takes out the two", [&] { field.Undo(); }, "abc", 3},
        {"redo puts them back", [&] { field.Redo(); }, "abcde", 5},
        {"a full text ignores typing", [&] { field.InsertText(U("x")); }, "abcde", 5},
        {"undo of that keystroke removes nothing", [&] { field.Undo(); }, "abcde", 5},
        {"a tighter limit cuts", [&] { field.SetMaxLength(2); }, "ab", 5},
        {"0 lifts the limit",
         [&] {
             field.SetMaxLength(0);
             field.MoveCaretToEnd(false);
             field.InsertText(U("123456"));
         },
         "ab123456", 8},
        {"a looser limit cuts nothing", [&] { field.SetMaxLength(20); }, "ab123456", 8},
        {"backspace", [&] { field.DeleteText(true); }, "ab12345", 7},
        {"delete inside",
         [&] {
             field.SetCaretPosition(0);
             field.SetSelectionAnchor(0);
             field.DeleteText(false);
         },
         "b12345", 0},
        {"undo of the delete", [&] { field.Undo(); }, "ab12345", 1},
        {"backspace at the start deletes nothing",
         [&] {
             field.SetCaretPosition(0);
             field.SetSelectionAnchor(0);
             field.DeleteText(true);
         },
         "ab12345", 0},
        {"and emptied the redo stack", [&] { field.Redo(); }, "ab12345", 0},
        {"delete at the end deletes nothing",
         [&] {
             field.MoveCaretToEnd(false);
             field.DeleteText(false);
         },
         "ab12345", 7},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(Utf8(field.GetText()), step.text);
        EXPECT_EQ(field.GetCaretPosition(), step.caret);
    }
}

// The limit counts characters: a character beyond the BMP (two UTF-16 units) counts once and is
// never cut in two, whether the text is set, typed or cut by a tighter limit.
TEST(VariableText, TheLimitCountsCharactersAndKeepsSurrogatePairsWhole)
{
    const std::u16string smile = u"\U0001F600";
    struct Case
    {
        const char* name;
        uint32_t limit;
        std::u16string set;   // the text set under the limit
        std::u16string typed; // then typed at the end
        uint32_t tighter;     // then a tighter limit; 0 for none
        std::u16string expected;
    };
    const Case cases[] = {
        {"a pair at the boundary stays", 3, u"ab" + smile + u"c", u"", 0, u"ab" + smile},
        {"a pair past the boundary goes whole", 2, u"ab" + smile, u"", 0, u"ab"},
        {"pairs count once each", 4, smile + smile + smile, u"xyz", 0, smile + smile + smile + u"x"},
        {"typing a pair into room for one", 3, u"ab", smile + u"c", 0, u"ab" + smile},
        {"typing a pair into no room", 2, u"ab", smile, 0, u"ab"},
        {"a tighter limit keeps the pair before it", 10, u"a" + smile + u"bc", u"", 2, u"a" + smile},
        {"a tighter limit on the pair's second half", 10, u"ab" + smile + u"c", u"", 3, u"ab" + smile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CourierRun run;
        VariableText field;
        field.Init(run.text, CUString(), Box(100.0f, 20.0f), false, 0);
        field.SetMaxLength(c.limit);
        field.SetText(CUString(c.set));
        field.MoveCaretToEnd(false);
        if (!c.typed.empty())
            field.InsertText(CUString(c.typed));
        if (c.tighter != 0)
            field.SetMaxLength(c.tighter);
        EXPECT_EQ(std::u16string(field.GetText().View()), c.expected);
    }
}

// A character beyond the BMP (two UTF-16 units) in a font that has it: one symbol of the layout,
// which the caret, the hit test, deleting, the selection, wrapping and a comb all take whole.
TEST(VariableText, APairOfSurrogatesIsOneCharacterOfTheLayout)
{
    const std::string fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    CourierRun run;
    PDFObjectName request{CAString(fontFile)};
    auto font = std::dynamic_pointer_cast<FontResource>(
        run.file.document.GetRepository()->GetResource(&request, ERK_Font, 0));
    ASSERT_NE(font, nullptr);
    CZelk_Font made = CZelk_Font::ConstructFromResource(CAString("F2"), font);
    made.SetSize(10.0f);
    run.text->At(0)->SetFont(made);

    const std::u16string smile = u"\U0001F600";
    const std::u16string text = u"a" + smile + u"b" + smile; // units: a 0, smile 1-2, b 3, smile 4-5
    VariableText field;
    field.Init(run.text, CUString(text), Box(200.0f, 20.0f), false, 0);
    field.Layout();
    const CPhrase& line = *run.text->At(0);
    ASSERT_EQ(line.GetSymbolCount(), 4);
    EXPECT_EQ(std::u16string(line.GetText().View()), text);
    // The emoji's glyph is drawn: it has a glyph and takes room.
    EXPECT_NE(line.GetSymbol(1).glyphId, 0u);
    const Rectangle emoji = line.GetSymbolRect(1);
    ASSERT_GT(emoji.x2 - emoji.x1, 3.0f);

    const CaretMove moves[] = {
        {"right over a pair", 1, [&] { field.MoveCaretRight(false); }, 3},
        {"left over a pair", 3, [&] { field.MoveCaretLeft(false); }, 1},
        {"right over the last pair to the end", 4, [&] { field.MoveCaretRight(false); }, 6},
        {"left from the end over the last pair", 6, [&] { field.MoveCaretLeft(false); }, 4},
        {"line end of the only line", 0, [&] { field.MoveCaretToLineEnd(false); }, 6},
    };
    ExpectCaretMoves(field, moves);

    // The hit test: the emoji's left half is before it, its right half after it.
    const float y = line.GetOrigin().y + 2.0f;
    EXPECT_EQ(field.HitTest({emoji.x1 + 1.0f, y}), 1);
    EXPECT_EQ(field.HitTest({emoji.x2 - 1.0f, y}), 3);
    EXPECT_EQ(field.HitTest({199.0f, y}), 6);
    // The caret at the pair is its box; after the last one a zero-width box at its right.
    field.SetCaretPosition(1);
    EXPECT_NEAR(field.GetCaretRect().x1, emoji.x1, 1e-4);
    field.SetCaretPosition(6);
    EXPECT_NEAR(field.GetCaretRect().x1, line.GetSymbolRect(3).x2, 1e-4);

    // The selection holds the pair whole and inverts its glyph's box.
    field.SetSelectionAnchor(0);
    field.SetCaretPosition(3);
    EXPECT_EQ(std::u16string(field.GetSelectedText().View()), u"a" + smile);
    std::shared_ptr<Image> image = Image::Create(220, 40, PixelFormat::Argb32);
    CairoCanvas canvas(image);
    canvas.Clear(0xFFFFFFFFu);
    field.DrawSelection(canvas);
    auto inverted = [&](float x) {
        return Zelk::Test::PixelAt(image->GetSurface().get(), static_cast<int>(x),
                                   static_cast<int>(line.GetOrigin().y + 2.0f)) == 0xFF000000u;
    };
    EXPECT_TRUE(inverted((emoji.x1 + emoji.x2) / 2.0f));
    EXPECT_FALSE(inverted(line.GetSymbolRect(2).x2 + 2.0f));

    // Deleting takes the pair whole, backward and forward, and undo puts it back.
    const struct
    {
        const char* name;
        int32_t caret;
        bool backward;
        std::u16string left;
        int32_t caretAfter;
    } deletions[] = {
        {"backward after a pair", 3, true, u"ab" + smile, 1},
        {"forward before a pair", 1, false, u"ab" + smile, 1},
        {"backward at the end", 6, true, u"a" + smile + u"b", 4},
    };
    for (const auto& deletion : deletions) {
        SCOPED_TRACE(deletion.name);
        field.SetCaretPosition(deletion.caret);
        field.SetSelectionAnchor(deletion.caret);
        field.DeleteText(deletion.backward);
        EXPECT_EQ(std::u16string(field.GetText().View()), deletion.left);
        EXPECT_EQ(field.GetCaretPosition(), deletion.caretAfter);
        EXPECT_EQ(run.text->At(0)->GetSymbolCount(), 3);
        field.Undo();
        EXPECT_EQ(std::u16string(field.GetText().View()), text);
    }

    // Wrapped onto lines of two emoji each: lines start between pairs.
    VariableText wrapped;
    wrapped.Init(run.text, CUString(smile + smile + smile + smile + smile),
                 Box(2.5f * (emoji.x2 - emoji.x1), 5 * kLine), true, 0);
    ASSERT_EQ(wrapped.GetLineCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(run.text->At(i)->GetSymbolCount(), i < 2 ? 2 : 1);
        EXPECT_EQ(wrapped.GetLineStart(i), 4 * i);
    }
    EXPECT_EQ(wrapped.GetLineEnd(0), 2);

    // A comb gives the pair one cell.
    VariableText comb;
    comb.Init(run.text, CUString(u"a" + smile + u"b"), Box(90.0f, 20.0f), false, 0);
    comb.SetMaxLength(3);
    comb.SetComb(true);
    comb.Layout();
    ASSERT_EQ(run.text->Count(), 3);
    EXPECT_EQ(std::u16string(run.text->At(1)->GetText().View()), smile);
    const Rectangle cell = run.text->At(1)->GetBoundingRect();
    EXPECT_EQ(comb.HitTest({(cell.x1 + cell.x2) / 2.0f + 1.0f, (cell.y1 + cell.y2) / 2.0f}), 3);
}

// Two fonts on a line: each stretch of one font is a run of its own, placed after the one before;
// lines, the caret, the hit test and the selection go across the runs as across one.
TEST(VariableText, CharactersOfTwoFontsAreRunsOfALine)
{
    CourierRun run;
    PDFObjectName request{CAString("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")};
    auto font = std::dynamic_pointer_cast<FontResource>(
        run.file.document.GetRepository()->GetResource(&request, ERK_Font, 0));
    ASSERT_NE(font, nullptr);
    const CZelk_Font courier = run.text->At(0)->GetTextState().GetFont();
    const CZelk_Font made = CZelk_Font::ConstructFromResource(CAString("F2"), font);
    const std::u16string smile = u"\U0001F600";

    // One line: "ab" in Courier, the emoji in the made font, "c" in Courier again.
    VariableText field;
    field.Init(run.text, CUString(u"ab" + smile + u"c"), Box(200.0f, 20.0f), false, 0);
    field.SetFonts({courier, made});
    field.Layout();
    std::vector<std::u16string> runs;
    for (int32_t i = 0; i < run.text->Count(); ++i)
        runs.emplace_back(run.text->At(i)->GetText().View());
    EXPECT_EQ(runs, (std::vector<std::u16string>{u"ab", smile, u"c"}));
    ASSERT_EQ(run.text->Count(), 3);
    EXPECT_EQ(field.GetLineCount(), 1);
    const CPhrase& emojiRun = *run.text->At(1);
    EXPECT_EQ(emojiRun.GetTextState().GetFont().GetFont(), font);
    EXPECT_EQ(run.text->At(2)->GetTextState().GetFont().GetFont(), courier.GetFont());
    EXPECT_NEAR(emojiRun.GetOrigin().x, 10.0f + 2 * kAdvance, 1e-3);
    const Rectangle emoji = emojiRun.GetSymbolRect(0);
    EXPECT_NEAR(run.text->At(2)->GetOrigin().x, emoji.x2, 1e-3);
    EXPECT_NE(emojiRun.GetSymbol(0).glyphId, 0u);

    const float y = run.text->At(0)->GetOrigin().y + 2.0f;
    const struct
    {
        float x;
        int32_t index;
        // The right half of the line's last character keeps the caret before it, as on one font's line.
    } hits[] = {{11, 0}, {21, 2}, {emoji.x2 - 1.0f, 4}, {emoji.x2 + 1.0f, 4}, {emoji.x2 + 5.0f, 4}, {150, 5}};
    for (const auto& hit : hits)
        EXPECT_EQ(field.HitTest({hit.x, y}), hit.index) << hit.x;
    const CaretMove moves[] = {
        {"right into the other font", 2, [&] { field.MoveCaretRight(false); }, 4},
        {"left back over it", 4, [&] { field.MoveCaretLeft(false); }, 2},
        {"line end", 0, [&] { field.MoveCaretToLineEnd(false); }, 5},
    };
    ExpectCaretMoves(field, moves);
    field.SetCaretPosition(4);
    EXPECT_NEAR(field.GetCaretRect().x1, emoji.x2, 1e-3);

    // The selection inverts characters of both fonts.
    field.SetSelectionAnchor(1);
    field.SetCaretPosition(5);
    EXPECT_EQ(std::u16string(field.GetSelectedText().View()), u"b" + smile + u"c");
    std::shared_ptr<Image> image = Image::Create(220, 40, PixelFormat::Argb32);
    CairoCanvas canvas(image);
    canvas.Clear(0xFFFFFFFFu);
    field.DrawSelection(canvas);
    auto inverted = [&](float x) {
        return Zelk::Test::PixelAt(image->GetSurface().get(), static_cast<int>(x), static_cast<int>(y)) ==
               0xFF000000u;
    };
    EXPECT_FALSE(inverted(13));
    EXPECT_TRUE(inverted((emoji.x1 + emoji.x2) / 2.0f));
    EXPECT_TRUE(inverted(emoji.x2 + 3.0f));

    // Wrapped at the last space across the fonts: "ab " + emoji, then "cd".
    VariableText wrapped;
    wrapped.Init(run.text, CUString(u"ab " + smile + u" cd"),
                 Box(3 * kAdvance + (emoji.x2 - emoji.x1) + 4.0f, 4 * kLine), true, 0);
    wrapped.SetFonts({courier, made});
    ASSERT_EQ(wrapped.GetLineCount(), 2);
    EXPECT_EQ(wrapped.GetLineStart(1), 6);
    EXPECT_EQ(wrapped.GetLineEnd(0), 5);
    EXPECT_NEAR(run.text->At(run.text->Count() - 1)->GetOrigin().y, run.text->At(0)->GetOrigin().y - kLine,
                1e-3);
    wrapped.SetCaretPosition(1);
    wrapped.SetSelectionAnchor(1);
    wrapped.MoveCaretDown(false);
    EXPECT_EQ(wrapped.GetCaretPosition(), 7);

    // A comb's cell takes the font of its character.
    VariableText comb;
    comb.Init(run.text, CUString(u"a" + smile + u"b"), Box(90.0f, 20.0f), false, 0);
    comb.SetFonts({courier, made});
    comb.SetMaxLength(3);
    comb.SetComb(true);
    comb.Layout();
    ASSERT_EQ(run.text->Count(), 3);
    EXPECT_EQ(run.text->At(0)->GetTextState().GetFont().GetFont(), courier.GetFont());
    EXPECT_EQ(run.text->At(1)->GetTextState().GetFont().GetFont(), font);
    EXPECT_NE(run.text->At(1)->GetSymbol(0).glyphId, 0u);
    EXPECT_EQ(run.text->At(2)->GetTextState().GetFont().GetFont(), courier.GetFont());
}

// Typing over a selection deletes it first: two undo steps.
TEST(VariableText, TypingOverASelectionIsTwoUndoSteps)
{
    CourierRun run;
    VariableText field;
    field.Init(run.text, U("abcd"), Box(100.0f, 20.0f), false, 0);
    field.SetSelectionAnchor(3);
    field.SetCaretPosition(1);
    EXPECT_EQ(Utf8(field.GetSelectedText()), "bc");
    field.InsertText(U("x"));
    EXPECT_EQ(Utf8(field.GetText()), "axd");
    EXPECT_EQ(field.GetCaretPosition(), 2);
    EXPECT_EQ(field.GetSelectionAnchor(), 2);
    field.Undo();
    EXPECT_EQ(Utf8(field.GetText()), "ad");
    field.Undo();
    EXPECT_EQ(Utf8(field.GetText()), "abcd");
    EXPECT_EQ(field.GetCaretPosition(), 3);
    // Typed with no caret placed yet, the text goes to the end, and Undo finds it there.
    VariableText fresh;
    fresh.Init(run.text, U("ab"), Box(100.0f, 20.0f), false, 0);
    fresh.InsertText(U("cd"));
    EXPECT_EQ(Utf8(fresh.GetText()), "abcd");
    fresh.Undo();
    EXPECT_EQ(Utf8(fresh.GetText()), "ab");
}

// Six lines in a box that fits four: scrollable; the caret on the sixth line scrolls it into
// view, the caret back on the first scrolls back.
TEST(VariableText, ScrollingByWholeLines)
{
    CourierRun run;
    VariableText field;
    field.Init(run.text, U("a\rb\rc\rd\re\rf"), Box(60.0f, 4 * kLine), true, 0);
    EXPECT_EQ(field.GetLineCount(), 6);
    EXPECT_EQ(field.GetVisibleLineCount(), 4);
    EXPECT_TRUE(field.IsScrollable());
    EXPECT_EQ(field.GetTopLine(), 0);
    const float firstAtTop = run.text->At(0)->GetOrigin().y;
    field.SetCaretPosition(10);
    EXPECT_EQ(field.GetTopLine(), 2);
    EXPECT_NEAR(run.text->At(0)->GetOrigin().y - firstAtTop, 2 * kLine, 1e-3);
    field.SetCaretPosition(0);
    EXPECT_EQ(field.GetTopLine(), 0);
    EXPECT_NEAR(run.text->At(0)->GetOrigin().y, firstAtTop, 1e-3);
    // Fewer lines again: the text is not scrollable and scrolls back to the top.
    field.SetCaretPosition(10);
    field.SetText(U("a\rb"));
    EXPECT_EQ(field.GetLineCount(), 2);
    EXPECT_FALSE(field.IsScrollable());
    EXPECT_EQ(field.GetTopLine(), 0);
    EXPECT_NEAR(run.text->At(0)->GetOrigin().y, firstAtTop, 1e-3);
}

// Hit tests on a wrapped text ("abc " over "defgh", box from x 10): halves of characters, the
// space that ends a line keeps the caret on its line, points beyond a line or beside the text.
TEST(VariableText, HitTestAndCaretMoves)
{
    CourierRun run;
    VariableText field;
    field.Init(run.text, U("abc defgh"), Box(36.0f, 3 * kLine), true, 0);
    ASSERT_EQ(LinesOf(field, *run.text), Lines({"abc @10", "defgh@10"}));
    const float first = run.text->At(0)->GetOrigin().y + 2.0f;
    const float second = first - kLine;
    const struct
    {
        float x, y;
        int32_t index;
    } hits[] = {
        {11, first, 0},  {15, first, 1},  {17, first, 1},  // left and right half of "a"
        {29, first, 3},  {33, first, 3},                   // both halves of the ending space
        {35, first, 3},  {80, first, 3},                   // beyond the first line
        {11, second, 4}, {39, second, 8}, {45, second, 9}, // the last line: the end after it
        {11, 90.0f, 9},                                    // no line there
    };
    for (const auto& hit : hits)
        EXPECT_EQ(field.HitTest({hit.x, hit.y}), hit.index) << hit.x << "," << hit.y;

    const CaretMove moves[] = {
        {"down keeps the column", 1, [&] { field.MoveCaretDown(false); }, 5},
        {"up keeps the column", 6, [&] { field.MoveCaretUp(false); }, 2},
        {"up on the first line does nothing", 2, [&] { field.MoveCaretUp(false); }, 2},
        {"down on the last line does nothing", 6, [&] { field.MoveCaretDown(false); }, 6},
        {"right at the end stays", 9, [&] { field.MoveCaretRight(false); }, 9},
        {"left at the start stays", 0, [&] { field.MoveCaretLeft(false); }, 0},
        {"line end before the space", 1, [&] { field.MoveCaretToLineEnd(false); }, 3},
        {"line end of the last line is the end", 5, [&] { field.MoveCaretToLineEnd(false); }, 9},
        {"line start", 7, [&] { field.MoveCaretToLineStart(false); }, 4},
    };
    ExpectCaretMoves(field, moves);
    // Extending keeps the anchor.
    field.SetCaretPosition(1);
    field.SetSelectionAnchor(1);
    field.MoveCaretDown(true);
    EXPECT_EQ(field.GetSelectionAnchor(), 1);
    EXPECT_EQ(Utf8(field.GetSelectedText()), "bc d");
    // The caret rectangle: its character's box, or a zero-width box after the last one.
    field.SetCaretPosition(1);
    EXPECT_NEAR(field.GetCaretRect().x1, 16.0f, 1e-4);
    field.SetCaretPosition(9);
    const Rectangle end = field.GetCaretRect();
    EXPECT_NEAR(end.x1, 40.0f, 1e-4);
    EXPECT_EQ(end.x1, end.x2);
}

// Without a run to lay out into, the run list's index error; a font size so small that the line
// counts leave 32 bits saturates them.
TEST(VariableText, NoRunAndTinyFontSizes)
{
    CourierRun run;
    TextObject empty(nullptr);
    VariableText field;
    field.Init(&empty, U("abc"), Box(60.0f, 20.0f), true, 0);
    EXPECT_THROW(field.Layout(), TextObject::Phrases::ZelkListException);
    EXPECT_THROW(field.SetCaretPosition(1), TextObject::Phrases::ZelkListException);
    EXPECT_THROW(field.SetTopLine(1), TextObject::Phrases::ZelkListException);

    CText_Params& state = run.text->At(0)->TextStateRef();
    CZelk_Font font = state.GetFont();
    font.SetSize(1e-30f);
    state.SetFont(font);
    VariableText tiny;
    tiny.Init(run.text, U("a\rb\rc"), Box(60.0f, 20.0f), true, 0);
    EXPECT_EQ(tiny.GetVisibleLineCount(), 2147483647);
    tiny.SetCaretPosition(4);
    EXPECT_EQ(tiny.GetTopLine(), 0);
    EXPECT_EQ(tiny.HitTest({11.0f, 90.0f}), 5);
}

// The selection is inverted character by character, on the visible lines only.
TEST(VariableText, DrawSelectionInvertsTheSelectedCharactersOfVisibleLines)
{
    CourierRun run;
    VariableText field;
    // Three lines of "abc" in a box of two.
    field.Init(run.text, U("abc\rabc\rabc"), Box(60.0f, 2 * kLine), true, 0);
    field.SetSelectionAnchor(1);
    field.SetCaretPosition(1);
    field.SetCaretPosition(11); // from "b" of the first line to the end; scrolls to the last
    field.SetTopLine(0);
    std::shared_ptr<Image> image = Image::Create(60, 40, PixelFormat::Argb32);
    CairoCanvas canvas(image);
    canvas.Clear(0xFFFFFFFFu);
    field.DrawSelection(canvas);
    auto inverted = [&](float x, float baseline) {
        return Zelk::Test::PixelAt(image->GetSurface().get(), static_cast<int>(x),
                                   static_cast<int>(baseline + 2.0f)) == 0xFF000000u;
    };
    const float y0 = run.text->At(0)->GetOrigin().y;
    const float y1 = run.text->At(1)->GetOrigin().y;
    EXPECT_FALSE(inverted(13, y0)); // "a"
    EXPECT_TRUE(inverted(19, y0));  // "b"
    EXPECT_TRUE(inverted(31, y0));  // the CR's space
    EXPECT_TRUE(inverted(13, y1));
    EXPECT_FALSE(inverted(45, y1));
    // The third line is below the box: nothing of it is inverted.
    const float y2 = run.text->At(2)->GetOrigin().y;
    ASSERT_GT(y2 + 2.0f, 0.0f);
    EXPECT_FALSE(inverted(13, y2));
    // Nothing selected, nothing drawn.
    canvas.Clear(0xFFFFFFFFu);
    field.SetSelectionAnchor(field.GetCaretPosition());
    field.DrawSelection(canvas);
    EXPECT_FALSE(inverted(19, y0));
}

// Random texts, boxes, limits and alignments: no failure, and the lines hold every character.
TEST(VariableText, RandomLayoutsKeepEveryCharacter)
{
    CourierRun run;
    std::mt19937 random(89);
    const std::u16string alphabet = u"ab cd\r\tefgh ijk  W";
    for (int round = 0; round < 300; ++round) {
        std::u16string text;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        VariableText field;
        field.Init(run.text, CUString(text),
                   Box(static_cast<float>(random() % 80), static_cast<float>(random() % 60)),
                   random() % 2 == 0, static_cast<int32_t>(random() % 4));
        if (random() % 3 == 0)
            field.SetMaxLength(random() % 30);
        field.SetCaretPosition(static_cast<int32_t>(random() % 45));
        field.SetSelectionAnchor(static_cast<int32_t>(random() % 45));
        field.InsertText(U("xy z"));
        field.MoveCaretDown(random() % 2 == 0);
        field.MoveCaretUp(false);
        field.DeleteText(random() % 2 == 0);
        SCOPED_TRACE(Utf8(field.GetText()));
        int32_t symbols = 0;
        for (int32_t i = 0; i < field.GetLineCount(); ++i)
            symbols += run.text->At(i)->GetSymbolCount();
        EXPECT_EQ(symbols, field.GetText().GetLength());
        EXPECT_EQ(field.GetLineStart(field.GetLineCount()), field.GetText().GetLength());
        if (field.GetMaxLength() != 0) {
            EXPECT_LE(static_cast<uint32_t>(field.GetText().GetLength()), field.GetMaxLength());
        }
    }
}
