/*
 * Checks how a text state becomes operators. WriteOperators compares the state with the one
 * recorded in the top entry of a graphics state stack, writes the values that differ and records
 * the new state there, so a test that needs a previous state writes one first on the same stack.
 * Fonts are compared by resource as well as by name and size, and the page resources decide the
 * name that is written. The tests look at the operator text, at the stack and at the state, which
 * the call may rename.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/operators/Text_Operators.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/text/Text_Params.h"
#include "tests/engine/content/resources/ResourceTestSupport.h"
#include "tests/support/RaisedError.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// A page whose resources name two fonts, F1 and F2.
std::string FontsFile()
{
    // Object 2 is the resource dictionary. Objects 3 and 4 have the same content but are separate
    // objects, so that F1 and F2 are different font resources although both are Helvetica.
    FixtureObjects content;
    content.objects = {
        {2, "<</Font<</F1 3 0 R/F2 4 0 R>>>>"},
        {3, "<</Type/Font/BaseFont/Helvetica>>"},
        {4, "<</Type/Font/BaseFont/Helvetica>>"},
    };
    return WriteFixture(content);
}

// Members are built in the order they are declared, and resources takes its pointer from document,
// so document has to stand before it.
struct Page
{
    ScopedTestFonts fonts;
    TestDocument document{FontsFile()};
    PageRepository resources{document.repository.get()};

    Page()
    {
        PDFObjectReference pageResources(2, 0);
        resources.Load(&pageResources);
    }

    std::shared_ptr<FontResource> Font(const char* name)
    {
        // The cast gives null when the name leads to no resource or to one that is not a font.
        return std::dynamic_pointer_cast<FontResource>(resources.GetResource(CAString(name), ERK_Font));
    }
    CZelk_Font Named(const char* name, float size)
    {
        CZelk_Font font = CZelk_Font::ConstructFromResource(CAString(name), Font(name));
        font.SetSize(size);
        return font;
    }
};

// Nothing is put between the operators here, so the line ends in the expected texts come from the
// operators themselves.
std::string Written(const OperatorList& operators)
{
    CMemory_Output_Buffer out;
    for (const auto& op : operators)
        op->Write(out);
    return out.GetData();
}

std::vector<EPOP> Types(const OperatorList& operators)
{
    std::vector<EPOP> types;
    for (const auto& op : operators)
        types.push_back(op->GetType());
    return types;
}

// The text state of the stack's top entry; null when it has none.
const CText_Params* TopText(const GraphicsStateStack& stack)
{
    // The state still belongs to the stack entry, so the pointer is for use only while that entry
    // stays as it is.
    return stack.Top() ? stack.Top()->textState.get() : nullptr;
}

TEST(ZelkFont, TakesNameAndSizeOfTfOnly)
{
    // A Tf operator carries just a name and a size. The resource stays null until someone looks
    // the name up and attaches it, as the test loader does for Tf.
    const CZelk_Font font(CPOP_Tf(CAString("F3"), 10.5f));
    EXPECT_EQ(font.GetName().Str(), "F3");
    EXPECT_EQ(font.GetSize(), 10.5f);
    EXPECT_EQ(font.GetFont(), nullptr);

    // Any other operator is refused, even one like Tc that also carries a number.
    const RaisedError error = CatchEngineError([] { CZelk_Font font(CPOP_Tc(1.0f)); });
    EXPECT_EQ(error.code, 58);
    EXPECT_TRUE(error.HasLine("Message: CZelk_Font constructing")) << error.text;
}

// A state that never had a font selects none: no Tf, nothing written, but the stack takes it.
TEST(TextStateWriting, DefaultStateOnFreshStackSelectsNoFont)
{
    Page page;
    GraphicsStateStack stack;
    CText_Params state;
    OperatorList operators;
    CText_Params::WriteOperators(page.resources, state, operators, stack);
    EXPECT_EQ(Types(operators), std::vector<EPOP>{});
    EXPECT_EQ(Written(operators), "");
    // A new stack already holds one entry, so a count of 1 means that the state was recorded in
    // that entry and not pushed on top of it.
    EXPECT_EQ(stack.GetCount(), 1u);
    ASSERT_NE(TopText(stack), nullptr);
}

TEST(TextStateWriting, WithoutPreviousStateWritesEveryValueOffItsDefault)
{
    Page page;
    GraphicsStateStack stack;
    CText_Params state;
    state.SetFont(page.Named("F1", 12.0f));
    state.SetCharacterSpacing(0.5f);
    state.SetWordSpacing(1.0f);
    state.SetHorizontalScaling(90.0f);
    state.SetLeading(14.0f);
    state.SetRenderingMode(3);
    state.SetRise(-2.0f);
    OperatorList operators;
    CText_Params::WriteOperators(page.resources, state, operators, stack);
    // All seven values are off their defaults, and the operators follow a fixed order with the
    // font first and the rise last.
    EXPECT_EQ(Written(operators), "/F1 12 Tf\n0.5 Tc\n1 Tw\n90 Tz\n14 TL\n3 Tr\n-2 Ts\n");
}

TEST(TextStateWriting, OverPreviousStateWritesOnlyWhatDiffers)
{
    Page page;
    CText_Params previous;
    previous.SetFont(page.Named("F1", 12.0f));

    // The change is applied to a copy of the previous state, and the text is the whole output
    // expected for it, empty when nothing is to be written.
    struct Case
    {
        const char* label;
        std::function<void(CText_Params&)> change;
        std::string text;
    };
    const Case cases[] = {
        {"nothing", [](CText_Params&) {}, ""},
        {"Tc", [](CText_Params& s) { s.SetCharacterSpacing(0.5f); }, "0.5 Tc\n"},
        {"size", [](CText_Params& s) { s.GetFont().SetSize(10.0f); }, "/F1 10 Tf\n"},
        {"other font", [&](CText_Params& s) { s.SetFont(page.Named("F2", 12.0f)); }, "/F2 12 Tf\n"},
        {"Tr and Ts after the others",
         [](CText_Params& s) {
             // The setters run in the reverse of the order in the expected text, which shows that
             // the order of writing does not depend on the order of setting.
             s.SetRise(-2.0f);
             s.SetRenderingMode(3);
             s.SetLeading(2.0f);
             s.SetWordSpacing(0.25f);
         },
         "0.25 Tw\n2 TL\n3 Tr\n-2 Ts\n"},
        {"Tz", [](CText_Params& s) { s.SetHorizontalScaling(90.0f); }, "90 Tz\n"},
        // The flag travels with the state but is never written.
        {"flag", [](CText_Params& s) { s.SetFlag(false); }, ""},
    };
    for (const Case& c : cases) {
        GraphicsStateStack stack;
        OperatorList first;
        // This call only makes the previous state the recorded one. Its operators go to a list
        // that is not looked at.
        CText_Params::WriteOperators(page.resources, previous, first, stack);
        CText_Params state = previous;
        c.change(state);
        OperatorList operators;
        CText_Params::WriteOperators(page.resources, state, operators, stack);
        EXPECT_EQ(Written(operators), c.text) << c.label;
        EXPECT_EQ(stack.GetCount(), 1u) << c.label;
        ASSERT_NE(TopText(stack), nullptr);
        // The flag case writes nothing, yet the recorded state must still take over the new flag.
        EXPECT_EQ(TopText(stack)->GetFlag(), state.GetFlag()) << c.label;
    }
}

TEST(TextStateWriting, SameNameAndSizeButAnotherFontResourceGivesTf)
{
    Page page;
    GraphicsStateStack stack;
    CText_Params previous;
    previous.SetFont(page.Named("F1", 12.0f));
    OperatorList first;
    CText_Params::WriteOperators(page.resources, previous, first, stack);

    // The same name now stands for another font (a form's resources, say): the resource
    // dictionary gives the other font its own name.
    CText_Params state = previous;
    // Only the resource is exchanged. The name is still F1 and the size 12, so a comparison of
    // those two alone would find no difference and the text would be shown in the wrong font.
    state.GetFont().SetFont(page.Font("F2"));
    OperatorList operators;
    CText_Params::WriteOperators(page.resources, state, operators, stack);
    EXPECT_EQ(Written(operators), "/F2 12 Tf\n");
    EXPECT_EQ(TopText(stack)->GetFont().GetName().Str(), "F2");
}

TEST(TextStateWriting, FontNewToTheResourcesIsNamedAndTheNameKept)
{
    Page page;
    // A second repository on the same document with nothing loaded, so F1's font has no name in it
    // yet.
    PageRepository target(page.document.repository.get());
    GraphicsStateStack stack;
    CText_Params state;
    state.SetFont(page.Named("F1", 9.0f));
    OperatorList operators;
    CText_Params::WriteOperators(target, state, operators, stack);
    EXPECT_EQ(Written(operators), "/F0 9 Tf\n");
    // The call changes the state it is given: the caller's font now bears the name it was
    // registered under.
    EXPECT_EQ(state.GetFont().GetName().Str(), "F0");
    EXPECT_EQ(target.FindName(page.Font("F1").get()).Str(), "F0");

    // Written again, the recorded state already names it so: nothing to write.
    state.GetFont().SetName(CAString("F1"));
    // With the name put back to F1 the state differs from the recorded F0, so Tf is written once
    // more, under F0. That call corrects the name again, and the third one finds no difference.
    OperatorList again;
    CText_Params::WriteOperators(target, state, again, stack);
    EXPECT_EQ(Written(again), "/F0 9 Tf\n");
    OperatorList third;
    CText_Params::WriteOperators(target, state, third, stack);
    EXPECT_TRUE(third.IsEmpty());
}

TEST(TextStateWriting, FontWithoutResourceKeepsItsName)
{
    Page page;
    GraphicsStateStack stack;
    CText_Params state;
    // A Tf whose font the resources did not have: the loader attached nothing.
    state.SetFont(CZelk_Font(CPOP_Tf(CAString("F7"), 12.0f)));
    // Without a resource there is nothing to register or look up, so the name is written as it
    // stands and the page's font names do not gain an F7.
    OperatorList operators;
    CText_Params::WriteOperators(page.resources, state, operators, stack);
    EXPECT_EQ(Written(operators), "/F7 12 Tf\n");
    EXPECT_TRUE(page.resources.GetNames(ERK_Font).count(CAString("F7")) == 0);
}

TEST(TextStateWriting, KeepsTheGraphicsStateOfTheTopEntry)
{
    Page page;
    GraphicsStateStack stack;
    const GraphicsState saved(*page.document.repository);
    CText_Params inner;
    inner.SetCharacterSpacing(2.0f);
    stack.Push(&saved, &inner); // a q level whose text state has Tc 2
    CText_Params state;
    state.SetFont(page.Named("F1", 12.0f));
    OperatorList operators;
    CText_Params::WriteOperators(page.resources, state, operators, stack);
    // Tc 0 is the default but has to be written, because the q level has 2 in force. Leaving it
    // out would keep the wider spacing.
    EXPECT_EQ(Written(operators), "/F1 12 Tf\n0 Tc\n");
    EXPECT_EQ(stack.GetCount(), 2u);
    ASSERT_NE(stack.Top(), nullptr);
    // Only the text half of the top entry is replaced; the graphics state pushed with it remains.
    EXPECT_NE(stack.Top()->state, nullptr);
    EXPECT_EQ(TopText(stack)->GetCharacterSpacing(), 0.0f);

    // A stack emptied by an unbalanced Q: no previous state, no graphics state.
    GraphicsStateStack empty;
    SavedGraphicsState bottom;
    ASSERT_TRUE(empty.Pop(bottom));
    OperatorList fromEmpty;
    CText_Params::WriteOperators(page.resources, state, fromEmpty, empty);
    // With no recorded state the comparison is with the defaults, so no Tc appears this time. The
    // call then adds an entry that holds a text state and no graphics state.
    EXPECT_EQ(Written(fromEmpty), "/F1 12 Tf\n");
    EXPECT_EQ(empty.GetCount(), 1u);
    EXPECT_EQ(empty.Top()->state, nullptr);
}

TEST(TextParams, CopiesShareTheFontResource)
{
    Page page;
    CText_Params state;
    state.SetFont(page.Named("F1", 12.0f));
    state.SetFlag(false);
    const CText_Params copy = state;
    // Both hold the same pointer: copying a text state does not duplicate its font.
    EXPECT_EQ(copy.GetFont().GetFont(), state.GetFont().GetFont());
    EXPECT_EQ(copy.GetFont().GetName().Str(), "F1");
    EXPECT_FALSE(copy.GetFlag());
    const CText_Params defaults;
    EXPECT_EQ(defaults.GetHorizontalScaling(), 100.0f);
    EXPECT_TRUE(defaults.GetFlag());
}

} // namespace
