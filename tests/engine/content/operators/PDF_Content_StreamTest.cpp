#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/operators/GraphicsState_Operators.h"
#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/content/operators/POP_BI.h"
#include "engine/content/operators/Text_Operators.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/filters/Flate.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/engine/content/operators/OperatorTestSupport.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RaisedError.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;
using namespace std::string_literals;

namespace {

// What parsing a text gave: the operators' types and their written text, or the error raised
// (its class, code and message line).
struct Outcome
{
    std::vector<EPOP> types;
    std::string written;
    std::string errorClass;
    int32_t code = 0;
    std::string message;
};

Outcome ParseOutcome(const std::string& text, OperatorList& operators)
{
    Outcome outcome;
    auto caught = [&](const char* kind, const CZelk_Exception& e) {
        outcome.errorClass = kind;
        outcome.code = e.GetCode();
        const std::string full = e.GetText().Str();
        const size_t start = full.find("Message: ");
        outcome.message =
            start == std::string::npos ? full : full.substr(start + 9, full.find('\n', start) - start - 9);
    };
    try {
        ParseInto(text, operators);
    } catch (const COperator_Exception& e) {
        caught("operator", e);
    } catch (const CObjects_Exception& e) {
        caught("objects", e);
    } catch (const CToken_Exception& e) {
        caught("token", e);
    } catch (const CPDF_Content_Stream::ObjectList::ZelkListException&) {
        outcome.errorClass = "list";
    }
    for (const auto& op : operators)
        outcome.types.push_back(op->GetType());
    outcome.written = Written(operators);
    return outcome;
}

struct ParseCase
{
    std::string text;
    std::vector<EPOP> types;
    std::string written;
    // Empty when the text parses.
    std::string errorClass = "";
    int32_t code = 0;
    std::string message = "";
};

// Parses each text and compares what it gave with the case.
template <size_t N> void CheckCases(const ParseCase (&cases)[N])
{
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        OperatorList operators;
        const Outcome outcome = ParseOutcome(c.text, operators);
        EXPECT_EQ(outcome.errorClass, c.errorClass);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.message, c.message);
        if (c.errorClass.empty()) {
            EXPECT_EQ(outcome.types, c.types);
            EXPECT_EQ(outcome.written, c.written);
        }
    }
}

