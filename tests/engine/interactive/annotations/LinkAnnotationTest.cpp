/*
 * Loads link and border style dictionaries from text, describes the result in one line, writes it
 * back and describes that as well. A table row thus holds an input, what must be loaded and what
 * must be written, so a difference shows on which side it arose. The links point into a shared set
 * of objects, and they get the catalog's root to look up named destinations. The later tests
 * follow state instead: the modified flag, the effect of setters, and the object numbers used up
 * by a save. There the order of calls matters, and fresh links are loaded where an earlier change
 * would hide the result.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/structure/PDF_Destination.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/interactive/annotations/BorderStyle.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/support/RaisedError.h"

// Links read their action chain or their destination (explicit, named, or a key of the Dests name
// tree), their highlighting mode, PA, QuadPoints and border style, and write them back; border
// styles read and write W, S and D.

using namespace Zelk;
using namespace ZelkTest;

namespace {

// A catalog with both kinds of named destinations, and the objects the links refer to.
std::map<int, std::string> LinkObjects(const std::string& link)
{
    // The link under test is object 20. Chapter2 stands in both places with different fits, /Fit
    // in the Dests dictionary and /FitH in the name tree, so the result tells which one was
    // searched: a name gives fit 1 and a string fit 2. The keys of the tree are kept in sorted
    // order, as a name tree requires; a new entry has to go in its place.
    return {
        {1, "<< /Type /Catalog /Pages 2 0 R /Dests 40 0 R /Names << /Dests 41 0 R >> >>"},
        {20, link},
        {40, "<< /Chapter2 [3 0 R /Fit] /Wrapped << /D [3 0 R /XYZ 0 100 0] >> >>"},
        {41, "<< /Names [(BadD) << /D (x) >> (Chapter2) [3 0 R /FitH 50] (Dict) << /D [3 0 R /Fit] >> "
             "(DictRef) << /D 42 0 R >> (NoD) << /S /GoTo >>] >>"},
        {42, "[3 0 R /FitV 10]"},
        {43, "<< /W 3 /S /U >>"},
        {44, "[1 2 3 4 5 6 7 8]"},
        {50, "<< /S /URI /URI (http://example.org/) >>"},
        {51, "<< /S /GoTo /D [3 0 R /Fit] /Next 52 0 R >>"},
        {52, "<< /S /URI /URI (http://next.example/) >>"},
        {53, "<< /S /URI /URI (http://pa.example/) >>"},
    };
}

// The root is reached through the opened document, so a test asserts file.opened before it calls
// this.
CPDF_Root& RootOf(AnnotatedFile& file)
{
    return *file.document.GetPDFDocument()->GetRoot();
}

std::string DescribeStyle(const BorderStyle& style)
{
    std::string text = ShortNumber(style.GetWidth()) + " " + std::to_string(style.GetStyle()) + " [";
    for (size_t i = 0; i < style.GetDashArray().size(); ++i)
        text += (i ? " " : "") + ShortNumber(style.GetDashArray()[i]);
    return text + "]";
}

// The loaded link: its actions (kinds in running order), destination (page object and fit), H
// and border style.
std::string DescribeLink(const LinkAnnotation& link)
{
    // Parts that are null leave no text, so "actions | H 0" means neither an action nor a
    // destination. In the tables kind 1 is a GoTo and 6 a URI action, and the fits XYZ, Fit, FitH
    // and FitV are 0 to 3.
    std::string text = "actions";
    for (const auto& action : link.GetActions()->GetActions())
        text += " " + std::to_string(action->GetKind());
    if (const auto destination = link.GetDestination())
        text += " | dest " +
                (destination->GetPageReference()
                     ? std::to_string(destination->GetPageReference()->GetObjectNumber())
                     : "index " + std::to_string(destination->GetPageIndex())) +
                " fit " + std::to_string(destination->GetFit());
    text += " | H " + std::to_string(link.GetHighlightMode());
    if (const auto style = link.GetBorderStyle())
        text += " | BS " + DescribeStyle(*style);
    // The width is given apart from the border style because it exists without one: it then comes
    // from Border, or is 1.
    text += " | width " + ShortNumber(link.GetBorderWidth());
    return text;
}

// The link keys of a written dictionary; A as the S names of its chain.
std::string DescribeWritten(const PDFObjectDictionary& dictionary, CPDF_File& file)
{
    std::string text;
    // Only an A that is a reference is described. The row with a direct A therefore also shows
    // that the action is written as an object of its own.
    if (const auto* first = ObjectCast<PDFObjectReference>(dictionary.Get("A"))) {
        text += "A";
        std::shared_ptr<PDFObject> action = file.LoadObjByRef(*first);
        // Stops after eight actions, so a chain that leads back to itself cannot hang the test. An
        // action without a readable S shows as "?" and the walk goes on through its Next.
        for (int guard = 0; guard < 8 && action; ++guard) {
            const auto* held = ObjectCast<PDFObjectDictionary>(action.get());
            const auto* kind = held ? ObjectCast<PDFObjectName>(held->Get("S")) : nullptr;
            text += std::string(" ") + (kind ? kind->GetName().GetData() : "?");
            const auto* next = held ? ObjectCast<PDFObjectReference>(held->Get("Next")) : nullptr;
            action = next ? file.LoadObjByRef(*next) : nullptr;
        }
        text += " | ";
    }
    // The keys are asked for in a fixed order, so the text does not depend on how the dictionary
    // sorts them. PA is cloned as it stands and so keeps its reference form.
    for (const char* key : {"Dest", "H", "PA", "QuadPoints", "BS"})
        if (const PDFObject* value = dictionary.Get(key))
            text += std::string(key) + " " + Written(*value->Clone()) + " | ";
    const auto* subtype = ObjectCast<PDFObjectName>(dictionary.Get("Subtype"));
    return text + (subtype ? subtype->GetName().GetData() : "no Subtype");
}

} // namespace

TEST(BorderStyle, LoadsAndWritesWidthStyleAndDashes)
{
    // A value of the wrong kind falls back to its default by itself: /W (2) gives width 1 and /S
    // (D) gives solid. D counts only for a dashed style, so [5] beside /S /U is dropped for [3].
    // Within the array entries that are not numbers are skipped, and [2 (x) 0.5] becomes [2 0.5].
    const struct
    {
        const char* dictionary;
        const char* loaded;
        const char* written;
    } cases[] = {
        {"<< >>", "1 0 [3]", "<</D[3]/S/S/W 1>>"},
        {"<< /W 2 /S /D /D [4 1] >>", "2 1 [4 1]", "<</D[4 1]/S/D/W 2>>"},
        {"<< /W 0 >>", "0 0 [3]", "<</D[3]/S/S/W 0>>"},
        {"<< /W 1.5 /S /B >>", "1.5 2 [3]", "<</D[3]/S/B/W 1.5>>"},
        {"<< /S /I >>", "1 3 [3]", "<</D[3]/S/I/W 1>>"},
        {"<< /S /U /D [5] >>", "1 4 [3]", "<</D[3]/S/U/W 1>>"},
        {"<< /S /X >>", "1 0 [3]", "<</D[3]/S/S/W 1>>"},
        {"<< /W (2) /S (D) >>", "1 0 [3]", "<</D[3]/S/S/W 1>>"},
        {"<< /S /D /D [2 (x) 0.5] >>", "1 1 [2 0.5]", "<</D[2 0.5]/S/D/W 1>>"},
        {"<< /S /D /D 4 >>", "1 1 [3]", "<</D[3]/S/D/W 1>>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dictionary);
        AnnotatedFile file({{20, c.dictionary}});
        ASSERT_TRUE(file.opened);
        BorderStyle style;
        // Loading succeeds for the malformed rows too; they differ only in the values that come
        // out.
        EXPECT_TRUE(style.Load(*file.Dictionary(20)));
        EXPECT_EQ(DescribeStyle(style), c.loaded);
        const auto written = style.ToPDFDictionary();
        EXPECT_EQ(Written(*written), c.written);
        // The writer shows whole reals without a point: W and the dash lengths are reals all the same.
        EXPECT_NE(ObjectCast<PDFObjectReal>(written->Get("W")), nullptr);
        for (const auto& length : *ObjectCast<PDFObjectArray>(written->Get("D")))
            EXPECT_EQ(length->GetType(), EPOT_Real);
    }
    // A negative width is ignored and the old one stays, while the zero in the table is a width
    // like others and is kept.
    BorderStyle style(2.5f);
    style.SetWidth(-1.0f);
    EXPECT_EQ(style.GetWidth(), 2.5f);
    // A style outside the five writes no S.
    style.SetStyle(7);
    EXPECT_EQ(Written(*style.ToPDFDictionary()), "<</D[3]/W 2.5>>");
}

TEST(LinkAnnotation, LinksLoadAndSaveAsTheTableSays)
{
    // An A entry decides alone: with it Dest is neither loaded nor written, even where A is a
    // string and yields no action. BS takes precedence over Border in the same way, so the dashed
    // row has width 2 and not 5.
    const struct
    {
        const char* name;
        // A destination can be an array, a reference, a name or a string. Names and strings may
        // lead to a dictionary whose D holds the array, directly or by reference. An unknown name
        // or string leaves the link without a destination and does not fail the load.
        const char* entries;
        const char* loaded;
        // Writing gives the resolved form and not the source text. A named destination becomes its
        // array, a zoom of 0 in XYZ becomes null, and QuadPoints by reference are written in
        // place. H is written even when the source has none, as /N. BS appears only if the link
        // has a border style, so a width taken from Border does not create one.
        const char* written;
    } cases[] = {
        {"A and Dest", "/A 50 0 R /Dest [3 0 R /Fit]", "actions 6 | H 0 | width 1", "A URI | H /N | Link"},
        {"A with Next", "/A 51 0 R", "actions 1 6 | H 0 | width 1", "A GoTo URI | H /N | Link"},
        {"A direct", "/A << /S /URI /URI (x) >> /H /I", "actions 6 | H 1 | width 1", "A URI | H /I | Link"},
        {"A of another kind", "/A (x) /Dest [3 0 R /Fit]", "actions | H 0 | width 1", "H /N | Link"},
        {"Dest array", "/Dest [3 0 R /XYZ 10 20 0]", "actions | dest 3 fit 0 | H 0 | width 1",
         "Dest [3 0 R /XYZ 10 20 null] | H /N | Link"},
        {"Dest by reference", "/Dest 42 0 R", "actions | dest 3 fit 3 | H 0 | width 1",
         "Dest [3 0 R /FitV 10] | H /N | Link"},
        {"Dest name", "/Dest /Chapter2", "actions | dest 3 fit 1 | H 0 | width 1",
         "Dest [3 0 R /Fit] | H /N | Link"},
        {"Dest name of a dictionary", "/Dest /Wrapped", "actions | dest 3 fit 0 | H 0 | width 1",
         "Dest [3 0 R /XYZ 0 100 null] | H /N | Link"},
        {"Dest name unknown", "/Dest /Nothing", "actions | H 0 | width 1", "H /N | Link"},
        {"Dest string", "/Dest (Chapter2)", "actions | dest 3 fit 2 | H 0 | width 1",
         "Dest [3 0 R /FitH 50] | H /N | Link"},
        {"Dest string of a dictionary", "/Dest (Dict)", "actions | dest 3 fit 1 | H 0 | width 1",
         "Dest [3 0 R /Fit] | H /N | Link"},
        {"Dest string, D by reference", "/Dest <44696374526566>", "actions | dest 3 fit 3 | H 0 | width 1",
         "Dest [3 0 R /FitV 10] | H /N | Link"},
        {"Dest string, no D", "/Dest (NoD)", "actions | H 0 | width 1", "H /N | Link"},
        {"Dest string unknown", "/Dest (Nothing)", "actions | H 0 | width 1", "H /N | Link"},
        {"H outline", "/H /O", "actions | H 2 | width 1", "H /O | Link"},
        {"H push", "/H /P", "actions | H 3 | width 1", "H /P | Link"},
        {"H unknown", "/H /i", "actions | H 0 | width 1", "H /N | Link"},
        {"H a string", "/H (I)", "actions | H 0 | width 1", "H /N | Link"},
        {"H toggle is a widget's own", "/H /T", "actions | H 0 | width 1", "H /N | Link"},
        {"BS dashed", "/BS << /W 2 /S /D /D [4 1] >> /Border [0 0 5]",
         "actions | H 0 | BS 2 1 [4 1] | width 2", "H /N | BS <</D[4 1]/S/D/W 2>> | Link"},
        {"BS of width 0", "/BS << /W 0 >>", "actions | H 0 | BS 0 0 [3] | width 0",
         "H /N | BS <</D[3]/S/S/W 0>> | Link"},
        {"BS by reference", "/BS 43 0 R", "actions | H 0 | BS 3 4 [3] | width 3",
         "H /N | BS <</D[3]/S/U/W 3>> | Link"},
        {"Border without BS", "/Border [0 0 4]", "actions | H 0 | width 4", "H /N | Link"},
        {"PA by reference", "/PA 53 0 R", "actions | H 0 | width 1", "H /N | PA 53 0 R | Link"},
        {"PA direct", "/PA << /S /URI /URI (u) >>", "actions | H 0 | width 1",
         "H /N | PA <</S/URI/URI(u)>> | Link"},
        {"QuadPoints by reference", "/QuadPoints 44 0 R", "actions | H 0 | width 1",
         "H /N | QuadPoints [1 2 3 4 5 6 7 8] | Link"},
        {"QuadPoints of another kind", "/QuadPoints (1 2)", "actions | H 0 | width 1", "H /N | Link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The entries are added to a fixed link dictionary without a border, which is why the
        // width is 1 in rows that set none.
        AnnotatedFile file(LinkObjects(std::string("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] ") +
                                       c.entries + " >>"));
        ASSERT_TRUE(file.opened);
        LinkAnnotation link(file.document, RootOf(file));
        ASSERT_TRUE(link.Load(*file.Dictionary(20), nullptr));
        EXPECT_FALSE(link.IsModified());
        EXPECT_EQ(DescribeLink(link), c.loaded);
        // No reference was passed to Load, so the link is written although it is unmodified. It
        // goes into an object whose reference is returned, and the checks read that object instead
        // of 20.
        const auto reference = link.SaveSubtype(nullptr, nullptr);
        ASSERT_NE(reference, nullptr);
        const auto written =
            std::dynamic_pointer_cast<PDFObjectDictionary>(file.document.GetFile().LoadObjByRef(*reference));
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(DescribeWritten(*written, file.document.GetFile()), c.written);
    }
}

TEST(LinkAnnotation, ANameTreeEntryWhoseDIsNoArrayStopsTheLoad)
{
    // The entry BadD has a string as its D, and that raises an error. An entry with no D at all,
    // as NoD in the table above, only leaves the link without a destination.
    AnnotatedFile file(LinkObjects("<< /Subtype /Link /Rect [0 0 10 10] /Dest (BadD) >>"));
    ASSERT_TRUE(file.opened);
    LinkAnnotation link(file.document, RootOf(file));
    const RaisedError error = CatchEngineError([&] { link.Load(*file.Dictionary(20), nullptr); });
    EXPECT_EQ(error.code, 61);
    EXPECT_NE(error.text.find("Link annotations: Dest not an array"), std::string::npos) << error.text;
}

TEST(LinkAnnotation, SettersMarkModifiedAndANegativeWidthMakesNoBorderStyle)
{
    AnnotatedFile file(LinkObjects("<< /Subtype /Link /Rect [0 0 10 10] /Border [0 0 2] >>"));
    ASSERT_TRUE(file.opened);
    LinkAnnotation link(file.document, RootOf(file));
    ASSERT_TRUE(link.Load(*file.Dictionary(20), nullptr));
    // The refused width still sets the modified flag, but it creates no border style, so the 2
    // from Border stays in force.
    link.SetBorderWidth(-1.0f);
    EXPECT_TRUE(link.IsModified());
    EXPECT_EQ(link.GetBorderStyle(), nullptr);
    EXPECT_EQ(link.GetBorderWidth(), 2.0f);
    // A valid width creates the style, solid and with the default dashes, and from then on the
    // width comes from it. The next negative value therefore leaves 3 and not the 2 from Border.
    link.SetBorderWidth(3.0f);
    ASSERT_NE(link.GetBorderStyle(), nullptr);
    EXPECT_EQ(DescribeStyle(*link.GetBorderStyle()), "3 0 [3]");
    link.SetBorderWidth(-1.0f);
    EXPECT_EQ(link.GetBorderWidth(), 3.0f);

    // The flag of the first link is already set, so the other two setters are each tried on a
    // newly loaded one.
    LinkAnnotation other(file.document, RootOf(file));
    ASSERT_TRUE(other.Load(*file.Dictionary(20), nullptr));
    auto dashed = std::make_shared<BorderStyle>(0.5f);
    dashed->SetStyle(BorderStyle::kDashed);
    other.SetBorderStyle(dashed);
    EXPECT_TRUE(other.IsModified());
    EXPECT_EQ(other.GetBorderWidth(), 0.5f);
    LinkAnnotation third(file.document, RootOf(file));
    ASSERT_TRUE(third.Load(*file.Dictionary(20), nullptr));
    third.SetHighlightMode(LinkAnnotation::kHighlightPush);
    EXPECT_TRUE(third.IsModified());
    EXPECT_EQ(third.GetHighlightMode(), 3);
}

// An unchanged link with a reference writes nothing, its actions included; once changed it is
// written at every save, each time with a new chain of action objects.
TEST(LinkAnnotation, OnlyAChangedLinkIsWrittenAndThenAtEverySave)
{
    AnnotatedFile file(LinkObjects("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A 51 0 R /Foo 7 >>"));
    ASSERT_TRUE(file.opened);
    CPDF_File& pdf = file.document.GetFile();
    LinkAnnotation link(file.document, RootOf(file));
    const PDFObjectReference own(20, 0);
    ASSERT_TRUE(link.Load(*file.Dictionary(20), &own));
    // Adds a null object and returns its number. Two calls in a row differ by exactly 1 when
    // nothing was added between them, and each call uses up a number itself.
    auto nextNumber = [&] { return pdf.Add_Object(std::make_shared<PDFObjectNull>())->GetObjectNumber(); };

    const uint32_t before = nextNumber();
    PDFObjectArray annots;
    // The reference is returned and listed in the array even though nothing is written, so an
    // unchanged link does not drop out of the page's annotations.
    const auto returned = link.SaveSubtype(&annots, nullptr);
    ASSERT_NE(returned, nullptr);
    EXPECT_EQ(returned->GetObjectNumber(), 20u);
    EXPECT_EQ(Written(annots), "[20 0 R]");
    // No number was used between the two probes, so the save made no new action objects; A still
    // points to 51.
    EXPECT_EQ(nextNumber(), before + 1);
    EXPECT_EQ(Written(*file.Dictionary(20)->Get("A")->Clone()), "51 0 R");

    link.SetHighlightMode(LinkAnnotation::kHighlightOutline);
    link.SaveSubtype(nullptr, nullptr);
    // Saving does not clear the flag, and for that reason the second save below writes again.
    EXPECT_TRUE(link.IsModified());
    // Taken as text before the next save, which replaces A in object 20.
    const std::string firstChain = Written(*file.Dictionary(20)->Get("A")->Clone());
    link.SaveSubtype(nullptr, nullptr);
    const auto rewritten = file.Dictionary(20);
    const std::string secondChain = Written(*rewritten->Get("A")->Clone());
    EXPECT_NE(firstChain, "51 0 R");
    // The references differ although the actions are the same: each save adds the whole chain
    // anew, here a GoTo followed by a URI.
    EXPECT_NE(secondChain, firstChain);
    EXPECT_EQ(DescribeWritten(*rewritten, pdf), "A GoTo URI | H /O | Link");
    // The keys the link does not model stay.
    EXPECT_EQ(Written(*rewritten->Get("Foo")->Clone()), "7");
}
