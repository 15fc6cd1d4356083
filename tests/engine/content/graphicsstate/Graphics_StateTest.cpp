/*
 * Checks how graphics state parameter dictionaries are loaded, saved and applied to a drawing
 * state. StateObjects lays out a small document in which shared helper objects have fixed numbers
 * and the dictionaries under test follow from kFirstCase. Load then fetches one of them through
 * the document's repository, either from the dictionary itself or from a reference to it, and that
 * choice decides what saving returns. The tests look at the presence bits, the parsed values and
 * the written text, then at what ApplyTo, ApplyToTextState, WriteState and WritePlacement do with
 * a loaded state.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/content/colour/PDF_Function.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/graphicsstate/Graphics_State.h"
#include "engine/content/graphicsstate/SoftMask.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "tests/engine/content/elements/ElementsTestSupport.h"
#include "tests/engine/content/operators/OperatorTestSupport.h"
#include "tests/support/RaisedError.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// The case dictionaries spell these numbers out as text, such as "5 0 R" for kMask, so renumbering
// a constant means editing those strings too. Number 6 is taken by the mask's form stream.
constexpr uint32_t kFont = 3;
constexpr uint32_t kStateByReference = 4;
constexpr uint32_t kMask = 5;
constexpr uint32_t kFunction = 7;
constexpr uint32_t kDashArray = 8;
constexpr uint32_t kWidth = 9;
constexpr uint32_t kNotAnArray = 10;
// Each case's dictionary is object kFirstCase + its index.
constexpr uint32_t kFirstCase = 20;

// Each entry's enumerator is a bit position, not a mask: entries valued 0 and 3 would give 1 | 8 =
// 9. The result is compared for equality with GetPresent(), so an unexpected extra bit fails a
// case just as a missing one does.
uint32_t Bits(std::initializer_list<CGraphics_State::Entry> entries)
{
    uint32_t bits = 0;
    for (CGraphics_State::Entry entry : entries)
        bits |= uint32_t{1} << entry;
    return bits;
}

FixtureObjects StateObjects(const std::vector<std::string>& cases)
{
    FixtureObjects objects;
    // This assignment replaces the whole list, so the cases have to be appended after it.
    objects.objects = {
        {kFont, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"},
        {kStateByReference, "<</Type/ExtGState/CA 0.25>>"},
        {kMask, "<</Type/Mask/S/Luminosity/G 6 0 R>>"},
        {kFunction, "<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>"},
        {kDashArray, "[[4 2]1]"},
        {kWidth, "2.5"},
        {kNotAnArray, "<</A 1>>"},
    };
    // The group that kMask names in its G entry. It goes in the separate stream list because it
    // has a body as well as a dictionary.
    objects.streams = {{6, "/Type/XObject/Subtype/Form/BBox[0 0 10 10]", "0 0 10 10 re f"}};
    for (size_t i = 0; i < cases.size(); ++i)
        objects.objects.emplace_back(kFirstCase + static_cast<uint32_t>(i), cases[i]);
    return objects;
}

// The cast gives null when the repository returns nothing or a resource of another kind, which is
// why most callers assert on the result before using it.
std::shared_ptr<CGraphics_State> Load(StateDocument& doc, PDFObject* object)
{
    return std::dynamic_pointer_cast<CGraphics_State>(
        doc.Repository().GetResource(object, ERK_GraphicsState, 0));
}

struct LoadCase
{
    std::string dictionary;
    uint32_t bits;
    // May be empty, as in the case of mistyped entries, where only the bits and the saved text are
    // compared.
    std::function<void(const CGraphics_State&)> check;
    std::string saved; // what saving writes (through the reference it returns)
};

} // namespace

// Each dictionary gives its presence bits and values, and saves as a new dictionary of the
// entries present. Entries of a type they cannot be are skipped; numbers by reference resolve.
TEST(ExtGState, ReadsTheEntriesPresentAndSavesThem)
{
    using G = CGraphics_State;
    // The saved text is normalised, not copied: keys come out in byte order (CA before LW, and op
    // after RI), 3.0 becomes 3, and numbers or dash arrays given by reference are written in
    // place. Some entries set a bit yet are missing from the saved text: the transfer function,
    // the black generation and the font.
    const std::vector<LoadCase> cases = {
        {"<</Type/ExtGState/LW 2/CA 0.5>>", Bits({G::kLineWidth, G::kStrokeAlpha}),
         [](const G& s) {
             EXPECT_EQ(s.GetLineWidth(), 2.0f);
             EXPECT_EQ(s.GetStrokeAlpha(), 0.5f);
         },
         "<</CA 0.5/LW 2>>"},
        {"<</D[[3 2] 1]>>", Bits({G::kDash}),
         [](const G& s) {
             EXPECT_EQ(s.GetDashArray(), (std::vector<float>{3.0f, 2.0f}));
             EXPECT_EQ(s.GetDashPhase(), 1.0f);
         },
         "<</D[[3 2] 1]>>"},
        {"<</D[[3.0 2.0]1.0]>>", Bits({G::kDash}),
         [](const G& s) {
             EXPECT_EQ(s.GetDashArray(), (std::vector<float>{3.0f, 2.0f}));
         },
         "<</D[[3 2] 1]>>"},
        {"<</D 8 0 R>>", Bits({G::kDash}),
         [](const G& s) {
             // Object 8 holds the array, and saving writes its contents rather than "8 0 R".
             EXPECT_EQ(s.GetDashArray(), (std::vector<float>{4.0f, 2.0f}));
         },
         "<</D[[4 2] 1]>>"},
        {"<</RI/Foo>>", Bits({G::kRenderingIntent}), [](const G& s) { EXPECT_EQ(s.GetRenderingIntent(), 1); },
         "<</RI/RelativeColorimetric>>"},
        {"<</RI/Perceptual/OPM 1/op true>>",
         Bits({G::kRenderingIntent, G::kOverprintMode, G::kFillOverprint}),
         [](const G& s) { EXPECT_EQ(s.GetRenderingIntent(), 3); }, "<</OPM 1/RI/Perceptual/op true>>"},
        {"<</BM[/Multiply/Normal]>>", Bits({G::kBlendMode}),
         [](const G& s) { EXPECT_EQ(s.GetBlendMode(), 1); }, "<</BM/Multiply>>"},
        {"<</BM/Compatible>>", Bits({G::kBlendMode}), [](const G& s) { EXPECT_EQ(s.GetBlendMode(), 0); },
         "<</BM/Normal>>"},
        {"<</TR2/Default/TR 7 0 R/BG/Default>>", Bits({G::kTransfer, G::kBlackGeneration}),
         [](const G& s) {
             // TR2 is /Default here, yet the function from TR is the one kept. BG /Default counts
             // as present but holds no function.
             ASSERT_NE(s.GetTransfer(), nullptr);
             EXPECT_EQ(s.GetTransfer()->GetType(), CPDF_Function::kTypeExponent);
             EXPECT_EQ(s.GetBlackGeneration(), nullptr);
         },
         "<<>>"},
        {"<</SMask/None>>", Bits({G::kSoftMask}), [](const G& s) { EXPECT_EQ(s.GetSoftMask(), nullptr); },
         "<</SMask/None>>"},
        {"<</SMask 5 0 R/ca 0.75>>", Bits({G::kSoftMask, G::kFillAlpha}),
         [](const G& s) {
             ASSERT_NE(s.GetSoftMask(), nullptr);
             EXPECT_TRUE(s.GetSoftMask()->IsLuminosity());
         },
         "<</SMask 5 0 R/ca 0.75>>"},
        {"<</Font[3 0 R 12]/TK false>>", Bits({G::kFont, G::kTextKnockout}),
         [](const G& s) {
             ASSERT_NE(s.GetFont(), nullptr);
             // The font comes straight from the dictionary's array and not from a named resource,
             // so its name stays empty.
             EXPECT_TRUE(s.GetFont()->GetName().IsEmpty());
             EXPECT_NE(s.GetFont()->GetFont(), nullptr);
             EXPECT_EQ(s.GetFont()->GetSize(), 12.0f);
         },
         "<</TK false>>"},
        {"<</LW/Foo/LC 1.5/BM[1]/D[5 1]/SMask/Bogus/OP 1/SA true>>", Bits({G::kStrokeAdjustment}), nullptr,
         "<</SA true>>"},
        {"<</LW 9 0 R/ML 12/LJ 1/FL 3/SM 0.5/AIS true>>",
         Bits({G::kLineWidth, G::kMiterLimit, G::kLineJoin, G::kFlatness, G::kSmoothness, G::kAlphaIsShape}),
         [](const G& s) { EXPECT_EQ(s.GetLineWidth(), 2.5f); },
         "<</AIS true/FL 3/LJ 1/LW 2.5/ML 12/SM 0.5>>"},
    };
    std::vector<std::string> dictionaries;
    for (const LoadCase& c : cases)
        dictionaries.push_back(c.dictionary);
    StateDocument doc(StateObjects(dictionaries));
    for (size_t i = 0; i < cases.size(); ++i) {
        const LoadCase& c = cases[i];
        SCOPED_TRACE(c.dictionary);
        // Load takes a raw pointer, so this shared pointer keeps the dictionary alive during the
        // call. Passing the dictionary and not a reference is what makes Save produce a new
        // object.
        std::shared_ptr<PDFObject> dictionary = doc.document.Object(kFirstCase + static_cast<uint32_t>(i));
        std::shared_ptr<CGraphics_State> state = Load(doc, dictionary.get());
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->GetPresent(), c.bits);
        if (c.check)
            c.check(*state);
        EXPECT_EQ(WrittenThrough(doc.document.file, state->Save(doc.Repository())), c.saved);
    }
}

// A state loaded through a reference saves as that reference and adds nothing to the file.
TEST(ExtGState, LoadedThroughAReferenceSavesAsIt)
{
    StateDocument doc(StateObjects({}));
    PDFObjectReference reference(kStateByReference, 0);
    std::shared_ptr<CGraphics_State> state = Load(doc, &reference);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetStrokeAlpha(), 0.25f);
    // Taken before Save, so that an object added by saving would show as a higher next number.
    const uint32_t next = doc.document.file.GetObjectCache()->GetNextNumber();
    EXPECT_EQ(Written(state->Save(doc.Repository()).get()), "4 0 R");
    EXPECT_EQ(doc.document.file.GetObjectCache()->GetNextNumber(), next);
}

// D and Font have to be arrays, directly or by reference.
TEST(ExtGState, DashAndFontThatAreNoArraysAreErrors)
{
    // Each pair holds a dictionary and the error code expected: 74 when the entry itself is not an
    // array, 21 when it is a reference that leads to something else.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"<</D 5>>", 74}, {"<</Font/F1>>", 74}, {"<</D 10 0 R>>", 21}, {"<</Font 10 0 R>>", 21}};
    std::vector<std::string> dictionaries;
    for (const auto& c : cases)
        dictionaries.push_back(c.first);
    StateDocument doc(StateObjects(dictionaries));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        PDFObjectReference reference(kFirstCase + static_cast<uint32_t>(i), 0);
        const RaisedError error = CatchEngineError([&] { Load(doc, &reference); });
        EXPECT_EQ(error.code, cases[i].second);
        // The first case is the only D among those with code 74, so the choice of message depends
        // on the order of the list above.
        EXPECT_TRUE(error.HasLine(cases[i].second == 74 ? (i == 0 ? "Message: D" : "Message: Font")
                                                        : "Message: Reference is not Array"))
            << error.text;
        // A load that fails must leave no entry under its object number in the graphics state
        // cache.
        EXPECT_TRUE(doc.Repository().GetGraphicsStates().GetCache().count(kFirstCase +
                                                                          static_cast<uint32_t>(i)) == 0);
    }
}

// Applying copies only what is present: the rest of the state stays as it was.
TEST(ExtGState, ApplyingChangesOnlyThePresentEntries)
{
    StateDocument doc(
        StateObjects({"<</LW 2/CA 0.5>>", "<</SMask 5 0 R>>", "<</SMask/None/Font[3 0 R 12]/TK false>>"}));
    GraphicsState state = doc.DefaultState();
    // These two values are absent from the first dictionary, so resetting them while applying it
    // would show.
    state.fillAlpha = 0.3f;
    state.dashArray = {1.0f};
    Load(doc, doc.document.Object(kFirstCase).get())->ApplyTo(state);
    GraphicsState expected = doc.DefaultState();
    expected.fillAlpha = 0.3f;
    expected.dashArray = {1.0f};
    expected.lineWidth = 2.0f;
    expected.strokeAlpha = 0.5f;
    EXPECT_EQ(state.lineWidth, expected.lineWidth);
    EXPECT_EQ(state.strokeAlpha, expected.strokeAlpha);
    EXPECT_EQ(state.fillAlpha, expected.fillAlpha);
    EXPECT_EQ(state.dashArray, expected.dashArray);
    EXPECT_EQ(state.miterLimit, expected.miterLimit);
    EXPECT_EQ(state.blendMode, expected.blendMode);

    // SMask /None ends the mask in force; Font and TK go to the text state only.
    PDFObjectReference masked(kFirstCase + 1, 0);
    // A mask has to be in force first, or the later check for null would prove nothing.
    Load(doc, &masked)->ApplyTo(state);
    ASSERT_NE(state.softMask, nullptr);
    // None loads as a null mask with its presence bit set, so the null is applied as a value.
    std::shared_ptr<CGraphics_State> none = Load(doc, doc.document.Object(kFirstCase + 2).get());
    none->ApplyTo(state);
    EXPECT_EQ(state.softMask, nullptr);
    CText_Params text;
    none->ApplyToTextState(text);
    EXPECT_TRUE(text.GetFont().GetName().IsEmpty());
    EXPECT_EQ(text.GetFont().GetFont(), none->GetFont()->GetFont());
    EXPECT_EQ(text.GetFont().GetSize(), 12.0f);
    EXPECT_FALSE(text.GetFlag());
}

// Every state the mask is applied to gets its own matrix (the CTM in force), sharing the loaded
// mask: applying the same ExtGState under another CTM moves no earlier state's mask.
TEST(ExtGState, EachStateKeepsItsOwnSoftMaskMatrix)
{
    StateDocument masked(StateObjects({"<</SMask 5 0 R>>"}));
    std::shared_ptr<CGraphics_State> gs = Load(masked, masked.document.Object(kFirstCase).get());
    GraphicsState first = masked.DefaultState();
    first.ctm.SetValues(1, 0, 0, 1, 10, 20);
    GraphicsState second = masked.DefaultState();
    second.ctm.SetValues(2, 0, 0, 2, 0, 0);
    gs->ApplyTo(first);
    // Both states are applied before either is checked: a matrix kept in the shared mask would
    // make the first state read 2 0 0 2 0 0 instead of 1 0 0 1 10 20.
    gs->ApplyTo(second);
    ASSERT_NE(first.softMask, nullptr);
    ASSERT_NE(second.softMask, nullptr);
    EXPECT_EQ(first.softMask->GetMatrix(), Matrix(1, 0, 0, 1, 10, 20));
    EXPECT_EQ(second.softMask->GetMatrix(), Matrix(2, 0, 0, 2, 0, 0));
    // The comparison disregards the matrix, since the two differ at this point.
    EXPECT_TRUE(first.softMask->IsSameMask(*second.softMask));
    EXPECT_TRUE(gs->GetSoftMask()->GetMatrix().IsIdentity());

    // A mask placed by a matrix is left out of the state written at the stream's level: each
    // element sets it inside its own q, under the cm of the mask's matrix.
    GraphicsStateStack stack;
    OperatorList operators;
    first.WriteState(operators, masked.resources, stack, masked.document.file);
    second.WriteState(operators, masked.resources, stack, masked.document.file);
    EXPECT_EQ(Written(operators), "");
    OperatorList placed;
    // The cm must precede the gs, because a soft mask is placed by the matrix in force when gs
    // sets it.
    first.WritePlacement(placed, masked.resources, first.ctm);
    EXPECT_EQ(Written(placed), "1 0 0 1 10 20 cm\n/Gs0 gs\n");
}