TEST(ContentStream, ReadsOperatorsWithCheckedOperands)
{
    const ParseCase cases[] = {
        {"1 0 0 1 50 50 cm 0 0 m 100 100 l S",
         {EPOP_cm, EPOP_m, EPOP_l, EPOP_S},
         "1 0 0 1 50 50 cm\n0 0 m\n100 100 l\nS\n"},
        // Numbers are read from the front; extra operands are ignored, a missing one meets the keyword.
        {"1 2 3 m", {EPOP_m}, "1 2 m\n"},
        {"5 m", {}, "", "objects", 15, "Wrong object. Expected real or int object"},
        {"1 2 3 re", {}, "", "objects", 15, "Wrong object. Expected real or int object"},
        {"(a) 1 m", {}, "", "objects", 15, "Wrong object. Expected real or int object"},
        // Integers exactly.
        {"1 J 2 j 7 Tr", {EPOP_J, EPOP_j, EPOP_Tr}, "1 J\n2 j\n7 Tr\n"},
        {"1.0 J", {}, "", "objects", 15, "Wrong object. Expected int object"},
        {"1 2 J", {}, "", "operator", 52, "EKN_J"},
        {"j", {}, "", "operator", 52, "EKN_j"},
        // Names exactly.
        {"/GS0 gs /Perceptual ri /CS0 CS /DeviceGray cs /Im0 Do /Sh0 sh /Tag MP /Tag BMC EMC",
         {EPOP_gs, EPOP_ri, EPOP_CS, EPOP_cs, EPOP_Do, EPOP_sh, EPOP_MP, EPOP_BMC, EPOP_EMC},
         "/GS0 gs\n/Perceptual ri\n/CS0 CS\n/DeviceGray cs\n/Im0 Do\n/Sh0 sh\n/Tag MP\n/Tag BMC\nEMC\n"},
        {"1 gs", {}, "", "objects", 15, "Wrong object. Expected name object"},
        {"/A /B Do", {}, "", "operator", 52, "EKN_Do"},
        // Operators without operands take none.
        {"q 0.5 w Q", {EPOP_q, EPOP_w, EPOP_Q}, "q\n0.5 w\nQ\n"},
        {"1 q", {}, "", "operator", 52, "Wrong operator sequence EKN_q"},
        {"1 f*", {}, "", "operator", 52, "Wrong operator sequence EKN_f_star"},
        {"/X EMC", {}, "", "operator", 52, "Wrong operator sequence EKN_EMC"},
        // Dash pattern.
        {"[3 2.5] 1 d", {EPOP_d}, "[3 2.5] 1 d\n"},
        {"1 0 d", {}, "", "objects", 15, "Wrong object type EKN_d. Expected Array"},
        {"[1] d", {}, "", "operator", 52, "Wrong Operator Sequence EKN_d 1"},
        // Text.
        {"/F1 12 Tf", {EPOP_Tf}, "/F1 12 Tf\n"},
        {"12 /F1 Tf", {}, "", "objects", 15, "Wrong object. Expected name object. EKN_Tf"},
        {"/F1 Tf", {}, "", "operator", 52, "Wrong operator sequence EKN_Tf"},
        {"BT (a) Tj <01ff> Tj [(A) -250 (B)] TJ (b) ' 0 0 (abc) \" T* ET",
         {EPOP_BT, EPOP_Tj, EPOP_Tj, EPOP_TJ, EPOP_quote, EPOP_double_quotes, EPOP_T_star, EPOP_ET},
         "BT\n(a) Tj\n<01ff> Tj\n[(A) -250 (B)]TJ\n(b) '\n0 0 (abc) \"\nT*\nET\n"},
        {"1 Tj", {}, "", "objects", 15, "Wrong object. Expected string object. EKN_Tj"},
        {"(a) (b) Tj", {}, "", "operator", 52, "Wrong operator sequence EKN_Tj"},
        {"/a '", {}, "", "objects", 15, "Wrong object. Expected string object. EKN_quote"},
        {"0 (abc) \"", {}, "", "operator", 52, "Wrong operator sequence EKN_double_quotes"},
        {"0 0 /abc \"", {}, "", "objects", 15, "Wrong object. Expected string object. EKN_double_quotes"},
        {"(a) TJ", {}, "", "objects", 15, "Wrong object. Expected array object. EKN_TJ"},
        // Colour.
        {"SC", {EPOP_SC}, "SC\n"},
        {"0.1 0.2 0.3 sc 1 SC", {EPOP_sc, EPOP_SC}, "0.1 0.2 0.3 sc\n1 SC\n"},
        {"1 /A sc", {}, "", "objects", 15, "Wrong object. Expected real or int object"},
        {"SCN", {}, "", "operator", 52, "Wrong operator sequence EKN_SCN"},
        {"scn", {}, "", "operator", 52, "Wrong operator sequence EKN_scn"},
        {"/P1 scn 0.2 0.4 /P2 SCN 1 0 0 scn",
         {EPOP_scn, EPOP_SCN, EPOP_scn},
         "/P1 scn\n0.2 0.4 /P2 SCN\n1 0 0 scn\n"},
        {"/P1 1 SCN", {}, "", "objects", 15, "Wrong object. Expected real or int object"},
        // The empty name as the pattern: the operator writes nothing rather than a lone "scn".
        {"/ scn q", {EPOP_scn, EPOP_q}, "q\n"},
        {"0.5 g 1 0 0 rg 0 0 0 1 k 0.5 G 0 1 0 RG 1 0 0 0 K",
         {EPOP_g, EPOP_rg, EPOP_k, EPOP_G, EPOP_RG, EPOP_K},
         "0.5 g\n1 0 0 rg\n0 0 0 1 k\n0.5 G\n0 1 0 RG\n1 0 0 0 K\n"},
        // Marked content.
        {"/Span << /MCID 0 >> BDC /P /MC0 BDC /Pt << /A 1 >> DP /Pt /MC1 DP",
         {EPOP_BDC, EPOP_BDC, EPOP_DP, EPOP_DP},
         "/Span <</MCID 0>> BDC\n/P /MC0 BDC\n/Pt <</A 1>> DP\n/Pt /MC1 DP\n"},
        {"/Span 1 BDC", {}, "", "objects", 15, "Wrong object. Expected name or dictionary object. EKN_BDC"},
        {"1 /P BDC", {}, "", "objects", 15, "Wrong object. Expected name object. EKN_BDC"},
        {"/Span BDC", {}, "", "operator", 52, "Wrong operator sequence EKN_BDC"},
        {"1 /P DP", {}, "", "objects", 15, "Wrong object. Expected name object. EKN_DP"},
        {"/P [1] DP", {}, "", "objects", 15, "Wrong object. Expected name or dictionary object. EKN_DP"},
        // Keywords outside the content operators, and words outside the table.
        {"endobj", {}, "", "operator", 51, "Unknown Content Stream Operator"},
        {"q foo Q", {}, "", "token", 29, "Unknown Keyword"},
        // A stray EI makes nothing and takes its operands with it; trailing operands are dropped.
        {"q 1 2 EI Q", {EPOP_q, EPOP_Q}, "q\nQ\n"},
        // A stray ID has taken what follows it as image data: the content is damaged there.
        {"ID\n/F1 24 Tf (a) Tj", {}, "", "operator", 52, "Wrong operator sequence EKN_ID"},
        {"q 1 2 3", {EPOP_q}, "q\n"},
        // A keyword inside an operand could never be written back.
        {"[(a) q] TJ", {}, "", "objects", 15, "Wrong object. Keyword inside an array or dictionary"},
    };
    CheckCases(cases);
}

