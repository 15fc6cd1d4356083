// Content loaded into page elements: a table of content texts with the element tree and the
// interpreter's state they leave, the errors that end a load, text objects and runs (the default
// font, text clips, text shown outside BT ... ET), and the Type 3 glyphs the loader builds as
// content, also when a glyph's content is broken.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/ContentLoadContext.h"
#include "engine/content/elements/Marked_Content.h"
#include "engine/content/elements/Phrase_Clip_Object.h"
#include "engine/content/elements/ShadingImage.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/InlineImage.h"
#include "engine/content/resources/Type3GlyphElements.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObject.h"
#include "engine/fonts/resources/Font_Resource_Type3.h"
#include "engine/objects/base/Exceptions.h"
#include "tests/engine/content/operators/OperatorTestSupport.h"
#include "tests/support/ContentPictures.h"
#include "tests/support/RaisedError.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Builds the body of a stream object from its data. Length counts the data alone, without the line
// break after the stream keyword or the one before endstream: glyph d of T4 gives the size of its
// text, not that size plus two. Taking the size from the string keeps the two in step when a
// glyph's content is edited.
std::string StreamBody(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A page whose resources hold one of each kind the loader looks up.
ContentPageLayout ResourcePage()
{
    ContentPageLayout layout;
    // The cases rely on these names, and also on names that are absent here: /Nothing, /Missing,
    // /F9 and /P9 must stay undefined, because cases use them to see what a failed lookup leaves
    // behind. /PCS is a plain Pattern space, so the pattern itself has to be found by the name
    // given to scn or SCN.
    layout.resources =
        "<< /ExtGState << /G1 5 0 R >> /ColorSpace << /Cal 6 0 R /PCS /Pattern >> "
        "/Pattern << /P1 7 0 R >> /Shading << /Sh1 8 0 R >> /Font << /F1 9 0 R /T3 10 0 R /T4 16 0 R >> "
        "/Properties << /MC0 << /Foo 1 >> >> /XObject << /Im1 14 0 R /Fm1 15 0 R >> >>";
    // The pairs are object numbers and bodies, and the references in the resources above must
    // agree with them. Object 5 reaches Helvetica by reference and not by a resource name, which
    // is why the gs case expects an empty font name, "font=/7+". Object 8 serves twice, as the
    // shading /Sh1 and inside pattern /P1. Streams 12 and 13 split a tag from its BMC operator, so
    // glyph b makes sense when they are read one after the other.
    layout.objects = {
        {5, "<< /Type /ExtGState /LW 4 /ca 0.5 /Font [9 0 R 7] >>"},
        {6, "[/CalRGB << /WhitePoint [0.9505 1 1.089] >>]"},
        {7, "<< /PatternType 2 /Shading 8 0 R >>"},
        {8, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] "
            "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"},
        {9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        // Glyph a fills its box, glyph b is two streams read as one, glyph c is no stream.
        {10, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
             "/FirstChar 97 /LastChar 99 /Widths [1000 500 0] /Encoding << /Differences [97 /a /b /c] >> "
             "/CharProcs << /a 11 0 R /b [12 0 R 13 0 R] /c 5 >> >>"},
        {11, StreamBody("1000 0 d0 0 0 1000 1000 re f")},
        {12, StreamBody("500 0 0 0 500 1000 d1 /X")},
        {13, StreamBody(" BMC 0 0 500 500 re f EMC")},
        {14, "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
             "/BitsPerComponent 8 /Length 12 >>\nstream\nabcdefghijkl\nendstream"},
        {15,
         "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 12 >>\nstream\n0 0 5 5 re f\nendstream"},
        // Broken glyphs: a fails to load after its first path, b cannot be parsed, c cannot be
        // decoded; d is whole.
        {16, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
             "/FirstChar 97 /LastChar 100 /Widths [1000 1000 1000 1000] "
             "/Encoding << /Differences [97 /a /b /c /d] >> "
             "/CharProcs << /a 17 0 R /b 18 0 R /c 19 0 R /d 20 0 R >> >>"},
        {17, StreamBody("1000 0 d0 0 0 1000 1000 re f ET 0 0 500 500 re f")},
        {18, StreamBody("1000 0 d0 0 0 1000 1000 re f 1 2 re f")},
        {19, "<< /Length 5 /Filter /FlateDecode >>\nstream\nbroke\nendstream"},
        {20, StreamBody("1000 0 d0 0 0 500 500 re f")},
    };
    return layout;
}

// %g keeps six significant digits and drops trailing zeros, so the expected texts can be written
// as a person would write them: 2.0f gives "2", and a float near 10.56 gives "10.56" in spite of
// its rounding error. The longest result is far shorter than the 32 characters of the buffer.
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Joins the numbers with single spaces, and gives an empty string for no values. A solid line's
// dash therefore reads "/0" in the state text, with nothing before the slash, while [3 2.5] 1 d
// reads "3 2.5/1".
std::string Numbers(const std::vector<float>& values)
{
    std::string text;
    for (float value : values)
        text += (text.empty() ? "" : " ") + Number(value);
    return text;
}

// Writes the six values in the order of the operands of cm and Tm, so an expected matrix compares
// directly with the content that set it: a scale by 2 moved to 25 45 reads "2 0 0 2 25 45".
std::string MatrixText(const Matrix& matrix)
{
    float a, b, c, d, e, f;
    matrix.GetValues(a, b, c, d, e, f);
    return Numbers({a, b, c, d, e, f});
}

// Gives the family's name and then the components, as in "rgb 1 0 0". A null colour and a colour
// without a space both read "none".
std::string ColorText(const std::shared_ptr<Color>& color)
{
    // Indexed by the number GetFamily returns, so the order must follow those numbers: the case
    // that selects a CalRGB space expects fillspace=4, and entry 4 is "calrgb".
    static const char* const families[] = {"gray", "rgb",     "cmyk",    "calgray", "calrgb", "lab",
                                           "icc",  "indexed", "pattern", "sep",     "devn"};
    if (!color || !color->GetColorSpace())
        return "none";
    const int32_t family = color->GetColorSpace()->GetFamily();
    // A family outside 0 to 10 reads "?", which shows up as a mismatch in the test and keeps the
    // table from being read past its end.
    std::string text = family >= 0 && family <= 10 ? families[family] : "?";
    // A pattern colour is told apart before the components are written, since its name and whether
    // that name was found are what the cases check. With no pattern chosen yet the name is empty,
    // which is why one case expects "pattern  missing" with two spaces.
    if (const auto* pattern = dynamic_cast<const ColorPattern*>(color.get()))
        return text + " " + pattern->GetPatternName().Str() + (pattern->GetPattern() ? " found" : " missing");
    return text + " " + Numbers(color->GetComponents());
}

// A state without a clip list counts as zero clips, so a list that was never made and an empty one
// read the same in the expected texts.
int32_t Clips(const GraphicsState& state)
{
    return state.clipList ? state.clipList->Count() : 0;
}

// The subtraction relies on the codes from EPOP_S to EPOP_n following each other in the order of
// this table, ten in a row. A code inserted or moved between them needs the same change here, or
// the paths are named wrongly. Codes outside the range read "?".
const char* PaintName(int32_t code)
{
    static const char* const names[] = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"};
    return code >= EPOP_S && code <= EPOP_n ? names[code - EPOP_S] : "?";
}

// A text object as "text(run,run)", "text*" when it clips, with the clips it is drawn under.
std::string TextObjectText(const TextObject& text)
{
    // A comma stands between runs, so a run with empty text would show as two commas together. The
    // case with [(c) -250 () 100 (d)] expects "c,d", which proves that an empty string in a TJ
    // array leaves no run.
    std::string runs;
    for (const auto& run : text.GetPhrases())
        runs += (runs.empty() ? "" : ",") + run->GetText().ToUtf8();
    const int32_t clips = text.GetClipList() ? text.GetClipList()->Count() : 0;
    return std::string(text.IsClipping() ? "text*(" : "text(") + runs + ")/c" + std::to_string(clips);
}

// The tree in one line: paths by their painting operator and the clips they are drawn under,
// shadings by name, marked content by tag with the elements of a block in braces, text objects
// with their runs' text, images by name and the kind of XObject, inline images by width.
std::string TreeText(const PageElementSequence& sequence)
{
    // Calls itself for the elements inside BMC and BDC blocks, so the braces in the text nest as
    // the blocks do. Missing resources are spelled out (":none"), because the loader keeps the
    // element of an unknown shading or XObject name.
    std::string text;
    for (const auto& element : sequence.GetElements()) {
        // Puts the space before an element when something is already written, so the text neither
        // starts nor ends with one, and an empty block reads "{}".
        text += text.empty() ? "" : " ";
        if (const auto* path = dynamic_cast<const VectorImage*>(element.get()))
            text +=
                std::string(PaintName(path->GetPaintCode())) + "/c" + std::to_string(Clips(path->GetState()));
        else if (const auto* shading = dynamic_cast<const ShadingImage*>(element.get()))
            text += "sh(" + shading->GetName().Str() + (shading->GetShading() ? ")" : ":none)");
        else if (const auto* block = dynamic_cast<const BMCElement*>(element.get()))
            text += "BMC(" + block->GetTag().Str() + "){" + TreeText(*block) + "}";
        else if (const auto* block = dynamic_cast<const BDCElement*>(element.get()))
            text += "BDC(" + block->GetTag().Str() + (block->GetProperties() ? ",dict" : "") +
                    (block->GetPropertiesName().IsEmpty() ? "" : "," + block->GetPropertiesName().Str()) +
                    "){" + TreeText(*block) + "}";
        else if (const auto* textObject = dynamic_cast<const TextObject*>(element.get()))
            text += TextObjectText(*textObject);
        else if (const auto* image = dynamic_cast<const RasterImage*>(element.get()))
            text += "Do(" + image->GetName().Str() + ":" +
                    (!image->GetXObject()                                          ? "none"
                     : image->GetXObject()->GetSubtype() == XObject::kSubtypeImage ? "image"
                                                                                   : "form") +
                    ")";
        else if (const auto* inlineImage = dynamic_cast<const InlineImage*>(element.get()))
            text += "BI(" + std::to_string(inlineImage->GetWidth()) +
                    (inlineImage->GetSamples() ? ")" : ":none)");
        else if (const auto* point = dynamic_cast<const MPElement*>(element.get()))
            text += "MP(" + point->GetTag().Str() + ")";
        else if (const auto* point = dynamic_cast<const DPElement*>(element.get()))
            text += "DP(" + point->GetTag().Str() + ")";
        else
            text += "kind" + std::to_string(element->GetKind());
    }
    return text;
}

// The state left behind, as "key=value;" pieces.
std::string StateText(const ContentLoadContext& context, const PageElementSequence& root)
{
    // The state, the text state and both colour spaces are used without a null check, so the
    // context must have been set up before this is called, as it is after a load. The clip list,
    // the colours and the font may be missing and have a text of their own.
    const GraphicsState& s = *context.state;
    const CText_Params& t = *context.textState;
    std::string text;
    // Closes each value with a semicolon. The test searches for a piece together with that
    // semicolon, so the piece "Tc=2" is not found in a value such as "Tc=25".
    auto put = [&](const char* key, const std::string& value) {
        text += std::string(key) + "=" + value + "; ";
    };
    put("clips", std::to_string(Clips(s)));
    put("ctm", MatrixText(s.ctm));
    put("fill", ColorText(s.fillColor));
    put("stroke", ColorText(s.strokeColor));
    put("fillspace", std::to_string(s.fillColorSpace->GetFamily()));
    put("strokespace", std::to_string(s.strokeColorSpace->GetFamily()));
    put("w", Number(s.lineWidth));
    put("miter", Number(s.miterLimit));
    put("cap", std::to_string(s.lineCap));
    put("join", std::to_string(s.lineJoin));
    put("dash", Numbers(s.dashArray) + "/" + Number(s.dashPhase));
    put("ri", std::to_string(s.renderingIntent));
    put("flat", Number(s.flatness));
    put("ca", Number(s.fillAlpha));
    put("Tc", Number(t.GetCharacterSpacing()));
    put("Tw", Number(t.GetWordSpacing()));
    put("Tz", Number(t.GetHorizontalScaling()));
    put("TL", Number(t.GetLeading()));
    put("Ts", Number(t.GetRise()));
    put("Tr", std::to_string(t.GetRenderingMode()));
    // The plus sign tells whether a font object stands behind the name. "F1/10+" was found in the
    // resources, while "F9/8" keeps the name and size of a Tf whose font is missing.
    put("font", t.GetFont().GetName().Str() + "/" + Number(t.GetFont().GetSize()) +
                    (t.GetFont().GetFont() ? "+" : ""));
    // The text matrices are read from the context and not from the saved states, which fits the
    // case where a Tm between q and Q is still in force after the Q.
    put("Tlm", MatrixText(context.textLineMatrix));
    put("Tm", MatrixText(context.textMatrix));
    // The widths from d0 and d1 are kept on the root sequence, which is why this function needs
    // the tree as well as the context.
    put("glyph", Number(root.glyphWidthX) + " " + Number(root.glyphWidthY));
    // The count includes the bottom entry, so it is 1 when nothing is saved, and a surplus Q
    // leaves it at 1.
    put("stack", std::to_string(context.stack.GetCount()));
    put("open", context.currentPath ? "path" : "-");
    put("text", !context.currentText ? "-" : context.implicitText ? "implicit" : "open");
    return text;
}

// One content text with the tree and the state it must leave. The name also becomes part of the
// test's name, so it has to be unique in the table and made of letters, digits and underscores, as
// GoogleTest requires. An empty state list means that the tree alone is checked.
struct LoadCase
{
    const char* name;
    const char* content;
    const char* tree;
    std::vector<std::string> state; // pieces the state text must hold
};

// GoogleTest finds this by the argument's type and prints the case's name in its messages; without
// it the parameter would be shown as raw bytes.
void PrintTo(const LoadCase& c, std::ostream* out)
{
    *out << c.name;
}

// In the expected trees "/c1" counts the clips an element is drawn under, so "f/c0 S/c1" after W f
// says that the clip starts with the next path. In the cm case the second matrix applies first:
// the scale by 2 leaves the offset at 10 20, where the other order would give 20 40. In the Td
// case the move 10 20 goes through the matrix 2 0 0 2 5 5, so 10 × 2 + 5 = 25 and 20 × 2 + 5 = 45.
// TD with -14 sets a leading of 14, and T* goes down by it again, to -28.
const LoadCase kCases[] = {
    {"PathNeverPaintedIsDropped", "10 10 m 20 20 l 30 30 40 40 50 50 c", "", {"open=path", "clips=0"}},
    {"PaintWithoutPathIsIgnored", "f S n", "", {"open=-"}},
    {"ClipByWAndNAddsNoElement", "0 0 10 10 re W n", "", {"clips=1", "open=-"}},
    {"ClipByWAndFIsNotClippedByItself", "0 0 10 10 re W f 0 0 5 5 re S", "f/c0 S/c1", {"clips=1"}},
    {"ClipsAddUp", "0 0 10 10 re W n 0 0 5 5 re W* B 1 1 m 2 2 l b*", "B/c1 b*/c2", {"clips=2"}},
    {"WithoutPathChangesNothing", "W W* 0 0 1 1 re f", "f/c0", {"clips=0"}},
    {"ClipInsideQIsUndoneByQ", "q 0 0 10 10 re W n 0 0 1 1 re f Q 0 0 1 1 re f", "f/c1 f/c0", {"clips=0"}},
    {"ColourAndMatrixBetweenQAndQAreUndone",
     "1 0 0 RG q 0 1 0 RG 2 0 0 2 5 5 cm 0 0 1 1 re S Q 0 0 1 1 re S",
     "S/c0 S/c0",
     {"stroke=rgb 1 0 0", "ctm=1 0 0 1 0 0", "stack=1"}},
    {"CmConcatenatesBeforeTheCtm", "1 0 0 1 10 20 cm 2 0 0 2 0 0 cm", "", {"ctm=2 0 0 2 10 20"}},
    {"QOnTheBottomEntryIsIgnored", "0.5 g Q Q 3 w", "", {"fill=gray 0.5", "w=3", "stack=1"}},
    {"QRestoresTheTextStateToo", "2 Tc q 5 Tc Q", "", {"Tc=2"}},
    {"KnownRenderingIntent", "/Perceptual ri", "", {"ri=3"}},
    {"UnknownRenderingIntentLeavesTheIntent", "/Saturation ri /Bogus ri /Perceptua ri", "", {"ri=2"}},
    {"DashOfIntegerAndReal", "[3 2.5] 1 d", "", {"dash=3 2.5/1"}},
    {"LineParameters", "3 w 4 M 1 J 2 j 0.5 i", "", {"w=3", "miter=4", "cap=1", "join=2", "flat=0.5"}},
    {"ExtGStateAppliesToBothStates", "/G1 gs", "", {"w=4", "ca=0.5", "font=/7+"}},
    {"MissingExtGStateIsIgnored", "/Nothing gs", "", {"w=1", "ca=1"}},
    {"ColourSpaceByName",
     "1 0 0 rg 0 1 0 RG /Cal cs /Cal CS",
     "",
     {"fillspace=4", "strokespace=4", "fill=calrgb 0 0 0", "stroke=calrgb 0 0 0"}},
    // A space selected sets its initial colour: black in each, no pattern in a Pattern space.
    {"ColourSpaceSetsItsInitialColour",
     "0.5 g 0.5 G /DeviceCMYK cs /Pattern CS",
     "",
     {"fill=cmyk 0 0 0 1", "stroke=pattern  missing"}},
    {"MissingColourSpaceIsIgnored", "/Cal cs /Nothing cs /Nothing CS", "", {"fillspace=4", "strokespace=0"}},
    {"ColourInTheCurrentSpace",
     "/Cal cs 0.1 0.2 0.3 sc /DeviceRGB CS 1 0 1 SC",
     "",
     {"fill=calrgb 0.1 0.2 0.3", "stroke=rgb 1 0 1"}},
    {"DeviceColours", "0 0 0 1 k 0.25 G", "", {"fill=cmyk 0 0 0 1", "stroke=gray 0.25", "fillspace=2"}},
    {"PatternSpaceFindsThePatternsOfTheContent",
     "/PCS cs /P1 scn /Pattern CS /P9 SCN",
     "",
     {"fill=pattern P1 found", "stroke=pattern P9 missing"}},
    {"ShadingsByName", "/Sh1 sh /Nothing sh", "sh(Sh1) sh(Nothing:none)", {}},
    {"MarkedContentNests",
     "/A BMC /B BMC 0 0 1 1 re f EMC /X MP EMC /Y /MC0 DP",
     "BMC(A){BMC(B){f/c0} MP(X)} DP(Y)",
     {}},
    {"BdcWithPropertiesAndEmc",
     "/Span << /MCID 0 >> BDC 0 0 1 1 re f EMC 0 0 2 2 re S",
     "BDC(Span,dict){f/c0} S/c0",
     {}},
    {"BdcWithoutEmcRunsToTheEnd", "/OC /MC0 BDC 0 0 1 1 re f 0 0 2 2 re S", "BDC(OC,MC0){f/c0 S/c0}", {}},
    {"EmcAtTopLevelIsIgnored", "EMC 0 0 1 1 re f EMC /A BMC EMC 1 g", "f/c0 BMC(A){}", {"fill=gray 1"}},
    {"MarkedContentAndQNestApart", "/A BMC q 1 g EMC Q 0 0 1 1 re f", "BMC(A){} f/c0", {"fill=gray 0"}},
    {"CompatibilitySectionsAreIgnored", "BX 0 0 1 1 re f EX", "f/c0", {}},
    {"D1SetsTheGlyphWidths", "750 0 0 0 750 750 d1", "", {"glyph=750 0"}},
    {"D0SetsTheGlyphWidths", "600 10 d0", "", {"glyph=600 10"}},
    {"TextState",
     "2 Tc 3 Tw 90 Tz 12 TL 4 Ts 7 Tr /F1 10 Tf",
     "",
     {"Tc=2", "Tw=3", "Tz=90", "TL=12", "Ts=4", "Tr=7", "font=F1/10+"}},
    {"MissingFontKeepsTheName", "/F9 8 Tf", "", {"font=F9/8"}},
    {"TdMovesTheLineInItsOwnSpace", "2 0 0 2 5 5 Tm 10 20 Td", "", {"Tlm=2 0 0 2 25 45", "Tm=2 0 0 2 25 45"}},
    {"TdSetsTheLeading", "0 -14 TD T*", "", {"TL=14", "Tlm=1 0 0 1 0 -28"}},
    {"QuotesMoveToTheNextLine", "10 TL (a) ' 1 2 (b) \"", "", {"Tlm=1 0 0 1 0 -20", "Tw=1", "Tc=2"}},
    {"TextMatricesAreNotSaved", "q 1 0 0 1 5 5 Tm Q", "", {"Tlm=1 0 0 1 5 5"}},
    // TimesRoman entered in the resources under a name of its own, the first one free.
    {"TjBeforeTfShowsInTimesRomanAtSizeZero", "BT (a) Tj ET", "text(a)/c0", {"font=F0/0+"}},
    {"BtEtAddsNoElement", "BT ET BT 7 Tr ET", "", {"text=-", "clips=0"}},
    {"BtWithoutEtAddsNothing", "BT /F1 10 Tf (a) Tj", "", {"text=open"}},
    {"RunsOfTjQuotesAndTj",
     "BT /F1 10 Tf 12 TL (ab) Tj [(c) -250 () 100 (d)] TJ (e) ' 1 2 (f) \" ET",
     "text(ab,c,d,e,f)/c0",
     {"text=-", "Tlm=1 0 0 1 0 -24", "Tw=1", "Tc=2"}},
    // Helvetica's "a" is 556 units wide: the text matrix ends 5.56 past where the run began.
    {"TextMatrixMovesPastTheRun", "BT /F1 10 Tf 5 7 Td (a) Tj ET", "text(a)/c0", {"Tm=1 0 0 1 10.56 7"}},
    {"Tr7ClipsALaterPathNotAnEarlierOne",
     "0 0 1 1 re f 7 Tr BT /F1 10 Tf (a) Tj ET 0 0 1 1 re f",
     "f/c0 text*(a)/c0 f/c1",
     {"clips=1"}},
    {"TextClipInsideQIsUndoneByQ",
     "q BT 5 Tr /F1 10 Tf (a) Tj ET Q 0 0 1 1 re f",
     "text*(a)/c0 f/c0",
     {"clips=0"}},
    {"TextIsDrawnUnderTheClipsInForceAtBt",
     "0 0 9 9 re W n BT /F1 10 Tf (a) Tj ET",
     "text(a)/c1",
     {"clips=1"}},
    // The runs before Tr 7 stay one text object; the clipping run starts another where the text
    // matrices are (Tm ends past "a" and "b", 5.56 each, from 20 20).
    {"Tr0To7InsideOneBtSplitsTheTextObject",
     "0 Tr BT /F1 10 Tf 20 20 Td (a) Tj 7 Tr (b) Tj ET 0 0 1 1 re f",
     "text(a)/c0 text*(b)/c0 f/c1",
     {"Tlm=1 0 0 1 20 20", "Tm=1 0 0 1 31.12 20", "clips=1"}},
    {"SplitBeforeAnyRunDropsTheEmptyObject", "BT 7 Tr /F1 10 Tf (a) Tj ET", "text*(a)/c0", {"clips=1"}},
    {"TrOnATextObjectWithoutRunsSetsItsClipping",
     "BT 7 Tr 0 Tr /F1 10 Tf (a) Tj ET BT 4 Tr 5 Tr (b) Tj ET 0 0 1 1 re f",
     "text(a)/c0 text*(b)/c0 f/c1",
     {"clips=1"}},
    {"LeavingAClippingModeDoesNotSplit",
     "BT 7 Tr /F1 10 Tf (a) Tj 0 Tr (b) Tj ET",
     "text*(a,b)/c0",
     {"clips=1"}},
    {"TextOutsideBtEtEndsAtTheNextEt",
     "/F1 10 Tf (a) Tj (b) Tj ET 0 0 1 1 re f (c) Tj",
     "text(a,b)/c0 f/c0",
     {"text=implicit"}},
    {"TextOutsideBtEtEndsAtTheNextBt", "/F1 10 Tf (a) Tj BT (b) Tj ET", "text(a)/c0 text(b)/c0", {"text=-"}},
    {"QuoteOutsideBtEtMovesFromTheMatricesInForce",
     "/F1 10 Tf 10 TL 0 50 Td (a) ' ET",
     "text(a)/c0",
     {"Tlm=1 0 0 1 0 40"}},
    {"ImagesAndForms",
     "/Im1 Do /Fm1 Do /Nothing Do BI /W 2 /H 2 /CS /G /BPC 8 ID abcd\nEI",
     "Do(Im1:image) Do(Fm1:form) Do(Nothing:none) BI(2)",
     {}},
};

// Writes the page's file once for the suite, and each test then opens it afresh. Both
// parameterised tests below use this fixture, so each entry of the table runs through both.
class ContentLoading : public ::testing::TestWithParam<LoadCase>
{
protected:
    static void SetUpTestSuite()
    {
        // Held by pointer because the folder has to be made when the suite starts and not while
        // the program's static objects are built.
        s_folder = std::make_unique<ScratchFolder>("content-loading");
        WriteFile(*s_folder / "page.pdf", ContentPagePdf(ResourcePage()));
    }
    // Lets go of the folder as soon as the suite's last test is over, and not at the end of the
    // program.
    static void TearDownTestSuite() { s_folder.reset(); }

    static std::unique_ptr<ScratchFolder> s_folder;
};

// Null until SetUpTestSuite has run, so a helper that dereferences it can be called from this
// suite's tests alone.
std::unique_ptr<ScratchFolder> ContentLoading::s_folder;

// Calls Load with a context of its own, where other tests call LoadContent, because the state left
// behind has to be read from that context after the load. An exception is not caught here, so a
// case that raises one fails.
TEST_P(ContentLoading, TreeAndState)
{
    const LoadCase& c = GetParam();
    // A fresh page for each case, because loading can change the resources: text shown before a Tf
    // enters a default font under the first free name, and the case for it expects exactly F0.
    LoadedContentPage page(*s_folder / "page.pdf");
    ContentLoadContext context(page.repository);
    int32_t index = 0;
    page.root.Load(Parse(c.content), *page.resources, page.open->file, index, context);
    EXPECT_EQ(TreeText(page.root), c.tree);
    const std::string state = StateText(context, page.root);
    // Looks for the listed pieces and leaves the rest of the state unchecked, so a new value in
    // the state text does not disturb the existing cases.
    for (const std::string& piece : c.state)
        EXPECT_NE(state.find(piece + ";"), std::string::npos) << piece << " not in: " << state;
}

// A list given to the loader is emptied operator by operator as it loads, and the tree it leaves
// is the one a list the caller keeps gives.
void ExpectATakenListLoadsAsAKeptOne(const std::filesystem::path& pdf, const char* content)
{
    // Both loads below share this page and its resources, so the second may meet a font the first
    // has already entered or built. The comparison is not affected, since the tree's text holds no
    // font names.
    LoadedContentPage page(pdf);
    // The forwarding reference keeps the difference between the two calls: the const list arrives
    // as one the loader must leave alone, the moved one as a list it may empty. Passing the
    // operators by value would hide that difference.
    auto load = [&](PageElementSequence& root, auto&& operators) {
        int32_t index = 0;
        // An exception from the engine ends the load but not the comparison. Some contents are
        // faulty on purpose, and both lists must then stop at the same index with the same tree.
        try {
            root.LoadContent(std::forward<decltype(operators)>(operators), *page.resources, page.open->file,
                             index);
        } catch (const CZelk_Exception&) {
        }
        return index;
    };
    const OperatorList kept = Parse(content);
    PageElementSequence fromKept;
    const int32_t keptEnd = load(fromKept, kept);
    // Parsed a second time and not copied, so that emptying this list cannot touch the operators
    // of the kept one.
    OperatorList taken = Parse(content);
    PageElementSequence fromTaken;
    // The list is read again after the move on purpose: the loader clears the entries but leaves
    // their number, and that is what the checks below look at.
    EXPECT_EQ(load(fromTaken, std::move(taken)), keptEnd);
    EXPECT_EQ(TreeText(fromTaken), TreeText(fromKept));
    // Stops here when the counts differ, because the loop uses one index for both lists and would
    // run past the end of the shorter one.
    ASSERT_EQ(taken.Count(), kept.Count());
    for (int32_t i = 0; i < taken.Count(); ++i) {
        // The kept list must still hold each operator and the taken one none. An operator the
        // loader skipped or failed on counts too, so an entry left over here points to a path
        // through the loader that does not release it.
        EXPECT_TRUE(kept.At(i)) << i;
        EXPECT_FALSE(taken.At(i)) << i;
    }
}

TEST_P(ContentLoading, ATakenListLoadsTheSameTreeAndKeepsNoOperator)
{
    ExpectATakenListLoadsAsAKeptOne(*s_folder / "page.pdf", GetParam().content);
}

// The table above consists of contents that load without an exception; these add operators that
// fail, where an early way out of the loader could leave an operator in the list.
TEST(ContentLoadingErrors, ATakenListDropsTheOperatorsThatFailToo)
{
    ScratchFolder folder("content-taken");
    WriteFile(folder / "page.pdf", ContentPagePdf(ResourcePage()));
    // A BT inside a text object and an ET outside one (each failing), also inside blocks whose EMC
    // comes after them, and a colour space the resources lack.
    for (const char* content : {"BT BT /F1 10 Tf (a) Tj ET ET 0 0 1 1 re f",
                                "/A BMC /B BMC 0 0 1 1 re f ET EMC /F1 10 Tf (x) Tj EMC EMC 2 2 3 3 re f",
                                "/Missing cs 0 0 1 1 re f /A BMC BT BT ET EMC"}) {
        // The helper's checks report the same lines for each content, so the trace is what tells
        // which one failed.
        SCOPED_TRACE(content);
        ExpectATakenListLoadsAsAKeptOne(folder / "page.pdf", content);
    }
}

// Registers both parameterised tests of the fixture for the whole table. A new entry in the table
// therefore has to hold for the taken list as well as for the tree and state.
INSTANTIATE_TEST_SUITE_P(Cases, ContentLoading, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContentLoadingErrors, MarkedContentNestedTooDeeplyStillLoadsWhatItHolds)
{
    ScratchFolder folder("content-nesting");
    WriteFile(folder / "page.pdf", ContentPagePdf(ResourcePage()));
    // The first depth goes just one block beyond the bound, the second far beyond it, so the
    // result is shown not to depend on how many blocks are left out.
    for (int depth : {ContentLoadContext::kMaxMarkedContentNesting, 100000}) {
        SCOPED_TRACE(depth);
        LoadedContentPage page(folder / "page.pdf");
        // A path before, one at the deepest level, one after every block has closed again.
        std::string content = "0 0 1 1 re f ";
        // The comparison is "<=", so depth + 1 blocks are opened: with the bound as depth that is
        // one too many, the smallest content that must be reported.
        for (int i = 0; i <= depth; ++i)
            content += "/A BMC ";
        content += "1 1 2 2 re f ";
        for (int i = 0; i <= depth; ++i)
            content += "EMC ";
        content += "2 2 3 3 re f";
        int32_t index = 0;
        // Zero stands for no exception, so a load that ends silently fails the comparison with 50
        // below. Exceptions of an unrelated type are not caught and fail the test by themselves.
        int32_t code = 0;
        try {
            page.root.LoadContent(Parse(content), *page.resources, page.open->file, index);
        } catch (const CContent_Stream_Exception& e) {
            code = e.GetCode();
        }
        // Loaded to the end, and told that the blocks beyond the bound were left out.
        EXPECT_EQ(code, 50);
        // The path before, the outermost block and the path after. The load has to reach the last
        // path although it raises an exception, so the report comes after the content is loaded
        // and not in the middle of it. The assertion also protects the fixed indexes used next.
        ASSERT_EQ(page.root.Count(), 3);
        EXPECT_FALSE(page.root.At(2)->IsMarkedBlock());
        // The blocks up to the bound stay, and the deepest holds the path.
        int32_t levels = 0;
        const PageElementSequence* block = &page.root;
        // Walks down from the outermost block, taking the last element of each block, until that
        // element is not a block. It is a loop, so the depth of the tree costs no stack here.
        // Afterwards the variable block is the deepest block that was kept.
        for (const PageElement* last = block->At(1); last->IsMarkedBlock(); last = block->At(block->Count() - 1)) {
            block = static_cast<const PageElementSequence*>(last);
            ++levels;
            // The step of the loop reads the element at Count() - 1, which would be index -1 in an
            // empty block.
            if (block->Count() == 0)
                break;
        }
        EXPECT_EQ(levels, ContentLoadContext::kMaxMarkedContentNesting);
        // One element, the path: the block beyond the bound leaves no empty block behind, and what
        // it held goes to the deepest block kept.
        ASSERT_EQ(block->Count(), 1);
        EXPECT_FALSE(block->At(0)->IsMarkedBlock());
    }
    // At the bound itself the content loads.
    LoadedContentPage page(folder / "page.pdf");
    std::string content;
    // Here "<" opens exactly as many blocks as the bound allows. No EMC follows, so the blocks run
    // to the end of the content, and as nothing is caught, an exception would fail the test.
    for (int i = 0; i < ContentLoadContext::kMaxMarkedContentNesting; ++i)
        content += "/A BMC ";
    int32_t index = 0;
    page.root.LoadContent(Parse(content + "0 0 1 1 re f"), *page.resources, page.open->file, index);
    // The outermost block alone; the path lies inside the nested blocks.
    EXPECT_EQ(page.root.Count(), 1);
}

TEST(ContentLoadingErrors, AnIndexBelowZeroRaisesTheListError)
{
    ScratchFolder folder("content-index");
    WriteFile(folder / "page.pdf", ContentPagePdf(ResourcePage()));
    LoadedContentPage page(folder / "page.pdf");
    int32_t index = -1;
    // The type is named exactly, so the error must come from the list's own check of the index and
    // not from the interpretation of an operator.
    EXPECT_THROW(page.root.LoadContent(Parse("0 0 1 1 re f"), *page.resources, page.open->file, index),
                 OperatorList::ZelkListException);
    // The index at the end loads nothing; LoadContent clears the glyph widths.
    page.root.glyphWidthX = 5;
    // The content has two operators, re and f, at indexes 0 and 1, so 2 is the end of the list and
    // not an error. The same root is loaded again after the exception above.
    index = 2;
    page.root.LoadContent(Parse("0 0 1 1 re f"), *page.resources, page.open->file, index);
    EXPECT_EQ(page.root.Count(), 0);
    // The content has no d0 or d1 that could set the width, and no operator runs at all, so the 5
    // written above can only have gone because LoadContent resets it before loading.
    EXPECT_EQ(page.root.glyphWidthX, 0.0f);
}

TEST(ContentLoadingFonts, TheDefaultFontIsTimesRomanNamedByTheResourcesAtSizeZero)
{
    ScratchFolder folder("content-default-font");
    WriteFile(folder / "page.pdf", ContentPagePdf(ResourcePage()));
    LoadedContentPage page(folder / "page.pdf");
    const CZelk_Font font = LoadDefaultFont(*page.resources);
    // An assertion, because the display name is read through this pointer below.
    ASSERT_NE(font.GetFont(), nullptr);
    EXPECT_EQ(font.GetSize(), 0.0f);
    EXPECT_FALSE(font.GetName().IsEmpty());
    // Compares pointers: looking up the made-up name must give the same font object and not
    // another Times font, so that the name stays valid for whoever resolves it later.
    EXPECT_EQ(page.resources->GetResource(font.GetName(), ERK_Font), font.GetFont());
    // Position 0 means that the name starts with "Times". The rest of the name is left open.
    EXPECT_EQ(font.GetFont()->GetDisplayName().Str().find("Times"), 0u)
        << font.GetFont()->GetDisplayName().Str();
}

TEST(ContentLoadingFonts, Type3GlyphsAreLoadedAsContentWhenTheFontIsSelected)
{
    ScratchFolder folder("content-type3");
    WriteFile(folder / "page.pdf", ContentPagePdf(ResourcePage()));
    LoadedContentPage page(folder / "page.pdf");
    int32_t index = 0;
    // Selects the font and shows no text, so the glyphs checked below can have been built by Tf
    // alone.
    page.root.LoadContent(Parse("/T3 12 Tf"), *page.resources, page.open->file, index);
    auto font = std::dynamic_pointer_cast<CFont_Resource_Type3>(
        page.resources->GetResource(CAString("T3"), ERK_Font));
    ASSERT_NE(font, nullptr);
    // After the build the font no longer offers the procedures it was made from; the glyphs are
    // reached through GetGlyphProcs.
    EXPECT_EQ(font->GetCharProcs(), nullptr);
    const auto& procs = font->GetGlyphProcs();
    // Glyph c is counted although its entry is a number and not a stream, so a bad procedure
    // leaves an empty glyph in the map and not a gap.
    ASSERT_EQ(procs.size(), 3u);
    // The return type is written out so that the lambda hands back a reference into the font and
    // not a copy of the sequence. A missing glyph or one of another type raises an exception in
    // at() or in the cast, which fails the test at that point.
    auto elements = [&](const char* name) -> const PageElementSequence& {
        return dynamic_cast<const Type3GlyphElements&>(*procs.at(CAString(name))).GetElements();
    };
    EXPECT_EQ(TreeText(elements("a")), "f/c0");
    EXPECT_EQ(elements("a").glyphWidthX, 1000.0f);
    // The tag X ends the first stream and BMC begins the second, so this tree shows that the two
    // were joined before being parsed.
    EXPECT_EQ(TreeText(elements("b")), "BMC(X){f/c0}");
    EXPECT_EQ(elements("b").glyphWidthX, 500.0f);
    EXPECT_EQ(TreeText(elements("c")), "");

    // Glyph a fills the unit square of text space: drawn under a transform of 20 pixels per
    // unit, offset by (4, 4), it covers pixels 4 to 23.
    std::shared_ptr<Image> image = Image::Create(32, 32, PixelFormat::Argb32);
    {
        // The inner scope ends the canvas before the pixels are read from the image's surface.
        CairoCanvas canvas(image);
        canvas.Clear(0xFFFFFFFFu);
        // The glyph's 1000 units times the font matrix's 0.001 make 1 unit of text space, and 1 ×
        // 20 + 4 = 24 is the far edge. The size 12 of the Tf plays no part in this drawing.
        canvas.MatrixRef().SetValues(20, 0, 0, 20, 4, 4);
        canvas.SaveState();
        // The code 'a' is 97, which the font's Differences map to glyph a.
        font->GetGlyph(&canvas, 'a');
        canvas.RestoreState();
    }
    CairoSurface surface = image->GetSurface();
    // The two black points lie one pixel inside opposite corners of the square, and the two white
    // ones lie beyond its left and right edges, so both a shifted and a wrongly scaled glyph are
    // noticed.
    EXPECT_EQ(Zelk::Test::PixelAt(surface.get(), 5, 5), 0xFF000000u);
    EXPECT_EQ(Zelk::Test::PixelAt(surface.get(), 22, 22), 0xFF000000u);
    EXPECT_EQ(Zelk::Test::PixelAt(surface.get(), 2, 10), 0xFFFFFFFFu);
    EXPECT_EQ(Zelk::Test::PixelAt(surface.get(), 26, 10), 0xFFFFFFFFu);
}

// The page's file, written once for the tests that load whole contents.
class ContentLoadingText : public ::testing::Test
{
protected:
    // Uses a folder name different from the one of the table's suite, so the two suites do not
    // write into the same place.
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<ScratchFolder>("content-loading-text");
        WriteFile(*s_folder / "page.pdf", ContentPagePdf(ResourcePage()));
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    // The content loaded into a fresh page's root with LoadContent.
    static std::unique_ptr<LoadedContentPage> Loaded(const std::string& content)
    {
        // The returned page owns the file, the resources and the root, so references taken from
        // the tree are good for as long as the caller keeps it. An exception from the load goes on
        // to the calling test and fails it.
        auto page = std::make_unique<LoadedContentPage>(*s_folder / "page.pdf");
        int32_t index = 0;
        page->root.LoadContent(Parse(content), *page->resources, page->open->file, index);
        return page;
    }
    // Takes the position of the text object in the root and that of the run inside it. An element
    // of another kind makes the cast raise an exception, so tests compare the tree's text first
    // where the position could be in doubt.
    static const CPhrase& Run(const LoadedContentPage& page, int32_t element, int32_t run = 0)
    {
        return *dynamic_cast<const TextObject&>(*page.root.At(element)).At(run);
    }

    static std::unique_ptr<ScratchFolder> s_folder;
};

std::unique_ptr<ScratchFolder> ContentLoadingText::s_folder;

// Checks the font from the side of the run: what LoadDefaultFont gives must also be what the shown
// text carries, under a name the page's resources can resolve.
TEST_F(ContentLoadingText, TextBeforeAnyTfShowsInTimesRomanAtSizeZeroListedByTheResources)
{
    auto page = Loaded("BT (Hi) Tj ET");
    ASSERT_EQ(TreeText(page->root), "text(Hi)/c0");
    const CZelk_Font& font = Run(*page, 0).GetTextState().GetFont();
    ASSERT_NE(font.GetFont(), nullptr);
    EXPECT_EQ(font.GetSize(), 0.0f);
    EXPECT_FALSE(font.GetName().IsEmpty());
    EXPECT_EQ(page->resources->GetResource(font.GetName(), ERK_Font), font.GetFont());
    EXPECT_EQ(font.GetFont()->GetDisplayName().Str().find("Times"), 0u)
        << font.GetFont()->GetDisplayName().Str();
}

// After the Tf alone the state has the name and the size but no font, as the table's case for /F9
// shows. The run must nevertheless carry one, with the 12 of the Tf and not the zero of the
// default font.
TEST_F(ContentLoadingText, AFontTheResourcesLackShowsInTimesRomanAtTheSizeOfItsTf)
{
    auto page = Loaded("BT /F9 12 Tf (Hi) Tj ET");
    const CPhrase& run = Run(*page, 0);
    const CZelk_Font& font = run.GetTextState().GetFont();
    ASSERT_NE(font.GetFont(), nullptr);
    EXPECT_EQ(font.GetSize(), 12.0f);
    EXPECT_EQ(font.GetFont()->GetDisplayName().Str().find("Times"), 0u);
    // A width above zero shows that the substitute's glyphs are really measured, so that text
    // following this run is not placed on top of it.
    EXPECT_GT(run.GetWidth(), 0.0f);
}

TEST_F(ContentLoadingText, NestedBtAndEtWithoutBtAreLeftOutAndTheLoadGoesOn)
{
    struct Case
    {
        const char* content;
        const char* tree;
    };
    // The faulty operator goes (its exception logs it), everything else loads.
    for (const Case& c : {
             // The second BT is left out, so b joins the text object that is already open; the
             // first ET closes it and the second ET has nothing left to close.
             Case{"0 0 1 1 re f BT /F1 10 Tf (a) Tj BT (b) Tj ET ET", "f/c0 text(a,b)/c0"},
             Case{"0 0 1 1 re f ET", "f/c0"},
             Case{"/F1 10 Tf (a) Tj ET ET 0 0 1 1 re f", "text(a)/c0 f/c0"},
         }) {
        SCOPED_TRACE(c.content);
        LoadedContentPage page(*s_folder / "page.pdf");
        int32_t index = 0;
        // These faults do not reach the caller, unlike blocks nested beyond the bound, which are
        // reported by an exception once the content is loaded.
        EXPECT_NO_THROW(page.root.LoadContent(Parse(c.content), *page.resources, page.open->file, index));
        EXPECT_EQ(TreeText(page.root), c.tree);
    }
}

TEST_F(ContentLoadingText, ATextClipRefersToItsTextObjectAndClipsOnlyWhatFollows)
{
    // The rectangle is the first clip, and both the first path and the text are drawn under it. ET
    // adds the text as the second clip, so the last path alone has two.
    auto page = Loaded("q 0 0 50 50 re W n 0 0 1 1 re f 7 Tr BT /F1 10 Tf (a) Tj ET 0 0 1 1 re f Q");
    ASSERT_EQ(TreeText(page->root), "f/c1 text*(a)/c1 f/c2");
    const auto& later = dynamic_cast<const VectorImage&>(*page->root.At(2)).GetState();
    // Clips are kept in the order they were set: the rectangle is at 0 and the text at 1.
    const auto* clip = dynamic_cast<const CPhrase_Clip_Object*>(later.clipList->At(1).get());
    ASSERT_NE(clip, nullptr);
    // Compares addresses: the clip points to the text object in the page's own tree and not to a
    // copy, so that element has to stay in place while the clip is in use.
    EXPECT_EQ(clip->GetTextObject(), page->root.At(1));
    // The list of the earlier path is not the one the clip went into.
    EXPECT_EQ(dynamic_cast<const VectorImage&>(*page->root.At(0)).GetState().clipList->Count(), 1);
    // The rectangle is the same object in both lists: adding the text clip made a new list, but
    // the clips already set are shared.
    EXPECT_EQ(later.clipList->At(0),
              dynamic_cast<const VectorImage&>(*page->root.At(0)).GetState().clipList->At(0));
}

TEST_F(ContentLoadingText, TextOutsideBtEtIsShownAsInsideAnImplicitTextObject)
{
    // At the start of the content the text matrices are the identity; Td and Tm before the text
    // place it, as in files that leave BT out; the text object runs to the end of the content.
    auto page = Loaded("/F1 10 Tf (a) Tj ET 0 0 1 1 re f 20 30 Td (b) Tj 1 0 0 1 5 6 Tm [(c) 100 (d)] TJ");
    ASSERT_EQ(TreeText(page->root), "text(a)/c0 f/c0 text(b,c,d)/c0");
    // Nothing has moved the matrices before the first text, so its run has the identity.
    EXPECT_EQ(MatrixText(Run(*page, 0).GetState().ctm), "1 0 0 1 0 0");
    // Td starts from the line matrix, which showing "a" does not move. Starting from the text
    // matrix would add the 5.56 that "a" is wide and give 25.56 30.
    EXPECT_EQ(MatrixText(Run(*page, 2, 0).GetState().ctm), "1 0 0 1 20 30");
    // Tm replaces the matrices outright, so neither the Td before it nor the width of "b" is left
    // in this one.
    EXPECT_EQ(MatrixText(Run(*page, 2, 1).GetState().ctm), "1 0 0 1 5 6");

    // The same text inside BT ... ET gives the same runs.
    auto explicitPage = Loaded("BT /F1 10 Tf (a) Tj ET 0 0 1 1 re f BT 20 30 Td (b) Tj 1 0 0 1 5 6 Tm "
                               "[(c) 100 (d)] TJ ET");
    // With equal trees the third element has three runs in both pages, which the loop below relies
    // on.
    ASSERT_EQ(TreeText(explicitPage->root), TreeText(page->root));
    // This also covers the run d, whose place is not written out above: the 100 in the TJ array
    // moves it back by 100 / 1000 × 10 = 1 unit from the end of c.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(MatrixText(Run(*explicitPage, 2, i).GetState().ctm),
                  MatrixText(Run(*page, 2, i).GetState().ctm));
}

