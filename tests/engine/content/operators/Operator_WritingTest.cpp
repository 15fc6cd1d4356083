/*
 * Checks the bytes that content stream operators write, by building operators directly in memory
 * and passing them to Written, so no parsing takes part. Most operators go through one table,
 * where each row pairs a factory with the expected type and text and a single loop runs them. Two
 * further tests cover the limit on colour components and the inline image, whose output depends on
 * which setters were called. Except for the long colour operator, texts are compared whole, so a
 * changed space, key order or final newline fails a test.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/content/operators/Color_Operators.h"
#include "engine/content/operators/GraphicsState_Operators.h"
#include "engine/content/operators/Marked_Content_Operators.h"
#include "engine/content/operators/Other_Operators.h"
#include "engine/content/operators/POP_BI.h"
#include "engine/content/operators/Path_Operators.h"
#include "engine/content/operators/Text_Operators.h"
#include "tests/engine/content/operators/OperatorTestSupport.h"

using namespace Zelk;
using ZelkTest::Written;
using namespace std::string_literals;

namespace {

// One row of the table: the operator is not held here but built by the loop, so a row stays
// copyable and carries only the recipe and the two expected results.
struct OperatorCase
{
    // A std::function gives one type to both the closures returned by Make and the handwritten
    // lambdas, some of which capture locals of the test.
    std::function<std::unique_ptr<PDFOperator>()> make;
    EPOP type;
    // The full output including the final newline; an empty text means that the operator must
    // write nothing at all.
    std::string text;
};

// Wraps a constructor call for the table: Make<CPOP_Td>(72.0f, -14.5f) returns a function that
// builds a new CPOP_Td from those two numbers on each call.
template <class Op, class... Args> std::function<std::unique_ptr<PDFOperator>()> Make(Args... args)
{
    // The arguments are captured by value because the closure runs later, in the loop, when the
    // parameters of Make no longer exist.
    return [=] { return std::make_unique<Op>(args...); };
}

// Builds an array object from a braced list. The elements come as shared pointers because an
// initializer list gives only const access, so unique pointers could not be moved out of it.
PDFObjectArray Array(std::initializer_list<std::shared_ptr<PDFObject>> elements)
{
    PDFObjectArray array;
    for (const auto& element : elements)
        array.AddClone(*element);
    return array;
}

std::shared_ptr<PDFObject> Int(int64_t value)
{
    return std::make_shared<PDFObjectInt>(value);
}

// Takes the text without its parentheses, which the writer adds: Literal("A") comes out as (A).
std::shared_ptr<PDFObject> Literal(const char* bytes)
{
    return std::make_shared<PDFObjectLiteral>(CAString(bytes));
}

TEST(OperatorWriting, EveryOperatorWritesItsExactText)
{
    // Static storage lets the lambdas with an empty capture list use these arrays by name; as
    // plain locals they would have to be captured.
    static const std::array<float, 3> kRgbComponents = {0.0f, 0.5f, 1.0f};
    static const std::array<float, 1> kOneComponent = {0.25f};
    PDFObjectDictionary properties;
    properties.Set(CAString("MCID"), PDFObjectInt(3));
    // The rows for d, TJ and BDC capture dashes, shown and properties by reference, so these must
    // be declared before the table and live until the loop ends.
    const PDFObjectArray dashes = Array({Int(3), Int(2)});
    const PDFObjectArray shown = Array({Literal("A"), Int(-250), Literal("B")});

    const OperatorCase cases[] = {
        // Graphics state. 0.7f lies just below 0.7, and is written as the 0.7 it reads back as.
        {Make<CPOP_w>(0.7f), EPOP_w, "0.7 w\n"},
        {Make<CPOP_w>(0.5f), EPOP_w, "0.5 w\n"},
        {Make<CPOP_w>(2.0f), EPOP_w, "2 w\n"},
        {Make<CPOP_J>(1), EPOP_J, "1 J\n"},
        {Make<CPOP_j>(2), EPOP_j, "2 j\n"},
        {Make<CPOP_M>(10.0f), EPOP_M, "10 M\n"},
        {[&] { return std::make_unique<CPOP_d>(dashes, 0.0f); }, EPOP_d, "[3 2] 0 d\n"},
        {Make<CPOP_ri>(CAString("Perceptual")), EPOP_ri, "/Perceptual ri\n"},
        {Make<CPOP_i>(1.0f), EPOP_i, "1 i\n"},
        {Make<CPOP_gs>(CAString("GS1")), EPOP_gs, "/GS1 gs\n"},
        // A name operator without its name would break the stream: it writes nothing.
        {Make<CPOP_gs>(CAString()), EPOP_gs, ""},
        {Make<CPOP_q>(), EPOP_q, "q\n"},
        {Make<CPOP_Q>(), EPOP_Q, "Q\n"},
        {Make<CPOP_cm>(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f), EPOP_cm, "1 0 0 1 0 0 cm\n"},
        // Paths.
        {Make<MoveCurrentPointOperator>(-1.5f, 2.0f), EPOP_m, "-1.5 2 m\n"},
        {Make<LineSegmentOperator>(100.0f, 100.0f), EPOP_l, "100 100 l\n"},
        {Make<BezierCurveOperator>(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f), EPOP_c, "1 2 3 4 5 6 c\n"},
        {Make<CPOP_v>(1.0f, 2.0f, 3.0f, 4.0f), EPOP_v, "1 2 3 4 v\n"},
        {Make<CPOP_y>(1.0f, 2.0f, 3.0f, 4.0f), EPOP_y, "1 2 3 4 y\n"},
        {Make<CloseSubpathOperator>(), EPOP_h, "h\n"},
        {Make<CPOP_re>(0.0f, 0.0f, 612.0f, 792.0f), EPOP_re, "0 0 612 792 re\n"},
        {Make<CPOP_S>(), EPOP_S, "S\n"},
        {Make<CPOP_s>(), EPOP_s, "s\n"},
        {Make<CPOP_f>(), EPOP_f, "f\n"},
        {Make<CPOP_F>(), EPOP_F, "F\n"},
        {Make<CPOP_f_star>(), EPOP_f_star, "f*\n"},
        {Make<CPOP_B>(), EPOP_B, "B\n"},
        {Make<CPOP_B_star>(), EPOP_B_star, "B*\n"},
        {Make<CPOP_b>(), EPOP_b, "b\n"},
        {Make<CPOP_b_star>(), EPOP_b_star, "b*\n"},
        {Make<CPOP_n>(), EPOP_n, "n\n"},
        {Make<CPOP_W>(), EPOP_W, "W\n"},
        {Make<CPOP_W_star>(), EPOP_W_star, "W*\n"},
        // Colour.
        {Make<CPOP_CS>(CAString("DeviceRGB")), EPOP_CS, "/DeviceRGB CS\n"},
        {Make<CPOP_cs>(CAString()), EPOP_cs, ""},
        {[] { return std::make_unique<CPOP_SC>(kOneComponent); }, EPOP_SC, "0.25 SC\n"},
        {[] { return std::make_unique<CPOP_sc>(kRgbComponents); }, EPOP_sc, "0 0.5 1 sc\n"},
        {[] { return std::make_unique<CPOP_sc>(); }, EPOP_sc, "sc\n"},
        {[] { return std::make_unique<CPOP_SCN>(kRgbComponents); }, EPOP_SCN, "0 0.5 1 SCN\n"},
        {[] { return std::make_unique<CPOP_scn>(CAString("P1")); }, EPOP_scn, "/P1 scn\n"},
        // Without components and pattern, scn would break the stream: nothing is written.
        {[] { return std::make_unique<CPOP_scn>(CAString()); }, EPOP_scn, ""},
        {[] { return std::make_unique<CPOP_scn>(kOneComponent, CAString("P1")); }, EPOP_scn, "0.25 /P1 scn\n"},
        {Make<CPOP_G>(0.5f), EPOP_G, "0.5 G\n"},
        {Make<CPOP_g>(0.0f), EPOP_g, "0 g\n"},
        {Make<CPOP_RG>(1.0f, 0.0f, 0.0f), EPOP_RG, "1 0 0 RG\n"},
        {Make<CPOP_rg>(0.0f, 1.0f, 0.0f), EPOP_rg, "0 1 0 rg\n"},
        {Make<CPOP_K>(0.0f, 0.0f, 0.0f, 1.0f), EPOP_K, "0 0 0 1 K\n"},
        {Make<CPOP_k>(0.1f, 0.2f, 0.3f, 0.4f), EPOP_k, "0.1 0.2 0.3 0.4 k\n"},
        // Text.
        {Make<CPOP_BT>(), EPOP_BT, "BT\n"},
        {Make<CPOP_ET>(), EPOP_ET, "ET\n"},
        {Make<CPOP_Tc>(0.5f), EPOP_Tc, "0.5 Tc\n"},
        {Make<CPOP_Tw>(-1.0f), EPOP_Tw, "-1 Tw\n"},
        // Scaling stays in percent.
        {Make<CPOP_Tz>(100.0f), EPOP_Tz, "100 Tz\n"},
        {Make<CPOP_TL>(0.7f), EPOP_TL, "0.7 TL\n"},
        {Make<CPOP_Ts>(-2.0f), EPOP_Ts, "-2 Ts\n"},
        {Make<CPOP_Tr>(7), EPOP_Tr, "7 Tr\n"},
        {Make<CPOP_Tf>(CAString("F1"), 12.0f), EPOP_Tf, "/F1 12 Tf\n"},
        {Make<CPOP_Tf>(CAString("Arial Bold"), 9.25f), EPOP_Tf, "/Arial#20Bold 9.25 Tf\n"},
        {Make<CPOP_Tf>(CAString(), 12.0f), EPOP_Tf, ""},
        {Make<CPOP_Td>(72.0f, -14.5f), EPOP_Td, "72 -14.5 Td\n"},
        {Make<CPOP_TD>(0.0f, -12.0f), EPOP_TD, "0 -12 TD\n"},
        {Make<CPOP_Tm>(1.0f, 0.0f, 0.0f, 1.0f, 50.0f, 700.0f), EPOP_Tm, "1 0 0 1 50 700 Tm\n"},
        {Make<CPOP_T_star>(), EPOP_T_star, "T*\n"},
        {[] { return std::make_unique<CPOP_Tj>(PDFObjectLiteral(CAString("a(b)"))); }, EPOP_Tj, "(a\\(b\\)) Tj\n"},
        // A hex string stays hex.
        {[] { return std::make_unique<CPOP_Tj>(PDFObjectHexString(CAString("\x01\xff"))); }, EPOP_Tj,
         "<01ff> Tj\n"},
        {[&] { return std::make_unique<CPOP_TJ>(shown); }, EPOP_TJ, "[(A) -250 (B)]TJ\n"},
        {[] { return std::make_unique<CPOP_quote>(PDFObjectLiteral(CAString("x"))); }, EPOP_quote, "(x) '\n"},
        {[] { return std::make_unique<CPOP_double_quotes>(PDFObjectLiteral(CAString("x")), 1.0f, 0.5f); },
         EPOP_double_quotes, "1 0.5 (x) \"\n"},
        {Make<CPOP_d0>(500.0f, 0.0f), EPOP_d0, "500 0 d0\n"},
        {Make<CPOP_d1>(500.0f, 0.0f, 0.0f, -10.0f, 480.0f, 700.0f), EPOP_d1, "500 0 0 -10 480 700 d1\n"},
        // Marked content, XObjects, shadings, compatibility.
        {Make<CPOP_MP>(CAString("Point")), EPOP_MP, "/Point MP\n"},
        {Make<CPOP_DP>(CAString("Point"), CAString("MC0")), EPOP_DP, "/Point /MC0 DP\n"},
        {Make<CPOP_DP>(CAString(), CAString("MC0")), EPOP_DP, ""},
        {Make<CPOP_BMC>(CAString("Artifact")), EPOP_BMC, "/Artifact BMC\n"},
        {[&] { return std::make_unique<CPOP_BDC>(properties, CAString("Span")); }, EPOP_BDC,
         "/Span <</MCID 3>> BDC\n"},
        // BDC always writes, so that it stays paired with its EMC.
        {Make<CPOP_BDC>(CAString(), CAString()), EPOP_BDC, "/ / BDC\n"},
        {Make<CPOP_EMC>(), EPOP_EMC, "EMC\n"},
        {Make<CPOP_Do>(CAString("Im1")), EPOP_Do, "/Im1 Do\n"},
        {Make<CPOP_sh>(CAString("Sh1")), EPOP_sh, "/Sh1 sh\n"},
        {Make<CPOP_sh>(CAString()), EPOP_sh, ""},
        {Make<CPOP_BX>(), EPOP_BX, "BX\n"},
        {Make<CPOP_EX>(), EPOP_EX, "EX\n"},
    };
    for (const OperatorCase& c : cases) {
        const std::unique_ptr<PDFOperator> op = c.make();
        EXPECT_EQ(op->GetType(), c.type) << c.text;
        // Each row gets a fresh operator and a fresh buffer, so no row depends on another, and
        // EXPECT lets the remaining rows run after a mismatch.
        EXPECT_EQ(Written(*op), c.text);
    }
}

TEST(OperatorWriting, ColourOperatorsKeepTheFirst32Components)
{
    std::array<float, 40> many{};
    // Each component equals its own index, so the written numbers show which ones were kept.
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<float>(i);
    const CPOP_sc op(many);
    // Stops the test here if the count is wrong, before component 31 is read.
    ASSERT_EQ(op.GetCount(), 32);
    EXPECT_EQ(op.GetComponent(31), 31.0f);
    // The output must end with component 31: if all 40 were written, it would end in " 38 39 sc"
    // instead.
    EXPECT_TRUE(Written(op).ends_with(" 30 31 sc\n")) << Written(op);
}

TEST(OperatorWriting, InlineImageWritesAbbreviatedKeysAndItsDataUnchanged)
{
    CPOP_BI image;
    image.SetWidth(2);
    image.SetHeight(1);
    image.SetBitsPerComponent(8);
    image.SetColorSpaceName(std::make_unique<PDFObjectName>("G"));
    // The length is given because the first byte is zero and would end a plain C string. Two bytes
    // match the image: 2 by 1 samples of 8 bits. The second byte is a newline, to show that data
    // ending in one is not trimmed.
    image.SetData(std::string("\x00\n", 2));
    // The s suffix keeps the zero byte in the expected string. Of the two newlines before EI, the
    // first belongs to the data and the second is added by the writer.
    EXPECT_EQ(Written(image), "BI\n/W 2/H 1/BPC 8/CS /G\nID\n\x00\n\nEI\n"s);

    // The array form of a filter wins over the name; flags and the intent follow.
    CPOP_BI full;
    // This name must not appear in the output, since the array set below takes its place.
    full.SetFilterName(std::make_unique<PDFObjectName>("Fl"));
    auto filters = std::make_unique<PDFObjectArray>();
    filters->Add(std::make_unique<PDFObjectName>("AHx"));
    full.SetFilterArray(std::move(filters));
    auto parms = std::make_unique<PDFObjectDictionary>();
    parms->Set(CAString("K"), PDFObjectInt(-1));
    full.SetDecodeParms(std::move(parms));
    // An empty array is still written, as /D [], so the entry depends on the array being set and
    // not on its having elements.
    full.SetDecode(std::make_unique<PDFObjectArray>());
    full.SetImageMask(true);
    // Set after the image mask but written before it: the order of the keys comes from the writer,
    // not from the order of the setter calls.
    full.SetInterpolate(true);
    full.SetIntent(CAString("Perceptual"));
    // A mask without BitsPerComponent has one bit per sample.
    EXPECT_EQ(Written(full), "BI\n/W 0/H 0/BPC 1/D []/DP <</K -1>>/F [/AHx]/I true/IM true/Intent /Perceptual\nID\n\nEI\n");
}

} // namespace