TEST(ContentStream, ReadsInlineImagesWithTheirDataAndEntries)
{
    const ParseCase cases[] = {
        // The objects after EI start the next operator's operands.
        {"BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02\nEI 1 0 0 1 0 0 cm",
         {EPOP_BI, EPOP_cm},
         "BI\n/W 2/H 1/BPC 8/CS /G\nID\n\x01\x02\nEI\n1 0 0 1 0 0 cm\n"},
        // Long keys are read, values kept as written (abbreviations included); an unknown key is
        // skipped with its value, and a key given twice keeps its last value.
        {"BI /Width 3 /Height 1 /BitsPerComponent 1 /ColorSpace [/I /RGB 1 <00ff00ff0000>] /CS /G /Filter "
         "/AHx"
         " /ImageMask false /Interpolate true /Decode [1 0] /DecodeParms << /K -1 >> /Intent /Saturation"
         " /L 10 /W 2 ID 00>\nEI",
         {EPOP_BI},
         "BI\n/W 2/H 1/BPC 1/CS /G/D [1 0]/DP <</K -1>>/F /AHx/I true/Intent /Saturation\nID\n00>\nEI\n"},
        // The data end at the first line end that "EI" follows.
        {"BI /W 1 ID ab\rEI 1 2 m", {EPOP_BI, EPOP_m}, "BI\n/W 1/H 0/BPC 0\nID\nab\nEI\n1 2 m\n"},
        // ... or at the first white space that "EI" follows as a word.
        {"BI /W 1 /F /AHx ID 0f EI 1 2 m",
         {EPOP_BI, EPOP_m},
         "BI\n/W 1/H 0/BPC 0/F /AHx\nID\n0f\nEI\n1 2 m\n"},
        // Unfiltered samples of a known size take exactly that many bytes, when EI follows them,
        // whatever they hold.
        {"BI /W 2 /H 2 /BPC 8 /CS /G ID \x01 EI \n\nEI 0 0 m",
         {EPOP_BI, EPOP_m},
         "BI\n/W 2/H 2/BPC 8/CS /G\nID\n\x01 EI\nEI\n0 0 m\n"},
        {"BI /W 9 /H 2 /IM true ID \x01 EI  EI 0 0 m",
         {EPOP_BI, EPOP_m},
         "BI\n/W 9/H 2/BPC 1/IM true\nID\n\x01 EI\nEI\n0 0 m\n"},
        // A length that EI does not follow is not taken: the data end at the first EI word.
        {"BI /W 4 /H 1 /BPC 8 /CS /RGB ID ab EI 0 0 m",
         {EPOP_BI, EPOP_m},
         "BI\n/W 4/H 1/BPC 8/CS /RGB\nID\nab\nEI\n0 0 m\n"},
        {"1 BI /W 1 ID x\nEI", {}, "", "operator", 52, "Wrong operator sequence EKN_BI"},
        {"BI /W 1 EI", {}, "", "operator", 52, "EKN_BI: EI without ID"},
        {"BI /W 1 q", {}, "", "operator", 52, "EKN_BI: expecting ID"},
        {"BI /W 1 ID", {}, "", "operator", 52, "EKN_BI: empty ID"},
        {"BI /W 1", {}, "", "operator", 52, "Wrong operator sequence EKN_BI: BI without EI"},
        {"BI 1 2 ID x\nEI", {}, "", "objects", 15, "Wrong object. Expected name object. EKN_BI"},
        {"BI /W\n", {}, "", "list"},
        {"BI /W 1.5 ID x\nEI", {}, "", "objects", 15, "Wrong object. Expected int object. EKN_BI: W"},
        {"BI /H /A ID x\nEI", {}, "", "objects", 15, "Wrong object. Expected int object. EKN_BI: H"},
        {"BI /BPC true ID x\nEI", {}, "", "objects", 15, "Wrong object. Expected int object. EKN_BI"},
        {"BI /CS 1 ID x\nEI", {}, "", "objects", 15, "Wrong object. Expected name or array object. EKN_BI"},
        {"BI /F 1 ID x\nEI", {}, "", "objects", 15, "Wrong object. Expected name or array object. EKN_BI: F"},
        {"BI /DP /A ID x\nEI",
         {},
         "",
         "objects",
         15,
         "Wrong object. Expected dictionary or array object. EKN_BI: DP"},
        {"BI /IM 1 ID x\nEI", {}, "", "objects", 15, "Wrong object. Expected bool object. EKN_BI: IM"},
        {"BI /I 1 ID x\nEI", {}, "", "objects", 15, "Wrong object. Expected bool object. EKN_BI: I"},
        {"BI /Intent 1 ID x\nEI",
         {},
         "",
         "objects",
         15,
         "Wrong object. Expected name object. EKN_BI: Intent"},
        // A keyword as Decode could not be written back.
        {"BI /D q /W 1 ID x\nEI", {}, "", "objects", 15, "Wrong object. Unexpected keyword. EKN_BI: D"},
    };
    CheckCases(cases);
}