TEST_F(ContentLoadingText, RunsTakeTheStateAtTheirShowingOperator)
{
    // The colour and the character spacing change between the two runs of one text object. With
    // the offset 3 4 under the matrix 2 0 0 2 10 10, the first run starts at 3 × 2 + 10 = 16 and 4
    // × 2 + 10 = 18.
    auto page = Loaded("1 0 0 rg 2 0 0 2 10 10 cm BT /F1 10 Tf 3 4 Td (a) Tj 0 0 1 rg 2 Tc (b) Tj ET");
    const CPhrase& a = Run(*page, 0, 0);
    const CPhrase& b = Run(*page, 0, 1);
    // The run must keep red although the fill colour is changed before the text object ends, so a
    // run cannot simply refer to a state that later operators write to.
    EXPECT_EQ(ColorText(a.GetState().fillColor), "rgb 1 0 0");
    EXPECT_EQ(ColorText(b.GetState().fillColor), "rgb 0 0 1");
    // M = Tm × CTM.
    EXPECT_EQ(MatrixText(a.GetState().ctm), "2 0 0 2 16 18");
    // The text state is held to the same rule as the graphics state: the 2 Tc between the runs
    // reaches b and leaves a as it was.
    EXPECT_EQ(a.GetTextState().GetCharacterSpacing(), 0.0f);
    EXPECT_EQ(b.GetTextState().GetCharacterSpacing(), 2.0f);
}