TEST(ContentStream, AnInlineImageWrittenAndReadBackIsEqual)
{
    const std::string data = "\x00\x01\r\n\xff EI\x7f"s;
    OperatorList first = Parse("BI /W 4 /H 2 /BPC 8 /CS [/Indexed /DeviceRGB 1 <000000ffffff>] /F [/AHx /Fl]"
                               " /DP [null << /Predictor 12 >>] /IM true ID " +
                               data + "\nEI");
    ASSERT_EQ(first.Count(), 1);
    const auto& image = static_cast<const CPOP_BI&>(*first[0]);
    EXPECT_EQ(image.GetData(), data);
    EXPECT_EQ(image.GetWidth(), 4);
    EXPECT_TRUE(image.IsImageMask());
    ASSERT_NE(image.GetFilterArray(), nullptr);
    EXPECT_EQ(image.GetFilterArray()->Count(), 2);

    OperatorList second = Parse(Written(first));
    ASSERT_EQ(second.Count(), 1);
    EXPECT_EQ(Written(second), Written(first));
    EXPECT_EQ(static_cast<const CPOP_BI&>(*second[0]).GetData(), data);
}

TEST(ContentStream, ADamagedOperatorIsDroppedAndTheReadingGoesOn)
{
    // A bad operand costs its operator alone; the first fault is raised once all is read.
    OperatorList operators;
    Outcome outcome = ParseOutcome("q 1 0 0 1 0 0 cm 5 m Q", operators);
    EXPECT_EQ(outcome.code, 15);
    EXPECT_EQ(outcome.types, (std::vector<EPOP>{EPOP_q, EPOP_cm, EPOP_Q}));

    // So do lexer failures, wherever they lie: an unknown word, a stray bracket, a keyword inside
    // an array, each with the operands read for it. The caller's list holds what was read.
    OperatorList replaced = Parse("0.5 g");
    outcome = ParseOutcome("q 1 2 foo 1 0 0 1 0 0 cm ] 1 g [1 re] 0 d Q foo", replaced);
    EXPECT_EQ(outcome.errorClass, "token");
    EXPECT_EQ(outcome.code, 29);
    EXPECT_EQ(outcome.written, "q\n1 0 0 1 0 0 cm\n1 g\nQ\n");

    // The exception names where it was raised.
    const RaisedError raised = CatchEngineError([] { Parse("1.5 J"); });
    EXPECT_TRUE(raised.HasLine("In file: Content_Stream")) << raised.text;
    EXPECT_TRUE(raised.HasLine("In function: Zelk::CPDF_Content_Stream::Get_Int_Parameter")) << raised.text;
}

TEST(ContentStream, UnknownOperatorsAreSkippedOnlyInsideACompatibilitySection)
{
    const ParseCase cases[] = {
        // The unknown word goes with its operands, the objects since the previous keyword.
        {"BX /a 1 foo 2 3 m EX", {EPOP_BX, EPOP_m, EPOP_EX}, "BX\n2 3 m\nEX\n"},
        {"BX 1 2 m /a [1 2] (x) newop EX q", {EPOP_BX, EPOP_m, EPOP_EX, EPOP_q}, "BX\n1 2 m\nEX\nq\n"},
        // A dictionary operand, whose end the reader checks by looking at the next word.
        {"BX /Tag << /A 1 >> newop EX", {EPOP_BX, EPOP_EX}, "BX\nEX\n"},
        // Sections nest.
        {"BX BX EX foo EX", {EPOP_BX, EPOP_BX, EPOP_EX, EPOP_EX}, "BX\nBX\nEX\nEX\n"},
        {"BX EX foo", {}, "", "token", 29, "Unknown Keyword"},
        {"EX foo", {}, "", "token", 29, "Unknown Keyword"},
        // Known operators are checked as anywhere else.
        {"BX 1 q EX", {}, "", "operator", 52, "Wrong operator sequence EKN_q"},
    };
    CheckCases(cases);
}