TEST_F(ContentLoadingText, ABrokenType3GlyphKeepsWhatLoadedBeforeItsErrorAndThePageGoesOn)
{
    // The font is selected first, so its broken glyphs are met while the page itself is still
    // loading; the path and the text after the Tf show that the page carries on.
    auto page = Loaded("/T4 12 Tf 0 0 1 1 re f BT (abcd) Tj ET");
    EXPECT_EQ(TreeText(page->root), "f/c0 text(abcd)/c0");
    auto font = std::dynamic_pointer_cast<CFont_Resource_Type3>(
        page->resources->GetResource(CAString("T4"), ERK_Font));
    ASSERT_NE(font, nullptr);
    const auto& procs = font->GetGlyphProcs();
    // Glyph c counts as well: a stream that cannot be decoded still gives an entry, so the text's
    // codes each have a glyph to look up.
    ASSERT_EQ(procs.size(), 4u);
    auto elements = [&](const char* name) {
        return TreeText(dynamic_cast<const Type3GlyphElements&>(*procs.at(CAString(name))).GetElements());
    };
    // a's stray ET and b's re of two operands are left out, and what follows them loads.
    EXPECT_EQ(elements("a"), "f/c0 f/c0");
    // One element and not two: once the faulty re is left out, the f after it has no path to paint
    // and is ignored.
    EXPECT_EQ(elements("b"), "f/c0");
    EXPECT_EQ(elements("c"), "");
    // The failure to decode c does not keep the whole glyph d from being built.
    EXPECT_EQ(elements("d"), "f/c0");
}

} // namespace