// Each operator is made as its keyword is read, from the objects read since the keyword before:
// operands never stay behind for the next operator, however many there are, and the first fault
// comes out once the whole stream has been read.
TEST(ContentStream, EachOperatorTakesOnlyItsOwnOperands)
{
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += std::to_string(i % 7) + " ";
    std::string components;
    for (int i = 0; i < 40; ++i)
        components += i < 32 ? "0.5 " : "1 ";
    const ParseCase cases[] = {
        // Extra operands go with their operator; the next starts with none.
        {"1 2 3 m q 4 5 6 7 8 l Q", {EPOP_m, EPOP_q, EPOP_l, EPOP_Q}, "1 2 m\nq\n4 5 l\nQ\n"},
        {many + "m q", {EPOP_m, EPOP_q}, "0 1 m\nq\n"},
        // Operands of one operator read into the objects of the one before keep their own
        // kind and value.
        {"1 2 m 1.5 -2.5 l 3 4 l 0.25 g 1 g 7 8 m",
         {EPOP_m, EPOP_l, EPOP_l, EPOP_g, EPOP_g, EPOP_m},
         "1 2 m\n1.5 -2.5 l\n3 4 l\n0.25 g\n1 g\n7 8 m\n"},
        // The first 32 colour components are kept.
        {components + "sc q",
         {EPOP_sc, EPOP_q},
         "0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 "
         "0.5 "
         "0.5 0.5 0.5 0.5 0.5 0.5 0.5 sc\nq\n"},
        // Arrays and dictionaries as operands, one operator after another.
        {"[1 [2 3]] 0 d /P << /A [1 << /B 2 >>] >> BDC [(a) 1 (b)] TJ EMC",
         {EPOP_d, EPOP_BDC, EPOP_TJ, EPOP_EMC},
         "[1 [2 3]] 0 d\n/P <</A[1 <</B 2>>]>> BDC\n[(a) 1 (b)]TJ\nEMC\n"},
        // Arrays and strings read into the objects of the operators before keep their own
        // elements, kinds and bytes: a short string after a long one, a hex string after a
        // literal, fewer elements, a string shown by Tj, a dash array, an empty array, and an
        // element a TJ cannot show, which the operator writes back as read.
        {"[(a long string of several words) -250 (B) 3.5 <0041>] TJ [(ab)] TJ [<00> 1] TJ "
         "(shown) Tj [(x) -0.00001] TJ [2 1] 0 d [] TJ [(y) /N [3]] TJ [(z)] TJ",
         {EPOP_TJ, EPOP_TJ, EPOP_TJ, EPOP_Tj, EPOP_TJ, EPOP_d, EPOP_TJ, EPOP_TJ, EPOP_TJ},
         "[(a long string of several words) -250 (B) 3.5 <0041>]TJ\n[(ab)]TJ\n[<00> 1]TJ\n(shown) Tj\n"
         "[(x) -0.00001]TJ\n[2 1] 0 d\n[]TJ\n[(y) /N [3]]TJ\n[(z)]TJ\n"},
        // An inline image takes its dictionary and data; what follows EI is the next operator's.
        {"q BI /W 1 ID x\nEI Q 1 2 m",
         {EPOP_q, EPOP_BI, EPOP_Q, EPOP_m},
         "q\nBI\n/W 1/H 0/BPC 0\nID\nx\nEI\nQ\n1 2 m\n"},
        // A keyword as the value of an unknown key is skipped with it.
        {"BI /L q /W 1 ID x\nEI Q", {EPOP_BI, EPOP_Q}, "BI\n/W 1/H 0/BPC 0\nID\nx\nEI\nQ\n"},
        // Inside a compatibility section an unknown word inside an image's dictionary takes the
        // objects since the keyword before it.
        {"BX BI /L q /A 1 foo /W 1 ID x\nEI EX",
         {EPOP_BX, EPOP_BI, EPOP_EX},
         "BX\nBI\n/W 1/H 0/BPC 0\nID\nx\nEI\nEX\n"},
        // The first fault is the one raised, of an operator or of the lexer alike.
        {"q 5 m BI /W 1 ID x\nEI Q", {}, "", "objects", 15, "Wrong object. Expected real or int object"},
        {"q 5 m BX foo EX Q", {}, "", "objects", 15, "Wrong object. Expected real or int object"},
        {"q 1 q BI /W 1 ID x\nEI foo", {}, "", "operator", 52, "Wrong operator sequence EKN_q"},
        {"q foo 1 q", {}, "", "token", 29, "Unknown Keyword"},
        {"BI /W 1 q 1 2 m foo", {}, "", "operator", 52, "EKN_BI: expecting ID"},
    };
    CheckCases(cases);

    // The operators around a fault stay, also when more of the stream follows.
    OperatorList operators;
    const Outcome outcome = ParseOutcome("q 1 0 0 1 0 0 cm 5 m BI /W 1 ID x\nEI 1 2 m Q", operators);
    EXPECT_EQ(outcome.code, 15);
    EXPECT_EQ(outcome.types, (std::vector<EPOP>{EPOP_q, EPOP_cm, EPOP_BI, EPOP_m, EPOP_Q}));
}

// A thread reads each stream into the objects kept from the streams it read before: a stream
// after one with a huge string and array reads its own operands, on that thread and on another.
TEST(ContentStream, AStreamReadAfterAnotherTakesOnlyItsOwnOperands)
{
    std::string huge = "[(" + std::string(100000, 'x') + ")";
    for (int i = 0; i < 20000; ++i)
        huge += " 1";
    huge += "] TJ (" + std::string(5000, 'y') + ") Tj 1 2 m";
    const std::string small = "[(a) -2 <0042>] TJ (c) Tj 3 4 l";
    const std::string expected = "[(a) -2 <0042>]TJ\n(c) Tj\n3 4 l\n";
    EXPECT_EQ(Written(Parse(huge)).substr(0, 3), "[(x");
    EXPECT_EQ(Written(Parse(small)), expected);
    std::string onAnother;
    std::thread([&] {
        Parse(huge);
        onAnother = Written(Parse(small));
    }).join();
    EXPECT_EQ(onAnother, expected);
}

// A one-page file whose page Contents is given, with the streams 10 and up.
class ContentFile : public ::testing::Test
{
protected:
    void Build(const std::string& contents, const std::vector<std::pair<std::string, std::string>>& streams)
    {
        PdfBuilder builder;
        builder.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
        builder.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        builder.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + contents +
                                 " >>");
        builder.SetObject(4, "42");
        int number = 10;
        for (const auto& [entries, data] : streams)
            builder.SetStream(number++, entries, data);
        m_path = m_scratch / "content.pdf";
        WriteFile(m_path, builder.Build("/Root 1 0 R"));
        m_open = Open(m_path.string());
    }
    CPDF_File& File() { return m_open->file; }
    // The page's content replaced by its operators written anew, the file saved beside.
    std::filesystem::path Rewrite()
    {
        OperatorList operators;
        CPDF_Content_Stream::Read(*Page().Get("Contents"), File(), operators);
        Page().Set(CAString("Contents"), *CPDF_Content_Stream::WriteOperators(operators, File()));
        File().MarkChanged(3);
        const std::filesystem::path saved = m_scratch / "rewritten.pdf";
        CDisk_File output;
        EXPECT_TRUE(output.Create(WidePath(saved)));
        EXPECT_TRUE(File().Save(output));
        return saved;
    }
    // The page drawn by pdftoppm in grey.
    std::string Drawn(const std::filesystem::path& pdf, const std::string& name)
    {
        const ProcessResult drawn = RunProcess(
            {"pdftoppm", "-r", "20", "-gray", "-singlefile", pdf.string(), (m_scratch / name).string()}, 60);
        EXPECT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
        EXPECT_EQ(drawn.errorOutput, "");
        return ReadFile(m_scratch / (name + ".pgm"));
    }
    PDFObjectDictionary& Page() { return *ObjectCast<PDFObjectDictionary>(File().LoadObjByRef(3, 0).get()); }
    std::string Read()
    {
        OperatorList operators;
        CPDF_Content_Stream::Read(*Page().Get("Contents"), File(), operators);
        return Written(operators);
    }

    ScratchFolder m_scratch{"content"};
    std::filesystem::path m_path;
    std::unique_ptr<OpenFile> m_open;
};

TEST_F(ContentFile, StreamsOfAnArrayAreJoinedWithALineFeed)
{
    const std::string flate = FlateEncode(AsBytes("0 0 10 10 re f"));
    // Elements that are not references are skipped.
    Build("[10 0 R 1 11 0 R 12 0 R]", {{"", "q"}, {"", "Q 1 w"}, {"/Filter /FlateDecode", flate}});
    EXPECT_EQ(Read(), "q\nQ\n1 w\n0 0 10 10 re\nf\n");
    // The streams' data is released once read.
    const auto* stream = ObjectCast<PDFObjectStream>(File().LoadObjByRef(12, 0).get());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetDataState(), StreamDataState::NotRead);
}

TEST_F(ContentFile, ContentsThatAreNoContentStreamFailOrMakeNothing)
{
    Build("10 0 R", {{"", "1 0 0 RG"}});
    EXPECT_EQ(Read(), "1 0 0 RG\n");

    // An array element that refers to no stream.
    Build("[10 0 R 4 0 R]", {{"", "q"}});
    RaisedError raised = CatchEngineError([&] { Read(); });
    EXPECT_EQ(raised.code, 19);

    // Data that does not decode is an error, never an empty page.
    Build("10 0 R", {{"/Filter /FlateDecode", "not flate at all"}});
    raised = CatchEngineError([&] { Read(); });
    EXPECT_EQ(raised.code, 21);
    EXPECT_TRUE(raised.HasLine("Message: Content stream cannot be decoded")) << raised.text;

    // Any other value leaves the list untouched.
    Build("4 0 R", {});
    OperatorList operators = Parse("q");
    CPDF_Content_Stream::Read(*Page().Get("Contents"), File(), operators);
    EXPECT_EQ(Written(operators), "q\n");
}

TEST_F(ContentFile, AnImageMaskWithoutBitsPerComponentDrawsAfterARewrite)
{
    Build("10 0 R", {{"", "q 200 0 0 200 0 0 cm BI /W 8 /H 2 /IM true ID \xf0\x0f\nEI Q"}});
    const std::string before = Drawn(m_path, "before");
    const std::filesystem::path saved = Rewrite();
    EXPECT_EQ(Drawn(saved, "after"), before);
}

TEST_F(ContentFile, WrittenOperatorsBecomeANewFlateStream)
{
    Build("10 0 R", {{"", "q 0.7 w 1 0 0 1 5 5 cm (Hi) Tj Q"}});
    OperatorList operators;
    CPDF_Content_Stream::Read(*Page().Get("Contents"), File(), operators);

    std::shared_ptr<PDFObjectReference> reference = CPDF_Content_Stream::WriteOperators(operators, File());
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->GetObjectNumber(), 11u);
    const auto* stream = ObjectCast<PDFObjectStream>(File().LoadObjByRef(*reference).get());
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(stream->GetFilter(), nullptr);
    EXPECT_EQ(stream->GetFilter()->GetName().Str(), "FlateDecode");
    EXPECT_EQ(stream->GetObjectNumber(), 11u);
    std::string text;
    ASSERT_EQ(FlateDecode(stream->GetDataBytes(), text, 1 << 20), FlateStatus::Ok);
    EXPECT_EQ(text, "q\n0.7 w\n1 0 0 1 5 5 cm\n(Hi) Tj\nQ\n");

    // Read back through the file, twice: the stream keeps its bytes, which no file holds, and a
    // real reads back as the value written.
    for (int round = 0; round < 2; ++round) {
        OperatorList again;
        CPDF_Content_Stream::Read(*reference, File(), again);
        EXPECT_EQ(Written(again), "q\n0.7 w\n1 0 0 1 5 5 cm\n(Hi) Tj\nQ\n");
        EXPECT_EQ(TextDifference(Written(again), text), std::string_view::npos);
    }

    // Nothing written: a stream without data and without a filter.
    OperatorList silent;
    silent.Add(std::make_unique<CPOP_gs>(CAString()));
    const OperatorList none;
    for (const OperatorList* list : {static_cast<const OperatorList*>(&silent), &none}) {
        std::shared_ptr<PDFObjectReference> empty = CPDF_Content_Stream::WriteOperators(*list, File());
        const auto* emptyStream = ObjectCast<PDFObjectStream>(File().LoadObjByRef(*empty).get());
        ASSERT_NE(emptyStream, nullptr);
        EXPECT_EQ(emptyStream->GetFilter(), nullptr);
        EXPECT_EQ(emptyStream->GetDataLength(), 0);
    }
}

} // namespace
